// Destroying a tree while callbacks move, add and make objects around it, through the real loop:
// exactly the objects the destroy step collects are told and freed, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>

#include "LifecycleJournal.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace lifecycletest;

namespace {

// A queue with its customer in it, and a bench outside; all started.
struct Corner {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    LogCapture log;
    Scene& scene = engine.CreateScene("Park");
    Ref<GameObject> queue{scene.CreateGameObject("Queue")};
    // The queue has to be declared first, since its transform is the parent given here.
    Ref<GameObject> customer{scene.CreateGameObject("Customer", &queue->GetTransform())};
    Ref<GameObject> bench{scene.CreateGameObject("Bench")};
    // The tests hang their hooks on this recorder. It belongs to the queue and dies with it, so
    // hooks are set before the tick that destroys the queue.
    Recorder* queueRecorder = AddRecorder(queue.Get(), journal, "queue");

    Corner() {
        AddRecorder(customer.Get(), journal, "customer");
        AddRecorder(bench.Get(), journal, "bench");
        // Starts the three objects; the clear that follows drops the start-up entries, so a test's
        // journal holds only what happens from then on.
        engine.Tick(0.02);
        journal.clear();
    }
    bool Journaled(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
};

// Where the action runs: from the queue's OnDestroy, inside the destroy step, or from its
// Update right after it asked for its own destroy (the same frame, before the step).
enum class When { InOnDestroy, AfterDestroyBeforeTheStep };

}  // namespace

// Each case builds a fresh Corner, asks for the queue's destroy, runs its action at the chosen
// moment and ticks once. The customer is queued only through its parent, so it can still leave
// before the destroy step; once the step has collected the tree, the same move is refused. Nothing
// may enter a queued tree at either moment.
TEST(DestroyTree, MovesAddsAndMakesAroundADestroyedTree) {
    struct Case {
        const char* what;
        When when;
        // Gets the Corner as an argument because the table is built before the Corner of the case
        // exists.
        std::function<void(Corner&)> act;
        bool customerLives;
        bool benchUnderRoot;   // the bench is still a root object (it always lives)
        const char* error;     // part of the logged refusal; null: nothing refused
    };
    const Case cases[] = {
        {"OnDestroy releases the customer: refused, it goes with its queue", When::InOnDestroy,
         [](Corner& c) { c.customer->GetTransform().SetParent(nullptr); }, false, true,
         "'Customer' is queued for destruction"},
        {"OnDestroy seats the bench in the dying queue: refused, the bench lives", When::InOnDestroy,
         [](Corner& c) { c.bench->GetTransform().SetParent(&c.queue->GetTransform()); }, false, true,
         "'Bench' cannot go under 'Queue', which is queued for destruction"},
        {"OnDestroy moves the dying queue itself: refused", When::InOnDestroy,
         [](Corner& c) { c.queue->GetTransform().SetParent(&c.bench->GetTransform()); }, false, true,
         "'Queue' is queued for destruction"},
        {"the customer leaves the queue before the step: it lives", When::AfterDestroyBeforeTheStep,
         [](Corner& c) { c.customer->GetTransform().SetParent(nullptr); }, true, true, nullptr},
        {"the bench is put under the queued queue: refused, the bench lives", When::AfterDestroyBeforeTheStep,
         [](Corner& c) { c.bench->GetTransform().SetParent(&c.queue->GetTransform()); }, false, true,
         "'Bench' cannot go under 'Queue', which is queued for destruction"},
        {"the bench is put under the customer of the queued queue: refused", When::AfterDestroyBeforeTheStep,
         [](Corner& c) { c.bench->GetTransform().SetParent(&c.customer->GetTransform()); }, false, true,
         "'Bench' cannot go under 'Customer', which is queued for destruction"},
        {"the queued queue itself is moved: refused", When::AfterDestroyBeforeTheStep,
         [](Corner& c) { c.queue->GetTransform().SetParent(&c.bench->GetTransform()); }, false, true,
         "'Queue' is queued for destruction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corner corner;
        if (c.when == When::InOnDestroy) {
            // The hook borrows `c` and `corner`, which both outlive the Tick it runs in.
            corner.queueRecorder->onDestroy = Once([&] { c.act(corner); });
            Destroy(corner.queue);
        } else {
            // Update runs before the destroy step of the same Tick, so when the action runs the
            // queue is queued but its tree has not been collected yet.
            corner.queueRecorder->onUpdate = Once([&] {
                Destroy(corner.queue);
                c.act(corner);
            });
        }
        corner.engine.Tick(0.02);

        EXPECT_FALSE(corner.queue) << "the queue is gone";
        EXPECT_EQ(static_cast<bool>(corner.customer), c.customerLives);
        EXPECT_EQ(corner.scene.Find("Customer") != nullptr, c.customerLives) << "no zombie is found by name";
        ASSERT_TRUE(corner.bench) << "the bench always lives";
        EXPECT_EQ(corner.bench->GetTransform().GetParent() == nullptr, c.benchUnderRoot);
        // Of three objects the queue goes in each case and the customer goes unless it left in
        // time, which leaves 2 or 1.
        EXPECT_EQ(corner.scene.ObjectCount(), c.customerLives ? 2u : 1u) << "exactly the collected objects went";
        // Told exactly once when it went, never when it lives.
        const Journal told{"queue.OnDisable", "customer.OnDisable", "queue.OnDestroy", "customer.OnDestroy"};
        const Journal toldQueueOnly{"queue.OnDisable", "queue.OnDestroy"};
        // A tree is told in two rounds, parent before child: OnDisable for both objects, then
        // OnDestroy for both. The exact comparison also catches a callback that comes twice.
        EXPECT_EQ(corner.journal, c.customerLives ? toldQueueOnly : told);
        if (c.error) {
            EXPECT_TRUE(corner.log.HasPart(LogLevel::Error, c.error))
                << (corner.log.Entries().empty() ? "nothing logged" : corner.log.Entries().back().message);
            // HasPart would pass with other errors beside the expected one; the count shows that
            // the refusal was logged once and alone.
            EXPECT_EQ(corner.log.Count(LogLevel::Error), 1u);
        } else {
            EXPECT_EQ(corner.log.Count(LogLevel::Error), 0u);
        }

        // What lives is an ordinary object: it runs, and its own destroy works.
        if (c.customerLives) {
            // The customer was queued only as part of the queue's tree, so the mark must go when
            // it leaves. The Destroy below then has to work as a first request.
            EXPECT_FALSE(corner.customer->IsDestroyQueued());
            corner.journal.clear();
            Destroy(corner.customer);
            EXPECT_TRUE(corner.customer->IsDestroyQueued());
            corner.engine.Tick(0.02);
            EXPECT_FALSE(corner.customer) << "a child that left the queued tree can still be destroyed";
            EXPECT_EQ(corner.journal, (Journal{"customer.OnDisable", "customer.OnDestroy"}));
        }
    }
}

// The refusal has to show in three places: a null result, no Awake in the journal and an error in
// the log. Being queued covers the whole tree, so the customer is refused although Destroy was
// never called on it.
TEST(DestroyTree, QueuedAndDyingObjectsGetNoNewComponents) {
    struct Case {
        const char* what;
        When when;
        bool onCustomer;  // add to the customer (queued through its parent) instead of the queue
    };
    const Case cases[] = {
        {"added in the queue's OnDestroy", When::InOnDestroy, false},
        {"added to the dying customer in the queue's OnDestroy", When::InOnDestroy, true},
        {"added after the queue's destroy was asked", When::AfterDestroyBeforeTheStep, false},
        {"added to the customer of a queued queue", When::AfterDestroyBeforeTheStep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corner corner;
        Recorder* added = nullptr;
        // `added` starts out null, so a hook that never ran would look just like a refusal; this
        // flag tells the two apart.
        bool tried = false;
        auto act = [&] {
            tried = true;
            // Both Refs still resolve here, even from the queue's OnDestroy, because the tree is
            // freed only after its callbacks have run.
            GameObject* target = c.onCustomer ? corner.customer.Get() : corner.queue.Get();
            added = AddRecorder(target, corner.journal, "late");
        };
        if (c.when == When::InOnDestroy) {
            corner.queueRecorder->onDestroy = Once(act);
            Destroy(corner.queue);
        } else {
            corner.queueRecorder->onUpdate = Once([&] {
                Destroy(corner.queue);
                act();
            });
        }
        corner.engine.Tick(0.02);

        ASSERT_TRUE(tried);
        EXPECT_EQ(added, nullptr) << "AddComponent refuses an object that is about to go";
        EXPECT_FALSE(corner.Journaled("late.Awake")) << "nothing wakes on a dying object";
        EXPECT_TRUE(corner.log.HasPart(LogLevel::Error, "is queued for destruction and gets no new components"));
        // Only the bench is left of the three objects.
        EXPECT_EQ(corner.scene.ObjectCount(), 1u);
    }
}

TEST(DestroyTree, ObjectsMadeUnderADyingParentAreMadeAtTheRootInstead) {
    Corner corner;
    // Declared outside the hook so that the test can follow the object after the step in which it
    // was made.
    Ref<GameObject> ticket;
    corner.queueRecorder->onDestroy = Once([&] {
        // The dying queue can take no child, yet the call still returns a usable object, placed at
        // the root, and logs an error. That differs from AddComponent, which returns null on a
        // queued object.
        ticket = corner.scene.CreateGameObject("Ticket", &corner.queue->GetTransform());
        AddRecorder(ticket.Get(), corner.journal, "ticket");
    });
    Destroy(corner.queue);
    corner.engine.Tick(0.02);

    ASSERT_TRUE(ticket) << "not freed with the queue without being told";
    EXPECT_EQ(ticket->GetTransform().GetParent(), nullptr);
    EXPECT_EQ(corner.scene.Find("Ticket"), ticket.Get());
    EXPECT_TRUE(corner.log.HasPart(LogLevel::Error, "parent 'Queue' is queued for destruction"));
    // The ticket was made inside the destroy step of the previous tick; this one gives it the
    // frame in which its Start is expected.
    corner.engine.Tick(0.02);
    EXPECT_TRUE(std::find(corner.journal.begin(), corner.journal.end(), "ticket.Start") != corner.journal.end())
        << "the ticket runs as any new object";
}

TEST(DestroyTree, ADyingObjectIsNotEnabledAgainFromItsOwnOnDisable) {
    Corner corner;
    // Runs while the queue is being disabled for its destroy. On a living object, switching off
    // and on again would end in OnEnable; here the pair must leave no trace, neither a second
    // OnDisable nor an OnEnable for the queue or its customer.
    corner.queueRecorder->onDisable = Once([&] {
        corner.queue->SetActive(false);
        corner.queue->SetActive(true);
    });
    Destroy(corner.queue);
    corner.engine.Tick(0.02);
    EXPECT_EQ(corner.journal,
              (Journal{"queue.OnDisable", "customer.OnDisable", "queue.OnDestroy", "customer.OnDestroy"}))
        << "no OnEnable between OnDisable and OnDestroy";
}

namespace {

// A component whose routine notes its first step, and whose OnDisable runs a hook.
struct Stepper : Component {
    // Run writes through this without a check, so it must be set after AddComponent and before a
    // routine is started.
    Journal* journal = nullptr;
    std::function<void()> onDisable;
    // Calling Run() only makes the routine; the body must not begin until StartCoroutine accepts
    // it. A refused start therefore leaves neither note in the journal, and the second note would
    // show a routine that got past its first wait.
    Routine Run() {
        journal->push_back("stepper routine runs");
        co_await NextFrame{};
        journal->push_back("stepper routine resumed");
    }
    void OnDisable() override {
        if (onDisable) onDisable();
    }
};

}  // namespace

// Callbacks of a dying tree reach into it: what is dying is neither woken nor given routines, and
// what lives around it carries on as usual.
TEST(DestroyTree, NothingOfADyingTreeIsWokenOrStartsARoutine) {
    struct Case {
        const char* what;
        // Builds under `root` (which is then destroyed) and arms the hook; returns the journal
        // expected from the destroy step.
        std::function<Journal(Corner&, GameObject& root)> arrange;
        const char* error;  // part of the logged refusal; null: nothing refused
    };
    const Case cases[] = {
        {"an OnDisable of the dying tree activates its inactive child: the child's component stays asleep",
         [](Corner& c, GameObject& root) {
             GameObject* child = c.scene.CreateGameObject("Sleeper", &root.GetTransform());
             child->SetActive(false);
             // Added while the child is inactive, so this recorder has not woken. What never woke
             // is not told of its end either, which is why the expected journal has no "sleeper"
             // entry at all.
             AddRecorder(child, c.journal, "sleeper");
             AddRecorder(&root, c.journal, "root")->onDisable = Once([child] { child->SetActive(true); });
             return Journal{"root.OnDisable", "root.OnDestroy"};
         },
         nullptr},
        {"an OnDestroy in the dying tree activates the live parent above it: the parent wakes, the dying "
         "object does not",
         [](Corner& c, GameObject& root) {
             GameObject* parent = c.scene.CreateGameObject("Parent");
             AddRecorder(parent, c.journal, "parent");
             // The test makes root at the top of the scene; hanging it under a parent that is not
             // destroyed gives the dying object a living ancestor.
             root.GetTransform().SetParent(&parent->GetTransform());
             Recorder* rootRecorder = AddRecorder(&root, c.journal, "root");
             // Its place between the two recorders matters: the first has already woken and is
             // disabled here, while "late" is added to an object that is now inactive.
             parent->SetActive(false);
             AddRecorder(&root, c.journal, "late");  // added while inactive: never woken
             rootRecorder->onDestroy = Once([parent] { parent->SetActive(true); });
             // There is no "root.OnDisable" because the inactive parent had disabled that recorder
             // already, and nothing from "late" because it never woke. "parent.OnEnable" comes
             // second because the hook runs from root's OnDestroy.
             return Journal{"root.OnDestroy", "parent.OnEnable"};
         },
         nullptr},
        {"an OnDisable of the dying tree starts a routine on a dying component that is still enabled: refused",
         [](Corner& c, GameObject& root) {
             Recorder* first = AddRecorder(&root, c.journal, "root");
             // Added after the recorder, so the recorder's OnDisable runs while the stepper is
             // still enabled. The refusal must then come from the object being destroyed, not from
             // a disabled component.
             auto* stepper = root.AddComponent<Stepper>();
             stepper->journal = &c.journal;
             first->onDisable = Once([stepper, &c] {
                 // A refused start gives a false result; journaling it also pins down where it
                 // falls among the callbacks.
                 if (!stepper->StartCoroutine(stepper->Run())) c.journal.push_back("refused");
             });
             return Journal{"root.OnDisable", "refused", "root.OnDestroy"};
         },
         "'Root' is being destroyed"},
        {"a dying component starts a routine on itself in its OnDisable: refused",
         [](Corner& c, GameObject& root) {
             auto* stepper = root.AddComponent<Stepper>();
             stepper->journal = &c.journal;
             stepper->onDisable = Once([stepper, &c] {
                 if (!stepper->StartCoroutine(stepper->Run())) c.journal.push_back("refused");
             });
             // The root has no recorder in this case, so the refusal is the only entry expected.
             return Journal{"refused"};
         },
         "'Root' is being destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corner corner;
        Ref<GameObject> root(corner.scene.CreateGameObject("Root"));
        // Called before the first tick, so that this tick starts whatever was built; the two
        // clears then leave only the destroy step's entries and errors to compare.
        const Journal expected = c.arrange(corner, *root);
        corner.engine.Tick(0.02);
        corner.journal.clear();
        corner.log.Clear();

        Destroy(root);
        corner.engine.Tick(0.02);
        EXPECT_FALSE(root);
        EXPECT_EQ(corner.journal, expected);
        // A refused routine must not stay behind in the scheduler, where it would outlive the
        // component it was meant for.
        EXPECT_EQ(corner.engine.GetScheduler().RunningCount(), 0u);
        if (c.error) {
            EXPECT_TRUE(corner.log.HasPart(LogLevel::Error, c.error))
                << (corner.log.Entries().empty() ? "nothing logged" : corner.log.Entries().back().message);
        } else {
            EXPECT_EQ(corner.log.Count(LogLevel::Error), 0u);
        }
        // Runs one more whole frame without the tree, so that anything still pointing into it
        // would be met by the loop.
        corner.engine.Tick(0.02);
        EXPECT_TRUE(corner.bench) << "the bench lives on";
    }
}
