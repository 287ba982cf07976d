// The park's saving manager through a real level built from a scene file: its records and their
// order, the ordinary and the snapshot start, the focus-loss and quit saves, the restore of
// levels, sublevels and bought improvements in the next start, and the records' resets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "park/BusinessImprovementManager.h"
#include "park/BusinessImprovementSavingData.h"
#include "park/GameContent.h"
#include "park/NewCraftItemsSavingData.h"
#include "park/EmployyerWorkAbility.h"
#include "park/SavingManager.h"
#include "park/ServiceCraftItem.h"
#include "park/TutorialSavingData.h"
#include "park/UnitsSavingData.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/GeneralSavingData.h"
#include "resources/InventorySavingData.h"
#include "resources/QuestsSavingData.h"
#include "support/DefaultPark.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractUnit.h"
#include "world/ICraftItemSublevel.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

// Builds park levels over a temporary data directory, changes their records and items, triggers a
// save and compares the JSON on disk or the state of the next start. The Park helper starts one
// level after another on a single engine, clearing the save cache each time so that only flushed
// data carries over. Two small item types, one with sublevels and one without, stand in the scene
// file's world. The last tests use the real park instead and build a new engine for each run.
constexpr ResourceType Money = ResourceType::Money;

// A craft item that keeps the base's start step (a storage, a tool station of the park).
class ParkTestItem : public AbstractCraftItem {
public:
    static void Describe(auto& f) { AbstractCraftItem::Describe(f); }
    // These items have no data asset, so what they do comes from the base class and the scene file
    // alone.
    std::shared_ptr<ICraftItemSOData> GetSOData() const override { return nullptr; }
};

// A craft item with sublevels.
class ParkTestSublevelItem : public ParkTestItem, public ICraftItemSublevel {
public:
    // A plain number without limits, so a test can set any sublevel and look for exactly that
    // value in the save.
    int sublevel = 0;
    static void Describe(auto& f) { ParkTestItem::Describe(f); }
    int GetSublevel() override { return sublevel; }
    void SetSublevel(int value) override { sublevel = value; }
    void IncreaseSublevel() override { ++sublevel; }
    CollectablesItemCount GetBasePrice() override { return {Money, 10}; }
};

