// The event bus: priority order, targets, changes of the list during delivery, dead subscribers.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "foundation/Events.h"

using namespace engine;
using namespace game;

namespace {

// These tests drive the static event bus and check who is called, in which order, and how many
// entries stay. Handlers write into a vector of the fixture, so a whole delivery can be compared
// as one list of strings such as "first-5:1". The first group uses addresses of plain locals as
// targets; the later group subscribes components in a live engine, whose end has to take their
// entries along. The bus keeps its entries between calls, so the fixture empties it after each
// test.
struct Ping : IBusEvent {
    int value = 0;
};
// A second event type: it shows that entries are kept per type, and serves as the outer event when
// publishes are nested.
struct Other : IBusEvent {};

// Entries would outlive the test, while the handlers from Record point to this fixture and many
// targets are locals of the test body. TearDown drops them before a later test can publish to
// them.
struct BusTest : ::testing::Test {
    std::vector<std::string> calls;
    void TearDown() override { EventBus::Dispose(); }
    // The name is captured by copy because the handler outlives the argument. A Ping with value 1
    // sent to the handler named "zero" is noted as "zero:1".
    std::function<void(Ping)> Record(const std::string& name) {
        return [this, name](Ping p) { calls.push_back(name + ":" + std::to_string(p.value)); };
    }
};

// The test must set seen before the first Ping arrives, since the handler writes through it
// unchecked.
struct Subscriber : Component {
    std::vector<int>* seen = nullptr;
    void OnPing(const Ping& p) { seen->push_back(p.value); }
};

}  // namespace

TEST_F(BusTest, DescendingPriorityEqualOnesInSubscriptionOrder) {
    // Only the addresses matter, as identities of the targets; the values are never read, so they
    // stay unset.
    int a, b, c;
    EventBus::Subscribe<Ping>(&a, Record("first-5"), 5);
    EventBus::Subscribe<Ping>(&b, Record("zero"), 0);
    // Subscribed after the entry with priority 0 but delivered before it: priority decides first,
    // subscription order only among equals.
    EventBus::Subscribe<Ping>(&c, Record("second-5"), 5);
    Ping p;
    p.value = 1;
    EventBus::Publish(p);
    EXPECT_EQ(calls, (std::vector<std::string>{"first-5:1", "second-5:1", "zero:1"}));
}

TEST_F(BusTest, UnsubscribeRemovesTheTargetsFirstEntryOnly) {
    int a, stranger;
    EventBus::Subscribe<Ping>(&a, Record("one"));
    EventBus::Subscribe<Ping>(&a, Record("two"));
    // Neither call matches an entry: the stranger never subscribed, and a has none for Other. The
    // count has to stay at 2.
    EventBus::Unsubscribe<Ping>(&stranger);
    EventBus::Unsubscribe<Other>(&a);
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 2u) << "a stranger or another type changes nothing";
    // One call takes one entry. Both have priority 0, so the earlier "one" goes and "two" still
    // hears the next Ping.
    EventBus::Unsubscribe<Ping>(&a);
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"two:0"}));
    EventBus::Publish(Other{});  // nobody listens: nothing happens
}

TEST_F(BusTest, HandlersMayChangeTheListWhileAnEventIsDelivered) {
    int a, b, c, d;
    // The handler drops its own entry first and then goes on using its captures, so the closure
    // has to stay alive until it returns, although it has left the list.
    EventBus::Subscribe<Ping>(&a, [&](Ping) {
        calls.push_back("a");
        EventBus::Unsubscribe<Ping>(&a);             // itself
        EventBus::Unsubscribe<Ping>(&b);             // a later one: not called any more
        EventBus::Subscribe<Ping>(&d, Record("d"));  // a new one: from the next event on
    });
    EventBus::Subscribe<Ping>(&b, Record("b"));
    EventBus::Subscribe<Ping>(&c, Record("c"));
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c:0"}));
    calls.clear();
    // The second event shows the list as the first one left it: a and b are gone, and d follows c
    // as the later entry of equal priority.
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"c:0", "d:0"}));
}

