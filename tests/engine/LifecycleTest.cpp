// The lifecycle order, activation, deferred destroy and weak handles, through the real loop.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Records every lifecycle call into a shared journal.
struct Recorder : Component {
    // Null until a test sets it, and Note drops the entry while it is. Callbacks that run inside
    // AddComponent, before the caller can set the field, therefore leave no trace.
    Journal* journal = nullptr;
    std::string label;
    void Note(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// The fields are set after AddComponent returns. On an active object in a live scene, Awake and
// OnEnable have already run by then and go unrecorded. Tests that check those two entries add the
// recorder to a scene that is not yet live, under an inactive parent or inside a batch.
Recorder* AddRecorder(GameObject* go, Journal& journal, std::string label) {
    auto* r = go->AddComponent<Recorder>();
    r->journal = &journal;
    r->label = std::move(label);
    return r;
}

// A component without per-frame callbacks.
struct Quiet : Component {};

}  // namespace

TEST(Lifecycle, OrderOverFirstFramesAndDestroy) {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    auto scene = engine.NewScene("S");
    auto* a = AddRecorder(scene->CreateGameObject("A"), journal, "a");
    EXPECT_TRUE(journal.empty()) << "no callbacks before the scene is live";
    Scene& live = engine.AddScene(std::move(scene));
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
    journal.clear();

    // The exact journals rest on 0.02 s giving one FixedUpdate per Tick; another step length could
    // add or drop entries.
    engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    journal.clear();

    // The raw pointer dangles once the object is freed, so after the next Tick only the Ref can
    // still be asked.
    Ref<Recorder> ref(a);
    Destroy(&a->GetGameObject());
    EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
    EXPECT_TRUE(a->GetGameObject().IsDestroyQueued());
    engine.Tick(0.02);
    // A queued object still gets its whole frame of updates; OnDisable and OnDestroy follow after
    // LateUpdate.
    EXPECT_EQ(journal, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(live.Find("A"), nullptr);
}

TEST(Lifecycle, SceneOrderIsDepthFirstAndAwakePrecedesEnablePerComponent) {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    auto scene = engine.NewScene("S");
    GameObject* root = scene->CreateGameObject("Root");
    GameObject* child = scene->CreateGameObject("Child", &root->GetTransform());
    GameObject* second = scene->CreateGameObject("Second");
    // Added out of tree order on purpose: the wake order follows the tree, not creation.
    AddRecorder(second, journal, "second");
    AddRecorder(child, journal, "child");
    AddRecorder(root, journal, "root1");
    // Two recorders on one object show that its components wake in the order they were added.
    AddRecorder(root, journal, "root2");
    engine.AddScene(std::move(scene));
    // Each component gets Awake and OnEnable as a pair before the next one wakes. root1.OnEnable
    // thus runs before root2.Awake and cannot rely on anything set up there.
    EXPECT_EQ(journal, (Journal{"root1.Awake", "root1.OnEnable", "root2.Awake", "root2.OnEnable", "child.Awake",
                                "child.OnEnable", "second.Awake", "second.OnEnable"}));
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivationAndDisabledComponentsAwakeOnly) {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* parent = scene.CreateGameObject("Parent");
    // Deactivated before the child exists, so the child's Awake is held back until AddRecorder has
    // set the journal and label.
    parent->SetActive(false);
    GameObject* child = scene.CreateGameObject("Child", &parent->GetTransform());
    AddRecorder(child, journal, "child");
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(journal.empty());

    GameObject* other = scene.CreateGameObject("Other");
    // The journal is still null during AddComponent and SetEnabled, so the callbacks they trigger
    // are not recorded.
    auto* disabled = other->AddComponent<Recorder>();
    disabled->SetEnabled(false);  // too late to skip Awake: the object is live and active
    disabled->journal = &journal;
    disabled->label = "disabled";
    journal.clear();

    // Activation wakes the child inside this call, without a Tick; only Start waits for the next
    // frame.
    parent->SetActive(true);
    EXPECT_EQ(journal, (Journal{"child.Awake", "child.OnEnable"}));
    journal.clear();
    engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"child.Start", "child.FixedUpdate", "child.Update", "child.LateUpdate"}))
        << "a disabled component gets no Start or updates";
    journal.clear();

    parent->SetActive(false);
    EXPECT_EQ(journal, (Journal{"child.OnDisable"}));
    journal.clear();
    engine.Tick(0.02);
    EXPECT_TRUE(journal.empty());

    // Awake already ran in AddComponent, so enabling brings OnEnable alone. Start was held back
    // while the component was disabled, is still owed, and comes first in the next frame.
    disabled->SetEnabled(true);
    EXPECT_EQ(journal, (Journal{"disabled.OnEnable"}));
    journal.clear();
    engine.Tick(0.02);
    EXPECT_EQ(journal.front(), "disabled.Start");
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* hidden = scene.CreateGameObject("Hidden");
    hidden->SetActive(false);
    GameObject* mover = scene.CreateGameObject("Mover");
    AddRecorder(mover, journal, "m");
    journal.clear();
    // The mover's own active flag is not touched. SetParent works out the activity in the
    // hierarchy again and notifies the components before it returns.
    mover->GetTransform().SetParent(&hidden->GetTransform());
    EXPECT_EQ(journal, (Journal{"m.OnDisable"}));
    journal.clear();
    // A null parent moves the object back to the scene root. It has been awake before, so only
    // OnEnable follows.
    mover->GetTransform().SetParent(nullptr);
    EXPECT_EQ(journal, (Journal{"m.OnEnable"}));
}

