// A game killed at any moment while it saves leaves every save file a complete version that loads:
// a forked child runs a real level and saves every record in a loop; the parent kills it with
// SIGKILL at random moments and, after each kill, loads the files with a fresh level. Half the
// rounds are purchases only (the immediate saves of two records, whose disk writes the save
// library's background writer makes while the loop goes on), so kills also land in writes that
// nothing waits for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "support/ChildProcess.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

constexpr ResourceType Money = ResourceType::Money;

std::string Mark(int version, int i) { return fmt::format("v{}-{}", version, i); }
int EntriesOf(int version) { return version % 5 + 1; }

// Writes version `v` into every record; each record holds v in a way that shows whether it is whole.
void Fill(SavingLevel& level, int v) {
    auto inventory = level.Record<InventorySavingData>();
    inventory->ChangeInventory(Money, {Money, static_cast<float>(v)});
    inventory->resourceTypeIDsList.clear();
    for (int i = 0; i < EntriesOf(v); ++i) inventory->AddResourceTypeID(ResourceType::NewService, Mark(v, i));
    level.Record<GeneralSavingData>()->isSoundOn = v % 2 == 0;
    auto craft = level.Record<CraftItemsSavingData>();
    craft->pairs.clear();
    for (int i = 0; i < EntriesOf(v); ++i) craft->pairs[Mark(v, i)] = {v, {{Money, 1}}, false, Mark(v, i), "Item", 0};
    auto quests = level.Record<QuestsSavingData>();
    quests->questPair.clear();
    for (int i = 0; i < EntriesOf(v); ++i) quests->questPair[Mark(v, i)] = QuestProgressType::inProgress;
    auto containers = level.Record<ContainerSavingData>();
    containers->pairs.clear();
    for (int i = 0; i < EntriesOf(v); ++i) containers->pairs[Mark(v, i)] = {Mark(v, i), true, true, true, "Box", {}, {}};
    auto producers = level.Record<ResourceProducersSavingData>();
    producers->resourceProducersList.assign(static_cast<size_t>(EntriesOf(v)), {});
    for (int i = 0; i < EntriesOf(v); ++i) {
        producers->resourceProducersList[static_cast<size_t>(i)].id = Mark(v, i);
        producers->resourceProducersList[static_cast<size_t>(i)].recoverSeconds = static_cast<float>(v);
    }
}

// The version a record holds, 0 for one never written, or -1 when it is not one whole version.
template <typename Keys>
int VersionOfKeys(const Keys& keys) {
    if (keys.empty()) return 0;
    int version = -1;
    if (std::sscanf(keys.front().c_str(), "v%d-", &version) != 1) return -1;
    if (static_cast<int>(keys.size()) != EntriesOf(version)) return -1;
    for (int i = 0; i < EntriesOf(version); ++i)
        if (keys[static_cast<size_t>(i)] != Mark(version, i)) return -1;
    return version;
}

std::map<std::string, int> Versions(SavingLevel& level) {
    std::map<std::string, int> out;
    auto inventory = level.Record<InventorySavingData>();
    std::vector<std::string> ids;
    for (const auto& [type, id] : inventory->resourceTypeIDsList) ids.push_back(id);
    int v = VersionOfKeys(ids);
    if (inventory->GetInventoryCount(Money, Money) != static_cast<float>(std::max(v, 0))) v = -1;
    out["InventorySavingData"] = v;
    auto keysOf = [](const auto& map) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : map) keys.push_back(key);
        return keys;
    };
    int craft = VersionOfKeys(keysOf(level.Record<CraftItemsSavingData>()->pairs));
    for (const auto& [key, item] : level.Record<CraftItemsSavingData>()->pairs)
        if (item.level != craft) craft = -1;
    out["CraftItemsSavingData"] = craft;
    out["QuestsSavingData"] = VersionOfKeys(keysOf(level.Record<QuestsSavingData>()->questPair));
    out["ContainerSavingData"] = VersionOfKeys(keysOf(level.Record<ContainerSavingData>()->pairs));
    std::vector<std::string> producerIds;
    for (const auto& p : level.Record<ResourceProducersSavingData>()->resourceProducersList) producerIds.push_back(p.id);
    int producers = VersionOfKeys(producerIds);
    for (const auto& p : level.Record<ResourceProducersSavingData>()->resourceProducersList)
        if (p.recoverSeconds != static_cast<float>(producers)) producers = -1;
    out["ResourceProducersSavingData"] = producers;
    return out;
}

// Runs in the child: starts a level, tells the parent through `ready`, then saves for ever.
[[noreturn]] void RunWriter(int ready) {
    Log::SetConsoleLevel(LogLevel::Error);
    Engine engine;
    SavingLevel level(engine);
    if (::write(ready, "r", 1) != 1) ::_exit(4);
    int version = 0;
    for (const auto& [record, v] : Versions(level)) version = std::max(version, v);
    for (int round = 0; round < 1'000'000; ++round) {
        Fill(level, ++version);
        level.Record<InventorySavingData>()->SaveDataImmediately();
        level.Record<CraftItemsSavingData>()->SaveDataImmediately();
        if (round % 2 == 0) level.manager->SaveAllData();
        engine.Tick(0.02);
    }
    ::_exit(3);  // never reached in time: the parent kills it first
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SaveFiles::DataDirectory()))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(SavingCrash, AGameKilledWhileSavingLeavesCompleteFilesThatLoad) {
    constexpr int kills = 200;
    TempDataDir data;
    std::mt19937 rng(20240607);
    // After the child's level is up, so that every kill lands in the saving loop.
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    std::map<std::string, int> last;
    int killedMidWrite = 0;
    int highest = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kills; ++round) {
        const testsupport::KilledChild child =
            testsupport::KillWhenReadyAfter(std::chrono::microseconds(delayMicros(rng)), RunWriter);
        ASSERT_TRUE(child.started) << "the writer's level did not start in round " << round;
        ASSERT_TRUE(child.killedBySignal)
            << "the writer stopped by itself in round " << round << " (status " << child.status << ")";

        SCOPED_TRACE(fmt::format("after kill {}", round));
        const auto names = Names();
        for (const std::string& name : names) {
            ASSERT_EQ(name.find(".corrupt-"), std::string::npos) << name;
            if (name.find(".tmp-") != std::string::npos) ++killedMidWrite;
        }
        for (const char* file : {"SaveFile.es3", "ResourceProducers_0.es3"}) {
            if (!std::filesystem::exists(SaveFiles::FilePath(file))) continue;
            ASSERT_NO_THROW(ReadSaveFile(file)) << file << " is not a complete JSON file";
        }

        SaveFiles::ClearCache();
        Engine engine;
        LogCapture log;
        SavingLevel level(engine);
        ASSERT_EQ(log.Count(LogLevel::Error), 0u) << log.Messages(LogLevel::Error).front();
        for (const auto& [record, version] : Versions(level)) {
            ASSERT_GE(version, 0) << record << " is not one whole version";
            EXPECT_GE(version, last[record]) << record << " went back to an older version";
            last[record] = version;
            highest = std::max(highest, version);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(highest, kills / 2) << "the writers hardly got to save; the test proves little";
    EXPECT_GE(killedMidWrite, kills / 20) << "few kills hit a write; the test proves little";
    RecordProperty("versions_written", highest);
    RecordProperty("kills_mid_write", killedMidWrite);
    RecordProperty("seconds", fmt::format("{:.1f}", seconds));
}
