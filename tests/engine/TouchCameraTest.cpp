// The camera's drag and pinch gestures: what they do to the camera, their bounds and limits, and
// that they ignore input while switched off.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtx/string_cast.hpp>

#include "PhysicsScene.h"
#include "engine/scene/Camera.h"
#include "engine/input/TouchCamera.h"

using namespace engine;
using namespace physics_test;

namespace {

// Each component must differ by less than the tolerance. A NaN in either vector makes the result
// false, since comparisons with NaN are false.
bool Near(glm::vec3 a, glm::vec3 b, float tol) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(tol)));
}

// Plain pointers to components of one object in the scene; they are valid as long as that object
// exists.
struct Rig {
    Camera* camera;
    CameraDragGesture* drag;
    CameraPinchGesture* pinch;
};

Rig MakeRig(Scene& scene, bool orthographic, Pose pose) {
    GameObject* go = MakeObject(scene, "Main Camera", pose);
    go->tag = "MainCamera";
    // A braced list is evaluated from left to right, so the camera is on the object before the two
    // gestures are added.
    Rig rig{go->AddComponent<Camera>(), go->AddComponent<CameraDragGesture>(),
            go->AddComponent<CameraPinchGesture>()};
    rig.camera->orthographic = orthographic;
    // Size and field of view are both set whatever the camera's kind, so a test can check that the
    // one not in use stays unchanged.
    rig.camera->orthographicSize = 10;
    rig.camera->fieldOfView = 60;
    return rig;
}

// The ground point (y = 0) under a screen point.
glm::vec3 Under(const Camera& camera, glm::vec2 screen) {
    const Ray ray = camera.ScreenPointToRay(screen);
    // Solves origin.y + t * direction.y = 0 for t. From a height of 20 looking straight down, t is
    // 20. The ray must not be level, or this divides by zero.
    return ray.GetPoint(-ray.origin.y / ray.direction.y);
}

}  // namespace

// The ground under the finger stays under the finger; the camera keeps its height and rotation.
TEST(CameraGestures, DragKeepsTheGroundUnderTheFinger) {
    struct DragCase {
        const char* what;
        bool orthographic;
        Pose pose;
        // In screen pixels. (540, 960) is the centre of the screen, where Drag without a start
        // point is expected to grab.
        glm::vec2 from;
        glm::vec2 delta;
    };
    // clang-format off
    const DragCase cases[] = {
        {"orthographic from above", true, {{0, 20, 0}, {90, 0, 0}}, {540, 960}, {192, 0}},
        {"orthographic from above, diagonal", true, {{3, 20, -4}, {90, 0, 0}}, {540, 960}, {-100, 250}},
        {"orthographic isometric", true, {{-20, 20, -20}, {35, 45, 0}}, {540, 960}, {150, -400}},
        {"perspective tilted", false, {{0, 10, -10}, {45, 0, 0}}, {540, 960}, {100, -300}},
        {"perspective tilted and turned, off centre", false, {{5, 12, 5}, {50, 200, 0}}, {300, 700}, {-250, 120}},
    };
    // clang-format on
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Scene& scene = engine.CreateScene("Park");
        Rig rig = MakeRig(scene, c.orthographic, c.pose);
        Transform& t = rig.camera->GetTransform();
        const glm::quat rotation = t.GetRotation();
        const float height = t.GetPosition().y;
        // Must be taken before the drag, as it depends on where the camera stands.
        const glm::vec3 grabbed = Under(*rig.camera, c.from);
        const bool centre = c.from == glm::vec2(540, 960);
        // Drag and DragFrom are both covered: cases that start at the centre use the first, the
        // off-centre case the second.
        ASSERT_TRUE(centre ? rig.drag->Drag(c.delta) : rig.drag->DragFrom(c.from, c.delta));
        // The grabbed ground point is projected again with the moved camera. It should now lie
        // where the finger ended, at from + delta, within a small part of a pixel.
        const glm::vec3 now = rig.camera->WorldToScreenPoint(grabbed);
        EXPECT_NEAR(now.x, c.from.x + c.delta.x, 0.05f);
        EXPECT_NEAR(now.y, c.from.y + c.delta.y, 0.05f);
        EXPECT_FLOAT_EQ(t.GetPosition().y, height);
        // The components can be compared directly, without allowing for a flipped sign, because a
        // drag should leave the rotation untouched.
        EXPECT_TRUE(glm::all(glm::epsilonEqual(t.GetRotation(), rotation, 1e-6f)));
    }
}

