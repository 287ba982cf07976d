// The event bus: priority order, targets, changes of the list during delivery, dead subscribers.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "foundation/Events.h"

using namespace engine;
using namespace game;

namespace {

struct Ping : IBusEvent {
    int value = 0;
};
struct Other : IBusEvent {};

struct BusTest : ::testing::Test {
    std::vector<std::string> calls;
    void TearDown() override { EventBus::Dispose(); }
    std::function<void(Ping)> Record(const std::string& name) {
        return [this, name](Ping p) { calls.push_back(name + ":" + std::to_string(p.value)); };
    }
};

struct Subscriber : Component {
    std::vector<int>* seen = nullptr;
    void OnPing(const Ping& p) { seen->push_back(p.value); }
};

}  // namespace

TEST_F(BusTest, DescendingPriorityEqualOnesInSubscriptionOrder) {
    int a, b, c;
    EventBus::Subscribe<Ping>(&a, Record("first-5"), 5);
    EventBus::Subscribe<Ping>(&b, Record("zero"), 0);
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
    EventBus::Unsubscribe<Ping>(&stranger);
    EventBus::Unsubscribe<Other>(&a);
    EXPECT_EQ(EventBus::SubscriberCount<Ping>(), 2u) << "a stranger or another type changes nothing";
    EventBus::Unsubscribe<Ping>(&a);
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"two:0"}));
    EventBus::Publish(Other{});  // nobody listens: nothing happens
}

TEST_F(BusTest, HandlersMayChangeTheListWhileAnEventIsDelivered) {
    int a, b, c, d;
    EventBus::Subscribe<Ping>(&a, [&](Ping) {
        calls.push_back("a");
        EventBus::Unsubscribe<Ping>(&a);  // itself
        EventBus::Unsubscribe<Ping>(&b);  // a later one: not called any more
        EventBus::Subscribe<Ping>(&d, Record("d"));  // a new one: from the next event on
    });
    EventBus::Subscribe<Ping>(&b, Record("b"));
    EventBus::Subscribe<Ping>(&c, Record("c"));
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c:0"}));
    calls.clear();
    EventBus::Publish(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"c:0", "d:0"}));
}

TEST_F(BusTest, EachSubscriberGetsItsOwnCopy) {
    int a, b;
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
    EventBus::Subscribe<Ping>(&thrower, [](Ping) { throw std::runtime_error("handler failed"); }, 1);
    EventBus::Subscribe(gone, &Subscriber::OnPing);
    EventBus::Subscribe(kept, &Subscriber::OnPing);
    Destroy(&gone->GetGameObject());
    engine.Tick(0.02);
    Ping p;
    p.value = 3;
    EventBus::Publish(p);
    EXPECT_EQ(seen, std::vector<int>{3});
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
