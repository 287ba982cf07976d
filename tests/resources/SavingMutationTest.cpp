// Damaged save files: the manager keeps the defaults for what cannot be read, logs it, never
// crashes and never writes over the bad bytes (they stay in the file or in a copy beside it).
// A table of damages, one wrong-kind case for every field of every record, and a seeded loop
// of random damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

constexpr ResourceType Money = ResourceType::Money;
// The saved game spans two files: ResourceProducersSavingData has ProducersFile to itself and the
// other five records share DefaultFile. Damage to one file must therefore leave the records of the
// other as saved.
constexpr const char* DefaultFile = "SaveFile.es3";
constexpr const char* ProducersFile = "ResourceProducers_0.es3";

// A saved game with something in every field of every record.
void FillEverything(SavingLevel& level) {
    // The values set here have to differ from those of a fresh record, or the tests could not tell
    // a field that was read from one that fell back to its default. The inventory and producer
    // lists also need at least one entry, because the damage table edits element 0 of each.
    auto inventory = level.Record<InventorySavingData>();
    inventory->AddInventory(Money, {Money, 250});
    inventory->AddInventory(ResourceType::storage, {ResourceType::tool, 3});
    inventory->AddResourceTypeID(ResourceType::NewService, "IceCreamKiosk");
    auto general = level.Record<GeneralSavingData>();
    general->isSoundOn = false;
    general->isMusicOn = false;
    level.Record<CraftItemsSavingData>()->pairs["Kiosk"] = {2, {{ResourceType::tool, 1}}, true, "Kiosk", "Kiosk", 1};
    level.Record<QuestsSavingData>()->questPair["quest_0001_main"] = QuestProgressType::completed;
    level.Record<ContainerSavingData>()->pairs["Box"] = {"Box", true, true, true, "Box", {1, 2, 3}, {0, 90, 0}};
    ResourceProducersSavingData::ResourceProducerState tree;
    tree.id = "Tree";
    tree.resourceGiven[ResourceType::tool] = 2;
    tree.resourcesList = {{ResourceType::tool, 1}};
    level.Record<ResourceProducersSavingData>()->resourceProducersList = {tree};
}

// Both maps are keyed by strings the tests reuse: the file name passed to SaveFiles::FilePath, and
// the record's type name, which is also its top-level key in the saved JSON.
struct GoodSave {
    std::map<std::string, std::string> bytes;  // file -> bytes
    std::map<std::string, json> records;       // record key -> saved form
};

// The saved game, and each record's defaults (the form of a fresh record).
const GoodSave& Good() {
    // Built on the first call and shared by every later one. The lambda has its own data
    // directory, which is gone when it returns, so the bytes must be copied out before then.
    static const GoodSave save = [] {
        TempDataDir data;
        GoodSave out;
        Engine engine;
        SavingLevel level(engine);
        FillEverything(level);
        level.manager->SaveAllData();
        for (const char* file : {DefaultFile, ProducersFile})
            out.bytes[file] = ReadFileBytes(SaveFiles::FilePath(file));
        // Taken from the records in memory, not parsed back from the files, so comparing a loaded
        // record with this also checks the round trip through the file.
        for (const auto& [type, record] : level.manager->savingDataPairs)
            out.records[std::string(record->GetTypeName())] = record->ToJson();
        return out;
    }();
    return save;
}

// Makes each record straight from its factory, with no manager and no file involved. The keys are
// the same type names as in Good().records, so the two maps can be looked up side by side.
std::map<std::string, json> Defaults() {
    std::map<std::string, json> out;
    for (const auto& [type, make] : FrameworkSavingManager::FrameworkRecords()) {
        auto record = make();
        out[std::string(record->GetTypeName())] = record->ToJson();
    }
    return out;
}

// Must agree with where the manager stores each record. With the wrong file, WithRecordField would
// add a new key to a document that never held the record, and damage nothing.
const char* FileOfRecord(const std::string& key) {
    return key == "ResourceProducersSavingData" ? ProducersFile : DefaultFile;
}

// Whether `bytes` are still somewhere in the data directory: the file itself or a copy of it.
bool Kept(const std::string& bytes) {
    // Compares whole contents and ignores names, so a partial copy does not count. For the "zero
    // bytes" case, any empty file matches.
    for (const auto& [name, content] : DataFiles())
        if (content == bytes) return true;
    return false;
}

// The outcome of one load and one save over damaged bytes. The errors cover both phases and the
// level's teardown.
struct Outcome {
    std::map<std::string, json> records;  // as loaded
    size_t errors = 0;
    bool raised = false;  // an exception escaped into the engine's guard
    bool keptAfterLoad = false;
    bool keptAfterSave = false;
};

