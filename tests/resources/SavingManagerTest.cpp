// The saving manager and the record base through a real level: the start-up gate, the game root,
// save files in a temporary data directory and the engine loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "foundation/Errors.h"
#include "foundation/FoundationComponents.h"
#include "resources/ResourcesComponents.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"
#include "world/WorldComponents.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

// Runs the saving manager inside live levels and judges it by what ends up on disk, in the log and
// in the records. A test builds a Saving, which sets up the data directory, the engine and the log
// capture, and then a SavingLevel on its engine; With and Keep choose the records and hand them
// back to the test. Time passes only through engine ticks, so deferred saves move forward with
// Tick or RunFor. To see a reload, a test destroys the manager's object, ticks, clears the file
// cache and starts a second level.
EngineSettings LoaderSettings() {
    EngineSettings s;
    s.contentDir = std::string(PARK_TEST_FIXTURES) + "/loader";  // has a "Loading Scene"
    return s;
}

// The data directory first: the engine (and the manager's last flush) goes before it.
struct Saving {
    // Members are destroyed in reverse order: the log capture, then the engine, then this
    // directory. Moving it below the engine would remove the directory while the engine could
    // still write.
    TempDataDir data;
    Engine engine{LoaderSettings()};
    LogCapture log;
    Saving() {
        // Scene files of the loader fixture name these.
        RegisterFoundationComponents(ComponentRegistry::Global());
        RegisterResourcesComponents(ComponentRegistry::Global());
        RegisterWorldComponents(ComponentRegistry::Global());
    }
};

// A level whose manager registers exactly `records`.
LevelOptions With(std::vector<FrameworkSavingManager::Entry> records, LevelOptions options = {}) {
    // A copy of the caller's hook, taken before the field is overwritten, so that the new hook can
    // call the old one.
    auto configure = options.configureManager;
    options.configureManager = [records = std::move(records), configure](FrameworkSavingManager& m) {
        // The list is set first and the caller's hook runs after it, so a test can still adjust
        // the manager, as the pending-save test does with savedBySaveData. The list is copied
        // because a const captured vector cannot be moved from, and the hook stays usable for
        // another level.
        m.records = records;
        if (configure) configure(m);
    };
    // The hook in options is now the wrapper; the other options, such as sceneName or debug, pass
    // through as given.
    return options;
}

// Gives the test a typed pointer to the record the manager will own. The factory holds a reference
// to slot, so slot has to be declared before the level and stay alive while the factory can run.
// Until the manager registers its records, slot is null.
template <typename R>
FrameworkSavingManager::Entry Keep(SavingDataType type, std::shared_ptr<R>& slot) {
    return {type, [&slot] {
                // Both the slot and the returned pointer own the record, so it lives on in the
                // test after the manager has gone.
                slot = std::make_shared<R>();
                return slot;
            }};
}

json DefaultFileJson() { return ReadSaveFile(SaveFiles::DefaultFile); }

// Tests also ask this before anything has been saved, so the answer has to be false, and not an
// error, when the default file does not give an object.
bool DefaultFileHas(std::string_view key) {
    const json j = DefaultFileJson();
    return j.is_object() && j.contains(std::string(key));
}

std::vector<std::string> QuestTagsOnDisk() {
    std::vector<std::string> tags;
    const json j = DefaultFileJson();
    // operator[] on a const json must not be asked for a missing member, so both conditions are
    // tested before the loop. A file without the record gives an empty list.
    if (!j.is_object() || !j.contains("QuestsSavingData")) return tags;
    // The tags are returned in file order, so a comparison with an expected vector also tests the
    // order of the saved dictionary.
    for (const json& pair : j["QuestsSavingData"]["questPair"]) tags.push_back(pair["Key"].get<std::string>());
    return tags;
}

// Tag(7) is "quest_0007_main". The zero padding makes alphabetical order the same as numeric
// order, so tags inserted as 2, 1 show whether something sorted them.
std::string Tag(int i) { return fmt::format("quest_{:04d}_main", i); }

}  // namespace

// ---- start-up ----------------------------------------------------------------------------------

TEST(SavingManagerStartup, TheGateStartsTheManagerWhichRegistersBindsAndLoadsItsRecords) {
    // Building the level already lets the gate fire, so there is no tick between the construction
    // and the expectations: registration, binding and loading have to be over by then.
    Saving s;
    SavingLevel level(s.engine);
    ASSERT_TRUE(level.gate->isInitializeDone);
    EXPECT_EQ(AbstractSavingManager::shared.Get(), level.manager);
    EXPECT_EQ(level.main->savingManager(), level.manager);
    // The links are checked from three sides: the shared instance, the game root's pointer to the
    // manager and the manager's pointer back to the root.
    EXPECT_EQ(level.manager->main(), level.main);
    EXPECT_EQ(level.manager->loadCalls, 1);
    EXPECT_TRUE(level.manager->isSavingDataLoadComplete);
    EXPECT_TRUE(AbstractSavingManager::IsSavingDataLoadComplete());
    EXPECT_FALSE(AbstractSavingManager::DontSave());

    // Collected from the manager's own container, because its iteration order is what SaveAllData
    // and ResetSavingData depend on for their sequence.
    std::vector<SavingDataType> order;
    for (const auto& [type, record] : level.manager->savingDataPairs) {
        order.push_back(type);
        EXPECT_EQ(record->savingManager.Get(), level.manager) << record->GetTypeName() << " is bound";
    }
    EXPECT_EQ(order, (std::vector<SavingDataType>{SavingDataType::Inventory, SavingDataType::General,
                                                  SavingDataType::CraftItems, SavingDataType::Quests,
                                                  SavingDataType::Containers, SavingDataType::ResourceProducers}))
        << "registration order, not key order";
    EXPECT_TRUE(DataFiles().empty()) << "starting writes nothing";
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u);
}