// Entries dropped while a publish (or one nested in it) runs stay valid until it ends: ASan
// reports it otherwise.
TEST_F(BusTest, DroppingMostOrAllSubscriptionsDuringANestedPublishIsSafe) {
    struct Case {
        const char* what;
        bool dispose;  // else the handler unsubscribes everyone, which makes the list compact
    };
    for (const Case& c : {Case{"unsubscribe all", false}, Case{"dispose", true}}) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // Target 0 ends all subscriptions; the other 39 stand behind it with equal priority, so a
        // single "late" in the calls means that a dropped entry was still delivered.
        std::vector<int> targets(40);
        int outer;
        // The first inner Ping drops the entry of this very handler, yet it has to run to its end.
        // The second inner Ping then meets a list without live entries.
        EventBus::Subscribe<Other>(&outer, [&](Other) {
            calls.push_back("outer");
            EventBus::Publish(Ping{});
            calls.push_back("outer again");
            EventBus::Publish(Ping{});
        });
        EventBus::Subscribe<Ping>(&targets[0], [&](Ping) {
            calls.push_back("first");
            if (c.dispose) {
                // Called two publishes deep: the delivery of Other and that of Ping are both still
                // under way when their entries go.
                EventBus::Dispose();
                return;
            }
            for (int& t : targets) EventBus::Unsubscribe<Ping>(&t);
            EventBus::Unsubscribe<Other>(&outer);
        });
        for (size_t i = 1; i < targets.size(); ++i) EventBus::Subscribe<Ping>(&targets[i], Record("late"));
        EventBus::Publish(Other{});
        EXPECT_EQ(calls, (std::vector<std::string>{"outer", "first", "outer again"}));
        EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 0u);
        EXPECT_EQ(EventBus::SubscriberCount<Other>(), 0u);
        calls.clear();
        int after;
        // Emptying the bus in mid-delivery must leave it usable: a new subscription hears the next
        // Ping exactly once.
        EventBus::Subscribe<Ping>(&after, Record("after"));
        EventBus::Publish(Ping{});
        EXPECT_EQ(calls, (std::vector<std::string>{"after:0"}));
        EventBus::Dispose();
    }
}

TEST_F(BusTest, EachSubscriberGetsItsOwnCopy) {
    int a, b;
    // The handler changes its parameter before b is called. b still gets 7, so the change stays in
    // the copy that a received.
    EventBus::Subscribe<Ping>(&a, [&](Ping p) {
        p.value = 99;
        calls.push_back("a:" + std::to_string(p.value));
    });
    EventBus::Subscribe<Ping>(&b, Record("b"));
    Ping p;
    p.value = 7;
    EventBus::Publish(p);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:99", "b:7"}));
}

TEST_F(BusTest, ADestroyedComponentIsSkippedAndDroppedAFailingHandlerIsLogged) {
    Engine engine;
    LogCapture log;
    std::vector<int> seen;
    Scene& scene = engine.CreateScene("S");
    auto* gone = scene.CreateGameObject("Gone")->AddComponent<Subscriber>();
    auto* kept = scene.CreateGameObject("Kept")->AddComponent<Subscriber>();
    gone->seen = kept->seen = &seen;
    int thrower;
    // Priority 1 puts the throwing handler ahead of the components at 0, so the test also shows
    // that its exception does not stop the delivery to those behind it.
    EventBus::Subscribe<Ping>(
        &thrower, [](Ping) { throw std::runtime_error("handler failed"); }, 1);
    EventBus::Subscribe(gone, &Subscriber::OnPing);
    EventBus::Subscribe(kept, &Subscriber::OnPing);
    Destroy(&gone->GetGameObject());
    // Destroy takes effect in the destroy step of a tick, so the component is gone before the
    // publish.
    engine.Tick(0.02);
    Ping p;
    p.value = 3;
    EventBus::Publish(p);
    EXPECT_EQ(seen, std::vector<int>{3});
    // The two left are the thrower, which keeps its entry in spite of the exception, and the kept
    // component.
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 2u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Ping: event handler raised: handler failed"));
}

TEST_F(BusTest, DisposeDropsEveryType) {
    int a;
    EventBus::Subscribe<Ping>(&a, Record("a"));
    EventBus::Subscribe<Other>(&a, [](Other) {});
    EventBus::Dispose();
    EventBus::Publish(Ping{});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(EventBus::SubscriberCount<Other>(), 0u);
}

// ---- owners: subscriptions end with the engine object that made them -----------------------