TEST(CameraGestures, DragScaleFromAbove) {
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    Rig rig = MakeRig(scene, true, {{0, 20, 0}, {90, 0, 0}});
    // Size 10: the 1920 pixels of the screen's height are 20 world units; up on the screen is +z.
    ASSERT_TRUE(rig.drag->Drag({192, 0}));
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {-2, 20, 0}, 1e-4f))
        << "finger right, camera left";
    ASSERT_TRUE(rig.drag->Drag({0, -96}));
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {-2, 20, 1}, 1e-4f))
        << "finger down, camera up";
    // 96 pixels are 1 unit at this size, doubled to 2 by the sensitivity, which takes x from -2
    // back to 0.
    rig.drag->sensitivity = 2;
    ASSERT_TRUE(rig.drag->Drag({-96, 0}));
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {0, 20, 1}, 1e-4f)) << "twice as far";
}

TEST(CameraGestures, DragStaysWithinTheBounds) {
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    Rig rig = MakeRig(scene, true, {{0, 20, 0}, {90, 0, 0}});
    rig.drag->useBounds = true;
    // The two numbers limit the camera's x and z, not its height: the second one stops z at -1
    // below.
    rig.drag->boundsMin = {-3, -1};
    rig.drag->boundsMax = {3, 1};
    // Unclamped this would end at x = 10; the bounds stop it at 3. The result is still true
    // because the camera moved.
    ASSERT_TRUE(rig.drag->Drag({-960, 0}));  // 10 units to the right
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {3, 20, 0}, 1e-4f));
    // Drag returns false when clamping leaves the camera where it was.
    EXPECT_FALSE(rig.drag->Drag({-960, 0})) << "at the edge already";
    ASSERT_TRUE(rig.drag->Drag({0, 960}));
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {3, 20, -1}, 1e-4f));
    // The distance cut off at the edge is not stored up: 2 units to the left lead from 3 straight
    // to 1.
    ASSERT_TRUE(rig.drag->Drag({192, 0}));
    EXPECT_TRUE(Near(rig.camera->GetTransform().GetPosition(), {1, 20, -1}, 1e-4f)) << "back inside, freely";
}

TEST(CameraGestures, DragNeedsTheGroundInView) {
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    // With no pitch the centre ray runs parallel to the ground and has no point to grab.
    Rig level = MakeRig(scene, false, {{0, 5, 0}, {0, 0, 0}});
    EXPECT_FALSE(level.drag->Drag({0, 100})) << "the centre looks at the horizon";
    Rig up = MakeRig(scene, false, {{0, 5, 0}, {-60, 0, 0}});
    EXPECT_FALSE(up.drag->Drag({50, 0})) << "looking at the sky";
    EXPECT_TRUE(Near(up.camera->GetTransform().GetPosition(), {0, 5, 0}, 1e-6f));
    // The gestures look for a camera on their object. Without one they return false, even though
    // this object looks straight down at the ground.
    GameObject* bare = MakeObject(scene, "No camera", {{0, 10, 0}, {90, 0, 0}});
    EXPECT_FALSE(bare->AddComponent<CameraDragGesture>()->Drag({50, 0}));
    EXPECT_FALSE(bare->AddComponent<CameraPinchGesture>()->Pinch(2));
}

