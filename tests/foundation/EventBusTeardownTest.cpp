// The event bus in the destroy step, through the real loop: a component's subscriptions end right
// after its OnDestroy, so what the rest of its tree does while it is torn down never reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "foundation/EventBus.h"

using namespace engine;
using namespace game;

namespace {

struct Ping : IBusEvent {};

using Journal = std::vector<std::string>;

// Subscribes in Awake and never unsubscribes; journals what it hears and its OnDestroy.
struct Listener : Component {
    Journal* journal = nullptr;
    std::string label;
    void Awake() override { EventBus::Subscribe(this, &Listener::OnPing); }
    void OnPing(const Ping&) { journal->push_back(label + " heard"); }
    void OnDestroy() override { journal->push_back(label + ".OnDestroy"); }
};

// Publishes from its OnDestroy.
struct Announcer : Component {
    Journal* journal = nullptr;
    void OnDestroy() override {
        journal->push_back("announcer publishes");
        EventBus::Publish(Ping{});
    }
};

Listener* AddListener(GameObject* go, Journal& journal, std::string label) {
    auto* l = go->AddComponent<Listener>();
    l->journal = &journal;
    l->label = std::move(label);
    return l;
}

struct TeardownBus : ::testing::Test {
    void TearDown() override { EventBus::Dispose(); }
};

}  // namespace

TEST_F(TeardownBus, APublishFromOnDestroyReachesOnlyComponentsWhoseOnDestroyIsStillToCome) {
    Journal journal;
    Engine engine;
    Scene& scene = engine.CreateScene("Park");
    GameObject* kiosk = scene.CreateGameObject("Kiosk");
    GameObject* till = scene.CreateGameObject("Till", &kiosk->GetTransform());
    AddListener(kiosk, journal, "parent");  // OnDestroy first: parents before children
    AddListener(till, journal, "before");   // before the announcer on the same object
    till->AddComponent<Announcer>()->journal = &journal;
    AddListener(till, journal, "after");  // after it: still whole when it publishes
    AddListener(scene.CreateGameObject("Bench"), journal, "outside");
    engine.Tick(0.02);

    Destroy(kiosk);
    engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"parent.OnDestroy", "before.OnDestroy", "announcer publishes", "after heard",
                                "outside heard", "after.OnDestroy"}))
        << "a listener whose OnDestroy ran is called no more";
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 1u) << "only the bench outside the tree stays";
}

namespace {

// Its task holds a local whose destructor publishes: that runs as the task's frame ends, in the
// component's destroy step, after its OnDestroy.
struct Waiter : Listener {
    struct AnnounceOnExit {
        ~AnnounceOnExit() { EventBus::Publish(Ping{}); }
    };
    Task<> Wait() {
        AnnounceOnExit announce;
        co_await WaitForSeconds{100};
    }
};

}  // namespace

TEST_F(TeardownBus, AComponentDestroyedAloneHearsNothingFromItsOwnTeardownAfterOnDestroy) {
    struct Case {
        const char* what;
        bool aloneNotObject;
    };
    for (const Case c : {Case{"the component alone", true}, Case{"its object", false}}) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        GameObject* go = engine.CreateScene("Park").CreateGameObject("Guest");
        auto* waiter = go->AddComponent<Waiter>();
        waiter->journal = &journal;
        waiter->label = "waiter";
        waiter->RunTask(waiter->Wait());
        engine.Tick(0.02);

        if (c.aloneNotObject)
            Destroy(static_cast<Component*>(waiter));
        else
            Destroy(go);
        engine.Tick(0.02);
        EXPECT_EQ(journal, Journal{"waiter.OnDestroy"}) << "its task's end published after its OnDestroy";
        EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 0u);
    }
}

TEST_F(TeardownBus, ASubscriptionForAComponentWhoseOnDestroyRanIsRefused) {
    // The announcer subscribes the listener again (a stand-in for any late subscription on its
    // behalf), then publishes: the listener is past its OnDestroy and must not hear it.
    struct Resubscriber : Component {
        Listener* listener = nullptr;
        void OnDestroy() override {
            EventBus::Subscribe<Ping>(listener,
                                      [l = listener](Ping) { l->journal->push_back("late heard"); });
            EventBus::Publish(Ping{});
        }
    };
    Journal journal;
    Engine engine;
    GameObject* go = engine.CreateScene("Park").CreateGameObject("Guest");
    Listener* listener = AddListener(go, journal, "listener");
    go->AddComponent<Resubscriber>()->listener = listener;
    engine.Tick(0.02);
    Destroy(go);
    engine.Tick(0.02);
    EXPECT_EQ(journal, Journal{"listener.OnDestroy"});
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 0u);
}
