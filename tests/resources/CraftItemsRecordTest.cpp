// The craft-item record with the planner and real craft items: every finished level is written at
// once, a save takes every item's state, and a level restores its items from the save file, an
// assembly under way included; debug starts restore nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "resources/CraftItemsSavingData.h"
#include "support/PlannerLevel.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

// Plays planner levels one after another in a shared data directory and compares three views of a
// craft item: the live object, the entry held in memory and the JSON on disk. Deliveries and
// assemblies change an item, a finished level or an explicit save carries its state into the file,
// and the next played level reads it back. Time advances in ticks of 0.02 s, so assembly times are
// checked by counting steps. Pointers to items and records belong to the level that was current
// when they were fetched, and have to be fetched again after the next one is played.
constexpr ResourceType Tool = ResourceType::tool;
using Counts = std::vector<CollectablesItemCount>;

// One level after another on one engine, over one data directory.
struct Game {
    // Members are destroyed in reverse order: the level goes first, while the engine it was built
    // on still exists, and the data directory goes last.
    TempDataDir data;
    Engine engine{PlannerSettings()};
    LogCapture log;
    std::unique_ptr<PlannerLevel> level;

    // `beforeStart` runs after the level woke (its records loaded) and before its start steps.
    PlannerLevel& Play(PlannerLevelOptions options = {}, std::function<void(PlannerLevel&)> beforeStart = {}) {
        // The scene is unloaded while its level object still exists, and only then is the object
        // released. On the first call there is no level and nothing to unload.
        if (level) engine.UnloadScene(level->scene);
        level.reset();
        SaveFiles::ClearCache();  // the next level reads the files as they are on disk
        level = std::make_unique<PlannerLevel>(engine, std::move(options));
        if (beforeStart) beforeStart(*level);
        engine.Tick(0.02);  // start steps
        return *level;
    }
    TestCraftItem* Kiosk() const { return level->Get<TestCraftItem>("Kiosk"); }
    std::shared_ptr<CraftItemsSavingData> Record() const { return level->Record<CraftItemsSavingData>(); }
};

// Scans the stored list of Key/Value pairs for the id. A null result covers three cases alike: no
// save file, a file without this record, and a record without this id.
json SavedEntry(const std::string& id) {
    const json file = ReadSaveFile(SaveFiles::DefaultFile);
    if (!file.is_object() || !file.contains("CraftItemsSavingData")) return nullptr;
    for (const json& pair : file["CraftItemsSavingData"]["pairs"])
        if (pair["Key"] == id) return pair["Value"];
    return nullptr;
}

// Looks at direct children only and at each child's own active flag, not at whether its parents
// are active. Names come back in child order.
std::vector<std::string> ActiveLevelChildren(const AbstractCraftItem& item) {
    std::vector<std::string> out;
    for (const Transform* child : item.GetTransform().Children())
        if (child->GetGameObject().ActiveSelf() && child->GetGameObject().name.starts_with("Level"))
            out.push_back(child->GetGameObject().name);
    return out;
}

}  // namespace

TEST(CraftItemsRecordFollowsThePlanner, EveryFinishedLevelIsWrittenAtOnce) {
    Game g;
    g.Play();
    EXPECT_EQ(SavedEntry("Kiosk"), nullptr);
    // Four tools are delivered so that the empty collectedList expected below shows a change; an
    // item that never received anything would have an empty list anyway.
    g.Kiosk()->ReceiveResource(Tool, 4, false);
    g.Kiosk()->AssemblingComplete();
    // The whole object is compared, so a missing, additional or differing field fails the test;
    // the order of keys does not matter.
    EXPECT_EQ(SavedEntry("Kiosk"), json::parse(R"({"level": 1, "collectedList": [], "isInImproveProgress": false,
        "id": "Kiosk", "name": "Kiosk", "remainSeconds": 0.0})"))
        << "the state after the completion: the collected list was emptied";
    EXPECT_EQ(SavedEntry("Turnstile"), nullptr) << "only the item that finished";
}

TEST(CraftItemsRecordFollowsThePlanner, LoadingTheRecordAgainDoesNotSaveEachCraftTwice) {
    Game g;
    std::shared_ptr<Counted<CraftItemsSavingData>> counted;
    // The factory stores the instance it hands out, so the test reads the counters of the very
    // record that the manager loads.
    g.Play({.configureManager = [&](FrameworkSavingManager& m) {
        m.records = {{SavingDataType::Inventory, [] { return std::make_shared<InventorySavingData>(); }},
                     {SavingDataType::CraftItems, [&] {
                          counted = std::make_shared<Counted<CraftItemsSavingData>>();
                          return counted;
                      }}};
    }});
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->loads, 1);
    // Starting the level loaded the record once; this direct call and the one through the manager
    // bring the count to 1 + 1 + 1 = 3.
    counted->LoadData();
    g.level->manager->LoadES3Data(counted, "");
    EXPECT_EQ(counted->loads, 3);
    EXPECT_EQ(g.level->planner->OnItemCrafted.Count(), 1u) << "one subscription however often it loads";
    g.Kiosk()->AssemblingComplete();
    // A subscription added by each load would write three times for this one completion.
    EXPECT_EQ(counted->writes, 1);
}

