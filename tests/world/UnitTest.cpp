// The unit base so far, through a real level: its ID, forced action types with the action list,
// its ability table, its actions' disposal, and the collector ability's backpack.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

// Tests the unit mostly by direct calls, with the engine ticking only for start steps and for
// destruction. The fixture loads a level and picks out its worker; tests attach recording actions
// to that worker, switch between them by StartAction or by a forced type, and read back the calls
// each action received. The backpack tests go from the worker to its collector ability and set the
// carried list and the backpack item's level themselves.
constexpr ResourceType Tool = ResourceType::tool;

struct Units {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level;
    TestUnit* worker;
    // The level can be replaced through the options. With an empty world the worker must not be
    // used, and the one test that loads such a world creates its own unit.
    explicit Units(PlannerLevelOptions options = {}) : level(engine, std::move(options)) {
        worker = level.Get<TestUnit>("Worker");
        engine.Tick(0.02);
    }
    // The returned pointer shares ownership with the unit's list, so the recorded calls stay
    // readable after the unit is destroyed.
    std::shared_ptr<TestAction> AddAction(UnitActionType type) {
        auto action = std::make_shared<TestAction>(worker, type);
        worker->unitActionsList.push_back(action);
        return action;
    }
};

}  // namespace

TEST(UnitIdentity, AnEmptyIdBecomesOneGuidThatStays) {
    Units u;
    ASSERT_TRUE(u.worker->id.empty());
    const std::string id = u.worker->GetID();
    // Matches the whole string in lower case: the third group must start with 4 and the fourth
    // with 8, 9, a or b, the marks of a random GUID.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(u.worker->GetID(), id);
    EXPECT_EQ(u.worker->id, id);
    u.worker->SetID("Cashier");
    EXPECT_EQ(u.worker->GetID(), "Cashier");
    // The cast yields the address of the unit's base part, which is what GetObject has to return;
    // the test compares identity, not content.
    EXPECT_EQ(&u.worker->GetObject(), static_cast<IIDExtention*>(u.worker));
}

TEST(UnitActions, ForcingATypeNoActionHasFinishesTheCurrentActionAndLeavesTheType) {
    Units u;
    u.worker->logUnitActionType = true;
    auto craft = u.AddAction(UnitActionType::checkCraftSomething);
    craft->StartAction();
    EXPECT_EQ(u.worker->unitAction, craft);
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::checkCraftSomething);
    u.log.Clear();

    // The type changes even though no action can run for it. Craft is finished with both calls,
    // and the current action becomes null while the type stays readyForCraft.
    u.worker->SetActionTypeForced(UnitActionType::readyForCraft);
    EXPECT_EQ(craft->calls, (std::vector<std::string>{"OnFinish()", "OnFinish(readyForCraft)"}));
    EXPECT_EQ(u.worker->unitAction, nullptr);
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::readyForCraft);
    EXPECT_TRUE(u.log.Has(LogLevel::Debug, "Worker, readyForCraft"));

    u.worker->SetActionTypeForced(UnitActionType::idler);
    EXPECT_EQ(craft->calls.size(), 2u) << "no current action to finish";
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::idler);
}

TEST(UnitActions, ForcingATypeAnActionHasStartsThatAction) {
    Units u;
    auto craft = u.AddAction(UnitActionType::checkCraftSomething);
    auto collect = u.AddAction(UnitActionType::checkCollectingTask);
    craft->StartAction();
    u.worker->SetActionTypeForced(UnitActionType::checkCollectingTask);
    EXPECT_EQ(u.worker->unitAction, collect);
    EXPECT_EQ(u.worker->unitActionType, UnitActionType::checkCollectingTask);
    EXPECT_EQ(craft->calls, (std::vector<std::string>{"OnFinish()", "OnFinish(checkCollectingTask)"}));

    collect->StartAction();
    EXPECT_TRUE(collect->calls.empty()) << "starting the current action finishes nothing";
    // The log has not been cleared in this test, so the count covers the switches above and the
    // level's loading too.
    EXPECT_EQ(u.log.Count(LogLevel::Debug), 0u) << "no log lines while logging is off";
}

TEST(UnitActions, TheActionsAreDisposedWhenTheUnitGoes) {
    Units u;
    auto craft = u.AddAction(UnitActionType::checkCraftSomething);
    auto idle = u.AddAction(UnitActionType::idler);
    EXPECT_EQ(u.worker->GetUnitAction(UnitActionType::idler), idle);
    EXPECT_EQ(u.worker->GetUnitAction(UnitActionType::readyForCraft), nullptr);
    // Neither action was started, so Dispose is the only call expected. It arrives with the tick,
    // since destruction waits for the end of the frame.
    Destroy(&u.worker->GetGameObject());
    u.engine.Tick(0.02);
    EXPECT_EQ(craft->calls, (std::vector<std::string>{"Dispose"}));
    EXPECT_EQ(idle->calls, (std::vector<std::string>{"Dispose"}));
}

