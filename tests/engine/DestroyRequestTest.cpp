// Destroy requests, through the real loop: whichever scene is asked, the object's or component's
// own scene destroys it; immediate destroys keep the scene whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleJournal.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace lifecycletest;

namespace {

// Drives destroy requests through Engine::Tick and judges them by Ref handles, which turn false
// once their target is gone, and by what the callbacks left behind: Counter's update count or the
// recorders' journal. A first tick starts the objects before a request is made. Destroy only
// queues, and its effect is read after a later tick; DestroyImmediate has its effect before the
// call returns, or is refused with a logged error.
struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

// Two live scenes, each with a started object that updates.
struct TwoScenes {
    // Members are initialised in the order they are declared, so the engine must come before the
    // scenes, the scenes before their objects, and the objects before the counters added to them.
    Engine engine;
    Scene& a = engine.CreateScene("A");
    Scene& b = engine.CreateScene("B");
    GameObject* inA = a.CreateGameObject("InA");
    GameObject* inB = b.CreateGameObject("InB");
    Counter* counterA = inA->AddComponent<Counter>();
    Counter* counterB = inB->AddComponent<Counter>();
    TwoScenes() { engine.Tick(0.02); }  // Start: both join their scene's update list
};

}  // namespace

TEST(DestroyRequest, AComponentAskedThroughAnotherSceneGoesFromItsOwnScene) {
    TwoScenes s;
    // A Ref can still be asked about the component after it is freed; the raw s.counterA dangles
    // from then on.
    Ref<Counter> gone(s.counterA);
    Ref<Counter> kept(s.counterB);
    s.b.Destroy(*s.counterA);  // asked through B; the component lives in A
    s.engine.Tick(0.02);
    EXPECT_FALSE(gone) << "destroyed in the destroy step";
    ASSERT_TRUE(kept) << "B's own component stays";
    // Read after the destroying tick, so the two ticks that follow must add exactly 2.
    const int before = kept->updates;
    s.engine.Tick(0.02);  // A's update list must not keep the freed component
    s.engine.Tick(0.02);
    EXPECT_EQ(kept->updates, before + 2) << "B's component still updates every frame";
    // Only the component went: inA itself is still there and can be asked for its components.
    EXPECT_EQ(s.inA->GetComponent<Counter>(), nullptr);
}

TEST(DestroyRequest, AnImmediateDestroyAskedThroughAnotherSceneFreesThatObject) {
    TwoScenes s;
    Ref<GameObject> ofA(s.inA);
    Ref<GameObject> ofB(s.inB);
    s.a.DestroyImmediate(*s.inB);  // asked through A; the object lives in B
    EXPECT_TRUE(ofA) << "A's own object is not freed instead";
    EXPECT_FALSE(ofB) << "B's object is gone at once";
    EXPECT_EQ(s.a.ObjectCount(), 1u);
    EXPECT_EQ(s.b.ObjectCount(), 0u);
    s.engine.Tick(0.02);
    // One update comes from the tick in the TwoScenes constructor and one from the tick just
    // above; losing B's object did not disturb A's.
    EXPECT_EQ(s.counterA->updates, 2);
}