TEST(CraftItemsRecordSaving, ASaveTakesEveryItemOfThePlannerInOrder) {
    Game g;
    g.Play();
    auto record = g.Record();
    g.level->Get<TestStorage>("Storages/B")->ReceiveResource(Tool, 3, false);
    // The first flag collects the items' state into the record, the second writes the record to
    // disk. Here only the collecting half runs.
    record->SaveData(true, false);
    std::vector<std::string> ids;
    for (const auto& [id, data] : record->pairs) ids.push_back(id);
    // Kiosk and Turnstile come before Cup, so this is the planner's order and not an alphabetical
    // one.
    EXPECT_EQ(ids, (std::vector<std::string>{"Backpack", "StorageA", "StorageB", "StorageC", "Kiosk", "Turnstile",
                                             "Cup"}));
    EXPECT_EQ(record->pairs.at("StorageB").collectedList, (Counts{{Tool, 3}}));
    EXPECT_EQ(record->pairs.at("Backpack").level, 1);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile), nullptr) << "collected, not written";

    g.level->manager->dontSave = true;
    // Emptied first, so that any entry found after the call must have been collected by it.
    record->pairs.clear();
    record->SaveData(true, true);
    EXPECT_TRUE(record->pairs.empty()) << "saving off: nothing at all";
}

TEST(CraftItemsRecordSaving, ADeliveryAfterTheItemWasCollectedReachesTheNextWrite) {
    // The entry keeps the item's own collected list: what arrives after AddDataToPair is saved.
    Game g;
    g.Play();
    auto record = g.Record();
    TestStorage* storage = g.level->Get<TestStorage>("Storages/B");
    storage->ReceiveResource(Tool, 3, false);
    record->AddDataToPair(*storage);
    storage->ReceiveResource(Tool, 1, false);
    g.Kiosk()->AssemblingComplete();  // the planner's OnItemCrafted: the record is written now
    EXPECT_EQ(SavedEntry("StorageB")["collectedList"], json::parse(R"([{"resourceType": 5, "count": 4.0}])"))
        << "the delivery after the entry was made";
    EXPECT_EQ(record->pairs.at("StorageB").collectedList, (Counts{{Tool, 4}}))
        << "and the entry reads it too";

    // A snapshot is written the same way; an item that is gone keeps the list it had last.
    storage->ReceiveResource(Tool, 2, false);
    // StorageB was added before the kiosk's completion made its own entry, so it is pair 0 of the
    // snapshot. Its count is 3 + 1 + 2 = 6.
    record->SaveDataObject("slot");
    const json snapshot = ReadSaveFile("SaveFile_slot.es3");
    ASSERT_TRUE(snapshot.is_object());
    EXPECT_EQ(snapshot["CraftItemsSavingData"]["pairs"][0]["Value"]["collectedList"],
              json::parse(R"([{"resourceType": 5, "count": 6.0}])"));
    Destroy(&storage->GetGameObject());
    // The tick lets the destruction take place, so the write below happens without the item.
    g.engine.Tick(0.02);
    record->SaveDataImmediately();
    EXPECT_EQ(SavedEntry("StorageB")["collectedList"], json::parse(R"([{"resourceType": 5, "count": 6.0}])"));
}

TEST(CraftItemsRecordRestore, AnAssemblyUnderWayGoesOnInTheNextLevelForItsRemainingTime) {
    Game g;
    g.Play();
    g.Kiosk()->ReceiveResource(Tool, 3, false);
    g.Kiosk()->StartAssembling(1, 1);  // 50 steps
    // Ten steps of 0.02 s use up 0.2 s of the one-second assembly, which leaves the 0.8 s expected
    // in the file.
    RunSteps(g.engine, 10);
    g.level->manager->SaveData(true);
    const json saved = SavedEntry("Kiosk");
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["level"], 0);
    EXPECT_EQ(saved["isInImproveProgress"], true);
    EXPECT_NEAR(saved["remainSeconds"].get<double>(), 0.8, 1e-5);
    EXPECT_EQ(saved["collectedList"], json::parse(R"([{"resourceType": 5, "count": 3.0}])"));

    g.Play();
    TestCraftItem* kiosk = g.Kiosk();
    EXPECT_EQ(kiosk->level, 0);
    EXPECT_TRUE(kiosk->isInImproveProgress);
    EXPECT_EQ(kiosk->collectedList, (Counts{{Tool, 3}}));
    EXPECT_TRUE(kiosk->craftTimer.isTimerActive()) << "the assembly resumed";
    int steps = 1;  // the level's first frame ran a physics step already
    // The remaining 0.8 s make 40 steps, while a restarted assembly would need 50 and miss the
    // tolerance of one. The limit of 100 ends the loop if the timer never completes.
    while (kiosk->level == 0 && steps < 100) {
        g.engine.Tick(0.02);
        ++steps;
    }
    EXPECT_NEAR(steps, 40, 1) << "the remaining 0.8 s, not a whole new assembly";
    EXPECT_EQ(kiosk->level, 1);
    EXPECT_EQ(SavedEntry("Kiosk")["level"], 1) << "and its completion was written";
    EXPECT_EQ(g.log.Count(LogLevel::Error), 0u);
}