// Points the engine at the test's own content, which holds the small level loaded by Park::Start.
EngineSettings FixtureSettings() {
    EngineSettings s;
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

// One park level after another on one engine, over one data directory.
struct Park {
    // Declared before the engine, so the directory exists when the engine is built and is removed
    // only after the engine is gone.
    TempDataDir data;
    Engine engine{FixtureSettings()};
    LogCapture log;
    // Belongs to the loaded scene and is null before the first start. Each start replaces it, so
    // references kept from an earlier level must not be used afterwards.
    SavingManager* manager = nullptr;

    Park() {
        RegisterGameContent(ComponentRegistry::Global(), AssetRegistry::Global());
        // The scene file names its components by these strings, so they have to be registered
        // before the first level is loaded.
        ComponentRegistry::Global().Register<ParkTestItem>("ParkTestItem");
        ComponentRegistry::Global().Register<ParkTestSublevelItem>("ParkTestSublevelItem");
    }

    // Loads the level (replacing the one before) as the next start of the game: the files are
    // read as they are on disk. The start steps run on the first frame.
    SavingManager& Start() {
        // The cache outlives the level. Without clearing it a value that never reached the disk
        // could still be read back, and a missing write would go unnoticed. Data prepared by a
        // test therefore needs a flush before the start.
        SaveFiles::ClearCache();
        // The old manager goes away with its scene; if the load fails, no pointer to it is left
        // behind.
        manager = nullptr;
        // Throws because a gtest ASSERT can only be used in a function returning void, and this
        // one has to hand back a reference.
        if (!SceneManager::LoadScene("Park Saving Level")) throw std::runtime_error("the level did not load");
        manager = engine.GetActiveScene()->FindObjectOfType<SavingManager>();
        if (!manager) throw std::runtime_error("the level has no saving manager");
        return *manager;
    }
    // A park that was saved before: the default file exists (so the start is not a new park's).
    SavingManager& StartSaved() {
        // One key is enough to make the file exist. It holds no records, so they all begin with
        // their defaults and the tests see only what they add themselves.
        SaveFiles::Save("sceneIndex", 0);
        SaveFiles::Flush();
        return Start();
    }
    void Run(double seconds) { RunFor(engine, seconds); }

    template <typename T>
    std::shared_ptr<T> Record() const {
        // Needs a started level, as the record is looked up in the current manager.
        return manager->GetSavingData<T>();
    }
    template <typename T>
    T* World(const std::string& name) const {
        // Items are looked up below the level's World object. The result is null if the object or
        // the component is missing, and it is valid only until the next start.
        GameObject* go = engine.GetActiveScene()->FindByPath("World/" + name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    BusinessImprovementManager& Improvements() const {
        return *engine.GetActiveScene()->FindObjectOfType<BusinessImprovementManager>();
    }
    // Supplies the text for failed checks on the error count; empty if nothing was logged as an
    // error.
    std::string FirstError() const {
        const auto errors = log.Messages(LogLevel::Error);
        return errors.empty() ? "" : errors[0];
    }
};

// The JSON library keeps object keys sorted, so expected lists must be in byte order: record names
// with capitals first, then sceneIndex. Anything that is not an object gives an empty list.
std::vector<std::string> KeysOf(const json& file) {
    std::vector<std::string> keys;
    if (file.is_object())
        for (const auto& [key, value] : file.items()) keys.push_back(key);
    return keys;
}

// Builds the stored form of an inventory holding nothing but money. The 3 stands for Money both as
// the list's key and as the resource type; MoneyOf reads the same entry back from the record.
json Inventory(float money) {
    return {
        {"inventoryList", json::array({{{"Key", 3}, {"Value", {{"resourceType", 3}, {"count", money}}}}})},
        {"resourceTypeIDsList", json::array()}};
}

float MoneyOf(const Park& p) {
    return p.Record<InventorySavingData>()->GetInventoryCount(Money, Money);
}

}  // namespace

// ---- records -------------------------------------------------------------------------------------

TEST(ParkSavingRecords, TheSixRecordsThenTheQuestRecordAreRegisteredInjectedAndBound) {
    Park p;
    SavingManager& m = p.StartSaved();
    // Collected as a sequence so that the comparison covers the order of the records as well as
    // their types.
    std::vector<std::pair<SavingDataType, std::string>> order;
    for (const auto& [type, record] : m.savingDataPairs) {
        order.emplace_back(type, std::string(record->GetTypeName()));
        EXPECT_EQ(record->savingManager.Get(), &m) << record->GetTypeName() << " is bound";
    }
    using T = SavingDataType;
    EXPECT_EQ(order, (std::vector<std::pair<SavingDataType, std::string>>{
                         {T::Inventory, "InventorySavingData"},
                         {T::General, "GeneralSavingData"},
                         {T::CraftItems, "NewCraftItemsSavingData"},
                         {T::Units, "UnitsSavingData"},
                         {T::Tutorial, "TutorialSavingData"},
                         {T::BusinessImprovement, "BusinessImprovementSavingData"},
                         {T::Quests, "QuestsSavingData"},
                     }));
    EXPECT_TRUE(m.isSavingDataLoadComplete);
    // The quest runtime asks for its record by type; the containers and producers stay unregistered.
    EXPECT_NE(m.GetSavingData<QuestsSavingData>(T::Quests), nullptr);
    // A type without a record throws instead of returning null, so callers cannot mistake it for
    // an empty record.
    EXPECT_THROW(m.GetSavingData(T::Containers), KeyNotFoundError);
    EXPECT_THROW(m.GetSavingData(T::ResourceProducers), KeyNotFoundError);
    // The slot is filled, but with a NewCraftItemsSavingData; asking for the framework's record
    // type fails with a different error than an empty slot does.
    EXPECT_THROW(m.GetSavingData<CraftItemsSavingData>(T::CraftItems), InvalidCastError);

    // The improvement record was injected with the level's manager: a save collects its list.
    p.Improvements().businessImprovementDatas[1].IsFinished = true;
    auto improvements = p.Record<BusinessImprovementSavingData>();
    improvements->SaveData(true, false);
    EXPECT_EQ(improvements->values,
              (std::vector<std::pair<std::string, bool>>{{"FastCups", false}, {"BigBus", true}}));
    EXPECT_TRUE(p.log.Has(LogLevel::Info, "SavingManager: loaded the saved park from SaveFile.es3"));
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingRecords, ResettingClearsEveryRecordAndTurnsSavingOff) {
    Park p;
    SavingManager& m = p.StartSaved();
    // Each record gets something to lose first, otherwise the checks after the reset would pass on
    // untouched defaults.
    p.Record<InventorySavingData>()->AddInventory(Money, {Money, 40});
    p.Record<TutorialSavingData>()->isTutorialComplete = true;
    p.Record<BusinessImprovementSavingData>()->values = {{"FastCups", true}};
    p.Record<QuestsSavingData>()->ChangeQuestState("quest_0001_Main", QuestProgressType::completed, false);
    p.Record<NewCraftItemsSavingData>()->AddDataToPair(*p.World<ParkTestItem>("ToolShed"));
    m.ResetSavingData();
    EXPECT_TRUE(p.Record<NewCraftItemsSavingData>()->pairs.empty());
    EXPECT_TRUE(p.Record<InventorySavingData>()->IsDataEmpty());
    EXPECT_FALSE(p.Record<TutorialSavingData>()->isTutorialComplete) << "the tutorial record resets";
    EXPECT_TRUE(p.Record<BusinessImprovementSavingData>()->values.empty())
        << "and so does the improvement record";
    EXPECT_TRUE(p.Record<QuestsSavingData>()->questPair.empty()) << "the records after them too";
    // While this flag is set a focus loss writes nothing, so the emptied records do not replace
    // the save on disk that way.
    EXPECT_TRUE(m.dontSave) << "the reset went through";
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingRecords, TheTutorialIsWrittenHalfASecondAfterItIsDone) {
    Park p;
    p.StartSaved();
    p.Run(0.1);
    // Calling this starts the delayed write. Setting the field directly, as the focus test does,
    // changes the record without scheduling anything.
    p.Record<TutorialSavingData>()->SetTutorialComplete();
    // 0.4 s after the call the file must still lack the record; the next 0.2 s bring it to 0.6 s,
    // past the half second.
    p.Run(0.4);
    EXPECT_FALSE(ReadSaveFile(SaveFiles::DefaultFile).contains("TutorialSavingData"));
    p.Run(0.2);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["TutorialSavingData"],
              json({{"isTutorialComplete", true}}));
}

// ---- focus loss and quit -----------------------------------------------------------------------

TEST(ParkSavingFocus, LosingFocusWritesThePlayRecordsButNotTheSettingsOrTheTutorial) {
    Park p;
    p.StartSaved();
    p.Run(1);
    p.Record<InventorySavingData>()->AddInventory(Money, {Money, 75});
    // The settings and the tutorial are changed as well, so their absence from the file shows that
    // they were held back and not merely unchanged.
    p.Record<GeneralSavingData>()->isMusicOn = false;
    p.Record<TutorialSavingData>()->isTutorialComplete = true;
    p.World<ParkTestSublevelItem>("IceCreamKiosk")->level = 1;
    p.Improvements().businessImprovementDatas[0].IsFinished = true;
    p.engine.SendApplicationFocus(false);

    const json file = ReadSaveFile(SaveFiles::DefaultFile);
    // The sceneIndex entry comes from StartSaved. The units record is written although no unit was
    // touched, while the general, tutorial and quest records are missing.
    EXPECT_EQ(KeysOf(file),
              (std::vector<std::string>{"BusinessImprovementSavingData", "InventorySavingData",
                                        "NewCraftItemsSavingData", "UnitsSavingData", "sceneIndex"}))
        << file.dump();
    EXPECT_EQ(file["InventorySavingData"], Inventory(75));
    // The level was set by hand to 1 and the sublevel left at 0; both must arrive in the file
    // under the item's id.
    EXPECT_EQ(
        file["NewCraftItemsSavingData"]["pairs"][0],
        json::parse(R"({"Key": "IceCreamKiosk", "Value": {"level": 1, "sublevel": 0, "id": "IceCreamKiosk",
                              "name": "IceCreamKiosk"}})"));
    // The list names every improvement of the level with its state, not just the finished ones.
    EXPECT_EQ(file["BusinessImprovementSavingData"]["values"],
              json::parse(R"([{"Key": "FastCups", "Value": true}, {"Key": "BigBus", "Value": false}])"));
    p.engine.SendApplicationFocus(true);
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingFocus, LosingFocusWithSavingOffWritesNothing) {
    Park p;
    SavingManager& m = p.StartSaved();
    p.Run(1);
    // Taken after the level has run for a second, so a difference can only come from the focus
    // loss.
    const auto before = DataFiles();
    m.dontSave = true;
    p.Record<InventorySavingData>()->AddInventory(Money, {Money, 75});
    p.engine.SendApplicationFocus(false);
    EXPECT_EQ(DataFiles(), before);
}