// Covers the three phases of the shared instance: before a manager exists, while one runs and
// after it has gone. Without an instance the accessors have to answer with defaults rather than
// follow an empty reference.
TEST(SavingManagerStartup, TheStaticAccessorsFollowTheSharedInstance) {
    Saving s;
    EXPECT_FALSE(AbstractSavingManager::DontSave());
    EXPECT_EQ(AbstractSavingManager::PlaytimeTimer(), nullptr);
    EXPECT_EQ(AbstractSavingManager::GetCustomSavingDataPath(), "CustomSavingData.es3");
    EXPECT_EQ(AbstractSavingManager::customSavingDataPath, "CustomSavingData.es3");
    {
        SavingLevel level(s.engine);
        AbstractSavingManager::DontSave(true);
        EXPECT_TRUE(level.manager->dontSave);
        // The addresses are compared, so the accessor has to hand out the manager's own timer and
        // not a copy.
        EXPECT_EQ(AbstractSavingManager::PlaytimeTimer(), &level.manager->playtimeTimer);
        const Timer& t = level.manager->playtimeTimer;
        EXPECT_EQ(t.duration, -1);
        EXPECT_EQ(t.count, 1);
        EXPECT_EQ(t.timerMode, TimerMode::counterFixedUpdate);
        EXPECT_TRUE(t.loop);
        EXPECT_FALSE(t.unsubscribeAllActions);
        EXPECT_FALSE(t.isTimerActive()) << "nothing starts it";
        // Destroy and then a tick: the shared reference is expected to be empty once the engine
        // has processed the destruction.
        Destroy(&level.manager->GetGameObject());
        s.engine.Tick(0.02);
    }
    EXPECT_FALSE(AbstractSavingManager::shared);
    // This level had finished loading, so the false shows that the answer does not outlast the
    // manager that gave it.
    EXPECT_FALSE(AbstractSavingManager::IsSavingDataLoadComplete());
}

TEST(SavingManagerStartup, ASceneFileNamesTheManagerTheGameRootAndItsDebugTools) {
    Saving s;
    ComponentRegistry& registry = ComponentRegistry::Global();
    // The Saving constructor has registered these already. Registering them again on the same
    // global registry must leave the entries usable, as several tests in one process do the same.
    RegisterFoundationComponents(registry);
    RegisterResourcesComponents(registry);
    RegisterWorldComponents(registry);
    // The scene file refers to the manager by this name, so the registration has to come before
    // LoadScene.
    registry.Register<FrameworkSavingManager>("FrameworkSavingManager");
    EXPECT_NE(registry.Find("AbstractSavingManager"), nullptr);
    // The abstract class does have an entry, so it can be looked up by name, but the entry carries
    // no function to create an object.
    EXPECT_FALSE(registry.Find("AbstractSavingManager")->create) << "abstract: not made from a file";
    EXPECT_NE(registry.Find("DebugTools"), nullptr);

    // Written before the scene is loaded, because the manager reads its records while it starts.
    // Key 3 is Money, and its count of 7 is what the lookup further down expects.
    SaveFiles::Save("InventorySavingData",
                    json{{"inventoryList", json::array({{{"Key", 3}, {"Value", {{"resourceType", 3}, {"count", 7}}}}})},
                         {"resourceTypeIDsList", json::array()}});
    ASSERT_TRUE(SceneManager::LoadScene("Saving Level"));
    auto* manager = s.engine.GetActiveScene()->FindObjectOfType<FrameworkSavingManager>();
    ASSERT_NE(manager, nullptr);
    // The shared root is tested with ASSERT before its members are used; a failed start then ends
    // the test instead of following an empty reference.
    ASSERT_TRUE(Main::shared);
    ASSERT_TRUE(Main::shared->debugTools) << "the scene's reference to the debug tools";
    EXPECT_FALSE(Main::shared->debugTools->isDebugActive);
    EXPECT_TRUE(manager->isSavingDataLoadComplete);
    EXPECT_EQ(manager->GetSavingData<InventorySavingData>()->GetInventoryCount(ResourceType::Money, ResourceType::Money),
              7);
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u) << (s.log.Messages(LogLevel::Error).empty() ? "" : s.log.Messages(LogLevel::Error)[0]);
}

// ---- loading -----------------------------------------------------------------------------------

TEST(SavingManagerLoad, EveryRecordComesBackFromItsFileIntoTheSameObject) {
    Saving s;
    // The index has to be on disk before the level starts, since the producers' file takes its
    // name from it.
    SaveFiles::Save("sceneIndex", 2);
    {
        SavingLevel level(s.engine);
        auto inventory = level.Record<InventorySavingData>();
        inventory->AddInventory(ResourceType::Money, {ResourceType::Money, 120});
        inventory->AddResourceTypeID(ResourceType::NewService, "IceCreamKiosk");
        auto general = level.Record<GeneralSavingData>();
        general->isMusicOn = false;
        auto craft = level.Record<CraftItemsSavingData>();
        craft->pairs["Kiosk"] = {3, {{ResourceType::tool, 2}}, true, "Kiosk", "IceCreamKiosk", 1.5f};
        auto quests = level.Record<QuestsSavingData>();
        // The last argument is false, so the change stays in memory without asking for a save.
        // Tag(2) goes in before Tag(1) to make the insertion order differ from the sorted order.
        quests->ChangeQuestState(Tag(2), QuestProgressType::completed, false);
        quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, false);
        auto containers = level.Record<ContainerSavingData>();
        containers->pairs["Box"] = {"Box", true, false, true, "Crate", {1, 2, 3}, {0, 90, 0}};
        auto producers = level.Record<ResourceProducersSavingData>();
        ResourceProducersSavingData::ResourceProducerState tree;
        tree.id = "Tree1";
        tree.isEnable = true;
        tree.resourceGiven[ResourceType::tool] = 4;
        tree.producerType = ResourceProducerType::loot;
        tree.resourcesList = {{ResourceType::tool, 1}};
        producers->resourceProducersList.push_back(tree);
        // The manager's index and the stored one agree at 2, so the producers go to
        // ResourceProducers_2.es3, the file tested for below.
        level.manager->sceneIndex = 2;
        level.manager->SaveAllData();
        Destroy(&level.manager->GetGameObject());
        s.engine.Tick(0.02);
    }
    EXPECT_TRUE(std::filesystem::exists(SaveFiles::FilePath("ResourceProducers_2.es3")));

    // Both the old manager and the cached files must be out of the way here; otherwise the second
    // level could get its values from memory and the files would go untested.
    SaveFiles::ClearCache();
    SavingLevel level(s.engine, {.sceneName = "Level 2"});
    EXPECT_EQ(level.manager->sceneIndex, 2);
    auto inventory = level.Record<InventorySavingData>();
    EXPECT_EQ(inventory->GetInventoryCount(ResourceType::Money, ResourceType::Money), 120);
    EXPECT_TRUE(inventory->CheckResourceTypeID(ResourceType::NewService, "IceCreamKiosk"));
    EXPECT_FALSE(level.Record<GeneralSavingData>()->isMusicOn);
    // This flag was never touched, so together with isMusicOn above it shows that one member
    // changed and its neighbour kept its default.
    EXPECT_TRUE(level.Record<GeneralSavingData>()->isSoundOn);
    const auto& craft = level.Record<CraftItemsSavingData>()->pairs;
    ASSERT_EQ(craft.count("Kiosk"), 1u);
    EXPECT_EQ(craft.at("Kiosk"), (CraftItemsSavingData::CraftItemData{3, {{ResourceType::tool, 2}}, true, "Kiosk",
                                                                     "IceCreamKiosk", 1.5f}));
    const auto& quests = level.Record<QuestsSavingData>()->questPair;
    ASSERT_EQ(quests.size(), 2u);
    EXPECT_EQ(quests.begin()->first, Tag(2)) << "saved dictionaries keep their order";
    EXPECT_EQ(quests.at(Tag(1)), QuestProgressType::inProgress);
    EXPECT_EQ(level.Record<ContainerSavingData>()->GetContainerStateInfo("Box"),
              (LootContainerState{"Box", true, false, true, "Crate", {1, 2, 3}, {0, 90, 0}}));
    const auto& producers = level.Record<ResourceProducersSavingData>()->resourceProducersList;
    // The size is asserted before index 0 is used.
    ASSERT_EQ(producers.size(), 1u);
    EXPECT_EQ(producers[0].id, "Tree1");
    EXPECT_EQ(producers[0].resourceGiven.at(ResourceType::tool), 4);
    EXPECT_EQ(producers[0].producerType, ResourceProducerType::loot);
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u);
}

