// Physics::OverlapSphere on a level read from a scene file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/SceneReader.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Joins the names with commas in the order of the result, so a test checks the order as well as
// the members. It dereferences each Ref, so call it only while the colliders are alive.
std::string Names(const std::vector<Ref<Collider>>& hits) {
    std::string out;
    for (const Ref<Collider>& c : hits) out += (out.empty() ? "" : ",") + c->GetGameObject().name;
    return out;
}

}  // namespace

TEST(PhysicsOverlap, SphereFindsTheCollidersItTouches) {
    EngineSettings settings;
    settings.contentDir = PARK_TEST_FIXTURES;
    Engine engine(settings);
    Scene& scene = engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/Overlaps.json"));
    // Bit 9 alone, 512.
    const int kiosks = Physics::LayerMask(9);
    // Touching counts as a hit: a sphere of radius 1 centred at y = 1 reaches down to y = 0 and
    // must find the ground, while radius 0.5 at y = 1.6 stops at 1.1 and must find nothing.
    const struct {
        const char* what;
        glm::vec3 center;
        float radius;
        int mask;
        bool triggers;
        const char* expected;
    } cases[] = {
        {"in the air, above the ground and away from the inactive box",
         {0, 1.6f, 0},
         0.5f,
         Physics::AllLayers,
         true,
         ""},
        {"its bottom on the ground's top", {0, 1, 0}, 1.0f, Physics::LayerMask(12), true, "Ground"},
        {"inside the kiosk", {3, 1, 0}, 0.1f, Physics::AllLayers, true, "Kiosk"},
        {"at the turned kiosk's corner (outside an unturned one)",
         {4.3f, 1, 0},
         0.05f,
         kiosks,
         true,
         "Kiosk"},
        {"beside the turned kiosk's face (inside an unturned one)", {4, 1, 1}, 0.05f, kiosks, true, ""},
        {"touching the visitor's sphere", {-3, 1, 0.9f}, 0.5f, Physics::AllLayers, true, "Visitor"},
        {"everything, in scene order",
         {0, 1, 0},
         5.0f,
         Physics::AllLayers,
         true,
         "Ground,Kiosk,Visitor,Zone"},
        {"one layer", {0, 1, 0}, 5.0f, kiosks, true, "Kiosk,Zone"},
        {"one layer without triggers", {0, 1, 0}, 5.0f, kiosks, false, "Kiosk"},
        {"a negative radius", {3, 1, 0}, -1.0f, Physics::AllLayers, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(Physics::OverlapSphere(c.center, c.radius, c.mask, c.triggers)), c.expected)
            << c.what;

    // A collider switched off is not found; a destroyed one reads null in an old result.
    auto hits = Physics::OverlapSphere({-3, 1, 0}, 0.1f);
    // Later steps read hits[0], so the test stops here if the result is not exactly the visitor.
    ASSERT_EQ(Names(hits), "Visitor");
    scene.Find("Visitor")->SetActive(false);
    EXPECT_EQ(Names(Physics::OverlapSphere({-3, 1, 0}, 0.1f)), "");
    // The object is inactive by now, and FindByPath must still return it because the result is
    // dereferenced.
    scene.Destroy(*scene.FindByPath("Visitor"));
    // Destruction takes effect in the tick. The old result keeps its entry, and only the Ref
    // inside turns null.
    engine.Tick(0.02);
    EXPECT_EQ(hits[0], nullptr);
}
