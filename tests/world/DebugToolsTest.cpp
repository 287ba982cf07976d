// The debug start: the game root starts the saving manager without loading, turns saving off and
// gives the level the debug tools' inventory and resource ids.
#include <gtest/gtest.h>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "foundation/FoundationComponents.h"
#include "resources/ResourcesComponents.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"
#include "world/DebugTools.h"
#include "world/WorldComponents.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

constexpr ResourceType Money = ResourceType::Money;

// Each inventory entry holds a key, a resource with its count, and a flag. Entries whose flag is
// false must leave no trace in the record, which the tests check through the ProfitX count of 0
// and the absent "CupAttraction".
void DebugData(DebugTools& tools) {
    // Two enabled entries share the same key and type, so the list also shows that counts
    // accumulate instead of the later entry replacing the earlier one, which would leave 2 rather
    // than 4.
    tools.inventoryList = {
        {Money, {Money, 2.5f}, true},
        {Money, {Money, 1.5f}, true},
        {Money, {ResourceType::ProfitX, 9}, false},
        {ResourceType::storage, {ResourceType::tool, 3}, true},
    };
    // The disabled id stands between two enabled ones, so the expected list shows both that it is
    // skipped and that the others keep their order.
    tools.resourceTypeIDsList = {
        {ResourceType::NewService, "IceCreamKiosk", true},
        {ResourceType::NewService, "CupAttraction", false},
        {ResourceType::NewEmployyer, "Cashier", true},
    };
}

// A save game that a debug start must neither read nor touch.
void SaveAGame() {
    // The number 3 is read back as Money in the test with inactive tools. The count 500 cannot
    // come from DebugData, so one look at the Money count tells which source filled the record.
    SaveFiles::Save("InventorySavingData",
                    json{{"inventoryList", json::array({{{"Key", 3}, {"Value", {{"resourceType", 3}, {"count", 500}}}}})}});
}

}  // namespace

// The order of the locals matters: the data directory exists before the save is written, and the
// level is destroyed before the engine and the engine before the directory.
TEST(DebugStart, TheLevelStartsWithTheDebugStateAndSavesNothing) {
    TempDataDir data;
    SaveAGame();
    // Taken after the save game is written and before the engine exists, so the comparison at the
    // end covers the start, the run and the quit.
    const auto saved = DataFiles();
    Engine engine;
    LogCapture log;
    SavingLevel level(engine, {.debug = true, .configureDebugTools = DebugData});
    FrameworkSavingManager& manager = *level.manager;
    EXPECT_EQ(manager.loadCalls, 0) << "nothing is loaded";
    EXPECT_TRUE(manager.dontSave);
    // The flag is set although no load ran, so code waiting for it also gets going in a debug
    // start.
    EXPECT_TRUE(manager.isSavingDataLoadComplete);
    EXPECT_EQ(manager.savingDataPairs.size(), 6u) << "the records exist";

    auto inventory = level.Record<InventorySavingData>();
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 4) << "2.5 -> 2, then 2 + 1.5 -> 4; the saved 500 unread";
    EXPECT_EQ(inventory->GetInventoryCount(Money, ResourceType::ProfitX), 0) << "disabled entry";
    EXPECT_EQ(inventory->GetInventoryCount(ResourceType::storage, ResourceType::tool), 3);
    EXPECT_EQ(inventory->resourceTypeIDsList, (std::vector<std::pair<ResourceType, std::string>>{
                                                  {ResourceType::NewService, "IceCreamKiosk"},
                                                  {ResourceType::NewEmployyer, "Cashier"}}));

    // From here the test goes through the ways a save could be set off: the record itself, the
    // manager, a quest change, the loss of focus, a second of running time and the quit. The
    // single comparison with the earlier snapshot covers them together.
    inventory->SaveData(true, true);
    manager.SaveData(true);
    level.Record<QuestsSavingData>()->ChangeQuestState("quest_0001_main", QuestProgressType::completed, true);
    engine.SendApplicationFocus(false);
    RunFor(engine, 1.0);
    engine.SendApplicationQuit();
    EXPECT_EQ(DataFiles(), saved);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// The counterpart of the debug start, with the same save game and the same lists. A count of 500