// Load calls are counted as well as values compared, because on an empty directory the values
// alone cannot tell a load that ran from one that was skipped.
TEST(SavingManagerLoad, AFreshInstallKeepsTheDefaultsAndStillRunsEachRecordsLoad) {
    Saving s;
    std::shared_ptr<Counted<InventorySavingData>> inventory;
    std::shared_ptr<Counted<GeneralSavingData>> general;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, inventory), Keep(SavingDataType::General, general)}));
    EXPECT_EQ(inventory->loads, 1);
    EXPECT_EQ(general->loads, 1);
    EXPECT_TRUE(inventory->IsDataEmpty());
    EXPECT_TRUE(general->isSoundOn);
    EXPECT_TRUE(general->isMusicOn);

    // LoadES3Data from a named file: the file's values, and the record's LoadData again.
    SaveFiles::Save("InventorySavingData", json{{"resourceTypeIDsList", json::array({{{"Key", 10}, {"Value", "A"}}})}},
                    "SaveFile_slot.es3");
    // The named file holds no inventoryList, and its key 10 is NewService. The record is refilled
    // in place, and its load count goes from 1 to 2.
    level.manager->LoadES3Data(inventory, "SaveFile_slot.es3");
    EXPECT_EQ(inventory->loads, 2);
    EXPECT_EQ(inventory->GetResourceTypeIDs(ResourceType::NewService), (std::vector<std::string>{"A"}));
    level.manager->LoadES3Data(general, "Missing.es3");
    EXPECT_EQ(general->loads, 2) << "a missing file is not an error";
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u);
}

// ---- deferred and immediate saves --------------------------------------------------------------

TEST(SavingDeferred, TenSavesWithinAQuarterSecondWriteOnceHalfASecondAfterTheLast) {
    Saving s;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}));
    // Frames of 0.01 s are finer than the 0.03 s between the saves, so the time of the write is
    // known to within one frame.
    const double dt = 0.01;
    int saves = 0;
    std::vector<double> writeTimes;
    // 150 frames are 1.5 s. The write is due at about 0.77 s, which leaves roughly 0.7 s in which
    // a second, unwanted write would be seen.
    for (int frame = 0; frame < 150; ++frame) {
        // One save every 0.03 s, before the frame: at 0.00, 0.03, ..., 0.27.
        if (saves < 10 && s.engine.GetTime() >= saves * 0.03 - 1e-9) {
            quests->ChangeQuestState(Tag(saves), QuestProgressType::inProgress, true);
            ++saves;
        }
        // The counter is compared across the tick, so a write made directly by ChangeQuestState
        // would be missed here; the look at the file below would show it.
        const int before = quests->writes;
        s.engine.Tick(dt);
        if (quests->writes != before) writeTimes.push_back(s.engine.GetTime());
        if (writeTimes.empty()) {
            EXPECT_FALSE(DefaultFileHas("QuestsSavingData")) << "at " << s.engine.GetTime();
        }
    }
    ASSERT_EQ(saves, 10);
    ASSERT_EQ(writeTimes.size(), 1u) << "a burst of saves writes once";
    // Each request restarts the wait, so the last one at 0.27 s counts: 0.27 + 0.5 = 0.77. The
    // tolerance of 0.011 is one frame plus rounding. Had the first request set the time, the write
    // would come at about 0.5 s.
    EXPECT_NEAR(writeTimes[0], 0.77, 0.011) << "0.5 s after the last request (0.27 s)";
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(Tag(i));
    EXPECT_EQ(QuestTagsOnDisk(), expected) << "the one write holds the last state";
    EXPECT_FALSE(quests->HasPendingSave());
}

// A pending save is open when the immediate one is made. The immediate save has to take over the
// debt, otherwise the record would be written a second time when the wait ends.
TEST(SavingDeferred, SaveDataImmediatelyWritesNowAndThePendingSaveNeverRuns) {
    Saving s;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}));
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    // 0.2 s is inside the half-second wait, so the request is still pending and nothing has been
    // written.
    RunFor(s.engine, 0.2);
    EXPECT_TRUE(quests->HasPendingSave());
    EXPECT_EQ(quests->writes, 0);
    // No save is requested for this change, yet it reaches the file: the immediate save writes the
    // whole record as it stands, not the state at the time of the request.
    quests->ChangeQuestState(Tag(2), QuestProgressType::completed, false);
    quests->SaveDataImmediately();
    EXPECT_EQ(quests->writes, 1);
    EXPECT_FALSE(quests->HasPendingSave());
    EXPECT_EQ(QuestTagsOnDisk(), (std::vector<std::string>{Tag(1), Tag(2)}));
    // A second is twice the length of the wait, so a routine that had not been stopped would have
    // written by now.
    RunFor(s.engine, 1.0);
    EXPECT_EQ(quests->writes, 1) << "the stopped deferred save stays stopped";
}

