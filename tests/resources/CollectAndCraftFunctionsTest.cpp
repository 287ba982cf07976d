// The collect-and-craft planner through a real level: the start-up gate, the saving manager and
// its records, storages and craft items from a JSON world with data assets, a collector unit,
// and the engine loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/InventorySavingData.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

constexpr ResourceType Tool = ResourceType::tool;
constexpr ResourceType Money = ResourceType::Money;

// A running level for one test. The members depend on their order: the data directory exists
// before the engine, the engine before the level, and the level before the pointers looked up in
// it; destruction runs the other way round. The pointers do not own what they point to, so one
// must not be used after its object has been destroyed and a tick has passed. Tests change the
// level through these members, call the planner, then look at its task lists and at the storages'
// reservations.
struct Planner {
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    PlannerLevel level{engine};
    CollectAndCraftFunctions& planner = *level.planner;
    TestStorage* A = level.Get<TestStorage>("Storages/A");
    TestStorage* B = level.Get<TestStorage>("Storages/B");
    TestStorage* C = level.Get<TestStorage>("Storages/C");
    TestCraftItem* kiosk = level.Get<TestCraftItem>("Kiosk");
    TestCraftItem* turnstile = level.Get<TestCraftItem>("Turnstile");
    TestCraftItem* cup = level.Get<TestCraftItem>("Cup");
    TestUnit* worker = level.Get<TestUnit>("Worker");

    Planner() {
        // The journal is reached through a function and lives outside this struct, so entries left
        // by an earlier test are dropped before the first tick.
        HookJournal().clear();
        engine.Tick(0.02);  // the start steps
    }
    // Puts tools into the three storages in list order. A zero makes no call at all, so that
    // storage stays exactly as the level created it.
    void Stock(float a, float b, float c) {
        if (a > 0) A->ReceiveResource(Tool, a, false);
        if (b > 0) B->ReceiveResource(Tool, b, false);
        if (c > 0) C->ReceiveResource(Tool, c, false);
    }
    std::shared_ptr<InventorySavingData> Inventory() { return level.Record<InventorySavingData>(); }
    // A unit made in the live level (its fields set before it wakes).
    TestUnit* AddUnit(const std::string& name, bool hasCollector, float timeFactor = 1, bool active = true) {
        // The unit wakes when the batch ends, not when the component is added. With active set to
        // false it stays asleep even then, and wakes once a test activates its object.
        level.scene.BeginBatch();
        GameObject* go = level.scene.CreateGameObject(name, &level.world->GetTransform());
        go->SetActive(active);
        auto* unit = go->AddComponent<TestUnit>();
        unit->hasCollector = hasCollector;
        unit->timeFactor = timeFactor;
        level.scene.EndBatch();
        return unit;
    }
};

// The take reservation that `storage` holds for `taker` of `type`; none when it holds no entry.
std::optional<float> TakeReserved(AbstractStorage& storage, Transform& taker, ResourceType type) {
    // Keeps two results apart that are easy to mix up: 0 means the storage was visited and holds
    // an entry of zero, while nullopt means there is no entry of this type for the taker. The
    // reservation tests use the difference to see where the walk over the storages stopped.
    auto it = storage.reservedResourceTakePair.find(Ref<Transform>(&taker));
    if (it == storage.reservedResourceTakePair.end()) return std::nullopt;
    for (const CollectablesItemCount& c : it->second)
        if (c.resourceType == type) return c.count;
    return std::nullopt;
}

// A reference whose object is gone becomes "<gone>" instead of being dereferenced, so a stale
// entry appears in the compared list rather than crashing the test.
std::vector<std::string> Names(const std::vector<Ref<AbstractCraftItem>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r ? r->GetName() : "<gone>");
    return out;
}
// Serves the other reference types. For AbstractCraftItem both versions fit equally well, and C++
// then prefers the plain function over the template.
template <typename T>
std::vector<std::string> Names(const std::vector<Ref<T>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r ? r->GetName() : "<gone>");
    return out;
}

using Counts = std::vector<CollectablesItemCount>;

}  // namespace

// ---- creation ----------------------------------------------------------------------------------

TEST(PlannerCreation, ItFindsTheLevelsItemsStoragesAndUnitsAndReportsToTheGate) {
    Planner p;
    EXPECT_TRUE(p.level.gate->isInitializeDone);
    EXPECT_EQ(CollectAndCraftFunctions::shared.Get(), &p.planner);
    EXPECT_EQ(Names(p.planner.craftItemsList),
              (std::vector<std::string>{"Backpack", "A", "B", "C", "Kiosk", "Turnstile", "Cup"}))
        << "scene order, storages and the inactive attraction included";
    EXPECT_EQ(Names(p.planner.storagesList), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Names(p.planner.resourceCollectorsList), (std::vector<std::string>{"Worker"}));
    EXPECT_EQ(p.planner.GetCraftItem(ResourceType::IceCreamKiosk), p.kiosk);
    EXPECT_EQ(p.planner.GetCraftItem(ResourceType::CupAttraction), p.cup) << "inactive items are known";
    // A type that no item of the level has is answered with null, so callers have to check the
    // result before using it.
    EXPECT_EQ(p.planner.GetCraftItem(ResourceType::Bus), nullptr);
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(p.log.Count(LogLevel::Warning), 0u);
}