TEST(ParkSavingFocus, AQuitWritesThePlayRecordsAndTheNextStartRestoresLevelsAndSublevels) {
    Park p;
    p.StartSaved();
    p.Run(1);  // a quit writes only when more than 0.5 s passed since the last save
    auto* kiosk = p.World<ParkTestSublevelItem>("IceCreamKiosk");
    // Levels are assigned directly because a finished assembly would write the record at once;
    // this way it is the quit that has to save them.
    kiosk->level = 2;
    kiosk->sublevel = 3;
    p.World<ParkTestItem>("ToolShed")->level = 2;
    p.Record<InventorySavingData>()->AddInventory(Money, {Money, 30});
    p.Improvements().businessImprovementDatas[1].IsFinished = true;
    // Sends the quit event only. The engine stays usable, and the next start loads the level again
    // on it.
    p.engine.SendApplicationQuit();

    p.Start();
    p.Run(0.02);  // the start steps
    // Fetched again because the first pointer belonged to the scene that was replaced.
    kiosk = p.World<ParkTestSublevelItem>("IceCreamKiosk");
    EXPECT_EQ(kiosk->level, 2);
    EXPECT_EQ(kiosk->sublevel, 3);
    // Restoring the number is not enough: the object of the saved level has to be shown and the
    // one of level 0 hidden.
    EXPECT_TRUE(p.engine.GetActiveScene()->FindByPath("World/IceCreamKiosk/Level 2")->ActiveSelf());
    EXPECT_FALSE(p.engine.GetActiveScene()->FindByPath("World/IceCreamKiosk/Level 0")->ActiveSelf());
    auto* shed = p.World<ParkTestItem>("ToolShed");
    EXPECT_EQ(shed->level, 2) << "an item of the base's start step restores through the park's record";
    EXPECT_TRUE(p.engine.GetActiveScene()->FindByPath("World/ToolShed/Level 2")->ActiveSelf());
    EXPECT_EQ(MoneyOf(p), 30);
    // The other improvement stays unfinished, which shows that the states are matched to their
    // entries and not applied to all.
    EXPECT_FALSE(p.Improvements().businessImprovementDatas[0].IsFinished);
    EXPECT_TRUE(p.Improvements().businessImprovementDatas[1].IsFinished) << "the bought improvement";
    EXPECT_EQ(p.log.Count(LogLevel::Warning), 0u) << "no item is left unrestored";
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingFocus, AFinishedLevelIsWrittenAtOnceThroughTheParkRecord) {
    Park p;
    p.StartSaved();
    p.Run(0.02);
    auto* kiosk = p.World<ParkTestSublevelItem>("IceCreamKiosk");
    kiosk->sublevel = 1;
    // Raises the level from 0 to 1 and writes before returning, so the file can be read without
    // running a frame. The sublevel set before is saved along with it.
    kiosk->AssemblingComplete();
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["NewCraftItemsSavingData"]["pairs"][0]["Value"],
              json::parse(R"({"level": 1, "sublevel": 1, "id": "IceCreamKiosk", "name": "IceCreamKiosk"})"));
}