TEST(Lifecycle, RefsReadNullAfterDestroyAndNeverSeeTheSlotsNextTenant) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* parent = scene.CreateGameObject("Parent");
    GameObject* child = scene.CreateGameObject("Child", &parent->GetTransform());
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Transform> childTransform(&child->GetTransform());
    Ref<Quiet> quiet(child->AddComponent<Quiet>());
    // Taken once all the objects under test are alive, so that the difference further down counts
    // only what the two destroys freed.
    const size_t before = Object::LiveCount();

    // Destroying the parent takes the child with it, so the child's own queue entry refers to an
    // object that is already gone when its turn comes.
    Destroy(parent);
    Destroy(child);  // also queued on its own: must be skipped, not freed twice
    engine.Tick(0.02);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childTransform);
    EXPECT_FALSE(quiet);
    EXPECT_EQ(Object::LiveCount(), before - 5) << "2 objects, 2 transforms and 1 component are gone";

    // New objects may reuse the slots; old handles stay null.
    for (int i = 0; i < 8; ++i) scene.CreateGameObject("New");
    // A handle that compared only the slot would read as non-null here if a new object had moved
    // in.
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(quiet);
}

TEST(Lifecycle, DestroyingAComponentKeepsTheObject) {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* go = scene.CreateGameObject("Go");
    Ref<Recorder> r(AddRecorder(go, journal, "r"));
    // Uses up Start, so that the journal checked below holds only the frame of the destroy.
    engine.Tick(0.02);
    journal.clear();
    Destroy(r.Get());
    engine.Tick(0.02);
    EXPECT_FALSE(r);
    EXPECT_EQ(journal, (Journal{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    // Only the component was queued, so the raw object pointer is still valid here.
    EXPECT_EQ(go->Components().size(), 1u) << "only the transform is left";
    engine.Tick(0.02);  // the update lists no longer hold it
}

TEST(Lifecycle, DelayedDestroy) {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Ref<GameObject> go(scene.CreateGameObject("Go"));
    // Four ticks reach 0.08 s and the fifth 0.10 s. 0.1f is slightly larger than the double 0.1,
    // so a plain double comparison against the summed steps would come a frame late.
    Destroy(go.Get(), 0.1f);
    for (int i = 0; i < 4; ++i) engine.Tick(0.02);
    EXPECT_TRUE(go);
    engine.Tick(0.02);
    EXPECT_FALSE(go) << "gone in the frame that reaches 0.1 s";
}

TEST(Lifecycle, OnlyOverridingComponentsAreInTheUpdateLists) {
    EXPECT_EQ(Component::OverriddenCallbacks<Quiet>(), 0u);
    // Recorder also overrides Awake, OnEnable, OnDisable and OnDestroy, but those set no bit in
    // this mask.
    EXPECT_EQ(Component::OverriddenCallbacks<Recorder>(),
              Component::kFixedUpdate | Component::kUpdate | Component::kLateUpdate | Component::kStart);
    struct UpdateOnly : Component {
        void Update() override {}
    };
    // Declares no callback of its own. The inherited Update must still count, or such a component
    // would be left out of the update list.
    struct Derived : UpdateOnly {};
    EXPECT_EQ(Component::OverriddenCallbacks<Derived>(), static_cast<uint32_t>(Component::kUpdate));
}

TEST(Lifecycle, ExceptionsInCallbacksAreLoggedAndTheLoopCarriesOn) {
    struct Thrower : Component {
        void Awake() override { throw std::runtime_error("awake failed"); }
        void Update() override { throw std::runtime_error("update failed"); }
    };
    struct Counter : Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    Engine engine;
    LogCapture log;
    Scene& scene = engine.CreateScene("S");
    // The scene is live, so Awake throws inside AddComponent. The exception has to be caught in
    // there, or it would leave the test body before the counter is added.
    scene.CreateGameObject("Bad")->AddComponent<Thrower>();
    auto* counter = scene.CreateGameObject("Good")->AddComponent<Counter>();
    engine.Tick(0.02);
    engine.Tick(0.02);
    EXPECT_EQ(counter->updates, 2);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Bad: Awake raised: awake failed"));
    // One error from Awake and one from Update in each of two ticks make 3, so a component that
    // throws keeps getting its updates.
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 3u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Bad: Update raised: update failed"));
}

TEST(Lifecycle, ObjectsCreatedDuringUpdateStartNextFrame) {
    struct Spawner : Component {
        // Update dereferences this without a check, so it must be set before the first Tick.
        Journal* journal = nullptr;
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            spawned = true;
            // A batch holds Awake back until the fields are set, as the scene reader does.
            GetScene().BeginBatch();
            AddRecorder(GetScene().CreateGameObject("Spawned"), *journal, "s");
            // Closing the batch runs Awake and OnEnable at once, still inside this Update.
            GetScene().EndBatch();
        }
    };
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    scene.CreateGameObject("Spawner")->AddComponent<Spawner>()->journal = &journal;
    engine.Tick(0.02);
    // The new object also misses this frame's LateUpdate, which comes after the Update that
    // created it: no update reaches a component before its Start.
    EXPECT_EQ(journal, (Journal{"s.Awake", "s.OnEnable"}));
    journal.clear();
    engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"s.Start", "s.FixedUpdate", "s.Update", "s.LateUpdate"}));
}

