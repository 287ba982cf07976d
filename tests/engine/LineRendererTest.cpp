// LineRenderer: points as data, from a scene file and from code.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"
#include "engine/scene/LineRenderer.h"

using namespace engine;

// Writing positionCount directly changes what GetPositions returns, so the test assigns it both
// downwards and upwards and reads the list back.
TEST(LineRenderer, PointsComeFromTheSceneAndFollowPositionCount) {
    LogCapture log;
    EngineSettings settings;
    settings.contentDir = PARK_TEST_FIXTURES;
    Engine engine(settings);
    Scene& scene = engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/Overlaps.json"));
    auto* line = scene.FindByPath("Circle")->GetComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->positionCount, 3) << "listed points count without a positionCount";
    EXPECT_EQ(line->GetPosition(1), glm::vec3(0, 1, 0.2f));
    EXPECT_TRUE(line->loop);
    EXPECT_FLOAT_EQ(line->startWidth, 0.05f);

    // The view circle a unit draws: 37 points, then cleared.
    std::vector<glm::vec3> circle;
    // The bound is inclusive: 0 to 360 degrees in steps of 10 gives 37 points, and the last falls
    // on the first again, up to rounding, which closes the circle.
    for (int i = 0; i <= 36; ++i) {
        const float a = glm::radians(i * 10.0f);
        circle.push_back({std::cos(a) * 3, std::sin(a) * 3, 0.2f});
    }
    line->SetPositions(circle);
    EXPECT_EQ(line->positionCount, 37);
    EXPECT_EQ(line->GetPositions().size(), 37u);
    line->positionCount = 0;
    EXPECT_TRUE(line->GetPositions().empty());

    // Growing after the clear must not bring the old circle back, whose first point was (3, 0,
    // 0.2).
    line->positionCount = 2;
    EXPECT_EQ(line->GetPositions(), (std::vector<glm::vec3>{glm::vec3(0), glm::vec3(0)}))
        << "new points start at 0";
    line->SetPosition(1, {1, 2, 3});
    EXPECT_EQ(line->GetPosition(1), glm::vec3(1, 2, 3));
    // With a count of 2 the last valid index is 1, so this call must change nothing and log one
    // error rather than grow the list.
    line->SetPosition(2, {9, 9, 9});
    EXPECT_EQ(line->GetPositions().size(), 2u);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("SetPosition(2) refused"), std::string::npos);
}