TEST(ParkSavingFocus, AnItemOfTheBaseStartStepAssemblesOnItsTimerUnderTheParkRecord) {
    // The record under CraftItems is not the framework's: the start step still shows the level
    // and makes the timer complete assemblies.
    Park p;
    p.StartSaved();
    p.Run(0.02);
    auto* shed = p.World<ParkTestItem>("ToolShed");
    EXPECT_TRUE(p.engine.GetActiveScene()->FindByPath("World/ToolShed/Level 1")->ActiveSelf());
    // 0.1 s at count 1 is five physics steps of 0.02 s, just what the following run covers; the
    // shed starts at level 1 and reaches 2.
    shed->StartAssembling(0.1f, 1);
    p.Run(0.1);
    EXPECT_EQ(shed->level, 2);
    // The first pair here is the shed, whereas a save of all items puts the kiosk first.
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["NewCraftItemsSavingData"]["pairs"][0]["Value"]["level"],
              2);
}

TEST(ParkCraftItemsRecord, ASaveTakesEveryItemOfThePlannerUnlessSavingIsOff) {
    Park p;
    SavingManager& m = p.StartSaved();
    p.Run(0.02);
    auto record = p.Record<NewCraftItemsSavingData>();
    p.World<ParkTestSublevelItem>("IceCreamKiosk")->sublevel = 4;
    // Checked before the permitted save, while the record is still empty; afterwards its pairs
    // would hide whether this call had collected anything.
    m.dontSave = true;
    record->SaveData(true, true);
    EXPECT_TRUE(record->pairs.empty()) << "saving off: not even collected";
    m.dontSave = false;
    // The first argument collects the items' current state and the second asks for the write, so
    // this call changes the record in memory and leaves the file alone.
    record->SaveData(true, false);
    ASSERT_EQ(record->pairs.size(), 2u);
    // The values are level, sublevel, id and name. The kiosk is still unbought at level 0, but its
    // sublevel of 4 is stored all the same.
    EXPECT_EQ(record->pairs.at("IceCreamKiosk"),
              (NewCraftItemsSavingData::CraftItemData{0, 4, "IceCreamKiosk", "IceCreamKiosk"}));
    EXPECT_EQ(record->pairs.at("ToolShed"),
              (NewCraftItemsSavingData::CraftItemData{1, 0, "ToolShed", "ToolShed"}))
        << "an item without sublevels saves sublevel 0";
    EXPECT_FALSE(ReadSaveFile(SaveFiles::DefaultFile).contains("NewCraftItemsSavingData"))
        << "collected, not written";

    auto* shed = p.World<ParkTestItem>("ToolShed");
    // Takes the shed out of the record and gives it a level that differs from the saved 1, so an
    // overwrite by a stored or default value would show.
    record->pairs.erase("ToolShed");
    shed->level = 3;
    EXPECT_EQ(record->GetCraftItemState(*shed), std::nullopt) << "an item that is not stored";
    EXPECT_EQ(shed->level, 3) << "keeps its own level";
}

