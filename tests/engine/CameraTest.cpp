// Camera conversions (perspective and orthographic), rays from screen points, Camera::Main and the
// Screen size.

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

#include "PhysicsScene.h"
#include "engine/scene/Camera.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Screen.h"

using namespace engine;
using namespace physics_test;

namespace {

// Compares axis by axis and strictly: a difference equal to tol already fails, while three axes
// each just under tol pass. A NaN in either vector fails too, because a comparison with NaN is
// false.
bool Near(glm::vec3 a, glm::vec3 b, float tol) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(tol)));
}

// A camera set up on a new object of `scene`.
struct CameraSetup {
    // Goes into SCOPED_TRACE, so a failure inside the loops over kCameras names the camera it
    // happened with.
    const char* what;
    bool orthographic;
    float zoom;  // orthographic size or field of view
    Pose pose;
};

// Writes zoom into the one field that belongs to the chosen projection and leaves the other at its
// default. The tag is left alone, so a caller that wants Camera::Main to find this camera has to
// set it afterwards.
Camera* MakeCamera(Scene& scene, const CameraSetup& s, const std::string& name = "Camera") {
    Camera* camera = MakeObject(scene, name, s.pose)->AddComponent<Camera>();
    camera->orthographic = s.orthographic;
    if (s.orthographic)
        camera->orthographicSize = s.zoom;
    else
        camera->fieldOfView = s.zoom;
    return camera;
}

// clang-format off
const CameraSetup kCameras[] = {
    {"perspective, straight ahead", false, 60, {}},
    {"perspective, wide, turned and raised", false, 90, {{3, 8, -12}, {30, 20, 0}}},
    {"perspective, narrow, rolled", false, 25, {{-5, 2, 4}, {10, -140, 15}}},
    {"orthographic, from above", true, 5, {{0, 20, 0}, {90, 0, 0}}},
    {"orthographic, isometric", true, 12, {{-20, 20, -20}, {35, 45, 0}}},
};
// clang-format on

}  // namespace

TEST(Camera, WorldScreenAndViewportRoundTrip) {
    // Each offset has a positive z, because a perspective view divides by the depth and a point at
    // depth 0 has no place on the screen. Some lie outside the view: with the 25 degree camera the
    // half height at depth 7 is 7 x tan 12.5 = 1.55, so y = -2 falls below the screen and still
    // has to convert there and back.
    const glm::vec3 offsets[] = {{0, 0, 10}, {1.5f, -2, 7}, {-4, 3, 30}, {0.2f, 0.1f, 1}, {12, -9, 60}};
    for (const CameraSetup& setup : kCameras) {
        SCOPED_TRACE(setup.what);
        Engine engine;
        Scene& scene = engine.CreateScene("View");
        Camera* camera = MakeCamera(scene, setup);
        const Transform& t = camera->GetTransform();
        for (const glm::vec3& offset : offsets) {
            // A world point at `offset` in the camera's frame (right, up, forward).
            const glm::vec3 world = t.GetPosition() + t.GetRotation() * offset;
            SCOPED_TRACE(glm::to_string(world));
            // The depth travels along in z. Without it a perspective screen point would stand for
            // a whole ray and could not be turned back into one world point.
            const glm::vec3 screen = camera->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, offset.z, 1e-3f) << "z is the distance along forward";
            EXPECT_TRUE(Near(camera->ScreenToWorldPoint(screen), world, 2e-3f))
                << glm::to_string(camera->ScreenToWorldPoint(screen));
            const glm::vec3 viewport = camera->WorldToViewportPoint(world);
            EXPECT_TRUE(Near(camera->ViewportToWorldPoint(viewport), world, 2e-3f));
            EXPECT_TRUE(Near(camera->ViewportToScreenPoint(viewport), screen, 1e-2f));
            // The tolerances follow the units. Viewport values run from 0 to 1 across the view, so
            // 1e-5 here is about 0.02 pixels of the 1920 high screen, near the 1e-2 pixels allowed
            // for screen points.
            EXPECT_TRUE(Near(camera->ScreenToViewportPoint(screen), viewport, 1e-5f));
            // Right and up in the camera's frame are right and up on the screen.
            if (offset.x != 0) {
                // 540 and 960 are the centre of the 1080 x 1920 screen. An offset of exactly 0 is
                // skipped, since rounding could put it on either side. Screen y grows upwards, so
                // a point above the axis has a y over 960.
                EXPECT_EQ(screen.x > 540.0f, offset.x > 0);
            }
            if (offset.y != 0) {
                EXPECT_EQ(screen.y > 960.0f, offset.y > 0);
            }
        }
        // The screen centre is on the forward axis at every distance.
        for (float d : {0.5f, 3.0f, 40.0f}) {
            const glm::vec3 onAxis = t.GetPosition() + t.GetForward() * d;
            EXPECT_TRUE(Near(camera->ScreenToWorldPoint({540, 960, d}), onAxis, 1e-3f));
            EXPECT_TRUE(Near(camera->WorldToScreenPoint(onAxis), {540, 960, d}, 1e-2f));
            EXPECT_TRUE(Near(camera->ViewportToWorldPoint({0.5f, 0.5f, d}), onAxis, 1e-3f));
        }
    }
}