TEST(PlannerCreation, ALevelFileNamesThePlannerAndItsSceneFields) {
    TempDataDir data;
    Engine engine(PlannerSettings());
    LogCapture log;
    // The types have to be registered before the load, because the level file refers to components
    // that the engine can only create once it knows them. This test builds its own engine instead
    // of using the Planner struct, whose level would already contain a planner.
    RegisterPlannerTestTypes();
    ASSERT_TRUE(SceneManager::LoadScene("Planner Level"));
    engine.Tick(0.02);
    Scene& scene = *engine.GetActiveScene();
    auto* planner = scene.FindObjectOfType<CollectAndCraftFunctions>();
    ASSERT_NE(planner, nullptr);
    EXPECT_EQ(CollectAndCraftFunctions::shared.Get(), planner);
    EXPECT_TRUE(scene.FindObjectOfType<Initializer>()->isInitializeDone);
    EXPECT_EQ(planner->priceMultiplier, 1.5f);
    EXPECT_EQ(planner->speedMultiplayer, 2);
    AbstractCraftItem* kiosk = planner->GetCraftItem(ResourceType::IceCreamKiosk);
    ASSERT_NE(kiosk, nullptr);
    // The prices come from the item's own data asset and are scaled by the planner of the level,
    // so the expected value depends on both files.
    EXPECT_EQ(kiosk->GetCraftPrices1(1, kiosk->GetSOData()->GetIPricesFromNeedResourceList(), false),
              (Counts{{Tool, 15}}))
        << "10 x the level's price multiplier 1.5";
    EXPECT_EQ(planner->GetCraftTime(*kiosk), 0.5f) << "1 s over the speed multiplier 2";
    ASSERT_EQ(planner->storagesList.size(), 1u);
    EXPECT_EQ(planner->storagesList[0]->GetStorageCapacity(Tool), 20) << "10 a level, level 2";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// ---- storages ----------------------------------------------------------------------------------

TEST(PlannerStorages, StoragesKeepingATypeAreListedInOrderAndNoneIsNotAnEmptyList) {
    Planner p;
    const auto tools = p.planner.GetStoragesWithThisResource(Tool);
    ASSERT_TRUE(tools.has_value());
    EXPECT_EQ(Names(*tools), (std::vector<std::string>{"A", "B", "C"}));
    // C is the only storage that keeps this type, so the answer is filtered by type and is not
    // simply the full storage list.
    const auto capacity = p.planner.GetStoragesWithThisResource(ResourceType::Capacity);
    ASSERT_TRUE(capacity.has_value());
    EXPECT_EQ(Names(*capacity), (std::vector<std::string>{"C"}));
    EXPECT_FALSE(p.planner.GetStoragesWithThisResource(Money).has_value()) << "no storage keeps money: none";
}

TEST(PlannerStorages, WhatStoragesCanGiveCountsTheTakersOwnReservations) {
    Planner p;
    p.Stock(4, 4, 4);
    struct Case {
        const char* what;
        ResourceType type;
        float count;
        AbstractCraftItem* taker;
        bool expected;
    };
    // The last two rows separate the amount from the type: asking for 0 is met even when no
    // storage keeps the type, while asking for 1 is not.
    const Case before[] = {
        {"12 of 12", Tool, 12, nullptr, true},
        {"13 of 12", Tool, 13, nullptr, false},
        {"money, which no storage keeps", Money, 1, nullptr, false},
        {"nothing of what no storage keeps", Money, 0, nullptr, true},
    };
    for (const Case& c : before)
        EXPECT_EQ(p.planner.HaveStoragesThisResource(c.type, c.count, c.taker), c.expected) << c.what;

    // Reserving 5 out of 4, 4 and 4 takes 4 at A and 1 at B. For everyone else that leaves 0 + 3 +
    // 4 = 7. For the kiosk, a storage holding its reservation counts with that reservation alone,
    // which gives 4 + 1 + 4 = 9 rather than 12.
    p.planner.ReserveCollectablesInStorages({{Tool, 5}}, &p.kiosk->GetTransform());
    const Case after[] = {
        {"the kiosk is offered its own 5", Tool, 5, p.kiosk, true},
        {"the kiosk: its 4 at A and its 1 at B (not B's other 3), and C's free 4", Tool, 9, p.kiosk, true},
        {"the kiosk: not 10", Tool, 10, p.kiosk, false},
        {"another item: the 7 nobody reserved", Tool, 7, p.cup, true},
        {"another item: not 8", Tool, 8, p.cup, false},
        {"no item: the 7 nobody reserved", Tool, 7, nullptr, true},
    };
    for (const Case& c : after)
        EXPECT_EQ(p.planner.HaveStoragesThisResource(c.type, c.count, c.taker), c.expected) << c.what;
}

// ---- craft tasks -------------------------------------------------------------------------------

TEST(PlannerCraftTask, NeedsOfTenOverStoragesGivingFourEachReserveFourFourAndTwoInListOrder) {
    Planner p;
    p.Stock(4, 4, 4);
    int chosen = 0;
    // Added before the task is made, because the event is raised inside AddNewCraftTask. A
    // listener added afterwards would miss it.
    p.kiosk->OnCraftItemChosenForAssembly.Add([&](AbstractCraftItem* item) {
        EXPECT_EQ(item, p.kiosk);
        ++chosen;
    });
    // One call does all that is checked below: it reserves the price in the storages, records a
    // craft task and a collect task, marks the item as being improved and raises the event. The
    // price is 10 tools, so the walk takes 4 at A, 4 at B and the remaining 2 at C.
    p.planner.AddNewCraftTask(*p.kiosk);
    Transform& target = p.kiosk->GetTransform();
    EXPECT_EQ(TakeReserved(*p.A, target, Tool), 4);
    EXPECT_EQ(TakeReserved(*p.B, target, Tool), 4);
    EXPECT_EQ(TakeReserved(*p.C, target, Tool), 2);
    CraftData* task = p.planner.GetCraftData(*p.kiosk);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->craftItem.Get(), p.kiosk);
    EXPECT_EQ(task->collectables, (Counts{{Tool, 10}}));
    CollectData* collect = p.planner.GetCollectData(target);
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->collectables, (Counts{{Tool, 10}}));
    EXPECT_TRUE(p.kiosk->isInImproveProgress);
    EXPECT_EQ(chosen, 1);

    // The repeated call has to change nothing. Were it to run again, the reservations and task
    // lists would no longer match the first call and the listener would count to 2.
    p.planner.AddNewCraftTask(*p.kiosk);
    EXPECT_EQ(chosen, 1) << "an item with a task is left alone";
    EXPECT_EQ(TakeReserved(*p.A, target, Tool), 4);
    EXPECT_EQ(TakeReserved(*p.C, target, Tool), 2);
    EXPECT_EQ(p.planner.craftDatas.size(), 1u);
    EXPECT_EQ(p.planner.collectDatas.size(), 1u);
}