TEST(SavingDeferred, ImmediateRecordsWriteAtOnceAndOnlyWhenAskedTo) {
    Saving s;
    SavingLevel level(s.engine);
    struct Case {
        const char* record;
        std::function<void()> save;
        bool writes;
    };
    auto inventory = level.Record<InventorySavingData>();
    auto general = level.Record<GeneralSavingData>();
    auto craft = level.Record<CraftItemsSavingData>();
    auto producers = level.Record<ResourceProducersSavingData>();
    // The second argument decides whether anything is written; the first varies between the cases
    // without changing that. The lambdas capture by reference, so the records above must outlive
    // the table.
    const Case cases[] = {
        {"InventorySavingData", [&] { inventory->SaveData(true, false); }, false},
        {"InventorySavingData", [&] { inventory->SaveData(false, true); }, true},
        {"GeneralSavingData", [&] { general->SaveData(true, false); }, false},
        {"GeneralSavingData", [&] { general->SaveData(false, true); }, true},
        {"CraftItemsSavingData", [&] { craft->SaveData(false, false); }, false},
        {"CraftItemsSavingData", [&] { craft->SaveData(true, true); }, true},
    };
    for (const Case& c : cases) {
        // Deleting the file before each case means that a key found afterwards comes from this
        // case and not from an earlier one.
        SaveFiles::DeleteFile(SaveFiles::DefaultFile);
        c.save();
        EXPECT_EQ(DefaultFileHas(c.record), c.writes) << c.record;
    }
    producers->SaveData(false, true);
    EXPECT_TRUE(SaveFiles::Flush());  // the disk write runs in the background
    EXPECT_TRUE(std::filesystem::exists(SaveFiles::FilePath("ResourceProducers_0.es3")));

    // With saving off, the same calls that wrote above have to leave the directory as it is. The
    // default file is deleted first, so the producers' file is the single one left.
    level.manager->dontSave = true;
    SaveFiles::DeleteFile(SaveFiles::DefaultFile);
    inventory->SaveData(true, true);
    general->SaveData(true, true);
    craft->SaveData(true, true);
    level.Record<QuestsSavingData>()->ChangeQuestState(Tag(1), QuestProgressType::completed, true);
    // Runs past the half-second wait, so that a deferred quest save would also have had the time
    // to appear.
    RunFor(s.engine, 1.0);
    EXPECT_TRUE(DataFiles().size() == 1u) << "only the producers' file: nothing else is written while saving is off";
}

// A debug level starts with dontSave set, which would hide the behaviour under test, so the flag
// is cleared by hand before the first change.
TEST(SavingDeferred, DebugModeWritesAtOnceWhenAskedAndNeverDefers) {
    Saving s;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}, {.debug = true}));
    ASSERT_TRUE(level.manager->dontSave);
    level.manager->dontSave = false;  // a debug session that saves anyway
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    EXPECT_EQ(quests->writes, 1) << "debug mode: at once";
    EXPECT_FALSE(quests->HasPendingSave());
    // In a normal level a deferring record waits and then writes; here the request has to
    // disappear altogether, which is why the count is read after a full second.
    quests->SaveData(true, false);
    RunFor(s.engine, 1.0);
    EXPECT_EQ(quests->writes, 1) << "debug mode without isSave: nothing, now or later";
}

TEST(SavingDeferred, WithoutARunningGameRootTheSaveIsWrittenAtOnce) {
    Saving s;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}));
    // The deferred save runs as a routine on the game root, and an inactive object cannot run one.
    // Waiting would lose the save, so it is written within the call, with a warning.
    level.main->GetGameObject().SetActive(false);
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    EXPECT_EQ(quests->writes, 1);
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "no running game root"));
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u) << "no routine was started on the inactive root";
}

// The routine that does the waiting belongs to the root, while the debt belongs to the record.
// Destroying the root stops the first but must leave the second for the manager to settle.
TEST(SavingDeferred, APendingSaveSurvivesTheGameRootGoingFirst) {
    Saving s;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}));
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    Destroy(&level.main->GetGameObject());
    s.engine.Tick(0.02);
    EXPECT_TRUE(quests->HasPendingSave()) << "its routine died with the root; the save is still owed";
    // Losing the root does not itself cause a write; that happens when the manager is destroyed
    // below.
    EXPECT_EQ(quests->writes, 0);
    Destroy(&level.manager->GetGameObject());
    s.engine.Tick(0.02);
    EXPECT_EQ(quests->writes, 1) << "written when the manager goes";
    EXPECT_EQ(QuestTagsOnDisk(), (std::vector<std::string>{Tag(1)}));
}

TEST(SavingDeferred, ARecordThatOutlivesItsManagerNeitherDefersNorWrites) {
    Saving s;
    // Declared outside the block, so this pointer keeps the record alive after its manager and
    // level have gone.
    std::shared_ptr<QuestsSavingData> quests;
    {
        SavingLevel level(s.engine, With({Keep(SavingDataType::Quests, quests)}));
        Destroy(&level.manager->GetGameObject());
        s.engine.Tick(0.02);
    }
    // The record's reference to its manager reads as empty after the destruction, and this is how
    // the calls below can tell that they have nowhere to save.
    EXPECT_FALSE(quests->savingManager);
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    quests->SaveDataImmediately();
    // Both routes have been tried, the deferring one and the immediate one. The wait gives a
    // wrongly started deferral time to write before the directory is examined.
    RunFor(s.engine, 1.0);
    EXPECT_FALSE(quests->HasPendingSave());
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "QuestsSavingData is not bound to a saving manager"));
}

// ---- manager-level saves -----------------------------------------------------------------------

TEST(SavingManagerSaves, SaveAllDataWritesEveryRecordNowEvenWithSavingOff) {
    Saving s;
    SavingLevel level(s.engine);
    // This differs from any stored index, so a file named ResourceProducers_4.es3 proves that the
    // new index was on disk before the producers asked for it.
    level.manager->sceneIndex = 4;
    level.manager->dontSave = true;
    // Set directly in the map, without ChangeQuestState, so no save is pending and SaveAllData
    // alone can bring the tag to disk.
    level.Record<QuestsSavingData>()->questPair[Tag(1)] = QuestProgressType::completed;
    level.manager->SaveAllData();
    EXPECT_TRUE(level.manager->dontSave) << "set again afterwards";
    const json file = DefaultFileJson();
    for (const char* key : {"sceneIndex", "InventorySavingData", "GeneralSavingData", "CraftItemsSavingData",
                            "QuestsSavingData", "ContainerSavingData"})
        EXPECT_TRUE(file.contains(key)) << key;
    EXPECT_EQ(file["sceneIndex"], 4);
    EXPECT_FALSE(file.contains("ResourceProducersSavingData")) << "the producers keep their own file";
    EXPECT_EQ(ReadSaveFile("ResourceProducers_4.es3").count("ResourceProducersSavingData"), 1u)
        << "named after the game root's saved scene index, which this save wrote first";
    EXPECT_EQ(QuestTagsOnDisk(), (std::vector<std::string>{Tag(1)})) << "a deferring record is written now too";
    for (const auto& [type, record] : level.manager->savingDataPairs) EXPECT_FALSE(record->HasPendingSave());
    EXPECT_TRUE(s.log.Has(LogLevel::Info, "Saved"));
}