// The record listens to the planner's crafted items. It has to remove that listener when it is
// destroyed, or the planner would go on calling into a record that no longer exists.
TEST(ParkCraftItemsRecord, ARecordThatGoesTakesItsPlannerListenerWithIt) {
    Park p;
    p.StartSaved();
    auto* planner = p.engine.GetActiveScene()->FindObjectOfType<CollectAndCraftFunctions>();
    EXPECT_EQ(planner->OnItemCrafted.Count(), 1u) << "the manager's record";
    auto other = std::make_shared<NewCraftItemsSavingData>();
    // Loading is what adds the listener. This record is not registered with the manager, so the
    // test holds its only owner and can end its life with reset.
    other->LoadData();
    EXPECT_EQ(planner->OnItemCrafted.Count(), 2u);
    other.reset();
    EXPECT_EQ(planner->OnItemCrafted.Count(), 1u);
}

// ---- starts ------------------------------------------------------------------------------------

TEST(ParkSavingStart, ANewParkSavesEveryRecordOnceLoadedAndTheNextStartLoadsIt) {
    Park p;
    // Uses Start and not StartSaved: without a default file the manager treats this as a new park.
    SavingManager& first = p.Start();
    EXPECT_TRUE(p.log.Has(LogLevel::Info, "SavingManager: no saved park yet; a new park starts"));
    // No frame has run yet, so the complete file is written during the start itself. It holds all
    // seven records, including the settings, tutorial and quests that a focus loss leaves out.
    EXPECT_EQ(KeysOf(ReadSaveFile(SaveFiles::DefaultFile)),
              (std::vector<std::string>{"BusinessImprovementSavingData", "GeneralSavingData",
                                        "InventorySavingData", "NewCraftItemsSavingData", "QuestsSavingData",
                                        "TutorialSavingData", "UnitsSavingData", "sceneIndex"}));
    EXPECT_FALSE(first.dontSave);
    p.Start();
    // The log is shared by both starts, but the first one reported a new park, so this message can
    // only come from the second.
    EXPECT_TRUE(p.log.Has(LogLevel::Info, "SavingManager: loaded the saved park from SaveFile.es3"));
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingStart, ASnapshotStartLoadsTheSnapshotClearsTheKeyAndMakesItTheDefaultSaveASecondLater) {
    Park p;
    // The default save holds 10 and the snapshot 500, so the amount alone tells which file was
    // loaded and later which one was written.
    SaveFiles::Save("InventorySavingData", Inventory(10));
    SaveFiles::Save("sceneIndex", 0);
    SaveFiles::Save("sceneIndex", 2, "SaveFile_evening.es3");
    SaveFiles::Save("InventorySavingData", Inventory(500), "SaveFile_evening.es3");
    SaveFiles::Save("BusinessImprovementSavingData",
                    json{{"values", json::array({{{"Key", "FastCups"}, {"Value", true}}})}},
                    "SaveFile_evening.es3");
    SaveFiles::Save("customSavingDataKey", std::string("evening"), "CustomSavingData.es3");
    // Number 5 is left out on purpose, to find out where the deletion of these files stops.
    for (int i : {1, 2, 3, 4, 6})
        SaveFiles::Save("ResourceProducersSavingData", json::object(),
                        fmt::format("ResourceProducers_{}.es3", i));
    // Start clears the cache, so everything prepared above has to be on disk by now.
    SaveFiles::Flush();

    SavingManager& m = p.Start();
    EXPECT_EQ(m.sceneIndex, 2);
    EXPECT_EQ(MoneyOf(p), 500);
    EXPECT_TRUE(p.Improvements().businessImprovementDatas[0].IsFinished);
    // The fallback text separates two outcomes: "unread" would mean that the key is missing, while
    // the expected empty string means it is there and was cleared.
    EXPECT_EQ(
        SaveFiles::Load<std::string>("customSavingDataKey", std::string("unread"), "CustomSavingData.es3"),
        "");
    // Deletion begins one past the snapshot's scene index of 2 and goes on until a number has no
    // file: 3 and 4 are removed, 5 is missing, so 6 is not reached.
    const auto exists = [](int i) {
        return std::filesystem::exists(SaveFiles::FilePath(fmt::format("ResourceProducers_{}.es3", i)));
    };
    EXPECT_TRUE(exists(1) && exists(2)) << "up to the scene index: kept";
    EXPECT_FALSE(exists(3)) << "past the scene index: deleted";
    EXPECT_FALSE(exists(4));
    EXPECT_TRUE(exists(6)) << "past the first gap (5): kept";

    // 0.9 s is before the delayed write and the following 0.2 s take it to 1.1 s, so the two reads
    // enclose the moment at one second.
    p.Run(0.9);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["InventorySavingData"], Inventory(10)) << "not yet";
    p.Run(0.2);
    const json saved = ReadSaveFile(SaveFiles::DefaultFile);
    EXPECT_EQ(saved["InventorySavingData"], Inventory(500))
        << "one second later: the snapshot is the default save";
    EXPECT_EQ(saved["sceneIndex"], 2);
    // BigBus appears although the snapshot named only FastCups: the write collects the level's
    // current improvements and does not copy the snapshot file.
    EXPECT_EQ(saved["BusinessImprovementSavingData"]["values"],
              json::parse(R"([{"Key": "FastCups", "Value": true}, {"Key": "BigBus", "Value": false}])"));
    EXPECT_TRUE(p.log.Has(LogLevel::Info,
                          "SavingManager: loaded the snapshot \"evening\" from SaveFile_evening.es3"));
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingStart, ARecordTheSnapshotLacksKeepsItsDefaults) {
    Park p;
    // The default file gets values that differ from the records' defaults, so a fallback to it for
    // a record missing in the snapshot would be noticed.
    SaveFiles::Save("TutorialSavingData", json{{"isTutorialComplete", true}});
    SaveFiles::Save("GeneralSavingData", json{{"isSoundOn", false}, {"isMusicOn", false}});
    SaveFiles::Save("InventorySavingData", Inventory(7), "SaveFile_bare.es3");
    SaveFiles::Save("customSavingDataKey", std::string("bare"), "CustomSavingData.es3");
    SaveFiles::Flush();
    SavingManager& m = p.Start();
    EXPECT_EQ(m.sceneIndex, 0) << "no scene index in the snapshot";
    EXPECT_EQ(MoneyOf(p), 7);
    EXPECT_FALSE(p.Record<TutorialSavingData>()->isTutorialComplete) << "not the default file's";
    EXPECT_TRUE(p.Record<GeneralSavingData>()->isSoundOn);
    EXPECT_TRUE(p.Record<NewCraftItemsSavingData>()->pairs.empty());
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0u) << p.FirstError();
}