// The edges of the view land on the edges of the 1080 x 1920 screen.
TEST(Camera, ViewEdgesMeetTheScreenEdges) {
    Engine engine;
    Scene& scene = engine.CreateScene("Edges");
    const float aspect = 1080.0f / 1920.0f;
    Camera* perspective = MakeCamera(scene, {"fov 90", false, 90, {}});
    EXPECT_NEAR(perspective->GetAspect(), aspect, 1e-6f);
    EXPECT_EQ(perspective->GetPixelWidth(), 1080);
    EXPECT_EQ(perspective->GetPixelHeight(), 1920);
    // At a vertical field of view of 90 the view is as tall as it is far.
    EXPECT_TRUE(Near(perspective->WorldToScreenPoint({0, 5, 5}), {540, 1920, 5}, 1e-2f));
    // The half height at depth 5 is 5 x tan 45 = 5 and the half width 5 x 0.5625 = 2.8125, so this
    // is the bottom right corner. It shows that screen y = 0 is the bottom edge.
    EXPECT_TRUE(Near(perspective->WorldToScreenPoint({5 * aspect, -5, 5}), {1080, 0, 5}, 1e-2f));
    // Twice the depth doubles both half sizes: (-5.625, 10) at depth 10 is the top left corner.
    EXPECT_TRUE(Near(perspective->WorldToScreenPoint({-10 * aspect, 10, 10}), {0, 1920, 10}, 1e-2f));
    EXPECT_TRUE(Near(perspective->WorldToViewportPoint({0, 5, 5}), {0.5f, 1, 5}, 1e-5f));
    // Farther points move towards the centre.
    EXPECT_NEAR(perspective->WorldToScreenPoint({0, 5, 10}).y, 960 + 480, 1e-2f);

    // The orthographic size is half the height of the view, so y = 5 is the top edge. The camera
    // stands at z = -3, which makes the depth of a point its world z plus 3: 0 becomes 3 and 97
    // becomes 100.
    Camera* ortho = MakeCamera(scene, {"size 5", true, 5, {{0, 0, -3}}});
    EXPECT_TRUE(Near(ortho->WorldToScreenPoint({0, 5, 0}), {540, 1920, 3}, 1e-2f));
    EXPECT_TRUE(Near(ortho->WorldToScreenPoint({-5 * aspect, -5, 97}), {0, 0, 100}, 1e-2f));
    // Depth 53 here. The perspective camera above would put a point 5 up at that depth at 960 +
    // 960 x 5 / 53, about 1051, while the orthographic one keeps it at 1920.
    EXPECT_NEAR(ortho->WorldToScreenPoint({0, 5, 50}).y, 1920, 1e-2f)
        << "no perspective: the same at any depth";
}

