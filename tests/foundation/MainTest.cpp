// The game root: camera alignment, delayed actions, scene and navigation queries, child lookup.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "engine/input/TouchCamera.h"
#include "foundation/EventBus.h"
#include "foundation/FoundationComponents.h"
#include "foundation/IAgentCirclePoint.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;

namespace {

// Each test builds one of these: an engine with one scene, a tagged camera carrying both gesture
// components, and a Main wired to that camera. Tests call Main directly, move time forward with
// engine.Tick(0.02), then read Main's public state or the scene. Members are built in declaration
// order and destroyed in reverse, so data exists before engine and outlives it, and scene can be
// initialised from engine. The raw main and camera pointers are usable only while their objects
// exist, and some tests destroy Main on purpose.
struct MainFixture {
    testsupport::TempDataDir data;
    Engine engine{[] {
        EngineSettings s;
        s.contentDir = std::string(PARK_TEST_FIXTURES) + "/loader";
        return s;
    }()};
    Scene& scene = engine.CreateScene("Level");
    Main* main;
    Camera* camera;

    MainFixture() {
        RegisterFoundationComponents(ComponentRegistry::Global());
        GameObject* cam = scene.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        // Ten units up, ten back and pitched 45 degrees down, the view axis meets the ground plane
        // at the origin. The alignment tests derive their expected positions from this.
        cam->GetTransform().SetPosition({0, 10, -10});
        cam->GetTransform().SetEulerAngles({45, 0, 0});
        camera = cam->AddComponent<Camera>();
        cam->AddComponent<CameraDragGesture>();
        cam->AddComponent<CameraPinchGesture>();
        scene.BeginBatch();  // Main reports in Awake: its fields first
        main = scene.CreateGameObject("Main")->AddComponent<Main>();
        main->mainCamera = camera;
        scene.EndBatch();
    }
    // Both gestures must be enabled here and both disabled in GesturesOff, so the two are not
    // opposites: with one on and one off, both return false. Tests therefore assert the one they
    // mean instead of negating the other.
    bool GesturesOn() const {
        return camera->GetComponent<CameraDragGesture>()->IsEnabled() &&
               camera->GetComponent<CameraPinchGesture>()->IsEnabled();
    }
    bool GesturesOff() const {
        return !camera->GetComponent<CameraDragGesture>()->IsEnabled() &&
               !camera->GetComponent<CameraPinchGesture>()->IsEnabled();
    }
    // Ticks until the alignment speed drops to zero, which is how Main shows that no alignment is
    // running. The check follows the tick, so the smallest answer is 1, given also when nothing
    // was running at the start. -1 means that maxFrames passed without settling.
    int RunUntilAligned(int maxFrames = 500) {
        for (int i = 1; i <= maxFrames; ++i) {
            engine.Tick(0.02);
            if (main->alignTargetData.speed == 0) return i;
        }
        return -1;
    }
    // The position is the centre of the box, not its base: a height of 2 at y = -1 puts the top
    // face at y = 0.
    GameObject* Box(const std::string& name, glm::vec3 position, glm::vec3 size, int layer = 0) {
        GameObject* go = scene.CreateGameObject(name);
        go->layer = layer;
        go->GetTransform().SetPosition(position);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
};

}  // namespace

TEST(Main, StoresItselfAndClearsTheBusWhenDestroyed) {
    MainFixture f;
    EXPECT_EQ(Main::shared.Get(), f.main);
    // Only the address matters, as the key of the subscription; the value is never read.
    int target;
    struct Ping : IBusEvent {};
    // This subscription does not belong to Main, so a count of zero afterwards shows that Main's
    // destruction empties the bus for other subscribers too.
    EventBus::Subscribe<Ping>(&target, [](Ping) {});
    Destroy(&f.main->GetGameObject());
    // Destroy only queues the object, and the tick carries the destruction out.
    f.engine.Tick(0.02);
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 0u);
    EXPECT_FALSE(Main::shared);
}