TEST(SavingManagerSaves, SaveAllDataRegistersTheRecordsWhenNoneAreThere) {
    Saving s;
    SavingLevel level(s.engine);
    // Leaves the manager running but without records, as if registration had not happened;
    // SaveAllData then has to register them before it writes.
    level.manager->savingDataPairs.clear();
    level.manager->SaveAllData();
    EXPECT_EQ(level.manager->savingDataPairs.size(), 6u);
    EXPECT_TRUE(DefaultFileHas("InventorySavingData"));
}

TEST(SavingManagerSaves, SaveDataToPathWritesTheSnapshotFilesWithoutTurningSavingOn) {
    Saving s;
    SaveFiles::Save("sceneIndex", 1);
    SavingLevel level(s.engine);
    ASSERT_EQ(level.manager->sceneIndex, 1);
    level.Record<InventorySavingData>()->AddInventory(ResourceType::Money, {ResourceType::Money, 50});
    level.manager->SaveDataToPath("slot1");
    const json snapshot = ReadSaveFile("SaveFile_slot1.es3");
    for (const char* key : {"sceneIndex", "InventorySavingData", "GeneralSavingData", "CraftItemsSavingData",
                            "QuestsSavingData", "ContainerSavingData"})
        EXPECT_TRUE(snapshot.contains(key)) << key;
    EXPECT_EQ(snapshot["sceneIndex"], 1);
    EXPECT_EQ(ReadSaveFile("ResourceProducers_1_slot1.es3").count("ResourceProducersSavingData"), 1u);

    // With saving off the records do not collect, but the snapshot is still written.
    level.manager->dontSave = true;
    level.Record<InventorySavingData>()->AddInventory(ResourceType::Money, {ResourceType::Money, 1});
    level.manager->SaveDataToPath("slot2");
    EXPECT_TRUE(level.manager->dontSave);
    // 50 from the first slot and 1 added while saving was off make 51. The snapshot takes the
    // values in memory, although the record's own save was not allowed to write them.
    EXPECT_EQ(ReadSaveFile("SaveFile_slot2.es3")["InventorySavingData"]["inventoryList"][0]["Value"]["count"], 51);
}

TEST(SavingManagerSaves, DestroyDataDeletesTheDefaultFileAndEveryLevelsProducersOnly) {
    Saving s;
    SavingLevel level(s.engine);
    level.manager->SaveAllData();
    // Indices 0 and 99 are among those deleted and 100 is expected to stay, so the cases sit on
    // both sides of the upper limit. SaveAllData has already made the file for level 0; it is
    // overwritten here.
    for (int i : {0, 5, 99, 100}) SaveFiles::Save("ResourceProducersSavingData", json::object(), fmt::format("ResourceProducers_{}.es3", i));
    SaveFiles::Save("customSavingDataKey", std::string("slot"), "CustomSavingData.es3");
    level.manager->SaveDataToPath("slot");
    // Leaves a deferred save open when the files are deleted. If DestroyData did not drop it, the
    // wait would end during the second below and SaveFile.es3 would come back.
    level.Record<QuestsSavingData>()->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    level.manager->DestroyData();
    RunFor(s.engine, 1.0);
    std::vector<std::string> left;
    for (const auto& [name, bytes] : DataFiles()) left.push_back(name);
    // The comparison includes order, and the expected names are listed alphabetically. Snapshot
    // files and the file with the custom key are not part of what is destroyed.
    EXPECT_EQ(left, (std::vector<std::string>{"CustomSavingData.es3", "ResourceProducers_0_slot.es3",
                                              "ResourceProducers_100.es3", "SaveFile_slot.es3"}))
        << "the pending quest save was dropped, not written into the emptied directory";
    EXPECT_TRUE(s.log.Has(LogLevel::Info, "Saved Data Destroyed"));
}

namespace {

// A record whose reset is not provided (as some games' records are).
class NoResetSavingData : public GeneralSavingData {
public:
    // Derived from a complete record, so loading and saving work as usual and the reset is the one
    // step that raises.
    void ResetData(bool) override { throw NotImplementedError("NoResetSavingData.ResetData"); }
};

}  // namespace

TEST(SavingManagerSaves, ResetSavingDataResetsInOrderAndStopsAtTheFirstRaise) {
    Saving s;
    std::shared_ptr<InventorySavingData> first, last;
    std::shared_ptr<NoResetSavingData> failing;
    // The failing record sits between two that can be reset. One before and one after it show
    // exactly where the sequence stops.
    SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, first), Keep(SavingDataType::Tutorial, failing),
                                      Keep(SavingDataType::Units, last)}));
    first->AddResourceTypeID(ResourceType::Bus, "a");
    last->AddResourceTypeID(ResourceType::Bus, "b");
    EXPECT_THROW(level.manager->ResetSavingData(), NotImplementedError);
    EXPECT_TRUE(first->IsDataEmpty());
    EXPECT_FALSE(last->IsDataEmpty()) << "the records after the raise stay as they were";
    // Saving is turned off at the end of a completed reset, so a raise part of the way through
    // leaves the flag as it was.
    EXPECT_FALSE(level.manager->dontSave);

    // With the failing record removed, the same call reaches the last record and then sets
    // dontSave.
    level.manager->savingDataPairs.erase(SavingDataType::Tutorial);
    level.manager->ResetSavingData();
    EXPECT_TRUE(last->IsDataEmpty());
    EXPECT_TRUE(level.manager->dontSave);
}

TEST(SavingManagerSaves, RegisteringATypeTwiceKeepsTheFirstRecord) {
    Saving s;
    SavingLevel level(s.engine);
    auto inventory = level.Record<InventorySavingData>();
    // The return value tells the caller that the new record was not taken. The existing one stays
    // because other code may already hold a pointer to it, as this test does.
    EXPECT_FALSE(level.manager->AddSavingData(SavingDataType::Inventory, std::make_shared<InventorySavingData>()));
    EXPECT_EQ(level.manager->GetSavingData(SavingDataType::Inventory), inventory);
    EXPECT_TRUE(s.log.HasPart(LogLevel::Error, "a record is registered under Inventory already"));
}

// ---- the quit and focus steps ------------------------------------------------------------------