TEST(ParkSavingStart, ASnapshotThatCannotBeReadIsRefusedAndTheDefaultSaveStays) {
    struct Case {
        const char* what;
        std::string key;
        std::string error;
    };
    // Both keys fail before anything is loaded: the first because the file name built from it is
    // rejected, the second because its name is acceptable but no such file exists. The expected
    // messages are compared with their full wording.
    const Case cases[] = {
        {"a key that leaves the data directory", "../elsewhere",
         "SavingManager: refused the snapshot key \"../elsewhere\": \"SaveFile_../elsewhere.es3\" cannot be "
         "a save "
         "file name"},
        {"a key without its file", "gone",
         "SavingManager: the snapshot \"gone\" has no file SaveFile_gone.es3; starting from the default save "
         "instead "
         "(it is kept as it is)"},
    };
    for (const Case& c : cases) {
        Park p;
        SaveFiles::Save("InventorySavingData", Inventory(10));
        SaveFiles::Save("customSavingDataKey", c.key, "CustomSavingData.es3");
        SaveFiles::Flush();
        p.Start();
        EXPECT_TRUE(p.log.Has(LogLevel::Error, c.error)) << c.what << ": " << p.FirstError();
        EXPECT_EQ(MoneyOf(p), 10) << c.what << ": the default save was loaded";
        // The key is cleared even when the snapshot is refused, so the next start does not run
        // into the same error again.
        EXPECT_EQ(SaveFiles::Load<std::string>("customSavingDataKey", std::string("unread"),
                                               "CustomSavingData.es3"),
                  "")
            << c.what << ": not asked for again";
        // Waits well past the one second after which a snapshot start writes the default save, to
        // show that no such write was scheduled.
        p.Run(1.5);
        EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["InventorySavingData"], Inventory(10))
            << c.what << ": nothing written over it";
    }
}