namespace {

// Tests cast a number modulo 3 to this type, so the values have to run from 0 to 2 without a gap;
// another way would need a larger modulus there.
enum class Way { Lambda, MethodByValue, MethodByConstRef };

// A customer-like component that subscribes in Awake and never unsubscribes.
struct Listener : Component {
    Way way = Way::Lambda;
    int priority = 0;
    std::vector<std::string>* calls = nullptr;
    // Puts the object's name before the value, "Kept:4" for a Ping of 4, so that listeners sharing
    // one vector can be told apart.
    void Note(int value) { calls->push_back(GetName() + ":" + std::to_string(value)); }
    void OnByValue(Ping p) { Note(p.value); }
    void OnByRef(const Ping& p) { Note(p.value); }
    // Add calls this after it has set the fields, because the priority is passed on at this
    // moment. Each branch makes one Ping entry with this component as its target, through a
    // different form of subscription.
    void Subscribe() {
        switch (way) {
            case Way::Lambda:
                EventBus::Subscribe<Ping>(
                    this, [this](Ping p) { Note(p.value); }, priority);
                break;
            case Way::MethodByValue:
                EventBus::Subscribe(this, &Listener::OnByValue, priority);
                break;
            case Way::MethodByConstRef:
                EventBus::Subscribe(this, &Listener::OnByRef, priority);
                break;
        }
    }
};

// TearDown runs before the members are destroyed, so the bus is emptied while the engine and its
// components still exist. The calls vector belongs to the base and therefore outlives the engine.
struct OwnerBus : BusTest {
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    // Gives each listener an object of its own, so that destroying the object ends this one
    // subscriber and no other.
    Listener* Add(const std::string& name, Way way, int priority = 0) {
        auto* l = scene.CreateGameObject(name)->AddComponent<Listener>();
        l->way = way;
        l->priority = priority;
        l->calls = &calls;
        l->Subscribe();
        return l;
    }
};

}  // namespace

TEST_F(OwnerBus, ADestroyedSubscriberIsDroppedAtOnceWhicheverOverloadMadeIt) {
    const struct {
        const char* what;
        Way way;
    } cases[] = {{"lambda on this", Way::Lambda},
                 {"method by value", Way::MethodByValue},
                 {"method by const reference", Way::MethodByConstRef}};
    for (const auto& c : cases) {
        calls.clear();
        Listener* gone = Add("Gone", c.way);
        Add("Kept", c.way);
        ASSERT_EQ(EventBus::SubscriberCount<Ping>(), 2u) << c.what;
        Destroy(&gone->GetGameObject());
        engine.Tick(0.02);
        // Counted before the publish, so that a bus which drops dead targets only when it delivers
        // would fail here.
        EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 1u) << c.what << ": dropped before any publish";
        Ping p;
        p.value = 4;
        EventBus::Publish(p);  // a freed subscriber called here is a use after free
        EXPECT_EQ(calls, std::vector<std::string>{"Kept:4"}) << c.what;
        // "Kept" is still alive and subscribed; without this the next case would count three
        // entries instead of two.
        EventBus::Dispose();
    }
}

TEST_F(OwnerBus, AThousandDepartedSubscribersOfARareEventLeaveNothingBehind) {
    // Customers come in waves, each subscribes to an event that is never published, and leaves.
    for (int wave = 0; wave < 5; ++wave) {
        std::vector<Listener*> customers;
        // The remainders go through the three ways and the priorities 0 to 3, so the entries that
        // leave are spread over the whole sorted list.
        for (int i = 0; i < 200; ++i) customers.push_back(Add("C", static_cast<Way>(i % 3), i % 4));
        EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 200u);
        for (Listener* c : customers) Destroy(&c->GetGameObject());
        engine.Tick(0.02);
        EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 0u) << "wave " << wave;
    }
    // After five waves of 200 the bus must still accept and deliver, and nobody but the new
    // listener may answer.
    Add("Last", Way::Lambda);
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, std::vector<std::string>{"Last:0"});
}

TEST_F(OwnerBus, AHandlerThatDestroysAnotherSubscriberAtOnceKeepsItFromBeingCalled) {
    Listener* victim = nullptr;
    int killer;
    // Captures victim by reference because the pointer is filled in only after this subscription;
    // it has to be set before the publish.
    EventBus::Subscribe<Ping>(
        &killer,
        [&](Ping) {
            calls.push_back("killer");
            // The victim, with priority 5, would be called next. It ends inside the running
            // delivery, which has to pass over it and still reach the witness at 1.
            scene.DestroyImmediate(victim->GetGameObject());
        },
        10);
    victim = Add("Victim", Way::Lambda, 5);
    Add("Witness", Way::MethodByConstRef, 1);
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"killer", "Witness:0"}));
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 2u);
}

