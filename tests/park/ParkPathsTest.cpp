// The default park's navigation mesh: the park is fenced (layer 13) with one gate, the turnstile;
// characters walk from the bus stop through it to every service and from every service back out
// through it to the exit, and a walk across the fence goes round through the gate.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "park/GameContent.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;

namespace {

struct ParkLevel {
    testsupport::TempDataDir data;
    Engine engine{[] {
        EngineSettings settings;
        settings.contentDir = PARK_CONTENT_DIR;
        return settings;
    }()};
    LogCapture log;

    ParkLevel() {
        RegisterGameContent(ComponentRegistry::Global(), AssetRegistry::Global());
        EXPECT_TRUE(SceneManager::LoadScene("Loading Scene"));
        for (int frames = 0; SceneManager::GetActiveSceneName() != "Park" && frames < 500; ++frames)
            engine.Tick(0.02);
        engine.Tick(0.02);
    }
};

std::string Str(glm::vec3 v) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z);
}

// Where a path crosses the fence line (z = -6), x of the crossing; the first crossing only.
bool CrossesFenceAt(const NavMeshPath& path, float& x) {
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const glm::vec3 a = path.corners[i - 1];
        const glm::vec3 b = path.corners[i];
        if ((a.z < -6) != (b.z < -6)) {
            const float t = (-6 - a.z) / (b.z - a.z);
            x = a.x + t * (b.x - a.x);
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(ParkPaths, FromTheBusStopThroughTheTurnstileToEveryServiceAndBackOutToTheExit) {
    ParkLevel park;
    ASSERT_EQ(SceneManager::GetActiveSceneName(), "Park");
    ASSERT_NE(NavMesh::ActiveSurface(), nullptr);

    const glm::vec3 busStop{0, 0, -16};  // the characters' spawn area
    const glm::vec3 exit{8, 0, -14};     // outside the fence, by the road
    struct Service {
        const char* name;
        glm::vec3 queueFront;  // the service plus its queue's offset (0, 0, -2.5)
    };
    const Service services[] = {
        {"Cashier", {-6, 0, -2.5f}},
        {"IceCreamKiosk", {6, 0, -2.5f}},
        {"CupAttraction", {0, 0, 4.5f}},
    };
    for (const Service& s : services) {
        NavMeshPath in;
        ASSERT_TRUE(NavMesh::CalculatePath(busStop, s.queueFront, in)) << s.name;
        EXPECT_EQ(in.status, NavMeshPathStatus::PathComplete) << "bus stop to " << s.name;
        float x = 0;
        ASSERT_TRUE(CrossesFenceAt(in, x)) << s.name;
        EXPECT_LE(std::abs(x), 1.2f) << "bus stop to " << s.name << " goes through the turnstile, not at x "
                                     << x;

        NavMeshPath out;
        ASSERT_TRUE(NavMesh::CalculatePath(s.queueFront, exit, out)) << s.name;
        EXPECT_EQ(out.status, NavMeshPathStatus::PathComplete) << s.name << " to the exit";
        const glm::vec3 end = out.corners.back();
        EXPECT_LT(glm::length(glm::vec2(end.x - exit.x, end.z - exit.z)), 0.3f)
            << s.name << " to the exit ends at " << Str(end);
        ASSERT_TRUE(CrossesFenceAt(out, x)) << s.name;
        EXPECT_LE(std::abs(x), 1.2f) << s.name << " to the exit goes out through the turnstile, not at x "
                                     << x;
    }

    // The turnstile's own queue, outside the fence, is reached without crossing it.
    NavMeshPath queue;
    ASSERT_TRUE(NavMesh::CalculatePath(busStop, {0, 0, -8.5f}, queue));
    float x = 0;
    EXPECT_FALSE(CrossesFenceAt(queue, x));

    // Across the fence away from the gates the way goes round.
    NavMeshPath across;
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -8}, {-10, 0, -4}, across));
    EXPECT_EQ(across.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(across.Length(), 15.0f) << "through the turnstile gap, 10 m away and back";
    EXPECT_EQ(park.log.Count(LogLevel::Error), 0u);
}