TEST(Main, AlignmentMovesTheCameraInTheGroundPlaneUntilItSettles) {
    MainFixture f;
    int ended = 0;
    f.main->OnCameraEndAlign.Add([&] { ++ended; });
    const glm::vec3 target(5, 0, 5);
    f.main->AlignCameraOnTarget(target, true, false, 25, -7);
    EXPECT_TRUE(f.GesturesOff());
    const int frames = f.RunUntilAligned();
    // Rules out both -1 (never settled) and 1 (ended on the first step), so the camera really
    // travelled over several frames.
    ASSERT_GT(frames, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(f.GesturesOn()) << "the gestures come back when the alignment ends";
    const glm::vec3 p = f.camera->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(p.y, 10) << "height never changes";
    // Looking down at 45 degrees along +z: the camera ends behind the aligned point (offset -7 in z).
    const glm::vec3 aligned = target + glm::vec3(0, 0, -7);
    // The camera stays 10 above the plane and looks down at 45 degrees, so the settled distance is
    // about 14.14 and its horizontal part about 10. With the aligned point at (5, 0, -2), the
    // camera should end near (5, 10, -12).
    const float horizontal = std::cos(glm::radians(45.0f)) * glm::distance(p, aligned);
    EXPECT_NEAR(p.x, aligned.x, 0.2f);
    EXPECT_NEAR(p.z, aligned.z - horizontal, 0.5f);
    // The speed is already zero, so this runs a single further tick, enough to show that the end
    // event is not raised again.
    f.RunUntilAligned(5);
    EXPECT_EQ(ended, 1) << "listeners are one-shot";
}

TEST(Main, ASecondAlignmentWithoutTheFlagStillBringsTheGesturesBack) {
    MainFixture f;
    // This first call passes true and switches the gestures off. The second passes false while
    // they are still off, and its end must restore them all the same, or the player would lose
    // camera control.
    f.main->AlignCameraOnTarget({5, 0, 5}, true, false, 25, -7);
    f.engine.Tick(0.02);
    f.main->AlignCameraOnTarget({-5, 0, 0}, false, false, 25, -7);
    EXPECT_TRUE(f.GesturesOff());
    ASSERT_GT(f.RunUntilAligned(), 0);
    EXPECT_TRUE(f.GesturesOn());
}

TEST(Main, AListenerMayStartTheNextAlignment) {
    MainFixture f;
    std::vector<std::string> calls;
    // The listener changes the listener list and starts a new alignment while the end event is
    // being raised. Main must therefore finish its own reset before calling listeners, and must
    // not call "second" for the alignment that has just ended.
    f.main->OnCameraEndAlign.Add([&] {
        calls.push_back("first");
        f.main->OnCameraEndAlign.Add([&] { calls.push_back("second"); });
        f.main->AlignCameraOnTarget({-6, 0, 2}, true, false, 25, -7);
    });
    f.main->AlignCameraOnTarget({6, 0, 2}, false, false, 25, -7);
    // RunUntilAligned would not stop here: the listener sets a new speed within the same tick, so
    // the zero between the two alignments is never seen from outside. The loop watches the
    // recorded calls instead.
    for (int i = 0; i < 500 && calls.empty(); ++i) f.engine.Tick(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_GT(f.main->alignTargetData.speed, 0) << "the listener's alignment was not wiped";
    EXPECT_TRUE(f.GesturesOff());
    ASSERT_GT(f.RunUntilAligned(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(f.GesturesOn());
}

TEST(Main, AnAlignmentOnTheCurrentViewEndsAtOnce) {
    MainFixture f;
    f.main->camPos = f.camera->GetTransform().GetPosition();
    // The point the camera already looks at: the first step does not move it.
    const glm::vec3 p = f.camera->GetTransform().GetPosition();
    const float d = 10.0f * std::sqrt(2.0f);
    // With the camera at (0, 10, -10), z is -10 + 10 + 7 = 7. The -7 offset brings the aligned
    // point back to the origin, where the camera is already looking, so one frame is enough.
    f.main->AlignCameraOnTarget({p.x, 0, p.z + std::cos(glm::radians(45.0f)) * d + 7}, false, false, 25, -7);
    EXPECT_EQ(f.RunUntilAligned(), 1);
}

TEST(Main, DelayedActionsRunOnScaledTimeInOrder) {
    MainFixture f;
    std::vector<std::string> calls;
    // Makes an action that records its label and the scaled time at which it ran. Two decimals
    // hide the rounding error of summed 0.02 steps, so the results can be compared as plain text.
    auto at = [&](const char* what) { return [&calls, what] { calls.push_back(fmt::format("{}@{:.2f}", what, Time::GetTime())); }; };
    f.main->Invoke(at("invoke"), 0.1f);
    bool ready = false;
    f.main->InvokeWaitUntil(at("until"), [&] { return ready; });
    // The last argument is waited before the first action, and each action's own delay is waited
    // after it. So "one" runs at 0.04, "two" at 0.04 + 0.1 = 0.14, and the routine finishes at
    // 0.14 + 0.2 = 0.34.
    engine::RoutineHandle seq = f.main->InvokeDelayedActions({{at("one"), 0.1f}, {at("two"), 0.2f}}, 0.04f);
    for (int i = 0; i < 10; ++i) f.engine.Tick(0.02);
    // Set at t = 0.20, between ticks, so the condition is first seen true on the next tick and
    // "until" is stamped 0.22.
    ready = true;
    for (int i = 0; i < 6; ++i) f.engine.Tick(0.02);  // t = 0.32
    EXPECT_EQ(calls, (std::vector<std::string>{"one@0.04", "invoke@0.10", "two@0.14", "until@0.22"}));
    EXPECT_TRUE(f.engine.GetScheduler().IsRunning(seq)) << "the sequence ends after its last wait (0.34)";
    f.engine.Tick(0.02);
    EXPECT_FALSE(f.engine.GetScheduler().IsRunning(seq));

    // Actions on Main stop with it.
    f.main->Invoke(at("late"), 0.1f);
    // "late" is still pending here. Ten more ticks pass its due time, and the count stays at four
    // because the owner is gone.
    Destroy(&f.main->GetGameObject());
    for (int i = 0; i < 10; ++i) f.engine.Tick(0.02);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(Main, AWaitConditionTooBigForStdFunctionsBufferIsFreedOnce) {
    MainFixture f;
    int calls = 0;
    bool ready = false;
    // The string is too long for the usual in-place storage and the vector allocates as well, so
    // the condition owns heap memory of its own. Destroying it twice would free that memory twice,
    // and reading label on each poll needs the captures to be still alive.
    const std::string label(64, 'x');
    const std::vector<int> padding(8, 1);
    // Captures far larger than std::function keeps in place: the condition lives on the heap.
    f.main->InvokeWaitUntil([&calls] { ++calls; },
                            [&ready, label, padding] { return ready && !label.empty(); });
    for (int i = 0; i < 3; ++i) f.engine.Tick(0.02);
    ready = true;
    for (int i = 0; i < 3; ++i) f.engine.Tick(0.02);
    EXPECT_EQ(calls, 1);
}

namespace {

// A visitor that asks Main for delayed calls on itself, as customers do.
struct Visitor : Component {
    std::vector<std::string>* calls = nullptr;
    bool ready = false;  // read by its wait condition
    // The returned action holds a raw this, so it must not run once the visitor is destroyed.
    // Main's overloads that take an owner have to guarantee that.
    std::function<void()> At(const char* what) {
        return [this, what] { calls->push_back(fmt::format("{}@{:.2f}", what, Time::GetTime())); };
    }
    engine::RoutineHandle sequence;
    // Makes the same three requests as the test of Main's own actions, but with this component as
    // owner, so the expected times are the same.
    void Ask(Main& main) {
        main.Invoke(*this, At("invoke"), 0.1f);
        main.InvokeWaitUntil(*this, At("until"), [this] { return ready; });
        sequence = main.InvokeDelayedActions(*this, {{At("one"), 0.1f}, {At("two"), 0.2f}}, 0.04f);
    }
};

}  // namespace

TEST(Main, DelayedActionsOfAComponentEndWithItAndKeepTheirTiming) {
    const std::vector<std::string> all{"one@0.04", "invoke@0.10", "two@0.14", "until@0.22"};
    // disturb gets the visitor that made the requests and then a second one that made none. It
    // runs after "one" at 0.04 and before "invoke" at 0.10, so an early end leaves exactly one
    // recorded call.
    struct Case {
        const char* what;
        std::function<void(MainFixture&, Visitor&, Visitor&)> disturb;  // at t = 0.06
        std::vector<std::string> expected;
        bool sequenceEndsEarly;
    };
    const Case cases[] = {
        {"left alone", [](MainFixture&, Visitor&, Visitor&) {}, all, false},
        {"another visitor goes",
         [](MainFixture&, Visitor&, Visitor& other) { Destroy(&other.GetGameObject()); }, all, false},
        {"destroyed",
         [](MainFixture&, Visitor& v, Visitor&) { Destroy(&v.GetGameObject()); },
         {"one@0.04"},
         true},
        {"disabled", [](MainFixture&, Visitor& v, Visitor&) { v.SetEnabled(false); }, {"one@0.04"}, true},
        {"its object deactivated",
         [](MainFixture&, Visitor& v, Visitor&) { v.GetGameObject().SetActive(false); },
         {"one@0.04"},
         true},
        {"Main goes (the level ends)",
         [](MainFixture& f, Visitor&, Visitor&) { Destroy(&f.main->GetGameObject()); },
         {"one@0.04"},
         true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case starts the clock from zero again, which the fixed time
        // stamps rely on, and undoes what the previous case destroyed or disabled.
        MainFixture f;
        std::vector<std::string> calls;
        auto* visitor = f.scene.CreateGameObject("Visitor")->AddComponent<Visitor>();
        auto* other = f.scene.CreateGameObject("Other")->AddComponent<Visitor>();
        visitor->calls = &calls;
        other->calls = &calls;
        // Some cases destroy the visitor, which leaves the raw pointer dangling. The Ref turns
        // null instead and is tested before ready is set.
        const Ref<Visitor> ref(visitor);
        visitor->Ask(*f.main);
        // Copied out now because the field goes away with the visitor, while the scheduler is
        // asked about the handle at the end.
        const engine::RoutineHandle sequence = visitor->sequence;
        for (int i = 0; i < 3; ++i) f.engine.Tick(0.02);  // t = 0.06
        c.disturb(f, *visitor, *other);
        for (int i = 0; i < 7; ++i) f.engine.Tick(0.02);  // t = 0.20
        if (ref) ref->ready = true;
        for (int i = 0; i < 6; ++i) f.engine.Tick(0.02);  // t = 0.32
        EXPECT_EQ(calls, c.expected) << c.what;
        // At t = 0.32 an undisturbed sequence is still in its last wait, so running or not running
        // tells the two outcomes apart even though no further action is due.
        EXPECT_EQ(f.engine.GetScheduler().IsRunning(sequence), !c.sequenceEndsEarly)
            << c.what << ": the sequence ends after its last wait (0.34), or at once without its owner";
    }
}

TEST(Main, GetTransformChildByExactOrPartialName) {
    MainFixture f;
    GameObject* root = f.scene.CreateGameObject("Kiosk");
    GameObject* level0 = f.scene.CreateGameObject("Level 0", &root->GetTransform());
    GameObject* level1 = f.scene.CreateGameObject("Level 1", &root->GetTransform());
    level0->SetActive(false);
    struct Case {
        const char* name;
        bool includeInactive;
        int flag;
        GameObject* expected;
    };
    // Flag 0 asks for the whole name, 1 accepts a part of it, and 2 finds nothing even when the
    // name matches. The search includes the root itself ("Kiosk"). Inactive children are skipped
    // unless asked for, so "Level" gives level1 without them and level0, the earlier child, with
    // them.
    const Case cases[] = {
        {"Level 1", false, 0, level1},  {"Level 0", false, 0, nullptr}, {"Level 0", true, 0, level0},
        {"Level", false, 1, level1},    {"Level", true, 1, level0},     {"Level", true, 0, nullptr},
        {"Level 1", true, 2, nullptr},  {"Kiosk", false, 0, root},      {"Nothing", true, 1, nullptr},
    };
    for (const Case& c : cases) {
        Transform* found = Main::GetTransformChild<Transform>(root->GetTransform(), c.name, c.includeInactive, c.flag);
        EXPECT_EQ(found ? &found->GetGameObject() : nullptr, c.expected)
            << c.name << " inactive=" << c.includeInactive << " flag=" << c.flag;
    }
}

TEST(Main, SceneQueriesAndTheTerrainUnderAPoint) {
    MainFixture f;
    // Without a saved value the index is 0.
    EXPECT_EQ(Main::GetSceneIndex(), 0);
    SaveFiles::Save("sceneIndex", 3);
    EXPECT_EQ(Main::GetSceneIndex(), 3);
    EXPECT_EQ(f.main->GetWorldGO(), nullptr);
    GameObject* world = f.scene.CreateGameObject("World");
    world->SetActive(false);
    EXPECT_EQ(f.main->GetWorldGO(), world) << "found while inactive";

    // The top face lies at y = 0 and the box covers -10 to 10 in x and z, so (50, 0, 50) has no
    // terrain under it.
    f.Box("Terrain", {0, -1, 0}, {20, 2, 20}, 12);
    // The roof lies straight between the query point at y = 20 and the ground. If its layer
    // counted, the answer would be about 5.1 instead of 0.
    f.Box("Roof", {3, 5, 3}, {2, 0.2f, 2}, 0);  // another layer: ignored
    const glm::vec3 onTerrain = Main::GetPositionOverTerrain({3, 20, 3});
    EXPECT_NEAR(onTerrain.y, 0, 1e-4);
    EXPECT_NEAR(onTerrain.x, 3, 1e-4);
    EXPECT_EQ(Main::GetPositionOverTerrain({50, 0, 50}), glm::vec3(0)) << "nothing below: the zero point";
}

TEST(Main, EndLevelGoesBackToTheLoadingScene) {
    MainFixture f;
    f.main->EndLevel();
    // The scene change may take some frames, so the loop allows up to five and stops as soon as
    // the name matches.
    for (int i = 0; i < 5 && SceneManager::GetActiveSceneName() != "Loading Scene"; ++i) f.engine.Tick(0.02);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
}

// ---- circle positions ------------------------------------------------------------------------

namespace {

// A unit standing round a target on a claimed point.
struct CircleUnit : Component, IAgentCirclePoint {
    Ref<Transform> target;
    glm::vec3 point{0.0f};
    Transform* GetCircleTarget() const override { return target.Get(); }
    glm::vec3 GetCirclePoint() const override { return point; }
    Transform& GetUnitTransform() const override { return GetTransform(); }
};

struct CircleFixture : MainFixture {
    Transform* target;
    Transform* unit;
    // The ground's top face is at y = 0, level with the target and the circle points. Without it
    // there is no mesh to stand on, which is the case withMesh = false sets up.
    explicit CircleFixture(bool withMesh = true) {
        if (withMesh) {
            GameObject* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, 12);
            ground->AddComponent<NavMeshSurface>();
        }
        target = &scene.CreateGameObject("Target")->GetTransform();
        unit = &scene.CreateGameObject("Unit")->GetTransform();
        // On the +x side, so (2,0,0) is about 4.0 away, the two z points 6.2 and 6.5, and (-2,0,0)
        // about 8.0. The tests depend on this order.
        unit->SetPosition({6, 0, 0.5f});
    }
};

}  // namespace

TEST(MainCircle, TheNearestFreeVisiblePointOnTheMesh) {
    CircleFixture f;
    // Radius 2, steps of 90 degrees: (2,0,0), (0,0,2), (-2,0,0), (0,0,-2).
    const float quarter = 2.0f * glm::pi<float>() / 2.0f;
    // The last argument is a length along the circle, not an angle: the circumference 4π divided
    // by a step of π gives four points.
    glm::vec3 p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 2, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);

    // Another unit has taken it: the next nearest.
    auto* other = f.scene.CreateGameObject("Other")->AddComponent<CircleUnit>();
    other->target = f.target;
    // 0.05 away from the candidate (2,0,0), so a claim has to block points near it and not just an
    // identical one.
    other->point = {2.05f, 0, 0};
    p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(std::abs(p.z), 2, 1e-4);
    // A claim by the asking unit itself does not count.
    auto* self = f.unit->GetGameObject().AddComponent<CircleUnit>();
    self->target = f.target;
    self->point = {0, 0, 2};
    Destroy(&other->GetGameObject());
    f.engine.Tick(0.02);
    p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 2, 1e-4);
}

TEST(MainCircle, ClaimsOfEnabledUnitsCountAndAQueryNeverSearchesTheScene) {
    CircleFixture f;
    const float quarter = 2.0f * glm::pi<float>() / 2.0f;
    auto claim = [&](const char* name, glm::vec3 point) {
        auto* u = f.scene.CreateGameObject(name)->AddComponent<CircleUnit>();
        u->target = f.target;
        u->point = point;
        return u;
    };
    // Units elsewhere in the park, around other targets.
    Transform* elsewhere = &f.scene.CreateGameObject("Elsewhere")->GetTransform();
    // These claim the very point the tests want, but for another target. Once East is disabled the
    // answer is (2,0,0), which shows that they do not block it.
    for (int i = 0; i < 20; ++i) claim("Far", {2, 0, 0})->target = elsewhere;
    CircleUnit* east = claim("East", {2.05f, 0, 0});
    glm::vec3 p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 0, 1e-4) << "east is taken";
    // Read after the first query, so any scene walk made by a later query, or after units come and
    // go, shows up as a difference at the end.
    const uint64_t walks = f.scene.SceneWalkCount();

    struct Step {
        const char* what;
        std::function<void()> change;
        float expectedX;
        float expectedAbsZ;
    };
    CircleUnit* north = nullptr;
    // The steps build on each other and must run in this order: the third creates the north unit
    // that the fourth deactivates. East, north and south are all claimed after the third, which
    // leaves only (-2,0,0).
    const Step steps[] = {
        {"a disabled unit claims nothing", [&] { east->SetEnabled(false); }, 2, 0},
        {"enabled again", [&] { east->SetEnabled(true); }, 0, 2},
        {"a unit made after the first query counts",
         [&] {
             north = claim("North", {0, 0, 2});
             claim("South", {0, 0, -2});
         },
         -2, 0},
        {"a unit on an inactive object claims nothing", [&] { north->GetGameObject().SetActive(false); }, 0, 2},
        {"a destroyed unit claims nothing",
         [&] {
             Destroy(&east->GetGameObject());
             f.engine.Tick(0.02);
         },
         2, 0},
    };
    for (const Step& step : steps) {
        step.change();
        // Repeated queries without a change in between must keep giving the same answer.
        for (int i = 0; i < 3; ++i) {
            p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
            EXPECT_NEAR(p.x, step.expectedX, 1e-4) << step.what;
            EXPECT_NEAR(std::abs(p.z), step.expectedAbsZ, 1e-4) << step.what;
        }
    }
    EXPECT_EQ(f.scene.SceneWalkCount(), walks) << "queries read the scene's registry of units";
}

TEST(MainCircle, PointsBehindObstaclesAreAvoidedUnlessAllAre) {
    CircleFixture f;
    const float quarter = glm::pi<float>();
    // Spans x from 0.9 to 1.1 and z from -0.5 to 0.5, so it cuts the line from the target to
    // (2,0,0) but not the lines along z.
    f.Box("Wall", {1, 1, 0}, {0.2f, 2, 1});  // between the target and (2,0,0)
    EXPECT_TRUE(Main::IsPointBehindObstacle({0, 0, 0}, {2, 0, 0}, 2, *f.target));
    EXPECT_FALSE(Main::IsPointBehindObstacle({0, 0, 0}, {0, 0, 2}, 2, *f.target));
    glm::vec3 p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 0, 1e-4) << "the visible points win";

    // Walls on every side: the reachable points are used after all.
    f.Box("WallN", {0, 1, 1}, {1, 2, 0.2f});
    f.Box("WallS", {0, 1, -1}, {1, 2, 0.2f});
    f.Box("WallW", {-1, 1, 0}, {0.2f, 2, 1});
    // With all four points hidden, visibility no longer decides and the nearest one wins again,
    // although it is behind the first wall.
    p = f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, quarter);
    EXPECT_NEAR(p.x, 2, 1e-4);
}

TEST(MainCircle, NoPointWithoutAMeshOrAPositiveStep) {
    {
        // The inner scope destroys this fixture before the next is built, so two engines and two
        // Mains never exist together.
        CircleFixture f(false);
        EXPECT_EQ(f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, 1), glm::vec3(0));
    }
    CircleFixture f;
    // A zero radius, a zero step and a negative step each give the zero vector, the same answer as
    // without a mesh.
    EXPECT_EQ(f.main->GetAgentCirclePosition(*f.target, 0, *f.unit, 0.5f, 1), glm::vec3(0));
    EXPECT_EQ(f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, 0), glm::vec3(0));
    EXPECT_EQ(f.main->GetAgentCirclePosition(*f.target, 2, *f.unit, 0.5f, -1), glm::vec3(0));
}