TEST(CraftItemsRecordRestore, ARestoredLevelIsShownByItsChild) {
    Game g;
    g.Play();
    auto record = g.Record();
    record->pairs["Kiosk"] = {2, {{Tool, 1}}, false, "Kiosk", "Kiosk", 0};
    // Writes without collecting: the live kiosk is still at level 0, and collecting it would
    // replace the entry set by hand above.
    record->SaveData(false, true);

    g.Play();
    TestCraftItem* kiosk = g.Kiosk();
    EXPECT_EQ(kiosk->level, 2);
    EXPECT_EQ(kiosk->collectedList, (Counts{{Tool, 1}}));
    EXPECT_FALSE(kiosk->isInImproveProgress);
    EXPECT_FALSE(kiosk->craftTimer.isTimerActive());
    EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Level 2"}));
    EXPECT_EQ(g.level->Get<TestCraftItem>("Turnstile")->level, 0) << "an item without an entry keeps its own";

    // One restored tool plus these two gives the 3 expected in the file.
    kiosk->ReceiveResource(Tool, 2, false);
    g.Record()->SaveDataImmediately();
    EXPECT_EQ(SavedEntry("Kiosk")["collectedList"], json::parse(R"([{"resourceType": 5, "count": 3.0}])"))
        << "the restored entry follows the item: a delivery since is saved";
}

TEST(CraftItemsRecordRestore, ADebugStartRestoresNothing) {
    Game g;
    // Even a record that holds the item (a debug start loads no file) is not asked.
    g.Play({.debug = true}, [](PlannerLevel& level) {
        // Every part of this entry differs from a fresh kiosk, so restoring any of it would show
        // in the level, the progress flag, the timer or the visible child. It is set before the
        // start steps, in time to be used if the start asked for it.
        level.Record<CraftItemsSavingData>()->pairs["Kiosk"] = {2, {}, true, "Kiosk", "Kiosk", 0.5f};
    });
    EXPECT_EQ(g.Kiosk()->level, 0);
    EXPECT_FALSE(g.Kiosk()->isInImproveProgress);
    EXPECT_FALSE(g.Kiosk()->craftTimer.isTimerActive());
    EXPECT_EQ(ActiveLevelChildren(*g.Kiosk()), (std::vector<std::string>{"Level 0"}));
}

TEST(CraftItemsRecordRestore, WithoutTheFrameworkRecordTheItemsStartUnrestoredAndSaySo) {
    struct Case {
        const char* what;
        std::vector<FrameworkSavingManager::Entry> records;
        std::string warning;
    };
    const Case cases[] = {
        {"no record under CraftItems", {{SavingDataType::Inventory, [] { return std::make_shared<InventorySavingData>(); }}},
         "Kiosk: the saving manager keeps no craft-item record; the item's state is not restored"},
        {"another class under CraftItems",
         {{SavingDataType::CraftItems, [] { return std::make_shared<GeneralSavingData>(); }}},
         "Kiosk: the record under CraftItems is a GeneralSavingData, not a CraftItemsSavingData; the item's state is "
         "not restored"},
    };
    for (const Case& c : cases) {
        // A new game for each case keeps the log separate, so a warning from the first case cannot
        // satisfy the second.
        Game g;
        g.Play({.configureManager = [&](FrameworkSavingManager& m) { m.records = c.records; }});
        EXPECT_TRUE(g.log.Has(LogLevel::Warning, c.warning)) << c.what;
        TestCraftItem* kiosk = g.Kiosk();
        EXPECT_EQ(ActiveLevelChildren(*kiosk), (std::vector<std::string>{"Level 0"})) << c.what << ": the start goes on";
        kiosk->StartAssembling(0.1f, 1);
        // Five steps of 0.02 s are just the 0.1 s of the assembly.
        RunSteps(g.engine, 5);
        EXPECT_EQ(kiosk->level, 1) << c.what << ": the timer completes the assembly";
    }
}