TEST(Camera, ScreenPointToRayGoesThroughThePointsUnderIt) {
    // The centre, two opposite corners and two points in between. The corners give the most
    // slanted perspective rays, where a mix-up of depth and distance along the ray shows most.
    const glm::vec2 taps[] = {{540, 960}, {0, 0}, {1080, 1920}, {200, 1500}, {900, 300}};
    for (const CameraSetup& setup : kCameras) {
        SCOPED_TRACE(setup.what);
        Engine engine;
        Scene& scene = engine.CreateScene("Rays");
        Camera* camera = MakeCamera(scene, setup);
        // Set to a known value because the checks below measure the ray's origin against it.
        camera->nearClipPlane = 0.5f;
        const Transform& t = camera->GetTransform();
        for (const glm::vec2& tap : taps) {
            SCOPED_TRACE(glm::to_string(tap));
            const Ray ray = camera->ScreenPointToRay(tap);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // The dot product measures the depth along forward, not the distance from the camera.
            // A perspective ray through a corner starts more than 0.5 away from the camera and is
            // still on the near plane.
            EXPECT_NEAR(glm::dot(ray.origin - t.GetPosition(), t.GetForward()), 0.5f, 1e-4f)
                << "on the near plane";
            EXPECT_TRUE(Near(ray.origin, camera->ScreenToWorldPoint({tap, 0.5f}), 1e-4f));
            // Only orthographic rays are all parallel to forward. In perspective the direction
            // changes with the tap, so nothing is compared there.
            if (setup.orthographic) {
                EXPECT_TRUE(Near(ray.direction, t.GetForward(), 1e-5f));
            }
            for (float d : {2.0f, 25.0f}) {
                // The world point under the tap at distance d lies on the ray.
                const glm::vec3 under = camera->ScreenToWorldPoint({tap, d});
                // Projects the point onto the unit direction to get the nearest place on the ray's
                // line. Using d itself as the length would miss, since d is a depth: at 45 degrees
                // from forward, going from depth 0.5 to depth 2 takes 1.5 x 1.414 = 2.12 along the
                // ray.
                const glm::vec3 along = under - ray.origin;
                EXPECT_TRUE(Near(ray.origin + ray.direction * glm::dot(along, ray.direction), under, 2e-3f));
            }
            const Ray viaViewport = camera->ViewportPointToRay(glm::vec2(tap.x / 1080, tap.y / 1920));
            EXPECT_TRUE(Near(viaViewport.origin, ray.origin, 1e-4f));
            EXPECT_TRUE(Near(viaViewport.direction, ray.direction, 1e-5f));
        }
    }
}

// A tap on an object's place on the screen picks that object with a ray cast.
TEST(Camera, TapOnAnObjectPicksItThroughPhysics) {
    for (const CameraSetup& setup : kCameras) {
        SCOPED_TRACE(setup.what);
        Engine engine;
        Scene& scene = engine.CreateScene("Pick");
        Camera* camera = MakeCamera(scene, setup);
        const Transform& t = camera->GetTransform();
        // The offset is in the camera's frame, so the same layout lies in front of each camera
        // whatever its pose. With the 25 degree camera the half width at depth 15 is about 1.87,
        // so the kiosk's centre at x = 2 is just off the screen, and the ray still has to reach
        // it.
        const glm::vec3 kiosk = t.GetPosition() + t.GetRotation() * glm::vec3(2, -1, 15);
        AddBox(MakeObject(scene, "Kiosk", {kiosk}), {1, 1, 1});
        // Adding this to the kiosk's offset gives (-2, 2, 20) in the camera's frame: on the other
        // side of the axis and farther away, so that neither object hides the other.
        AddSphere(MakeObject(scene, "Balloon", {kiosk + t.GetRotation() * glm::vec3(-4, 3, 5)}), 0.5f);
        RaycastHit hit;
        // No Tick comes between adding the colliders and the cast, so the query has to see new
        // colliders at once.
        ASSERT_TRUE(Physics::Raycast(camera->ScreenPointToRay(camera->WorldToScreenPoint(kiosk)), hit));
        EXPECT_EQ(hit.collider->GetName(), "Kiosk");
        const glm::vec3 balloon = scene.Find("Balloon")->GetTransform().GetPosition();
        ASSERT_TRUE(Physics::Raycast(camera->ScreenPointToRay(camera->WorldToScreenPoint(balloon)), hit));
        EXPECT_EQ(hit.collider->GetName(), "Balloon");
        EXPECT_FALSE(Physics::Raycast(camera->ScreenPointToRay(glm::vec2(5, 5)), hit)) << "an empty corner";
    }
}