TEST_F(OwnerBus, OrderHoldsThroughManyJoinsAndDepartures) {
    // A model of the list: (priority, subscription number) in delivery order.
    std::vector<std::pair<int, std::string>> model;
    std::vector<Listener*> live;
    // Joins are appended to the model and erasing keeps the order of the rest, so a stable sort by
    // priority alone leaves equal ones in subscription order. The suffix ":0" is the default value
    // of Ping.
    auto expected = [&] {
        std::vector<std::pair<int, std::string>> sorted = model;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> out;
        for (const auto& [priority, name] : sorted) out.push_back(name + ":0");
        return out;
    };
    Random random(7);
    for (int step = 0; step < 600; ++step) {
        // Below five listeners a step always joins, so the draw of an index further down never
        // faces an empty list. That draw relies on Range leaving out its upper bound: with 5 live
        // listeners it may give 0 to 4.
        const bool join = live.size() < 5 || random.Range(0, 3) != 0;
        if (join) {
            const int priority = random.Range(-2, 3);
            const std::string name = "L" + std::to_string(step);
            live.push_back(Add(name, static_cast<Way>(step % 3), priority));
            model.push_back({priority, name});
            continue;
        }
        const size_t i = static_cast<size_t>(random.Range(0, static_cast<int>(live.size())));
        // Copied before the listener may be destroyed, since the model entry is looked up by name
        // afterwards. Names carry the step number, so exactly one entry matches.
        const std::string name = live[i]->GetName();
        // Even steps drop the entry and leave the object in the scene; odd steps destroy the
        // object without unsubscribing. Both must keep the order of the others.
        if (step % 2 == 0) {
            EventBus::Unsubscribe<Ping>(live[i]);
        } else {
            scene.DestroyImmediate(live[i]->GetGameObject());
        }
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        std::erase_if(model, [&](const auto& m) { return m.second == name; });
        // Joins have already continued above, so this check runs only when such a step was a
        // departure; the one after the loop covers the final list in any case.
        if (step % 50 == 0) {
            calls.clear();
            EventBus::Publish(Ping{});
            ASSERT_EQ(calls, expected()) << "after step " << step;
        }
    }
    calls.clear();
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, expected());
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), live.size());
}

TEST_F(BusTest, UnsubscribeTakesTheTargetsFirstEntryInDeliveryOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> entries;  // name and priority, in subscription order
        std::vector<std::string> left;                     // delivered after one Unsubscribe
    };
    const Case cases[] = {
        {"equal priorities: the earliest", {{"one", 0}, {"two", 0}}, {"two:0"}},
        {"a higher priority comes first", {{"low", 0}, {"high", 5}}, {"low:0"}},
        {"a lower priority later", {{"high", 5}, {"low", 0}, {"mid", 3}}, {"mid:0", "low:0"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        int target;
        // All entries share one target, so delivery order alone decides which goes. In the third
        // case the order is high (5), mid (3), low (0): one call takes "high" and leaves "mid"
        // before "low".
        for (const auto& [name, priority] : c.entries)
            EventBus::Subscribe<Ping>(&target, Record(name), priority);
        EventBus::Unsubscribe<Ping>(&target);
        EventBus::Publish(Ping{});
        EXPECT_EQ(calls, c.left) << c.what;
        EventBus::Dispose();
    }
}

TEST_F(OwnerBus, AnOwnersEntriesOfEveryTypeGoTogetherAndOthersStay) {
    Listener* owner = Add("Owner", Way::Lambda);        // Ping, by lambda
    EventBus::Subscribe(owner, &Listener::OnByRef, 3);  // Ping again, by method
    EventBus::Subscribe<Other>(owner, [](Other) {});
    int plain;
    EventBus::Subscribe<Ping>(&plain, Record("plain"));
    EventBus::Subscribe<Other>(&plain, [](Other) {});
    ASSERT_EQ(EventBus::SubscriberCount<Ping>(), 3u);
    EventBus::Unsubscribe<Ping>(owner);  // its first in delivery order: the method, priority 3
    Ping p;
    p.value = 1;
    EventBus::Publish(p);
    EXPECT_EQ(calls, (std::vector<std::string>{"Owner:1", "plain:1"}));

    // One destruction takes the owner's remaining entries of both types: Ping falls from 2 to 1,
    // and so does Other.
    scene.DestroyImmediate(owner->GetGameObject());
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 1u);
    EXPECT_EQ(EventBus::SubscriberCount<Other>(), 1u) << "the plain target keeps its entries";
    calls.clear();
    EventBus::Publish(p);
    EXPECT_EQ(calls, std::vector<std::string>{"plain:1"});
}

TEST_F(OwnerBus, AHandlerMayDestroyItsOwnObjectWhileItIsCalled) {
    struct SelfDestroyer : Component {
        std::vector<std::string>* calls = nullptr;
        void Awake() override {
            // The handler reads calls when a Ping comes and not here, so the test may set it after
            // AddComponent.
            EventBus::Subscribe<Ping>(this, [this](Ping) {
                calls->push_back("self");
                // Nothing in the handler may use the component after this call. The bus has to go
                // on to "After" although the running entry has just lost its owner.
                GetScene().DestroyImmediate(GetGameObject());
            });
        }
    };
    scene.CreateGameObject("Self")->AddComponent<SelfDestroyer>()->calls = &calls;
    Add("After", Way::Lambda);
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "After:0"}));
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 1u);
}