TEST(CameraGestures, PinchZoomsWithinTheRange) {
    struct PinchCase {
        const char* what;
        bool orthographic;
        float start;
        float minZoom;
        float maxZoom;
    };
    const PinchCase cases[] = {
        {"orthographic size", true, 10, 5, 20},
        {"field of view", false, 60, 30, 90},
    };
    for (const PinchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Scene& scene = engine.CreateScene("Park");
        Rig rig = MakeRig(scene, c.orthographic, {{0, 20, 0}, {90, 0, 0}});
        (c.orthographic ? rig.camera->orthographicSize : rig.camera->fieldOfView) = c.start;
        // The zoom value that does not belong to this kind of camera, kept for the last check.
        const float other = c.orthographic ? rig.camera->fieldOfView : rig.camera->orthographicSize;
        rig.pinch->minZoom = c.minZoom;
        rig.pinch->maxZoom = c.maxZoom;
        const float range = c.maxZoom - c.minZoom;
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.start);
        // The position within the range: (10 - 5) / 15 = 1/3 for the size, (60 - 30) / 60 = 0.5
        // for the field of view.
        EXPECT_FLOAT_EQ(rig.pinch->GetNormalizedZoom(), (c.start - c.minZoom) / range);

        // The zoom is divided by the pinch factor, so a factor above 1 makes it smaller: 10
        // becomes 8, and 60 becomes 48.
        ASSERT_TRUE(rig.pinch->Pinch(1.25f)) << "fingers apart: closer";
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.start / 1.25f);
        // 8 / 10 = 0.8 and 48 / 10 = 4.8 lie below the minimum and are raised to 5 and 30.
        ASSERT_TRUE(rig.pinch->Pinch(10));
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.minZoom) << "no closer than the minimum";
        EXPECT_FLOAT_EQ(rig.pinch->GetNormalizedZoom(), 0);
        EXPECT_FALSE(rig.pinch->Pinch(2)) << "already at the minimum";
        ASSERT_TRUE(rig.pinch->Pinch(0.8f)) << "fingers together: farther";
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.minZoom / 0.8f);
        // Dividing by 0.01 gives 625 and 3750, both cut to the maximum of 20 and 90.
        ASSERT_TRUE(rig.pinch->Pinch(0.01f));
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.maxZoom) << "no farther than the maximum";
        EXPECT_FLOAT_EQ(rig.pinch->GetNormalizedZoom(), 1);
        // A factor must be positive and finite. The zoom stands at its maximum here, so a factor
        // of infinity that got through would pull it down and show in the next check.
        for (float bad : {0.0f, -2.0f, NAN, INFINITY}) EXPECT_FALSE(rig.pinch->Pinch(bad)) << bad;
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.maxZoom);

        // The inverse of GetNormalizedZoom: 5 + 0.25 * 15 = 8.75, and 30 + 0.25 * 60 = 45.
        rig.pinch->SetNormalizedZoom(0.25f);
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.minZoom + 0.25f * range);
        rig.pinch->SetZoom(c.maxZoom * 3);
        EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), c.maxZoom) << "set by code, still clamped";
        EXPECT_FLOAT_EQ(c.orthographic ? rig.camera->fieldOfView : rig.camera->orthographicSize, other)
            << "only the zoom of the camera's kind changes";
    }
}

// Switched off through the enabled flag (or with the object inactive), gestures ignore input; the
// game's code may still set the zoom.
TEST(CameraGestures, DisabledGesturesIgnoreInput) {
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    Rig rig = MakeRig(scene, true, {{0, 20, 0}, {90, 0, 0}});
    Transform& t = rig.camera->GetTransform();
    rig.drag->SetEnabled(false);
    rig.pinch->SetEnabled(false);
    EXPECT_FALSE(rig.drag->Drag({192, 0}));
    EXPECT_FALSE(rig.pinch->Pinch(2));
    EXPECT_TRUE(Near(t.GetPosition(), {0, 20, 0}, 1e-6f));
    EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), 10);
    // Goes through although the pinch is disabled. This test sets no range, so it relies on the
    // default one containing both 4 and the 8 reached later.
    rig.pinch->SetZoom(4);
    EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), 4) << "code is not input";

    rig.drag->SetEnabled(true);
    // At size 4 the screen's height is 8 units, so 192 pixels move the camera by 0.8.
    EXPECT_TRUE(rig.drag->Drag({192, 0}));
    EXPECT_FALSE(rig.pinch->Pinch(0.5f)) << "pinch still off";
    rig.pinch->SetEnabled(true);
    // 4 / 0.5 = 8. The refused pinch two lines up left the zoom at 4.
    EXPECT_TRUE(rig.pinch->Pinch(0.5f));
    EXPECT_FLOAT_EQ(rig.pinch->GetZoom(), 8);

    // Both gestures are still enabled themselves; the inactive object alone must make them refuse
    // input.
    rig.camera->GetGameObject().SetActive(false);
    EXPECT_FALSE(rig.drag->Drag({192, 0})) << "inactive object";
    EXPECT_FALSE(rig.pinch->Pinch(2));
    rig.camera->GetGameObject().SetActive(true);
    EXPECT_TRUE(rig.drag->Drag({192, 0}));
    // 192 pixels at size 4 (0.8 units), then at size 8 (1.6 units).
    EXPECT_TRUE(Near(t.GetPosition(), {-2.4f, 20, 0}, 1e-4f));
}