TEST(UnitAbilities, AbilitiesAreFoundByTypeAndByClass) {
    Units u;
    auto collector = u.worker->GetUnitAbility(AbilityType::collect);
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->GetAbilityType(), AbilityType::collect);
    EXPECT_EQ(collector->GetUnit(), u.worker);
    EXPECT_EQ(u.worker->GetUnitAbility<ResourceCollectorAbility>(AbilityType::collect), collector);
    EXPECT_EQ(u.worker->GetUnitAbility<ResourceCollectorAbility>(), collector);
    // The lookups fail in different ways: by class alone a miss gives null, by type a missing
    // ability throws KeyNotFoundError and one of another class throws InvalidCastError, while
    // FindUnitAbility gives null for a missing type.
    EXPECT_EQ(u.worker->GetUnitAbility<QuickCollectorAbility>(), nullptr) << "no ability of that class";
    EXPECT_THROW(u.worker->GetUnitAbility<QuickCollectorAbility>(AbilityType::collect), InvalidCastError);
    EXPECT_THROW(u.worker->GetUnitAbility(AbilityType::movement), KeyNotFoundError);
    EXPECT_EQ(u.worker->FindUnitAbility<ResourceCollectorAbility>(AbilityType::movement), nullptr);
}

TEST(CollectorBackpack, TheBackpackHoldsTheBackpackItemsCapacityTimesItsLevel) {
    struct Case {
        const char* what;
        int backpackLevel;
        std::vector<CollectablesItemCount> carried;
        float capacity;
        float free;
    };
    // The item holds 3 per level, so level 2 gives 6. Free space subtracts everything carried,
    // whatever its type: 6 - (1.5 + 2) = 2.5. An overfull backpack would give 3 - 4 = -1 and is
    // held at 0.
    const Case cases[] = {
        {"level 1, empty", 1, {}, 3, 3},
        {"level 2, empty", 2, {}, 6, 6},
        {"everything carried counts", 2, {{Tool, 1.5f}, {ResourceType::Capacity, 2}}, 6, 2.5f},
        {"full", 1, {{Tool, 3}}, 3, 0},
        {"more than full: 0, never negative", 1, {{Tool, 4}}, 3, 0},
        {"an unbuilt backpack carries nothing", 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Units u;
        // Set after the start steps, so the ability has to read the level when asked and cannot
        // rely on a value from the start.
        u.level.Get<TestCraftItem>("Backpack")->level = c.backpackLevel;
        ResourceCollectorAbility& collector = *u.worker->Collector();
        collector.backpackList = c.carried;
        EXPECT_EQ(collector.GetBackpackCapacity(Tool), c.capacity) << c.what;
        EXPECT_EQ(collector.GetBackpackFreeSpace(Tool), c.free) << c.what;
    }
    Units empty({.world = ""});
    TestUnit* loner = nullptr;
    empty.level.scene.BeginBatch();
    loner = empty.level.scene.CreateGameObject("Loner")->AddComponent<TestUnit>();
    empty.level.scene.EndBatch();
    EXPECT_EQ(loner->Collector()->GetBackpackFreeSpace(Tool), 0) << "a level without a backpack item";
}

TEST(CollectorBackpack, ObserversAskForCarriedCounts) {
    Units u;
    ResourceCollectorAbility& collector = *u.worker->Collector();
    collector.backpackList = {{Tool, 2}};
    struct Watcher : IObjectObserver {
        std::vector<CollectablesItemCount> heard;
        void OnObjectObservableChanged(const ObservableData& data) override {
            // The cast throws if the first element is not exactly a CollectablesItemCount, so the
            // test also fixes the type of the payload.
            heard.push_back(std::any_cast<CollectablesItemCount>(data[0]));
        }
    } watcher;
    // The answer reaches the asking watcher within the call; no tick or earlier subscription is
    // needed.
    collector.GetObjectObservableState(watcher, {Tool});
    collector.GetObjectObservableState(watcher, {ResourceType::Money});
    EXPECT_EQ(watcher.heard, (std::vector<CollectablesItemCount>{{Tool, 2}, {ResourceType::Money, 0}}))
        << "a type not carried: 0";
    EXPECT_EQ(&collector.GetObjectObservableTransform(), &u.worker->GetTransform());
    // The collector returns the given craft time unchanged.
    EXPECT_EQ(collector.GetCraftTime(4), 4);
}