TEST(Lifecycle, SceneUnloadDisablesThenDestroysEverything) {
    Journal journal;
    {
        // The inner block destroys the engine before the live count is checked.
        Engine engine;
        Scene& scene = engine.CreateScene("S");
        AddRecorder(scene.CreateGameObject("A"), journal, "a");
        AddRecorder(scene.CreateGameObject("B"), journal, "b");
        engine.Tick(0.02);
        journal.clear();
        engine.ReplaceScenes(engine.NewScene("Next"));
        // Called between frames, the replacement takes effect at once. Every OnDisable in the
        // scene comes before the first OnDestroy, so a component being disabled can still reach
        // the others.
        EXPECT_EQ(journal, (Journal{"a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
        EXPECT_EQ(engine.GetActiveScene()->GetName(), "Next");
    }
    // The count is static rather than per engine, so objects left by an earlier test in the same
    // process would fail this too.
    EXPECT_EQ(Object::LiveCount(), 0u) << "the engine leaves no object behind";
}

TEST(Lifecycle, SetParentRefusesCycles) {
    Engine engine;
    LogCapture log;
    Scene& scene = engine.CreateScene("S");
    GameObject* a = scene.CreateGameObject("A");
    GameObject* b = scene.CreateGameObject("B", &a->GetTransform());
    // B is already below A, so this would close a loop. The call is refused with one logged error,
    // and A stays a root.
    a->GetTransform().SetParent(&b->GetTransform());
    EXPECT_EQ(a->GetTransform().GetParent(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(Lifecycle, FindsByTypeNameTagAndPath) {
    struct Base : Component {};
    struct Sub : Base {};
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* world = scene.CreateGameObject("World");
    GameObject* kiosk = scene.CreateGameObject("Kiosk", &world->GetTransform());
    GameObject* queue = scene.CreateGameObject("Queue", &kiosk->GetTransform());
    queue->tag = "Bus";
    auto* sub = queue->AddComponent<Sub>();
    // Queue keeps its own active flag but is now inactive through its parent, which is what the
    // default searches go by.
    kiosk->SetActive(false);

    EXPECT_EQ(scene.FindObjectOfType<Base>(), nullptr) << "inactive objects are skipped by default";
    EXPECT_EQ(scene.FindObjectOfType<Base>(true), sub) << "subclasses count";
    // The path lookup reaches the object even though Kiosk is inactive.
    EXPECT_EQ(scene.FindByPath("World/Kiosk/Queue"), queue);
    EXPECT_EQ(scene.Find("World/Kiosk/Queue"), nullptr);
    EXPECT_EQ(scene.FindWithTag("Bus"), nullptr);
    kiosk->SetActive(true);
    EXPECT_EQ(scene.Find("Queue"), queue);
    EXPECT_EQ(scene.FindWithTag("Bus"), queue);
    EXPECT_EQ(world->GetTransform().FindDeep("Queue"), &queue->GetTransform());
    // This path is relative and leaves out World itself, while GetPath below starts with the
    // root's name.
    EXPECT_EQ(world->GetTransform().Find("Kiosk/Queue"), &queue->GetTransform());
    EXPECT_EQ(queue->GetTransform().GetPath(), "World/Kiosk/Queue");
    EXPECT_EQ(world->GetComponentInChildren<Base>(), sub);
    // The search upwards begins at the object itself, so it returns Queue's own transform and not
    // Kiosk's.
    EXPECT_EQ(queue->GetComponentInParent<Transform>(), &queue->GetTransform());
}

TEST(Lifecycle, ObjectsActivatedInsideABatchWakeWhenItCloses) {
    Journal journal;
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    GameObject* parent = scene.CreateGameObject("Parent");
    parent->SetActive(false);
    AddRecorder(scene.CreateGameObject("Child", &parent->GetTransform()), journal, "child");
    scene.BeginBatch();
    // The child was created before the batch opened, so EndBatch must also wake objects that were
    // only activated during the batch.
    parent->SetActive(true);
    EXPECT_TRUE(journal.empty());
    scene.EndBatch();
    EXPECT_EQ(journal, (Journal{"child.Awake", "child.OnEnable"})) << "an older subtree activated in a batch";
}

TEST(Lifecycle, SceneChangesAskedDuringAFrameWaitForItsEnd) {
    struct Unloader : Component {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            Engine& e = GetScene().GetEngine();
            // Only a request at this point: unloading at once would destroy this component while
            // its own Update is still running.
            e.UnloadScene(GetScene());
            EXPECT_EQ(e.Scenes().size(), 2u) << "still live until the frame ends";
        }
    };
    struct Counter : Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    Engine engine;
    Scene& first = engine.CreateScene("First");
    first.CreateGameObject("U")->AddComponent<Unloader>();
    // The counter lives in the scene that stays, so its pointer is still valid after the unload.
    auto* counter = engine.CreateScene("Second").CreateGameObject("C")->AddComponent<Counter>();
    engine.Tick(0.02);
    // ASSERT stops the test here, because the next line dereferences the active scene.
    ASSERT_EQ(engine.Scenes().size(), 1u);
    EXPECT_EQ(engine.GetActiveScene()->GetName(), "Second");
    EXPECT_EQ(counter->updates, 1) << "the other scene kept its frame";
}