// means the lists were ignored; adding them would give 504 and replacing the save with them would
// give 4.
TEST(DebugStart, InactiveDebugToolsLeaveTheLoadAndTheirListsAlone) {
    TempDataDir data;
    SaveAGame();
    Engine engine;
    SavingLevel level(engine, {.debug = false, .configureDebugTools = DebugData});
    EXPECT_EQ(level.manager->loadCalls, 1);
    EXPECT_FALSE(level.manager->dontSave);
    auto inventory = level.Record<InventorySavingData>();
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 500);
    EXPECT_TRUE(inventory->resourceTypeIDsList.empty());
}

TEST(DebugStart, WithoutAnInventoryRecordTheDebugStateIsReported) {
    TempDataDir data;
    Engine engine;
    LogCapture log;
    SavingLevel level(engine, {.debug = true,
                               .configureManager = [](FrameworkSavingManager& m) {
                                   // Replaces the manager's records with a single general one, so
                                   // the debug tools find no inventory record to fill.
                                   m.records = {{SavingDataType::General,
                                                 [] { return std::make_shared<GeneralSavingData>(); }}};
                               },
                               .configureDebugTools = DebugData});
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "DebugTools: no inventory record to give the debug inventory and resource ids to"));
    // The missing record costs the debug lists but does not turn saving back on.
    EXPECT_TRUE(level.manager->dontSave);
}

// Goes through the scene loader instead of SavingLevel, so the tools' lists and flags have to
// arrive from the scene file's data.
TEST(DebugStart, ASceneFileSetsTheDebugToolsUp) {
    TempDataDir data;
    SaveAGame();
    EngineSettings settings;
    settings.contentDir = std::string(PARK_TEST_FIXTURES) + "/loader";
    Engine engine(settings);
    LogCapture log;
    // The component types are registered before the scene is loaded, because the loader can create
    // a component only from a name the registry knows. The test's own manager needs a registration
    // besides the three groups.
    ComponentRegistry& registry = ComponentRegistry::Global();
    RegisterFoundationComponents(registry);
    RegisterResourcesComponents(registry);
    RegisterWorldComponents(registry);
    registry.Register<FrameworkSavingManager>("FrameworkSavingManager");
    // An assertion rather than an expectation, since the next lines use the active scene and the
    // manager found in it.
    ASSERT_TRUE(SceneManager::LoadScene("Debug Saving Level"));
    auto* manager = engine.GetActiveScene()->FindObjectOfType<FrameworkSavingManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->dontSave);
    auto inventory = manager->GetSavingData<InventorySavingData>();
    EXPECT_EQ(inventory->GetInventoryCount(Money, Money), 100) << "100.5 rounds to even";
    EXPECT_EQ(inventory->GetInventoryCount(Money, ResourceType::ProfitX), 0);
    EXPECT_TRUE(inventory->CheckResourceTypeID(ResourceType::NewService, "IceCreamKiosk"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(DebugStart, ALevelWithoutASavingManagerStillStarts) {
    TempDataDir data;
    Engine engine;
    LogCapture log;
    Scene& scene = engine.CreateScene("Level");
    // The references between the objects are set inside the batch, so they are in place when the
    // level starts. No tick follows EndBatch before the checks, so the whole start has to be
    // finished when it returns.
    scene.BeginBatch();
    auto* gate = scene.CreateGameObject("Initializer")->AddComponent<Initializer>();
    // Leaves one default entry in the list; the gate has to finish its initialization with it.
    gate->systemRefs.resize(1);
    auto* tools = scene.CreateGameObject("DebugTools")->AddComponent<DebugTools>();
    tools->isDebugActive = true;
    auto* main = scene.CreateGameObject("Main")->AddComponent<Main>();
    main->debugTools = tools;
    scene.EndBatch();
    EXPECT_TRUE(gate->isInitializeDone);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Main: the level has no saving manager; nothing is loaded or saved"));
    // Ending the level also has to work without a manager, and must leave the data directory
    // empty.
    main->EndLevel();
    EXPECT_TRUE(DataFiles().empty());
}