TEST(DestroyRequest, AnImmediateDestroyFromOnDestroyIsRefusedForATreeBeingDestroyed) {
    enum class Target { TheDyingObject, ItsParent, ItsGrandparent, AnObjectOutsideTheTree };
    struct Case {
        const char* what;
        Target target;
        bool refused;
        const char* error;  // logged when refused
    };
    const Case cases[] = {
        {"the dying object itself", Target::TheDyingObject, true,
         "DestroyImmediate: 'Customer' is being destroyed already; it goes at the end of this destroy step"},
        {"its parent", Target::ItsParent, true,
         "DestroyImmediate: 'Queue' holds objects that are being destroyed; use Destroy to destroy it in the "
         "frame's destroy step"},
        {"its grandparent", Target::ItsGrandparent, true,
         "DestroyImmediate: 'Kiosk' holds objects that are being destroyed; use Destroy to destroy it in the "
         "frame's destroy step"},
        {"an object outside the tree", Target::AnObjectOutsideTheTree, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        LogCapture log;
        Scene& scene = engine.CreateScene("Park");
        Ref<GameObject> kiosk(scene.CreateGameObject("Kiosk"));
        Ref<GameObject> queue(scene.CreateGameObject("Queue", &kiosk->GetTransform()));
        Ref<GameObject> customer(scene.CreateGameObject("Customer", &queue->GetTransform()));
        Ref<GameObject> bench(scene.CreateGameObject("Bench"));
        AddRecorder(kiosk.Get(), journal, "kiosk");
        AddRecorder(queue.Get(), journal, "queue");
        AddRecorder(bench.Get(), journal, "bench");
        Recorder* leaving = AddRecorder(customer.Get(), journal, "customer");
        engine.Tick(0.02);
        journal.clear();

        // Held as a Ref because the hook asks it, after the call that may free the object, whether
        // the object is still there.
        const Ref<GameObject> target = c.target == Target::TheDyingObject   ? customer
                                       : c.target == Target::ItsParent      ? queue
                                       : c.target == Target::ItsGrandparent ? kiosk
                                                                            : bench;
        // Runs inside the destroy step, from the customer's OnDestroy. The entry pushed after the
        // call shows what happened within it: for the bench, OnDisable and OnDestroy are both
        // journaled before "target gone".
        leaving->onDestroy = Once([&] {
            scene.DestroyImmediate(*target);
            journal.push_back(target ? "target still there" : "target gone");
        });
        Destroy(customer);
        engine.Tick(0.02);

        EXPECT_FALSE(customer) << "the dying object goes at the end of the step as asked";
        if (c.refused) {
            // Compares the whole list, so a second error would fail the case just as a wrong text
            // would.
            EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{c.error});
            EXPECT_EQ(journal, (Journal{"customer.OnDisable", "customer.OnDestroy", "target still there"}));
            // The customer is left out because it goes at the end of the step anyway, as its own
            // Destroy asked.
            if (c.target != Target::TheDyingObject) {
                EXPECT_TRUE(target) << "a refused destroy changes nothing";
            }
        } else {
            EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
            EXPECT_EQ(journal, (Journal{"customer.OnDisable", "customer.OnDestroy", "bench.OnDisable",
                                        "bench.OnDestroy", "target gone"}));
        }
        EXPECT_TRUE(kiosk && queue) << "the customer's parents stay";
        // Four objects are made and the customer goes in each case: 4 - 1 = 3 when the call is
        // refused, and 2 when the bench went as well.
        EXPECT_EQ(scene.ObjectCount(), c.refused ? 3u : 2u);
        engine.Tick(0.02);
    }
}

TEST(DestroyRequest, TimedDestroysDueInOneStepGoInOrderOfDueTimeThenOfRequest) {
    Journal journal;
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    struct Request {
        const char* name;
        float delay;  // seconds
    };
    // "a" is asked first but is the last of the four short delays to fall due, "d" is asked last
    // and goes first, and "b" and "c" tie, so only the order of request can separate them.
    const Request requests[] = {{"a", 0.05f}, {"b", 0.03f}, {"c", 0.03f}, {"later", 10}, {"d", 0.01f}};
    std::vector<GameObject*> objects;
    for (const Request& r : requests) {
        objects.push_back(scene.CreateGameObject(r.name));
        AddRecorder(objects.back(), journal, r.name);
    }
    engine.Tick(0.02);
    journal.clear();
    for (size_t i = 0; i < objects.size(); ++i) Destroy(objects[i], requests[i].delay);
    Ref<GameObject> later(objects[3]);

    engine.Tick(0.1);  // all but "later" fall due in this frame
    Journal destroyed;
    // The journal also holds other callbacks, such as OnDisable; the order under test is that of
    // OnDestroy alone.
    for (const std::string& entry : journal)
        if (entry.ends_with(".OnDestroy")) destroyed.push_back(entry);
    EXPECT_EQ(destroyed, (Journal{"d.OnDestroy", "b.OnDestroy", "c.OnDestroy", "a.OnDestroy"}));
    EXPECT_TRUE(later);
    for (int i = 0; i < 97; ++i) engine.Tick(0.1);  // to 9.82 s of the frame clock; due at 10.02 s
    EXPECT_TRUE(later) << "not due before its time";
    // Two more ticks bring the clock from 9.82 s to the due time, which is the 0.02 s already run
    // when the request was made plus the delay of 10 s.
    engine.Tick(0.1);
    engine.Tick(0.1);
    EXPECT_FALSE(later);
}