TEST(SavingManagerQuit, AQuitSavesUnlessJustSavedOrInTheLoadingScene) {
    struct Case {
        const char* name;
        const char* scene;
        bool savedBefore;
        double secondsAfter;
        bool writes;
    };
    // 0.4 s and 0.6 s lie on either side of the half-second limit. The case that never saved shows
    // that a missing earlier save does not count as a recent one, and the loading scene writes
    // nothing even 2 s after a save.
    const Case cases[] = {
        {"0.4 s after the last save", "Level", true, 0.4, false},
        {"0.6 s after the last save", "Level", true, 0.6, true},
        {"never saved before", "Level", false, 0.1, true},
        {"in the loading scene", "Loading Scene", true, 2.0, false},
        {"in the loading scene, never saved", "Loading Scene", false, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine and directory for each case, so neither the time of the last save nor the
        // files carry over.
        Saving s;
        std::shared_ptr<Counted<InventorySavingData>> inventory;
        SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, inventory)}, {.sceneName = c.scene}));
        if (c.savedBefore) level.manager->SaveData(true);
        // The earlier SaveData also counts as a write, so the expectation uses the difference and
        // sees only what the quit added.
        const int before = inventory->writes;
        RunFor(s.engine, c.secondsAfter);
        s.engine.SendApplicationQuit();
        EXPECT_EQ(inventory->writes - before, c.writes ? 1 : 0);
    }
}

// One immediate and one deferring record go through loss, return and a second loss of focus. The
// deferring one changes its behaviour with the focus, since a game in the background may get no
// more frames in which to finish a wait.
TEST(SavingManagerFocus, FocusLossSavesAndWritesAtOnceUntilTheFocusReturns) {
    Saving s;
    std::shared_ptr<Counted<InventorySavingData>> inventory;
    std::shared_ptr<Counted<QuestsSavingData>> quests;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, inventory), Keep(SavingDataType::Quests, quests)}));
    s.engine.SendApplicationFocus(false);
    EXPECT_EQ(inventory->writes, 1) << "the game's focus step saves";
    EXPECT_EQ(quests->writes, 1) << "without focus, a deferring record writes at once";
    EXPECT_FALSE(level.manager->DefersSaves());
    quests->ChangeQuestState(Tag(1), QuestProgressType::inProgress, true);
    // One write came from the focus loss and one from this change, with no tick between them.
    EXPECT_EQ(quests->writes, 2);

    s.engine.SendApplicationFocus(true);
    EXPECT_TRUE(level.manager->DefersSaves());
    quests->ChangeQuestState(Tag(2), QuestProgressType::inProgress, true);
    EXPECT_EQ(quests->writes, 2);
    EXPECT_TRUE(quests->HasPendingSave());

    // Turned off while a quest save is pending, so the second focus loss has to decide about that
    // debt: it is cleared and not written, and both counters stay where they were.
    level.manager->dontSave = true;
    s.engine.SendApplicationFocus(false);
    EXPECT_EQ(inventory->writes, 1) << "saving off: focus loss writes nothing";
    EXPECT_EQ(quests->writes, 2) << "and the pending save is dropped";
    EXPECT_FALSE(quests->HasPendingSave());
}

// ---- lookups -----------------------------------------------------------------------------------

TEST(SavingManagerLookup, UnregisteredTypesAndWrongClassesRaiseAndTypeLookupsAnswerNone) {
    Saving s;
    SavingLevel level(s.engine);
    // Called through the abstract type, so these lookups are the ones available to code that does
    // not know the concrete manager.
    AbstractSavingManager& m = *level.manager;
    EXPECT_THROW(m.GetSavingData(SavingDataType::Units), KeyNotFoundError);
    // Nothing is registered under this key, so the missing key is reported before the class is
    // considered.
    EXPECT_THROW(m.GetSavingData<InventorySavingData>(SavingDataType::Tutorial), KeyNotFoundError);
    // EXPECT_THROW would not show the message, so the exception is caught by hand. ADD_FAILURE
    // covers the case where the call returns normally.
    try {
        m.GetSavingData<GeneralSavingData>(SavingDataType::Inventory);
        ADD_FAILURE() << "no invalid-cast error";
    } catch (const InvalidCastError& e) {
        EXPECT_STREQ(e.what(), "The saving data under Inventory is a InventorySavingData, not a GeneralSavingData");
    }
    try {
        m.GetSavingData(SavingDataType::BusinessImprovement);
        ADD_FAILURE() << "no key-not-found error";
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "No saving data is registered under SavingDataType BusinessImprovement");
    }
    EXPECT_EQ(m.GetSavingData<InventorySavingData>(SavingDataType::Inventory), level.Record<InventorySavingData>());
    // Asking for the base class has to succeed for any record, as each one derives from it.
    EXPECT_EQ(m.GetSavingData<AbstractSavingData>(SavingDataType::General), m.GetSavingData(SavingDataType::General));

    // With no entry left, the two lookups differ: by class the answer is a null pointer, by key it
    // is an exception.
    m.savingDataPairs.erase(SavingDataType::Quests);
    EXPECT_EQ(m.GetSavingData<QuestsSavingData>(), nullptr) << "no record is a QuestsSavingData";
    EXPECT_THROW(m.GetSavingData<QuestsSavingData>(SavingDataType::Quests), KeyNotFoundError);
    // An entry that exists but holds null is a third case: the key is found, so nothing is raised,
    // and the null is passed on without a cast error.
    m.savingDataPairs[SavingDataType::Quests] = nullptr;
    EXPECT_EQ(m.GetSavingData<QuestsSavingData>(SavingDataType::Quests), nullptr) << "a missing record gives none";
}

TEST(SavingManagerLookup, ByClassTheFirstRegisteredRecordWins) {
    Saving s;
    std::shared_ptr<InventorySavingData> first, second;
    // Registered under the larger key first: the order of registration decides, not the key.
    SavingLevel level(s.engine, With({Keep(SavingDataType::Tutorial, first), Keep(SavingDataType::Inventory, second)}));
    // Both records have the same class, so only the sequence of registration can separate them;
    // the lookup by key still reaches the second one.
    EXPECT_EQ(level.manager->GetSavingData<InventorySavingData>(), first);
    EXPECT_EQ(level.manager->GetSavingData<InventorySavingData>(SavingDataType::Inventory), second);
}

// ---- file names --------------------------------------------------------------------------------