// Writes the damaged `bytes` into `file` (the other file good), starts a level, then saves all.
Outcome LoadDamaged(const std::string& file, const std::string& bytes) {
    Good();  // made first: it uses (and then drops) a data directory of its own
    TempDataDir data;
    // Both files must be in place before the level starts, since that is when they are loaded. A
    // `file` that is neither of the two names would leave everything undamaged.
    for (const auto& [name, good] : Good().bytes) WriteFileBytes(SaveFiles::FilePath(name), name == file ? bytes : good);
    Outcome out;
    Engine engine;
    LogCapture log;
    {
        SavingLevel level(engine);
        EXPECT_TRUE(level.manager->isSavingDataLoadComplete) << "the game starts whatever the files hold";
        // Snapshot the records before SaveAllData, so that they show what the load alone produced.
        for (const auto& [type, record] : level.manager->savingDataPairs)
            out.records[std::string(record->GetTypeName())] = record->ToJson();
        // Checked twice: here to see that loading did not destroy the bytes, and again after the
        // save, when the damaged file may hold new contents and only a copy can match.
        out.keptAfterLoad = Kept(bytes);
        level.manager->SaveAllData();
        out.keptAfterSave = Kept(bytes);
    }
    out.errors = log.Count(LogLevel::Error);
    // The exception never reaches this function: the engine's guard catches it and logs it. The
    // word " raised" in an error message is the only sign, so this check depends on that wording.
    for (const std::string& m : log.Messages(LogLevel::Error))
        if (m.find(" raised") != std::string::npos) out.raised = true;
    return out;
}

// Every record as saved, except those named, which are at their defaults.
std::map<std::string, json> GoodExcept(std::vector<std::string> defaulted) {
    std::map<std::string, json> out = Good().records;
    const auto defaults = Defaults();
    for (const std::string& key : defaulted) out[key] = defaults.at(key);
    return out;
}

std::vector<std::string> DefaultFileRecords() {
    return {"InventorySavingData", "GeneralSavingData", "CraftItemsSavingData", "QuestsSavingData",
            "ContainerSavingData"};
}

// A value of another JSON kind than `v`.
json WrongKind(const json& v) {
    // Examples: true or 250 becomes "text", "Box" becomes 12, [1, 2, 3] becomes {"x": 1}, an
    // object becomes [1, 2], and null becomes true. A boolean and a number are not swapped for
    // each other.
    if (v.is_boolean() || v.is_number()) return "text";
    if (v.is_string()) return 12;
    // nlohmann::json reads these nested braces as a key and its value because the inner list is a
    // pair starting with a string, so the result is an object and not an array.
    if (v.is_array()) return json{{"x", 1}};
    if (v.is_object()) return json::array({1, 2});
    return true;
}

// The result is still well-formed JSON, so the kind of this one field is the only thing wrong with
// the file.
std::string WithRecordField(const std::string& file, const std::string& key, const std::string& field, json value) {
    json document = json::parse(Good().bytes.at(file));
    document[key][field] = std::move(value);
    return document.dump();
}

}  // namespace