// ---- start step and physics step -----------------------------------------------------------------

TEST(ParkSavingSteps, TheStartStepRequeuesTheItemsInProgressAndThePhysicsStepAdvancesThePlaytime) {
    Park p;
    SavingManager& m = p.StartSaved();
    auto* kiosk = p.World<ParkTestSublevelItem>("IceCreamKiosk");
    // Filled by hand before the first frame, because the start step reads this list once and turns
    // its entries into craft tasks.
    m.inProgressItemsList.emplace_back(Ref<AbstractCraftItem>(kiosk), CraftItemsSavingData::CraftItemData{});
    int ticks = 0;
    m.playtimeTimer.OnTimerReached.Add([&] { ++ticks; });
    // 0.1 s is five physics steps. The two runs together make six, so the timer expires exactly
    // once even though the first frame already counts.
    m.playtimeTimer.StartTimer(0.1f, true);
    p.Run(0.02);
    auto* planner = p.engine.GetActiveScene()->FindObjectOfType<CollectAndCraftFunctions>();
    EXPECT_NE(planner->GetCraftData(*kiosk), nullptr) << "a craft task again";
    EXPECT_TRUE(kiosk->isInImproveProgress);
    p.Run(0.1);
    EXPECT_EQ(ticks, 1) << "the playtime timer runs on the physics steps";
}