TEST(PlannerCraftTask, WhatTheItemHasCollectedAlreadyIsNeitherReservedNorFetched) {
    struct Case {
        const char* what;
        float collected;
        Counts task;
        std::optional<float> atA, atB, atC;
    };
    // What is left to fetch is the price minus what the item holds, and never less than zero: 10 -
    // 3 leaves 7, split into 4 and 3, while 10 - 12 counts as nothing left. C has no entry in the
    // second row, not an entry of 0, because the walk ended at B.
    const Case cases[] = {
        {"nothing collected: all 10", 0, {{Tool, 10}}, 4, 4, 2},
        {"3 collected: 7, and the walk stops before C", 3, {{Tool, 7}}, 4, 3, std::nullopt},
        {"all 10 collected: an empty task", 10, {}, std::nullopt, std::nullopt, std::nullopt},
        {"more than the price collected: an empty task", 12, {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new level for each case, since reservations and tasks of one case would distort the
        // next.
        Planner p;
        p.Stock(4, 4, 4);
        if (c.collected > 0) p.kiosk->ReceiveResource(Tool, c.collected, false);
        p.planner.AddNewCraftTask(*p.kiosk);
        Transform& target = p.kiosk->GetTransform();
        CraftData* task = p.planner.GetCraftData(*p.kiosk);
        ASSERT_NE(task, nullptr) << c.what;
        EXPECT_EQ(task->collectables, c.task) << c.what;
        EXPECT_EQ(TakeReserved(*p.A, target, Tool), c.atA) << c.what;
        EXPECT_EQ(TakeReserved(*p.B, target, Tool), c.atB) << c.what;
        EXPECT_EQ(TakeReserved(*p.C, target, Tool), c.atC) << c.what;
        // The craft task exists in each case, even with an empty list, because the item still has
        // to be assembled. The collect task exists only while something remains to be fetched.
        EXPECT_EQ(p.planner.GetCollectData(target) != nullptr, !c.task.empty())
            << c.what << ": a collect task only for what is left to fetch";
        EXPECT_TRUE(p.kiosk->isInImproveProgress) << c.what;
        if (c.task.empty()) {
            EXPECT_TRUE(p.A->reservedResourceTakePair.empty()) << c.what << ": no reservation at all";
            EXPECT_TRUE(p.planner.collectDatas.empty()) << c.what;
        }
    }
}

TEST(PlannerReservation, ZeroReservationsAreMadeAndTheWalkStopsOnceNothingRemains) {
    struct Case {
        const char* what;
        float stockA, stockB, stockC;
        float need;
        std::optional<float> atA, atB, atC;
    };
    // Each visited storage reserves the smaller of its stock and the remainder, and the remainder
    // is checked only after that. With stocks 0, 4, 4 and a need of 6 the entries are 0, 4 and 2.
    // A need of 0 therefore still leaves an entry of 0 at A before the walk stops. With a need of
    // 20 the storages give 12, and the missing 8 raise no error here.
    const Case cases[] = {
        {"an empty first storage gets a reservation of 0", 0, 4, 4, 6, 0, 4, 2},
        {"met by the second: the third is not visited", 0, 6, 4, 6, 0, 6, std::nullopt},
        {"more than there is: the rest stays unreserved", 4, 4, 4, 20, 4, 4, 4},
        {"nothing needed: the first gets 0 and the walk stops", 4, 4, 4, 0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Planner p;
        p.Stock(c.stockA, c.stockB, c.stockC);
        Transform& target = p.kiosk->GetTransform();
        p.planner.ReserveCollectablesInStorages({{Tool, c.need}}, &target);
        EXPECT_EQ(TakeReserved(*p.A, target, Tool), c.atA) << c.what;
        EXPECT_EQ(TakeReserved(*p.B, target, Tool), c.atB) << c.what;
        EXPECT_EQ(TakeReserved(*p.C, target, Tool), c.atC) << c.what;
    }
}

TEST(PlannerReservation, ATypeThatNoStorageKeepsIsLeftUnreservedAndTheOthersAreStillReserved) {
    Planner p;
    p.Stock(4, 0, 0);
    Transform& target = p.kiosk->GetTransform();
    // Money comes first on purpose: if a type that no storage keeps ended the whole call, the
    // tools after it would get no reservation.
    p.planner.ReserveCollectablesInStorages({{Money, 5}, {Tool, 3}}, &target);
    EXPECT_EQ(TakeReserved(*p.A, target, Tool), 3);
    EXPECT_EQ(TakeReserved(*p.A, target, Money), std::nullopt);
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u);
}

// ---- what to collect ---------------------------------------------------------------------------

TEST(PlannerCollecting, ABackpackOfThreeTakesThreeOfFiveThenTheLastTwoAndTheTaskEnds) {
    Planner p;
    ResourceCollectorAbility& collector = *p.worker->Collector();
    ASSERT_EQ(collector.GetBackpackFreeSpace(Tool), 3) << "the backpack item: capacity 3 x level 1";
    Transform& target = p.turnstile->GetTransform();
    // No storage is stocked in this test. A collect task made directly hands out its amounts all
    // the same, so the answers below depend on the task's list and the room in the backpack, not
    // on the stock.
    p.planner.AddNewCollectTask(&target, {{Tool, 5}});

    // The last argument decides whether the answer is also taken off the task. With false the call
    // is a plain question and can be repeated with the same result.
    EXPECT_EQ(p.planner.WhatResourceToCollect(&target, collector, false), (CollectablesItemCount{Tool, 3}));
    EXPECT_EQ(p.planner.GetCollectData(target)->collectables, (Counts{{Tool, 5}})) << "asking takes nothing";

    EXPECT_EQ(p.planner.WhatResourceToCollect(&target, collector, true), (CollectablesItemCount{Tool, 3}));
    ASSERT_NE(p.planner.GetCollectData(target), nullptr);
    EXPECT_EQ(p.planner.GetCollectData(target)->collectables, (Counts{{Tool, 2}}));
    EXPECT_EQ(p.planner.CanICollectAnything(), &target);

    // Taking from the task does not fill the backpack, so there is still room for 3 and the answer
    // is the smaller of 2 and 3. The entry then reaches zero and is removed, and with its last
    // entry the collect task goes too, which is why the pointer has to be fetched again after each
    // take.
    EXPECT_EQ(p.planner.WhatResourceToCollect(&target, collector, true), (CollectablesItemCount{Tool, 2}));
    EXPECT_EQ(p.planner.GetCollectData(target), nullptr) << "nothing left: the task ends";
    EXPECT_EQ(p.planner.CanICollectAnything(), nullptr);
    EXPECT_EQ(p.planner.WhatResourceToCollect(&target, collector, true), CollectablesItemCount{})
        << "no task: (none, 0)";
}

TEST(PlannerCollecting, TheAnswerIsClampedToTheBackpacksFreeSpace) {
    struct Case {
        const char* what;
        Counts carried;
        float entry;
        float expected;
    };
    // The room is the capacity of 3 minus all that is carried, whatever its type: with 2.5 of
    // another type, 0.5 is left. A full backpack gets the tool type with a count of 0, which
    // differs from the empty answer given when there is no task.
    const Case cases[] = {
        {"empty backpack", {}, 5, 3},
        {"one carried", {{Tool, 1}}, 5, 2},
        {"other types count too", {{ResourceType::Capacity, 2.5f}}, 5, 0.5f},
        {"full backpack", {{Tool, 3}}, 5, 0},
        {"the entry is smaller than the room", {}, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        Planner p;
        ResourceCollectorAbility& collector = *p.worker->Collector();
        // Set directly, so the carried amounts are exactly those of the case and no collecting has
        // to be played through.
        collector.backpackList = c.carried;
        Transform& target = p.turnstile->GetTransform();
        p.planner.AddNewCollectTask(&target, {{Tool, c.entry}});
        EXPECT_EQ(p.planner.WhatResourceToCollect(&target, collector, false), (CollectablesItemCount{Tool, c.expected}))
            << c.what;
    }
}

TEST(PlannerCollecting, ACraftTaskHandsOutItsListAndOutlivesItsLastEntry) {
    Planner p;
    p.Stock(4, 4, 4);
    ResourceCollectorAbility& collector = *p.worker->Collector();
    p.planner.AddNewCraftTask(*p.kiosk);
    std::vector<float> taken;
    // Asking does not load the backpack, so each round has room for 3. The price of 10 is handed
    // out as 3, 3, 3 and 1.
    for (int i = 0; i < 4; ++i)
        taken.push_back(p.planner.WhatResourceToCollectForCraft(*p.kiosk, collector, true).count);
    EXPECT_EQ(taken, (std::vector<float>{3, 3, 3, 1}));
    ASSERT_NE(p.planner.GetCraftData(*p.kiosk), nullptr) << "a craft task lives until its item completes";
    EXPECT_TRUE(p.planner.GetCraftData(*p.kiosk)->collectables.empty());
    // An empty craft task answers just like a missing one, so the answer alone does not tell
    // whether the task still exists.
    EXPECT_EQ(p.planner.WhatResourceToCollectForCraft(*p.kiosk, collector, true), CollectablesItemCount{});

    p.planner.ReturnResourcesToCollectForCraft(*p.kiosk, {Tool, 2});
    EXPECT_EQ(p.planner.GetCraftData(*p.kiosk)->collectables, (Counts{{Tool, 2}}));
    // Giving back for an item without a craft task is ignored and creates none.
    // ReturnResourcesToCollect behaves differently and opens a new collect task for a target that
    // has none.
    p.planner.ReturnResourcesToCollectForCraft(*p.cup, {Tool, 2});
    EXPECT_EQ(p.planner.GetCraftData(*p.cup), nullptr) << "no task to give back to";
}

TEST(PlannerCollecting, ASecondCollectTaskForATargetMergesIntoItsTask) {
    Planner p;
    Transform& target = p.turnstile->GetTransform();
    p.planner.AddNewCollectTask(&target, {{Tool, 2}, {ResourceType::Capacity, 1}});
    // Amounts of a type already listed are added to its entry, here 2 + 3 = 5, and new types go to
    // the end. The order of the first task is kept.
    p.planner.AddNewCollectTask(&target, {{Tool, 3}, {Money, 4}});
    ASSERT_EQ(p.planner.collectDatas.size(), 1u);
    EXPECT_EQ(p.planner.GetCollectData(target)->collectables,
              (Counts{{Tool, 5}, {ResourceType::Capacity, 1}, {Money, 4}}));

    // Unlike a second task, a return is not merged, so a list can hold two entries of one type.
    // Code that reads such a list must not stop at the first entry when it wants the total.
    p.planner.ReturnResourcesToCollect(&target, {Tool, 1});
    EXPECT_EQ(p.planner.GetCollectData(target)->collectables,
              (Counts{{Tool, 5}, {ResourceType::Capacity, 1}, {Money, 4}, {Tool, 1}}))
        << "what is given back is appended as it is";
    Transform& other = p.cup->GetTransform();
    p.planner.ReturnResourcesToCollect(&other, {Tool, 2});
    EXPECT_EQ(p.planner.GetCollectData(other)->collectables, (Counts{{Tool, 2}})) << "a new task";

    // An item whose transform has a collect task already gets its craft task all the same.
    p.Stock(4, 4, 4);
    // The return opens a collect task of 1 for the kiosk's transform. The craft task made next
    // adds its price of 10 to that task, giving 11, so a collect task that exists already does not
    // count as a craft task.
    p.planner.ReturnResourcesToCollect(&p.kiosk->GetTransform(), {Tool, 1});
    p.planner.AddNewCraftTask(*p.kiosk);
    EXPECT_EQ(p.planner.GetCollectData(p.kiosk->GetTransform())->collectables, (Counts{{Tool, 11}}));
    EXPECT_NE(p.planner.GetCraftData(*p.kiosk), nullptr);
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u);
}

// ---- tasks in order ----------------------------------------------------------------------------

TEST(PlannerTasks, TasksAreHandedOutInTheOrderTheyWereMade) {
    Planner p;
    p.Stock(10, 10, 10);
    // Two more units are needed because joining twice with the same unit does not fill a second
    // place.
    TestUnit* helper = p.AddUnit("Helper", true);
    TestUnit* third = p.AddUnit("Third", true);
    EXPECT_EQ(p.planner.CanICraftAnything(), nullptr) << "no task";
    p.planner.AddNewCraftTask(*p.kiosk);  // one assembler
    p.planner.AddNewCraftTask(*p.cup);    // two assemblers
    EXPECT_EQ(p.planner.CanICraftAnything(), p.kiosk);
    EXPECT_EQ(p.planner.CanICollectAnything(), &p.kiosk->GetTransform());

    // Joining fills a place but leaves the task in the list. The search goes on to the next task
    // with a free place, and the cup stays the answer until its second unit has joined.
    p.planner.AddUnitToCraftTask(*p.kiosk, *p.worker);
    EXPECT_EQ(p.planner.CanICraftAnything(), p.cup) << "the kiosk has its one assembler";
    p.planner.AddUnitToCraftTask(*p.cup, *helper);
    EXPECT_EQ(p.planner.CanICraftAnything(), p.cup);
    p.planner.AddUnitToCraftTask(*p.cup, *third);
    EXPECT_EQ(p.planner.CanICraftAnything(), nullptr) << "every task is full";

    ResourceCollectorAbility& collector = *p.worker->Collector();
    // The kiosk's collect task of 10 is used up in four takes. Once it is gone, the cup's task,
    // made second, is the oldest one left.
    for (int take = 0; take < 4; ++take) p.planner.WhatResourceToCollect(&p.kiosk->GetTransform(), collector, true);
    EXPECT_EQ(p.planner.GetCollectData(p.kiosk->GetTransform()), nullptr) << "3, 3, 3 and 1 taken";
    EXPECT_EQ(p.planner.CanICollectAnything(), &p.cup->GetTransform());
}

TEST(PlannerTasks, AUnitJoiningWithoutAListenerGoesIdleAtTheNextCompletionOnly) {
    Planner p;
    p.Stock(10, 10, 10);
    p.planner.AddNewCraftTask(*p.kiosk);
    // Set to something other than idler, so that the change made by the completion can be seen.
    p.worker->unitActionType = UnitActionType::checkCraftSomething;
    p.planner.AddUnitToCraftTask(*p.kiosk, *p.worker);
    p.planner.AddUnitToCraftTask(*p.kiosk, *p.worker);
    EXPECT_EQ(p.planner.GetCraftData(*p.kiosk)->unitsList.size(), 1u) << "a unit joins once";
    // Called directly, without the timed assembly, since only what follows a completion matters
    // here.
    p.kiosk->AssemblingComplete();
    EXPECT_EQ(p.worker->unitActionType, UnitActionType::idler);
    EXPECT_EQ(p.planner.GetCraftData(*p.kiosk), nullptr) << "the task ended with the completion";

    // The action is set again before a second completion. Were the default listener still
    // attached, it would turn the unit idle once more, in the middle of whatever the unit does by
    // then.
    p.worker->unitActionType = UnitActionType::checkCraftSomething;
    p.kiosk->AssemblingComplete();
    EXPECT_EQ(p.worker->unitActionType, UnitActionType::checkCraftSomething) << "the default listener was one-shot";
}

TEST(PlannerTasks, AListenerGivenWithTheUnitHearsEveryLaterCompletion) {
    Planner p;
    p.planner.AddNewCraftTask(*p.kiosk);
    int heard = 0;
    // A listener passed in takes the place of the default one, so the planner does not set the
    // unit's action. It is also not tied to the task: the first completion ends the task, and the
    // second one is still heard.
    p.planner.AddUnitToCraftTask(*p.kiosk, *p.worker, [&] { ++heard; });
    p.kiosk->AssemblingComplete();
    p.kiosk->AssemblingComplete();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(p.worker->unitActionType, UnitActionType::idler) << "untouched";
}

TEST(PlannerTasks, TheReadyListDecidesWhenTheTaskCanBeAssembled) {
    Planner p;
    TestUnit* helper = p.AddUnit("Helper", true);
    EXPECT_FALSE(p.planner.CheckAllUnitsReadyToCraft(*p.cup)) << "no task";
    p.planner.AddNewCraftTask(*p.cup);
    p.planner.AddUnitToCraftTask(*p.cup, *p.worker);
    p.planner.AddUnitToCraftTask(*p.cup, *helper);
    p.planner.AddUnitToCraftReadyList(*p.cup, *p.worker);
    EXPECT_FALSE(p.planner.CheckAllUnitsReadyToCraft(*p.cup));
    p.planner.AddUnitToCraftReadyList(*p.cup, *helper);
    EXPECT_TRUE(p.planner.CheckAllUnitsReadyToCraft(*p.cup));
    // Removing a unit takes it off both lists. The worker alone then counts as ready although the
    // cup has places for two, because the ready units are compared with the units that joined, not
    // with the number of places. Without any task the answer is false.
    p.planner.RemoveUnitFromCraftTaskLists(*p.cup, *helper);
    CraftData* task = p.planner.GetCraftData(*p.cup);
    EXPECT_EQ(Names(task->unitsList), (std::vector<std::string>{"Worker"}));
    EXPECT_EQ(Names(task->readyUnitsList), (std::vector<std::string>{"Worker"}));
    EXPECT_TRUE(p.planner.CheckAllUnitsReadyToCraft(*p.cup));
}

TEST(PlannerTasks, ATaskEndsWhenItsItemFinishesAssemblingOnThePhysicsSteps) {
    Planner p;
    p.Stock(10, 10, 10);
    std::vector<AbstractCraftItem*> crafted;
    p.planner.OnItemCrafted.Add([&](AbstractCraftItem* item) { crafted.push_back(item); });
    p.planner.AddNewCraftTask(*p.kiosk);
    p.kiosk->StartAssembling(p.planner.GetCraftTime(*p.kiosk), 1);  // 1 s: 50 steps
    // Stops one step short: 49 steps of 0.02 s make 0.98 s, so the task must still be there. The
    // next step completes the second, and the same step ends the task, raises the event, lifts the
    // level from 0 to 1 and clears the progress flag.
    RunSteps(p.engine, 49);
    EXPECT_NE(p.planner.GetCraftData(*p.kiosk), nullptr);
    EXPECT_TRUE(crafted.empty());
    RunSteps(p.engine, 1);
    EXPECT_EQ(p.planner.GetCraftData(*p.kiosk), nullptr);
    EXPECT_EQ(crafted, (std::vector<AbstractCraftItem*>{p.kiosk}));
    EXPECT_EQ(p.kiosk->level, 1);
    EXPECT_FALSE(p.kiosk->isInImproveProgress);
}

// ---- needs -------------------------------------------------------------------------------------

TEST(PlannerNeeds, TheFirstUnmetConditionOfTheNextLevelIsAnswered) {
    using C = CollectAndCraftFunctions::CraftItemNeedCondition;
    struct Case {
        const char* what;
        int kioskLevel;
        int turnstileLevel;
        float stockA, stockB, stockC;
        float money;
        C expected;
    };
    // The kiosk's level 2 needs the turnstile at level 1, 20 tools in storages and 100 money.
    const Case cases[] = {
        {"a met item need, unmet storage and inventory prices: the storage price", 1, 1, 4, 4, 4, 0,
         {Tool, 20, false, NeedConditionType::collectableResource}},
        {"an unmet item need comes first", 1, 0, 4, 4, 4, 0,
         {ResourceType::Turnstile, 1, false, NeedConditionType::craftItem}},
        {"tools there, money short: the inventory price", 1, 1, 10, 10, 0, 99,
         {Money, 100, false, NeedConditionType::inventory}},
        {"all met: the first condition", 1, 1, 10, 10, 0, 100,
         {Tool, 20, true, NeedConditionType::collectableResource}},
        {"level 1 needs no turnstile: the storage price", 0, 0, 4, 4, 0, 50,
         {Tool, 10, false, NeedConditionType::collectableResource}},
    };
    // The conditions are checked in the order item need, storage price, inventory price, and the
    // first unmet one is the answer. Storage amounts are added up: 4 + 4 + 4 = 12 falls short of
    // 20, while 10 + 10 is exactly enough. Money of 99 fails against 100 and 100 passes. If all
    // are met, the first condition is returned with its flag set to true.
    for (const Case& c : cases) {
        Planner p;
        p.kiosk->level = c.kioskLevel;
        p.turnstile->level = c.turnstileLevel;
        p.Stock(c.stockA, c.stockB, c.stockC);
        if (c.money > 0) p.Inventory()->AddInventory(Money, {Money, c.money});
        EXPECT_EQ(p.planner.CheckCraftItemNeedConditions(*p.kiosk), c.expected) << c.what;
    }
    // A fresh level, as the ones in the loop are gone. Having no needs counts as met, so a caller
    // can rely on the flag without first looking at the type.
    Planner p;
    EXPECT_EQ(p.planner.CheckCraftItemNeedConditions(*p.turnstile),
              (C{ResourceType::none, 0, true, NeedConditionType::none}))
        << "an item that needs nothing";
}

TEST(PlannerNeeds, AProducerAnswersItsFirstUnmetNeedElseItsFirstMetNeed) {
    using N = CollectAndCraftFunctions::ProducerNeedCondition;
    // Builds an entry that needs a craft item of a given type and level. The count stays 0, as
    // these checks are about levels.
    auto entry = [](ResourceType type, int level) {
        auto e = std::make_shared<ProduceResource>();
        e->produceResourceType = Tool;
        e->needResource = std::make_shared<NeedResource>(CollectablesItemCount(type, 0), 0, level);
        return e;
    };
    // No need object at all, in contrast to a need whose type is none. Both have to be passed
    // over, and the null one must not be dereferenced.
    auto noNeed = std::make_shared<ProduceResource>();
    noNeed->needResource = nullptr;
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<ProduceResource>> entries;
        int turnstileLevel;
        N expected;
    };
    const Case cases[] = {
        {"the turnstile is short", {entry(ResourceType::none, 5), entry(ResourceType::IceCreamKiosk, 1),
                                    entry(ResourceType::Turnstile, 2)}, 0, {ResourceType::Turnstile, 2, false}},
        {"all met: the first met need", {entry(ResourceType::none, 5), entry(ResourceType::IceCreamKiosk, 1),
                                         entry(ResourceType::Turnstile, 2)}, 2, {ResourceType::IceCreamKiosk, 1, true}},
        {"needs of type none and no need at all are passed over", {entry(ResourceType::none, 5), noNeed}, 0,
         {ResourceType::none, 0, true}},
        {"no entries", {}, 0, {ResourceType::none, 0, true}},
    };
    // In the first row the none entry is skipped, the kiosk at level 1 meets its need of 1, and
    // the turnstile at 0 misses 2, so the turnstile is the answer although it comes last. With the
    // turnstile at 2 everything is met, and the first real need, the kiosk, is returned.
    for (const Case& c : cases) {
        Planner p;
        p.kiosk->level = 1;
        p.turnstile->level = c.turnstileLevel;
        ResourceProducerSO data;
        data.itemsList = c.entries;
        EXPECT_EQ(p.planner.CheckResourceProducerNeedConditions(data), c.expected) << c.what;
        EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << c.what;
    }
}

TEST(PlannerNeeds, AProducerNeedingAnItemTheLevelLacksCountsTheNeedUnmetAndSaysSo) {
    Planner p;
    ResourceProducerSO data;
    auto e = std::make_shared<ProduceResource>();
    // The level has no such item, so the lookup finds nothing. The need must then count as unmet:
    // treating it as met would let the producer run, and using the result unchecked would
    // dereference null.
    e->needResource = std::make_shared<NeedResource>(CollectablesItemCount(ResourceType::Bus, 0), 0, 1);
    data.itemsList = {e};
    EXPECT_EQ(p.planner.CheckResourceProducerNeedConditions(data),
              (CollectAndCraftFunctions::ProducerNeedCondition{ResourceType::Bus, 1, false}));
    EXPECT_TRUE(p.log.Has(LogLevel::Error,
                          "CollectAndCraftFunctions: ResourceProducerSO needs a Bus of level 1, but the level has no "
                          "such craft item; the need is unmet"));
}

// ---- craft time --------------------------------------------------------------------------------

TEST(PlannerCraftTime, TheTimeGrowsWithTheLevelPassesTheCollectorAndIsDividedBySpeed) {
    struct Case {
        const char* what;
        int level;
        int speed;
        float collectorFactor;  // 0: the level's collector goes, no unit collects
        bool nonCollectorFirst;
        float expected;
    };
    // Kiosk: craftTime 1, levelIncrement 0.5.
    const Case cases[] = {
        {"level 0", 0, 1, 1, false, 1},
        {"level 2: 1 + 0.5 x 2 x 1", 2, 1, 1, false, 2},
        {"speed 2 halves it", 2, 2, 1, false, 1},
        {"the collector's own time: a quarter", 2, 1, 0.25f, false, 0.5f},
        {"a unit without a collect ability is passed over", 2, 1, 0.25f, true, 0.5f},
        {"no unit collects: the time as it is", 2, 2, 0, false, 1},
    };
    // The base time grows first: at level 2 it is 1 + 0.5 x 2 = 2 s. A collector with factor 0.25
    // turns that into 0.5 s, and a speed of 2 halves the 2 s to 1 s.
    for (const Case& c : cases) {
        Planner p;
        p.kiosk->level = c.level;
        p.planner.speedMultiplayer = c.speed;
        // The level's own worker has to go, or it would stay the first collector in the list and
        // hide the factor of the unit added below. The tick further down lets the destruction take
        // effect before the time is asked for.
        Destroy(&p.worker->GetGameObject());
        // Added before the collector, so it stands ahead of it in the unit list. The search must
        // pass over it and not give up at the first unit.
        if (c.nonCollectorFirst) p.AddUnit("Customer", false);
        if (c.collectorFactor > 0) p.AddUnit("Collector", true, c.collectorFactor);
        p.engine.Tick(0.02);
        EXPECT_EQ(p.planner.GetCraftTime(*p.kiosk), c.expected) << c.what;
        EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << c.what;
    }
}

// ---- the unit list -----------------------------------------------------------------------------

TEST(PlannerUnits, UnitsJoinWhenTheyComeAliveAndNeverStayOnceGone) {
    Planner p;
    TestUnit* helper = p.AddUnit("Helper", true);
    TestUnit* late = p.AddUnit("Late", true, 1, false);
    EXPECT_EQ(Names(p.planner.resourceCollectorsList), (std::vector<std::string>{"Worker", "Helper"}))
        << "an inactive unit is not alive yet";
    // Activation alone puts the unit on the list, with no tick in between, and it goes to the end
    // because it came alive last.
    late->GetGameObject().SetActive(true);
    EXPECT_EQ(Names(p.planner.resourceCollectorsList), (std::vector<std::string>{"Worker", "Helper", "Late"}));
    // The helper joined by itself when it woke, so this explicit call is a duplicate and must
    // leave the list as it is.
    p.planner.AddResourceCollector(helper);
    EXPECT_EQ(p.planner.resourceCollectorsList.size(), 3u) << "a unit is listed once";

    p.planner.AddNewCraftTask(*p.cup);
    p.planner.AddUnitToCraftTask(*p.cup, *p.worker);
    p.planner.AddUnitToCraftReadyList(*p.cup, *p.worker);
    p.planner.AddUnitToCraftTask(*p.cup, *helper);
    // The worker is on three lists at this point: the collectors, the task's units and its ready
    // units. All three must have dropped it after the tick. The cup was full with two units, so
    // the place left behind makes it available again.
    Destroy(&p.worker->GetGameObject());
    p.engine.Tick(0.02);
    EXPECT_EQ(Names(p.planner.resourceCollectorsList), (std::vector<std::string>{"Helper", "Late"}));
    CraftData* task = p.planner.GetCraftData(*p.cup);
    EXPECT_EQ(Names(task->unitsList), (std::vector<std::string>{"Helper"}));
    EXPECT_TRUE(task->readyUnitsList.empty());
    EXPECT_EQ(p.planner.CanICraftAnything(), p.cup) << "the place of the unit that went is free again";
}

TEST(PlannerUnits, UnitsThatWokeBeforeThePlannerAreFoundAtItsCreation) {
    TempDataDir data;
    Engine engine(PlannerSettings());
    RegisterPlannerTestTypes();
    Scene& scene = engine.CreateScene("Level");
    // Everything wakes together when the batch ends, in scene order. The first unit therefore
    // wakes while there is no planner to join, and the planner has to find it when it wakes
    // itself. The later unit must still be listed just once.
    scene.BeginBatch();
    scene.CreateGameObject("Early")->AddComponent<TestUnit>();  // first in scene order: wakes first
    auto* gate = scene.CreateGameObject("Initializer")->AddComponent<Initializer>();
    // Only the size is set; no reference is assigned to the slot. The gate is done straight after
    // the batch, without a tick.
    gate->systemRefs.resize(1);
    auto* planner = scene.CreateGameObject("Planner")->AddComponent<CollectAndCraftFunctions>();
    scene.CreateGameObject("Later")->AddComponent<TestUnit>();
    scene.EndBatch();
    EXPECT_TRUE(gate->isInitializeDone);
    EXPECT_EQ(Names(planner->resourceCollectorsList), (std::vector<std::string>{"Early", "Later"}));
}

// ---- producers ---------------------------------------------------------------------------------

TEST(PlannerProducers, ProducersAreKeptByPriorityHighestFirstAndTiesKeepTheirOrder) {
    Planner p;
    // The data is assigned inside the batch, so each producer has its priority by the time it
    // wakes.
    auto make = [&](const std::string& name, float priority) {
        p.level.scene.BeginBatch();
        auto* producer = p.level.scene.CreateGameObject(name)->AddComponent<TestProducer>();
        producer->SOData = std::make_shared<ResourceProducerSO>();
        producer->SOData->priority = priority;
        p.level.scene.EndBatch();
        return producer;
    };
    TestProducer* low = make("Low", 1);
    TestProducer* high = make("High", 5);
    TestProducer* alsoHigh = make("AlsoHigh", 5);
    TestProducer* middle = make("Middle", 3);
    // The order of adding differs from the expected one: priorities 1, 5, 5, 3 have to come out as
    // 5, 5, 3, 1. The two producers with 5 keep the order in which they were added, so the sort
    // must be stable.
    for (TestProducer* producer : {low, high, alsoHigh, middle}) p.planner.AddResourceProducerToList(Tool, producer);
    auto order = [&] {
        std::vector<std::string> out;
        for (const auto& [type, producer] : p.planner.activeResourceProducersList)
            out.push_back(producer->GetName() + "/" + std::string(ToString(type)));
        return out;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"High/tool", "AlsoHigh/tool", "Middle/tool", "Low/tool"}));

    // The list holds pairs of type and producer, so one producer can appear once for each type.
    // Removal must match both halves: Money with this producer is not listed, and the five pairs
    // stay.
    p.planner.AddResourceProducerToList(ResourceType::Capacity, high);
    p.planner.RemoveResourceProducerFromList(Money, high);
    EXPECT_EQ(p.planner.activeResourceProducersList.size(), 5u) << "no pair of that type";
    p.planner.RemoveResourceProducerFromList(ResourceType::Capacity, high);
    EXPECT_EQ(order(), (std::vector<std::string>{"High/tool", "AlsoHigh/tool", "Middle/tool", "Low/tool"}));

    Destroy(&high->GetGameObject());
    p.engine.Tick(0.02);
    // Sorting also drops producers that no longer exist. It has to run before order() is called
    // again, because that helper dereferences each producer in the list to read its name.
    p.planner.SortResourceList();
    EXPECT_EQ(order(), (std::vector<std::string>{"AlsoHigh/tool", "Middle/tool", "Low/tool"}))
        << "a gone producer is dropped";
}