TEST(SavingMutation, DamagedFilesKeepTheDefaultsOfWhatCannotBeRead) {
    const std::string& good = Good().bytes.at(DefaultFile);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string noise(good.size(), '\0');
    // Drawn as int and then narrowed, because the standard does not allow char as the type of
    // uniform_int_distribution.
    for (char& c : noise) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    json inventoryNotAnObject = json::parse(good);
    inventoryNotAnObject["InventorySavingData"] = 5;
    json nestedCount = json::parse(good);
    // The damage sits three levels inside inventoryList, yet the expected loss is that whole list
    // and nothing else in the record: a field is read entirely or not at all.
    nestedCount["InventorySavingData"]["inventoryList"][0]["Value"]["count"] = "lots";
    json enumOutOfRange = json::parse(good);
    // Too large for a 32-bit integer, whose maximum is 2147483647, so it must be refused and not
    // cut down to some other resource type.
    enumOutOfRange["InventorySavingData"]["inventoryList"][0]["Key"] = 99999999999LL;
    json producerField = json::parse(Good().bytes.at(ProducersFile));
    producerField["ResourceProducersSavingData"]["resourceProducersList"][0]["resourceGiven"] = "all of it";

    // `expected` lists all the records, not just the damaged ones, so a case also fails when
    // damage spreads to a record that was readable.
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::map<std::string, json> expected;
    };
    const Case cases[] = {
        {"truncated", DefaultFile, good.substr(0, good.size() / 2), GoodExcept(DefaultFileRecords())},
        {"zero bytes", DefaultFile, "", GoodExcept(DefaultFileRecords())},
        {"random bytes", DefaultFile, noise, GoodExcept(DefaultFileRecords())},
        {"an array", DefaultFile, "[1, 2, 3]", GoodExcept(DefaultFileRecords())},
        {"invalid UTF-8 in a string", DefaultFile, "{\"sceneIndex\": 0, \"x\": \"\xff\xfe\"}",
         GoodExcept(DefaultFileRecords())},
        {"a record that is not an object", DefaultFile, inventoryNotAnObject.dump(), GoodExcept({"InventorySavingData"})},
        {"a wrong kind deep in a field", DefaultFile, nestedCount.dump(), [] {
             auto e = Good().records;
             e["InventorySavingData"]["inventoryList"] = json::array();
             return e;
         }()},
        {"an enum out of range", DefaultFile, enumOutOfRange.dump(), [] {
             auto e = Good().records;
             e["InventorySavingData"]["inventoryList"] = json::array();
             return e;
         }()},
        {"the producers' file truncated", ProducersFile, Good().bytes.at(ProducersFile).substr(0, 20),
         GoodExcept({"ResourceProducersSavingData"})},
        {"a producer's field of the wrong kind", ProducersFile, producerField.dump(),
         GoodExcept({"ResourceProducersSavingData"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = LoadDamaged(c.file, c.bytes);
        EXPECT_FALSE(out.raised);
        EXPECT_GE(out.errors, 1u) << "the damage is reported";
        for (const auto& [key, expected] : c.expected) EXPECT_EQ(out.records.at(key), expected) << key;
        EXPECT_TRUE(out.keptAfterLoad) << "the bad bytes are kept";
        EXPECT_TRUE(out.keptAfterSave) << "and not written over by the next save";
    }
}

// The fields come from the saved JSON itself, so a field added to a record is damaged here without
// any change to the loop.
TEST(SavingMutation, AWrongKindInAnyFieldCostsThatFieldOnly) {
    int cases = 0;
    const auto defaults = Defaults();
    for (const auto& [key, saved] : Good().records) {
        for (const auto& [field, value] : saved.items()) {
            SCOPED_TRACE(key + "." + field);
            const char* file = FileOfRecord(key);
            const std::string bytes = WithRecordField(file, key, field, WrongKind(value));
            const Outcome out = LoadDamaged(file, bytes);
            EXPECT_FALSE(out.raised);
            EXPECT_GE(out.errors, 1u);
            json expected = saved;
            // `defaults` is const, and operator[] on a const json requires the key to exist. A
            // fresh record must therefore write out every field that a filled one does.
            expected[field] = defaults.at(key)[field];
            EXPECT_EQ(out.records.at(key), expected) << "the other fields are read";
            for (const auto& [other, otherSaved] : Good().records) {
                if (other != key) {
                    EXPECT_EQ(out.records.at(other), otherSaved) << other << " is untouched";
                }
            }
            EXPECT_TRUE(out.keptAfterLoad);
            EXPECT_TRUE(out.keptAfterSave);
            ++cases;
        }
    }
    // Shows that the loop really ran over everything. This number has to change when a record
    // gains or loses a field.
    EXPECT_EQ(cases, 8) << "every field of the six records";
}

TEST(SavingMutation, RandomDamageNeverCrashesOrLosesTheBadBytes) {
    std::mt19937 rng(1234);
    // Returns 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int reported = 0;
    constexpr int rounds = 150;
    for (int round = 0; round < rounds; ++round) {
        const char* file = pick(4) == 0 ? ProducersFile : DefaultFile;
        std::string bytes = Good().bytes.at(file);
        const int edits = 1 + static_cast<int>(pick(3));
        // An earlier edit can empty the text, for instance a truncation at position 0, and
        // pick(bytes.size()) would then break its precondition.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = pick(bytes.size());
            switch (pick(5)) {
                case 0: bytes[at] = static_cast<char>(pick(256)); break;                         // flip
                // erase and substr stop at the end of the string, so a length running past it is
                // harmless as long as `at` is inside.
                case 1: bytes.erase(at, 1 + pick(8)); break;                                      // cut
                case 2: bytes.insert(at, std::string(1 + pick(4), static_cast<char>(pick(256)))); break;
                case 3: bytes.resize(at); break;                                                  // truncate
                case 4: bytes.insert(at, bytes.substr(pick(bytes.size()), 1 + pick(12))); break;  // repeat
            }
        }
        SCOPED_TRACE(fmt::format("round {}: {}", round, bytes));
        const Outcome out = LoadDamaged(file, bytes);
        EXPECT_FALSE(out.raised);
        // Some edits leave a readable file: a count of 250 turned into 950 is still good JSON of
        // the right kind. Nothing is reported then, and the save may replace the bytes, so keeping
        // them is required only when an error was logged.
        if (out.errors > 0) {
            ++reported;
            EXPECT_TRUE(out.keptAfterLoad);
            EXPECT_TRUE(out.keptAfterSave);
        }
    }
    // At least 75 of the 150 rounds.
    EXPECT_GE(reported, rounds / 2) << "most random damage must be noticed, or the loop tests little";
    RecordProperty("damage_reported", reported);
}