TEST(SavingFiles, EachRecordWritesUnderItsClassNameToItsOwnFiles) {
    Saving s;
    // Gives the producers' names their 2, which tells a stored index apart from the default 0.
    SaveFiles::Save("sceneIndex", 2);
    SavingLevel level(s.engine);
    struct Case {
        SavingDataType type;
        const char* key;
        const char* file;
        const char* snapshotFile;
    };
    const Case cases[] = {
        {SavingDataType::Inventory, "InventorySavingData", "SaveFile.es3", "SaveFile_slot.es3"},
        {SavingDataType::General, "GeneralSavingData", "SaveFile.es3", "SaveFile_slot.es3"},
        {SavingDataType::CraftItems, "CraftItemsSavingData", "SaveFile.es3", "SaveFile_slot.es3"},
        {SavingDataType::Quests, "QuestsSavingData", "SaveFile.es3", "SaveFile_slot.es3"},
        {SavingDataType::Containers, "ContainerSavingData", "SaveFile.es3", "SaveFile_slot.es3"},
        {SavingDataType::ResourceProducers, "ResourceProducersSavingData", "ResourceProducers_2.es3",
         "ResourceProducers_2_slot.es3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto record = level.manager->GetSavingData(c.type);
        EXPECT_EQ(record->GetTypeName(), c.key);
        EXPECT_EQ(record->DefaultFileName(), c.file);
        EXPECT_EQ(record->SnapshotFileName("slot"), c.snapshotFile);
        // Several records share SaveFile.es3 and its snapshot, so the key is removed from both
        // files first. If it is there afterwards, the two calls below put it there.
        SaveFiles::DeleteKey(c.key, c.file);
        SaveFiles::DeleteKey(c.key, c.snapshotFile);
        // Without an argument the record writes to its default file; with a key it writes to the
        // snapshot file. Both are read back from disk and compared.
        record->SaveDataObject();
        record->SaveDataObject("slot");
        const json written = ReadSaveFile(c.file);
        const json snapshot = ReadSaveFile(c.snapshotFile);
        // Asserted first because a file that does not hold an object has no members to look up.
        ASSERT_TRUE(written.is_object());
        ASSERT_TRUE(snapshot.is_object());
        EXPECT_TRUE(written.contains(c.key));
        EXPECT_EQ(snapshot[c.key], written[c.key]) << "the snapshot holds the same record";
    }
}

// ---- faults mended -----------------------------------------------------------------------------

TEST(SavingFaults, APendingDeferredSaveIsWrittenOnQuitFocusLossAndLevelEnd) {
    struct Case {
        const char* event;
        // Receives both the engine's owner and the level, since the quit and focus events come
        // from the engine and the level end from the game root.
        std::function<void(Saving&, SavingLevel&)> raise;
    };
    const Case cases[] = {
        {"quit", [](Saving& s, SavingLevel&) { s.engine.SendApplicationQuit(); }},
        {"focus loss", [](Saving& s, SavingLevel&) { s.engine.SendApplicationFocus(false); }},
        {"level end", [](Saving&, SavingLevel& level) { level.main->EndLevel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Saving s;
        std::shared_ptr<Counted<InventorySavingData>> inventory;
        std::shared_ptr<Counted<QuestsSavingData>> quests;
        // With installs the two records first and then calls this hook, so the hook can narrow
        // what SaveData covers without losing the records.
        SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, inventory), Keep(SavingDataType::Quests, quests)},
                                         {.configureManager = [](FrameworkSavingManager& m) {
                                             // As a game whose SaveData leaves the deferring records alone.
                                             m.savedBySaveData = {SavingDataType::Inventory};
                                         }}));
        level.manager->SaveData(true);  // just saved: the quit rule writes nothing of its own
        quests->ChangeQuestState(Tag(7), QuestProgressType::completed, true);
        // 0.1 s is inside two half-second periods: the quest save is still waiting, and the quit
        // rule still sees the SaveData above as recent. Any write of the quests must therefore
        // come from settling the pending save.
        RunFor(s.engine, 0.1);
        ASSERT_TRUE(quests->HasPendingSave());
        c.raise(s, level);
        // Exactly one: zero would mean a lost save, and two that the event wrote the record and
        // its deferral did so again.
        EXPECT_EQ(quests->writes, 1);
        EXPECT_FALSE(quests->HasPendingSave());
        EXPECT_EQ(QuestTagsOnDisk(), (std::vector<std::string>{Tag(7)}));
    }
}

TEST(SavingFaults, LevelEndSavesThenTurnsSavingOffAndGoesToTheLoadingScene) {
    Saving s;
    std::shared_ptr<Counted<InventorySavingData>> inventory;
    SavingLevel level(s.engine, With({Keep(SavingDataType::Inventory, inventory)}));
    // Saving is off when the level ends, so the single write below shows that EndLevel lifts the
    // flag for its last save and then sets it again.
    level.manager->dontSave = true;
    level.main->EndLevel();
    EXPECT_EQ(inventory->writes, 1) << "saving was turned on for the level's last save";
    EXPECT_TRUE(level.manager->dontSave);
    // The scene change may take some frames. The loop stops as soon as the loading scene is active
    // and gives up after 10 ticks, and the expectation below then reports the failure.
    for (int i = 0; i < 10 && SceneManager::GetActiveSceneName() != "Loading Scene"; ++i) s.engine.Tick(0.02);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
    EXPECT_EQ(inventory->writes, 1) << "nothing more while the level goes";
}

TEST(SavingFaults, ACorruptSaveFileIsReportedMovedAsideAndTheGameGoesOnWithDefaults) {
    Saving s;
    const std::string garbage = "{\"InventorySavingData\": {\"inventoryList\": [";  // cut off mid-write
    // Written before the level exists, so the manager meets the damaged file in its first load.
    WriteFileBytes(SaveFiles::FilePath(), garbage);
    {
        SavingLevel level(s.engine);
        EXPECT_TRUE(level.manager->isSavingDataLoadComplete);
        EXPECT_TRUE(level.Record<InventorySavingData>()->IsDataEmpty());
        EXPECT_TRUE(s.log.HasPart(LogLevel::Error, "SaveFile.es3 is not a readable save file"));
        // The bytes are compared whole: the player's data is put aside under another name and
        // neither shortened nor rewritten.
        EXPECT_EQ(ReadFileBytes(SaveFiles::FilePath("SaveFile.es3.corrupt-1")), garbage) << "moved aside whole";
        level.Record<InventorySavingData>()->AddInventory(ResourceType::Money, {ResourceType::Money, 5});
        level.manager->SaveAllData();
        Destroy(&level.manager->GetGameObject());
        s.engine.Tick(0.02);
    }
    // The first level logged an error about the damaged file. Clearing the log lets the count
    // below speak for the second start alone.
    s.log.Clear();
    SaveFiles::ClearCache();
    SavingLevel next(s.engine, {.sceneName = "Next"});
    EXPECT_EQ(s.log.Count(LogLevel::Error), 0u) << "the next start reads the new file";
    EXPECT_EQ(next.Record<InventorySavingData>()->GetInventoryCount(ResourceType::Money, ResourceType::Money), 5);
    // Neither the later save nor the second start touches the file that was set aside.
    EXPECT_EQ(ReadFileBytes(SaveFiles::FilePath("SaveFile.es3.corrupt-1")), garbage);
}

