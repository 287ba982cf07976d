// Save files written by an earlier build keep loading: the files under fixtures/saves/golden/ were
// written by the framework's records through the real saving manager, with a value of their own
// in every field. A fresh level loads them, every value comes back, and saving again gives the
// same bytes. A change that stops old saves from loading, or that writes them differently, fails
// here.
//
// Regenerating the fixture (DISABLED_GoldenSaveFixture.Regenerate, run on purpose with
// --gtest_also_run_disabled_tests --gtest_filter='*Regenerate') is allowed only when the files
// gain something that old files simply lack (a new record or field that loads as its default
// from them) or when the chosen values change. Never regenerate to make this test pass after a
// change to the file format: old saves would then fail for players while the test stays green.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

namespace fs = std::filesystem;

const fs::path GoldenDir() {
    return fs::path(PARK_TEST_FIXTURES) / "saves" / "golden";
}

constexpr int GoldenSceneIndex = 2;
const std::string GoldenSnapshot = "golden";

// The distinctive values of every record: each field differs from its default, floats include
// values that have no short exact decimal form (their text is pinned too), strings carry quotes,
// escapes and non-ASCII text, enums sit away from 0.
void FillInventory(InventorySavingData& r) {
    r.inventoryList = {
        {ResourceType::Money, std::make_shared<CollectablesItemCount>(ResourceType::Money, 1234567.0f)},
        {ResourceType::storage, std::make_shared<CollectablesItemCount>(ResourceType::tool, 0.1f)},
        {ResourceType::storage, std::make_shared<CollectablesItemCount>(ResourceType::backpack, -2.5f)},
    };
    r.resourceTypeIDsList = {{ResourceType::IceCreamKiosk, "kiosk_north"},
                             {ResourceType::NewEmployyer, "staff \"Ana\"\t2"},
                             {ResourceType::IceCreamKiosk, "kiosk_north"}};
}

void FillGeneral(GeneralSavingData& r) {
    r.isSoundOn = false;
    r.isMusicOn = false;
}

CraftItemsSavingData::CraftItemData Kiosk() {
    return {3,
            {{ResourceType::Money, 250.75f}, {ResourceType::tool, 1.0f / 3.0f}},
            true,
            "Kiosk",
            "IceCreamKiosk",
            12.7f};
}
CraftItemsSavingData::CraftItemData Turnstile() {
    return {1, {}, false, "Gate-1", "Turnstile (1)", 0.0f};
}

void FillCraftItems(CraftItemsSavingData& r) {
    r.pairs.clear();
    r.pairs["Kiosk"] = Kiosk();
    r.pairs["Gate-1"] = Turnstile();
}

void FillQuests(QuestsSavingData& r) {
    r.questPair.clear();
    r.questPair["quest_0003_main"] = QuestProgressType::completed;
    r.questPair["quest_0001_main"] = QuestProgressType::inProgress;
    r.questPair["quest_0002_side"] = QuestProgressType::starting;
    r.questPair["quest_0004_side"] = QuestProgressType::none;
}

LootContainerState Crate() {
    return {"Box-7", true, true, false, "Crate \u00e9t\u00e9", {1.5f, -0.25f, 1e-3f}, {0, 90, 359.9f}};
}

void FillContainers(ContainerSavingData& r) {
    r.pairs.clear();
    r.pairs["Box-7"] = Crate();
}

ResourceProducersSavingData::ResourceProducerState Rock() {
    ResourceProducersSavingData::ResourceProducerState s;
    s.id = "Rock-3";
    s.isEnable = true;
    s.isVisible = true;
    s.resourceGiven[ResourceType::tool] = 4.0f;
    s.resourceGiven[ResourceType::Money] = 0.3f;
    s.pos = {-12.5f, 0.0f, 7.125f};
    s.rot = {0.0f, 33.3f, 0.0f};
    s.producerType = ResourceProducerType::loot;
    s.resourcesList = {{ResourceType::backpack, 2.0f}, {ResourceType::Money, 99.99f}};
    s.producerContainerId = "Yard";
    s.name = "Rock (3)";
    s.isRecoverTimerActive = true;
    s.recoverSeconds = 4.6f;
    return s;
}

void FillProducers(ResourceProducersSavingData& r) {
    ResourceProducersSavingData::ResourceProducerState empty;
    empty.id = "Tree-1";
    r.resourceProducersList = {Rock(), empty};
}

void FillAll(const SavingLevel& level) {
    FillInventory(*level.Record<InventorySavingData>());
    FillGeneral(*level.Record<GeneralSavingData>());
    FillCraftItems(*level.Record<CraftItemsSavingData>());
    FillQuests(*level.Record<QuestsSavingData>());
    FillContainers(*level.Record<ContainerSavingData>());
    FillProducers(*level.Record<ResourceProducersSavingData>());
}

