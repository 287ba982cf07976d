// Saving every record of a level at once (SaveAllData) against writing the same bytes by hand
// with write + fsync + rename (+ directory fsync, as the save library does), and loading them.
// Prints two ratios: against writing the final bytes of each file once (what SaveAllData does:
// its batch writes each file once), the goal; and against the sequence of writes SaveAllData
// made before batches (the default file once per key in it), for reference. Then the share of
// SaveAllData spent writing the records' saved forms (straight to text, and what the DOM route
// would cost), and the load time per KB. Last, what a purchase costs the frame: the main
// thread's time in the immediate saves of the inventory and craft-item records (the disk write
// is the background writer's) against serialising those two records alone; the goal is at
// most 1.5x.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/data/JsonWriter.h"
#include "BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "resources/AbstractSavingManager.h"
#include "resources/LootContainerSavingData.h"
#include "resources/CraftItemsSavingData.h"
#include "resources/GeneralSavingData.h"
#include "resources/InventorySavingData.h"
#include "resources/QuestsSavingData.h"
#include "resources/ResourceProducersSavingData.h"

namespace {

namespace fs = std::filesystem;
using namespace game;
using engine::SaveFiles;

// A game of the framework: every framework record, each loaded from its own file.
class BenchSavingManager : public AbstractSavingManager {
public:
    void AddSavingDatasToList() override {
        AddSavingData(SavingDataType::Inventory, std::make_shared<InventorySavingData>());
        AddSavingData(SavingDataType::General, std::make_shared<GeneralSavingData>());
        AddSavingData(SavingDataType::CraftItems, std::make_shared<CraftItemsSavingData>());
        AddSavingData(SavingDataType::Quests, std::make_shared<QuestsSavingData>());
        AddSavingData(SavingDataType::Containers, std::make_shared<ContainerSavingData>());
        AddSavingData(SavingDataType::ResourceProducers, std::make_shared<ResourceProducersSavingData>());
        for (const auto& [type, record] : savingDataPairs) record->Init(this);
    }
    void LoadData() override {
        for (const auto& [type, record] : savingDataPairs) {
            const std::string file = record->DefaultFileName();
            LoadES3Data(*record, file == SaveFiles::DefaultFile ? std::string() : file);
        }
        AbstractSavingManager::LoadData();
    }
};

struct Level {
    engine::Engine engine;
    BenchSavingManager* manager = nullptr;
    Level() {
        engine::Scene& scene = engine.CreateScene("Level");
        scene.BeginBatch();
        scene.CreateGameObject("Initializer")->AddComponent<Initializer>()->systemRefs.resize(2);
        scene.CreateGameObject("Main")->AddComponent<Main>();
        manager = scene.CreateGameObject("SavingManager")->AddComponent<BenchSavingManager>();
        scene.EndBatch();
        Fill();
    }
    // A well-grown park: about 100 KB of records.
    void Fill() {
        auto inventory = manager->GetSavingData<InventorySavingData>();
        for (int i = 0; i < 19; ++i)
            inventory->AddInventory(ResourceType::Money, {static_cast<ResourceType>(i), 1000.0f * i});
        for (int i = 0; i < 60; ++i) inventory->AddResourceTypeID(ResourceType::NewService, "Service_" + std::to_string(i));
        auto craft = manager->GetSavingData<CraftItemsSavingData>();
        for (int i = 0; i < 60; ++i) {
            const std::string id = "CraftItem_" + std::to_string(i);
            craft->pairs[id] = {i % 7, {{ResourceType::tool, 2}, {ResourceType::Money, 150}}, i % 3 == 0, id, id, 1.5f};
        }
        auto quests = manager->GetSavingData<QuestsSavingData>();
        for (int i = 0; i < 300; ++i)
            quests->questPair["quest_" + std::to_string(1000 + i) + "_main"] = static_cast<QuestProgressType>(i % 4);
        auto containers = manager->GetSavingData<ContainerSavingData>();
        for (int i = 0; i < 100; ++i) {
            const std::string id = "Container_" + std::to_string(i);
            containers->pairs[id] = {id, i % 2 == 0, true, i % 5 != 0, id, {1.0f * i, 0, 2.0f * i}, {0, 90, 0}};
        }
        auto producers = manager->GetSavingData<ResourceProducersSavingData>();
        for (int i = 0; i < 200; ++i) {
            ResourceProducersSavingData::ResourceProducerState p;
            p.id = "Producer_" + std::to_string(i);
            p.isEnable = i % 2 == 0;
            p.isVisible = true;
            p.resourceGiven[ResourceType::tool] = 1.0f * i;
            p.resourceGiven[ResourceType::Money] = 2.0f * i;
            p.pos = {1.0f * i, 0, -1.0f * i};
            p.producerType = i % 3 == 0 ? ResourceProducerType::loot : ResourceProducerType::onScene;
            p.resourcesList = {{ResourceType::tool, 1}};
            p.producerContainerId = "Container_" + std::to_string(i % 100);
            p.name = p.id;
            p.recoverSeconds = 3.5f;
            producers->resourceProducersList.push_back(p);
        }
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

fs::path& BenchDirectory() {
    static fs::path directory;
    return directory;
}

using bench::WriteByHand;

std::string ReadAll(const fs::path& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// The files SaveAllData leaves.
struct Files {
    std::string defaultBytes, producerBytes;
    int defaultKeys = 0;  // "sceneIndex" and each record kept in the default file
};

const Files& SavedFiles() {
    static const Files files = [] {
        Level& level = TheLevel();
        level.manager->SaveAllData();
        Files f;
        f.defaultBytes = ReadAll(SaveFiles::FilePath());
        f.producerBytes = ReadAll(SaveFiles::FilePath(ResourceProducersSavingData::FileOf(0)));
        f.defaultKeys = 1;
        for (const auto& [type, record] : level.manager->savingDataPairs)
            if (record->DefaultFileName() == SaveFiles::DefaultFile) ++f.defaultKeys;
        return f;
    }();
    return files;
}

size_t TotalBytes() { return SavedFiles().defaultBytes.size() + SavedFiles().producerBytes.size(); }

void SaveAllData(benchmark::State& state) {
    Level& level = TheLevel();
    auto inventory = level.manager->GetSavingData<InventorySavingData>();
    for (auto _ : state) {
        inventory->AddInventory(ResourceType::Money, {ResourceType::Money, 1});  // a save always has news
        level.manager->SaveAllData();
        // A frame between saves, as in the game: it sweeps the deferred-save routines that
        // SaveAllData stopped, which would otherwise pile up and slow every later stop.
        state.PauseTiming();
        level.engine.Tick(0.02);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

// A record's saved form as text, written into a string with `reserve` bytes of room (as the save
// library reserves the previous text's size and some).
std::string SavedFormText(const AbstractSavingData& record, size_t reserve) {
    std::string text;
    text.reserve(reserve);
    {
        engine::JsonWriter writer(text);
        record.WriteSavedForm(writer);
    }
    return text;
}

// Only the records' saved forms as SaveAllData writes them: straight to text, into strings
// reserved as the save library reserves them (the previous text's size).
void RecordsToText(benchmark::State& state) {
    Level& level = TheLevel();
    std::vector<size_t> sizes;
    for (const auto& [type, record] : level.manager->savingDataPairs) sizes.push_back(SavedFormText(*record, 0).size());
    for (auto _ : state) {
        size_t i = 0;
        for (const auto& [type, record] : level.manager->savingDataPairs) {
            benchmark::DoNotOptimize(SavedFormText(*record, sizes[i] + sizes[i] / 8 + 64));
            ++i;
        }
    }
}

// The same through nlohmann's DOM and a dump, as records were saved before.
void RecordsToJson(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state)
        for (const auto& [type, record] : level.manager->savingDataPairs)
            benchmark::DoNotOptimize(record->ToJson().dump());
}

// The writes SaveAllData made before batches: the default file once per key in it.
void HandWrittenSameWrites(benchmark::State& state) {
    const Files& f = SavedFiles();
    for (auto _ : state) {
        for (int i = 0; i < f.defaultKeys; ++i) WriteByHand(f.defaultBytes, BenchDirectory() / "Hand.es3");
        WriteByHand(f.producerBytes, BenchDirectory() / "HandProducers.es3");
    }
}

// One write per file, bytes ready: the final bytes of each file SaveAllData writes.
void HandWrittenOncePerFile(benchmark::State& state) {
    const Files& f = SavedFiles();
    for (auto _ : state) {
        WriteByHand(f.defaultBytes, BenchDirectory() / "Hand.es3");
        WriteByHand(f.producerBytes, BenchDirectory() / "HandProducers.es3");
    }
}

// Every record loaded from its file, the files read and parsed afresh.
void LoadAll(benchmark::State& state) {
    SavedFiles();
    Level& level = TheLevel();
    for (auto _ : state) {
        SaveFiles::ClearCache();
        level.manager->LoadData();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

// Between two timed purchases (not timed): the purchase's disk write is finished. Both purchase
// benchmarks do the same here, so that each timed part starts from the same state (the writer's
// work leaves the caches colder than a tight loop would have them). The writer is still in the
// watch it keeps after a write, as in a run of purchases; the first save after a quiet quarter
// second also pays one wake of the writer (a system call) on top.
void BetweenPurchases(benchmark::State& state, bool save) {
    state.PauseTiming();
    if (save && !TheLevel().manager->GetSavingData<CraftItemsSavingData>()->SaveDataImmediately())
        std::abort();
    if (!SaveFiles::Flush()) std::abort();
    state.ResumeTiming();
}

// A purchase's saves as the frame sees them: the inventory and craft-item records written at
// once. The disk writes run on the save library's writer thread.
void PurchaseSave(benchmark::State& state) {
    Level& level = TheLevel();
    SavedFiles();
    auto inventory = level.manager->GetSavingData<InventorySavingData>();
    auto craft = level.manager->GetSavingData<CraftItemsSavingData>();
    for (auto _ : state) {
        inventory->AddInventory(ResourceType::Money, {ResourceType::Money, 1});
        if (!inventory->SaveDataImmediately() || !craft->SaveDataImmediately()) std::abort();
        BetweenPurchases(state, false);
    }
}

// Only the two records' saved forms, into strings reserved as the save library reserves them;
// between iterations the same durable write as a purchase leaves.
void PurchaseSerialising(benchmark::State& state) {
    Level& level = TheLevel();
    SavedFiles();
    const std::shared_ptr<AbstractSavingData> records[] = {
        level.manager->GetSavingData<InventorySavingData>(),
        level.manager->GetSavingData<CraftItemsSavingData>()};
    std::vector<size_t> sizes;
    for (const auto& record : records) sizes.push_back(SavedFormText(*record, 0).size());
    for (auto _ : state) {
        size_t i = 0;
        for (const auto& record : records) {
            benchmark::DoNotOptimize(SavedFormText(*record, sizes[i] + sizes[i] / 8 + 64));
            ++i;
        }
        BetweenPurchases(state, true);
    }
}

BENCHMARK(SaveAllData)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordsToText)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordsToJson)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HandWrittenOncePerFile)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HandWrittenSameWrites)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadAll)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Repeated: the ratio takes the medians, which other work on the machine moves less.
BENCHMARK(PurchaseSave)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(PurchaseSerialising)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    const auto times = bench::RunSaveBenchmarks(argc, argv, "saving", BenchDirectory());
    if (!times) return 1;
    const auto& us = *times;
    const Files& f = SavedFiles();
    std::printf("\nrecords: %zu bytes in the default file (%d keys, written once by SaveAllData), %zu in the "
                "producers' file\n",
                f.defaultBytes.size(), f.defaultKeys, f.producerBytes.size());
    if (us.count("SaveAllData") && us.count("HandWrittenOncePerFile"))
        std::printf("SaveAllData / one durable write per file by hand: %.2fx (goal <= 2x)\n",
                    us.at("SaveAllData") / us.at("HandWrittenOncePerFile"));
    if (us.count("SaveAllData") && us.count("HandWrittenSameWrites"))
        std::printf("SaveAllData / the %d durable writes made before batches: %.2fx\n", f.defaultKeys + 1,
                    us.at("SaveAllData") / us.at("HandWrittenSameWrites"));
    if (us.count("SaveAllData") && us.count("RecordsToText")) {
        std::printf("of SaveAllData's time, building the records' saved forms: %.0f%%",
                    100.0 * us.at("RecordsToText") / us.at("SaveAllData"));
        if (us.count("RecordsToJson"))
            std::printf(" (through the DOM and a dump it would be %.0f%%)",
                        100.0 * us.at("RecordsToJson") / us.at("SaveAllData"));
        std::printf("\n");
    }
    if (us.count("LoadAll"))
        std::printf("LoadAll: %.1f us per KB (%.0f us for %.1f KB)\n", us.at("LoadAll") / (TotalBytes() / 1024.0),
                    us.at("LoadAll"), TotalBytes() / 1024.0);
    if (us.count("PurchaseSave") && us.count("PurchaseSerialising"))
        std::printf("purchase save on the frame / serialising alone: %.2fx (goal <= 1.5x)\n",
                    us.at("PurchaseSave") / us.at("PurchaseSerialising"));
    std::error_code ec;
    fs::remove_all(BenchDirectory(), ec);
    return 0;
}