// Member names and the reasons that quote them come from the file: they reach the log escaped.
TEST(SavingFaults, AFieldThatCannotBeReadIsLoggedInAPrintableFormAndItsFileKept) {
    Saving s;
    const std::string saved = R"({"InventorySavingData": {"inventoryList": [], "x\n[info] Saved": 1,)"
                              R"( "inventoryList\u001b[2J": [{"Key\n": 3}]}})";
    WriteFileBytes(SaveFiles::FilePath(), saved);
    SavingLevel level(s.engine);
    EXPECT_TRUE(level.Record<InventorySavingData>()->IsDataEmpty());
    // In this raw string \n is a backslash and an n, the printable form that the log has to show.
    // A member name that starts with a log prefix then stays within the line that quotes it.
    EXPECT_TRUE(s.log.HasPart(LogLevel::Error,
                              R"(InventorySavingData in SaveFile.es3: "x\n[info] Saved" cannot be read)"));
    EXPECT_TRUE(s.log.HasPart(LogLevel::Error, R"("inventoryList\x1b[2J" cannot be read)"));
    EXPECT_EQ(ReadFileBytes(SaveFiles::FilePath("SaveFile.es3.corrupt-1")), saved) << "the file is kept";
    for (const LogEntry& e : s.log.Entries())
        EXPECT_EQ(e.message.find_first_of("\n\x1b"), std::string::npos) << "logged raw: " << e.message;
}

TEST(SavingFaults, NothingIsWrittenBeforeTheSavedDataHasLoaded) {
    Saving s;
    SaveFiles::Save("InventorySavingData",
                    json{{"inventoryList", json::array({{{"Key", 3}, {"Value", {{"resourceType", 3}, {"count", 900}}}}})}});
    // Taken as names with their contents, so the comparison at the end would notice a changed file
    // as well as an added or missing one.
    const auto before = DataFiles();
    // With the gate held back, the records keep their defaults while the file holds 900. A save in
    // this state would replace the player's 900 with an almost empty inventory.
    SavingLevel level(s.engine, {.gateFires = false});
    ASSERT_FALSE(level.gate->isInitializeDone);
    // A game whose gate never fired still has its manager; start it by hand but skip the load.
    level.manager->Init();
    ASSERT_FALSE(level.manager->isSavingDataLoadComplete);
    auto inventory = level.Record<InventorySavingData>();
    ASSERT_TRUE(inventory->IsDataEmpty()) << "defaults: the file was never read";

    // From here the test goes through the routes that can write: focus changes, a deferred and an
    // immediate record save, the two manager saves and a quit. Each has to find out for itself
    // that loading has not finished.
    s.engine.SendApplicationFocus(false);
    s.engine.SendApplicationFocus(true);
    inventory->AddInventory(ResourceType::Money, {ResourceType::Money, 1});
    inventory->SaveData(true, true);
    inventory->SaveDataImmediately();
    level.Record<QuestsSavingData>()->ChangeQuestState(Tag(1), QuestProgressType::completed, true);
    level.manager->SaveAllData();
    level.manager->SaveDataToPath("slot");
    // Long enough for a deferred quest save to run, had one been accepted.
    RunFor(s.engine, 1.0);
    s.engine.SendApplicationQuit();
    EXPECT_EQ(DataFiles(), before) << "the saved game is untouched";
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "focus lost before the saved data was loaded"));
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "quit before the saved data was loaded"));
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "InventorySavingData not saved to SaveFile.es3"));
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "SaveAllData not saved to SaveFile.es3"));
    EXPECT_TRUE(s.log.HasPart(LogLevel::Warning, "SaveDataToPath not saved to SaveFile_slot.es3"));
    EXPECT_FALSE(s.log.Has(LogLevel::Info, "Saved")) << "nothing was";
}

TEST(SavingFaults, SnapshotKeysThatCannotBeFileNamesAreRefusedWhole) {
    Saving s;
    SavingLevel level(s.engine);
    level.manager->SaveAllData();
    // Taken after a full save, so the directory is not empty and damage to existing files would
    // show as well as new ones.
    const auto before = DataFiles();
    struct Case {
        const char* why;
        std::string key;
    };
    // With 112 characters the default snapshot name has 9 + 112 + 4 = 125 characters, while the
    // producers' name for level 0 has 20 + 112 + 4 = 136. The key must therefore be judged against
    // both names before either file is written. The NUL case passes its length of 3, because a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"leaves the directory", "../../escape"},
        {"a directory part", "slots/one"},
        {"a back slash", "a\\b"},
        {"a NUL", std::string("a\0b", 3)},
        {"too long for the producers' file only", std::string(112, 'k')},
        {"too long for every file", std::string(200, 'k')},
        {"a newline that would forge a log line", "slot\n[info] Saved"},
        {"an escape sequence", "\x1b[2J"},
        {"not UTF-8", "slot \xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Cleared for each case, so the refusal found below belongs to this key.
        s.log.Clear();
        EXPECT_FALSE(level.manager->IsUsableSnapshotKey(c.key));
        level.manager->SaveDataToPath(c.key);
        EXPECT_TRUE(s.log.HasPart(LogLevel::Error, "refused the snapshot key"));
        for (const LogEntry& e : s.log.Entries())
            EXPECT_EQ(e.message.find_first_of("\n\x1b\xff"), std::string::npos)
                << "logged raw: " << e.message;
        // Saving one record directly does not go through SaveDataToPath, so the refusal has to
        // hold on this route too.
        level.Record<ResourceProducersSavingData>()->SaveDataObject(c.key);  // the longest name
        EXPECT_EQ(DataFiles(), before) << "no snapshot file, not even a part of one";
    }
    ASSERT_TRUE(SaveFiles::IsSafeFileName("SaveFile_" + std::string(112, 'k') + ".es3"))
        << "the case above must pass for the default snapshot name";
    // The counterpart to the refusals: spaces and parentheses are allowed in a key, so the rule
    // does not turn away ordinary slot names.
    EXPECT_TRUE(level.manager->IsUsableSnapshotKey("slot 1 (before the boss)"));
}