// What the golden level does with its records: everything into the data files, then a snapshot.
void SaveAll(SavingLevel& level) {
    level.manager->SaveAllData();
    level.manager->SaveDataToPath(GoldenSnapshot);
}

std::vector<std::pair<std::string, std::string>> GoldenFiles() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::directory_iterator(GoldenDir()))
        if (entry.is_regular_file())
            out.emplace_back(entry.path().filename().string(), ReadFileBytes(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> NamesOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

// Field by field, so a failure names the field that did not come back.
void ExpectGoldenValues(const InventorySavingData& r) {
    ASSERT_EQ(r.inventoryList.size(), 3u);
    const std::pair<ResourceType, CollectablesItemCount> entries[] = {
        {ResourceType::Money, {ResourceType::Money, 1234567.0f}},
        {ResourceType::storage, {ResourceType::tool, 0.1f}},
        {ResourceType::storage, {ResourceType::backpack, -2.5f}},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.inventoryList[i].first, entries[i].first) << "inventoryList[" << i << "] inventory type";
        ASSERT_TRUE(r.inventoryList[i].second) << "inventoryList[" << i << "] entry";
        EXPECT_EQ(r.inventoryList[i].second->resourceType, entries[i].second.resourceType)
            << "inventoryList[" << i << "].resourceType";
        EXPECT_EQ(r.inventoryList[i].second->count, entries[i].second.count)
            << "inventoryList[" << i << "].count";
    }
    EXPECT_EQ(r.resourceTypeIDsList, (std::vector<std::pair<ResourceType, std::string>>{
                                         {ResourceType::IceCreamKiosk, "kiosk_north"},
                                         {ResourceType::NewEmployyer, "staff \"Ana\"\t2"},
                                         {ResourceType::IceCreamKiosk, "kiosk_north"}}))
        << "resourceTypeIDsList, duplicates and order kept";
}

void ExpectGoldenValues(const GeneralSavingData& r) {
    EXPECT_FALSE(r.isSoundOn) << "isSoundOn";
    EXPECT_FALSE(r.isMusicOn) << "isMusicOn";
}

void ExpectCraftItem(const CraftItemsSavingData::CraftItemData& got,
                     const CraftItemsSavingData::CraftItemData& want) {
    EXPECT_EQ(got.level, want.level) << want.id << ".level";
    EXPECT_EQ(got.collectedList, want.collectedList) << want.id << ".collectedList";
    EXPECT_EQ(got.isInImproveProgress, want.isInImproveProgress) << want.id << ".isInImproveProgress";
    EXPECT_EQ(got.id, want.id) << want.id << ".id";
    EXPECT_EQ(got.name, want.name) << want.id << ".name";
    EXPECT_EQ(got.remainSeconds, want.remainSeconds) << want.id << ".remainSeconds";
}

void ExpectGoldenValues(const CraftItemsSavingData& r) {
    ASSERT_EQ(r.pairs.size(), 2u);
    auto it = r.pairs.begin();
    EXPECT_EQ(it->first, "Kiosk") << "pairs keep their order";
    ExpectCraftItem(it->second, Kiosk());
    ++it;
    EXPECT_EQ(it->first, "Gate-1");
    ExpectCraftItem(it->second, Turnstile());
}

void ExpectGoldenValues(const QuestsSavingData& r) {
    const std::pair<std::string, QuestProgressType> want[] = {
        {"quest_0003_main", QuestProgressType::completed},
        {"quest_0001_main", QuestProgressType::inProgress},
        {"quest_0002_side", QuestProgressType::starting},
        {"quest_0004_side", QuestProgressType::none},
    };
    ASSERT_EQ(r.questPair.size(), 4u);
    size_t i = 0;
    for (const auto& [tag, state] : r.questPair) {
        EXPECT_EQ(tag, want[i].first) << "questPair[" << i << "] tag (insertion order)";
        EXPECT_EQ(state, want[i].second) << tag << " state";
        ++i;
    }
}

void ExpectGoldenValues(const ContainerSavingData& r) {
    ASSERT_EQ(r.pairs.size(), 1u);
    EXPECT_EQ(r.pairs.begin()->first, "Box-7");
    const LootContainerState& got = r.pairs.begin()->second;
    const LootContainerState want = Crate();
    EXPECT_EQ(got.id, want.id) << "id";
    EXPECT_EQ(got.isHacked, want.isHacked) << "isHacked";
    EXPECT_EQ(got.isEnable, want.isEnable) << "isEnable";
    EXPECT_EQ(got.isVisible, want.isVisible) << "isVisible";
    EXPECT_EQ(got.name, want.name) << "name";
    EXPECT_EQ(got.pos, want.pos) << "pos";
    EXPECT_EQ(got.rot, want.rot) << "rot";
}

void ExpectGoldenValues(const ResourceProducersSavingData& r) {
    ASSERT_EQ(r.resourceProducersList.size(), 2u);
    const auto& got = r.resourceProducersList[0];
    const auto want = Rock();
    EXPECT_EQ(got.id, want.id) << "id";
    EXPECT_EQ(got.isEnable, want.isEnable) << "isEnable";
    EXPECT_EQ(got.isVisible, want.isVisible) << "isVisible";
    EXPECT_EQ(got.resourceGiven, want.resourceGiven) << "resourceGiven (keys and order)";
    EXPECT_EQ(got.pos, want.pos) << "pos";
    EXPECT_EQ(got.rot, want.rot) << "rot";
    EXPECT_EQ(got.producerType, want.producerType) << "producerType";
    EXPECT_EQ(got.resourcesList, want.resourcesList) << "resourcesList";
    EXPECT_EQ(got.producerContainerId, want.producerContainerId) << "producerContainerId";
    EXPECT_EQ(got.name, want.name) << "name";
    EXPECT_EQ(got.isRecoverTimerActive, want.isRecoverTimerActive) << "isRecoverTimerActive";
    EXPECT_EQ(got.recoverSeconds, want.recoverSeconds) << "recoverSeconds";
    ResourceProducersSavingData::ResourceProducerState empty;
    empty.id = "Tree-1";
    EXPECT_EQ(r.resourceProducersList[1], empty) << "a producer with default fields";
}

void ExpectGoldenValues(const SavingLevel& level) {
    ExpectGoldenValues(*level.Record<InventorySavingData>());
    ExpectGoldenValues(*level.Record<GeneralSavingData>());
    ExpectGoldenValues(*level.Record<CraftItemsSavingData>());
    ExpectGoldenValues(*level.Record<QuestsSavingData>());
    ExpectGoldenValues(*level.Record<ContainerSavingData>());
    ExpectGoldenValues(*level.Record<ResourceProducersSavingData>());
}

}  // namespace