TEST(Camera, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
    // Has to run before the Engine below is constructed, as it checks that the lookup gives null
    // when there is none.
    EXPECT_EQ(Camera::Main(), nullptr) << "no engine";
    Engine engine;
    Scene& scene = engine.CreateScene("Cameras");
    EXPECT_EQ(Camera::Main(), nullptr);

    Camera* untagged = MakeCamera(scene, {"", false, 60, {}}, "Untagged");
    EXPECT_EQ(Camera::Main(), nullptr) << "a camera that is not tagged";
    Camera* second = MakeCamera(scene, {"", false, 60, {}}, "Second");
    second->GetGameObject().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), second);

    // Made later, but first in scene order.
    Camera* first = MakeCamera(scene, {"", false, 60, {}}, "First");
    // Tagged, but its object comes after Second among the scene's roots, so Second stays the main
    // camera until the sibling order changes. What decides is the present order, not the age of
    // the camera.
    first->GetGameObject().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), second);
    first->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(Camera::Main(), first);

    // From here each reason to pass over First is set on its own and undone again before the next.
    // The tag comes last and stays off, which leaves Second as the only candidate for the part
    // below.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second) << "disabled";
    first->SetEnabled(true);
    first->GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), second) << "inactive object";
    first->GetGameObject().SetActive(true);
    EXPECT_EQ(Camera::Main(), first);
    first->GetGameObject().tag = "Untagged";
    EXPECT_EQ(Camera::Main(), second) << "tag taken off";

    // Under an inactive parent, and in a later scene.
    GameObject* rig = MakeObject(scene, "Rig", {});
    // Second's own active flag is not touched: the parent alone makes it inactive. As First has
    // lost its tag, the lookup then finds nothing.
    second->GetTransform().SetParent(&rig->GetTransform());
    rig->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    Scene& ui = engine.CreateScene("Overlay");
    Camera* overlay = MakeCamera(ui, {"", true, 5, {}}, "Overlay");
    overlay->GetGameObject().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), overlay);
    rig->SetActive(true);
    EXPECT_EQ(Camera::Main(), second) << "the earlier scene comes first";

    // Destroy only asks for the removal. The object stays alive and can still be found until the
    // next Tick carries it out, so the pointer second must not be used after that Tick.
    Destroy(&second->GetGameObject());
    EXPECT_EQ(Camera::Main(), second) << "until the destroy step";
    engine.Tick(0.02);
    EXPECT_EQ(Camera::Main(), overlay);
    // Unloading takes effect without a Tick. First and Untagged are still in the earlier scene,
    // but neither carries the tag.
    engine.UnloadScene(ui);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;
}

TEST(Screen, NominalSizeFromTheSettingsAndTheWindowsSize) {
    // Checked before an Engine exists, when the size can only come from the default settings.
    EXPECT_EQ(Screen::Width(), 1080) << "no engine: the default settings";
    EXPECT_EQ(Screen::Height(), 1920);
    {
        Engine engine;
        EXPECT_EQ(Screen::Width(), 1080);
        EXPECT_EQ(Screen::Height(), 1920);
        Scene& scene = engine.CreateScene("Window");
        Camera* camera = MakeCamera(scene, {"", false, 90, {}});
        Screen::SetSize(1920, 1080);
        EXPECT_EQ(Screen::Width(), 1920);
        EXPECT_EQ(Screen::Height(), 1080);
        EXPECT_NEAR(camera->GetAspect(), 1920.0f / 1080.0f, 1e-6f);
        // Half the width at depth 5 is 5 x 1920 / 1080, so x = 5 is 9 / 16 of the way to the right edge.
        EXPECT_TRUE(Near(camera->WorldToScreenPoint({5, 0, 5}), {960 + 960 * 9.0f / 16.0f, 540, 5}, 1e-2f))
            << "the view follows the window";
        // One side of 0 is enough to make the size empty. The other side is not kept: the height
        // returns to 1920 rather than 500.
        Screen::SetSize(0, 500);
        EXPECT_EQ(Screen::Width(), 1080) << "an empty size goes back to the settings";
        EXPECT_EQ(Screen::Height(), 1920);
        // Leaves a size that matches neither the default settings nor those below. The first
        // engine ends with this block, so if its window size lived on, the checks after it would
        // see 640 x 480.
        Screen::SetSize(640, 480);
    }
    EngineSettings settings;
    settings.screenWidth = 800;
    settings.screenHeight = 600;
    Engine engine(settings);
    EXPECT_EQ(Screen::Width(), 800) << "a new engine starts from its own settings";
    EXPECT_EQ(Screen::Height(), 600);
}