// ---- the default content -------------------------------------------------------------------------

// Several runs of the real park on one data directory, one engine after the other.
struct ParkRuns {
    // The directory lives outside the engines, as it has to carry the save from one run to the
    // next.
    TempDataDir data;
    LogCapture log;
    ParkRuns() { RegisterGameContent(ComponentRegistry::Global(), AssetRegistry::Global()); }
};

TEST(ParkSavingContent, TheParkLevelStartsItsSavingManagerAndItsSaveComesBack) {
    ParkRuns runs;
    const EngineSettings settings = testsupport::DefaultPark::Settings();
    LogCapture& log = runs.log;
    for (int run = 0; run < 2; ++run) {
        // Destroyed at the end of each pass, so the second run shares no scene or manager with the
        // first.
        Engine engine(settings);
        // The cache does not belong to the engine, so it has to be cleared separately for the
        // second run to read the disk.
        SaveFiles::ClearCache();
        ASSERT_TRUE(SceneManager::LoadScene("Park"));
        auto* manager = engine.GetActiveScene()->FindObjectOfType<SavingManager>();
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->isSavingDataLoadComplete) << "run " << run << ": the gate started it";
        // Only the first run adds money. If the second did too, its 12 would not prove that
        // anything was loaded.
        if (run == 0) manager->GetSavingData<InventorySavingData>()->AddInventory(Money, {Money, 12});
        // A quit soon after the last save writes nothing; one second is beyond that limit of 0.5
        // s.
        RunFor(engine, 1);
        if (run == 0) engine.SendApplicationQuit();
        if (run == 1) {
            EXPECT_EQ(manager->GetSavingData<InventorySavingData>()->GetInventoryCount(Money, Money), 12)
                << "the quit's save came back";
        }
    }
    EXPECT_FALSE(
        log.Has(LogLevel::Warning, "Main: the level has no saving manager; nothing is loaded or saved"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u)
        << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}

// What a player builds on the real park (a bought service, a sublevel, a hired staff member)
// is there again after quitting and starting again.
TEST(ParkSavingContent, ABoughtServiceItsSublevelAndItsStaffComeBackAfterAQuit) {
    ParkRuns runs;
    const EngineSettings settings = testsupport::DefaultPark::Settings();
    LogCapture& log = runs.log;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        Engine engine(settings);
        SaveFiles::ClearCache();
        ASSERT_TRUE(SceneManager::LoadScene("Park"));
        RunFor(engine, 0.5);
        Scene& park = *engine.GetActiveScene();
        auto* cashier = park.FindByPath("World/Cashier")->GetComponent<ServiceCraftItem>();
        ASSERT_NE(cashier, nullptr);
        // Counts the units whose work ability names the given service. Empty registry entries and
        // units without that ability add nothing.
        const auto staffOf = [&](const std::string& serviceID) {
            int n = 0;
            for (AbstractUnit* unit : park.Registry<AbstractUnit>(RegistryMembership::Attached)) {
                const auto work = unit ? unit->FindUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork)
                                       : nullptr;
                n += work && work->GetServiceID() == serviceID ? 1 : 0;
            }
            return n;
        };
        if (run == 0) {
            ASSERT_EQ(cashier->level, 0) << "the cashier is for sale in a new park";
            // Takes the cashier from level 0 to 1, the state of a bought service. It comes before
            // the sublevel and the hiring, as a player would do it.
            cashier->AssemblingComplete();
            cashier->IncreaseSublevel();
            ASSERT_TRUE(cashier->CreateEmployyer());
            RunFor(engine, 0.5);
            engine.SendApplicationQuit();
        } else {
            EXPECT_EQ(cashier->level, 1);
            EXPECT_EQ(cashier->GetSublevel(), 1);
            // Exactly one: zero would mean the staff member was lost, two that the restore created
            // a duplicate.
            EXPECT_EQ(staffOf(cashier->GetID()), 1) << "the hired cashier came back";
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u)
        << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}