// Writes the fixture from the values above with the code as it is. See the top of the file for
// when that is allowed.
TEST(DISABLED_GoldenSaveFixture, Regenerate) {
    TempDataDir data;
    {
        Engine engine;
        SavingLevel level(engine);
        ASSERT_TRUE(level.manager->isSavingDataLoadComplete);
        level.manager->sceneIndex = GoldenSceneIndex;
        SaveFiles::Save("sceneIndex", GoldenSceneIndex);  // the producers' file follows the saved index
        FillAll(level);
        SaveAll(level);
    }
    std::error_code ec;
    fs::remove_all(GoldenDir(), ec);
    fs::create_directories(GoldenDir());
    for (const auto& [name, bytes] : DataFiles()) WriteFileBytes(GoldenDir() / name, bytes);
    EXPECT_EQ(NamesOf(GoldenFiles()), NamesOf(DataFiles()));
}

TEST(GoldenSave, OldFilesLoadEveryValueAndSaveBackByteForByte) {
    const auto golden = GoldenFiles();
    ASSERT_EQ(NamesOf(golden),
              (std::vector<std::string>{"ResourceProducers_2.es3", "ResourceProducers_2_golden.es3",
                                        "SaveFile.es3", "SaveFile_golden.es3"}))
        << "the fixture holds what the golden level's data directory held";

    TempDataDir data;
    for (const auto& [name, bytes] : golden) WriteFileBytes(data.Path() / name, bytes);
    LogCapture log;
    Engine engine;
    SavingLevel level(engine);
    ASSERT_TRUE(level.manager->isSavingDataLoadComplete);
    EXPECT_EQ(level.manager->sceneIndex, GoldenSceneIndex) << "sceneIndex";
    ExpectGoldenValues(level);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "nothing in the old files is refused";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    // The snapshot holds the same records: read into fresh ones.
    {
        auto inventory = std::make_shared<InventorySavingData>();
        level.manager->LoadES3Data(inventory, SnapshotFileOf(GoldenSnapshot));
        ExpectGoldenValues(*inventory);
        auto producers = std::make_shared<ResourceProducersSavingData>();
        level.manager->LoadES3Data(
            producers, ResourceProducersSavingData::SnapshotFileOf(GoldenSceneIndex, GoldenSnapshot));
        ExpectGoldenValues(*producers);
    }

    SaveAll(level);
    const auto saved = DataFiles();
    ASSERT_EQ(NamesOf(saved), NamesOf(golden)) << "saving again writes the same files and nothing else";
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_EQ(saved[i].second, golden[i].second)
            << saved[i].first << " is written byte for byte as before";
}
