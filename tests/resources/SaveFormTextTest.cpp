// The saved form written straight to text: every record of resources/ against SaveForm's DOM
// (WriteRecord), round trips through the save files and the strict reads, and a record that
// still declares its saved form the old way.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/ResourceTypeRecords.h"
#include "resources/AdditionalParameters.h"
#include "resources/CraftParameters.h"
#include "resources/ExchangeParameters.h"
#include "resources/UnitData.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;
using nlohmann::json;

namespace {

using ProducerState = ResourceProducersSavingData::ResourceProducerState;
using CraftItemData = CraftItemsSavingData::CraftItemData;

// Feeds awkward strings and floats through two independent writers and compares what comes out.
// Builders make single values from an index, the Fill overloads put them into save records, and
// EveryRecord turns each record into a Written that holds the streamed text, the DOM and the
// described member names side by side. The round-trip tests reuse the same builders, so a loaded
// value can be compared with a freshly built one. That works because the builders are
// deterministic: the same index must give the same value on each call.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Strings that need every kind of care: quotes, backslashes, control characters, UTF-8.
const char* const kAwkward[] = {"", "plain", "say \"hi\" \\ C:\\park", "tab\tnew\nline\x01",
                                ("Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x82\xac \xf0\x9f\x8e\xa1")};

// Floats that the two routes must spell as the same double (and a NaN, which both write as null).
const float kFloats[] = {0.0f, -0.0f, 0.1f,  1.0f / 3.0f, 1e-38f,     FLT_MIN,
                         FLT_MAX, -2.5f, 1e-7f, 16777216.0f, 12345.678f};

// Picks strings and floats by index modulo the table sizes, 5 and 11, so any non-negative index is
// valid. Container(4) has the last awkward string as its first member and the empty one as its
// fifth, the position {1e-38f, -4, 0.5} and the rotation {0, 360, -2.5}. Changing a table's length
// means changing these moduli too.
LootContainerState Container(int i) {
    return {kAwkward[i % 5], i % 2 == 0, i % 3 == 0, true, kAwkward[(i + 1) % 5],
            {kFloats[i % 11], -1.0f * i, 0.5f}, {0, 90.0f * i, kFloats[(i + 3) % 11]}};
}

// The number of collected entries is i % 3, so a run of indices covers an empty list as well as
// filled ones. CraftItem(5) collects two entries, types 3 and 4, with the counts 0.0 and -0.0.
CraftItemData CraftItem(int i) {
    CraftItemData item{i, {}, i % 2 == 1, kAwkward[i % 5], "CraftItem_" + std::to_string(i), kFloats[i % 11]};
    for (int k = 0; k < i % 3; ++k) item.collectedList.push_back({static_cast<ResourceType>(k + 3), kFloats[k]});
    return item;
}

// Producer(3) is disabled and hidden, and its resourceGiven gets the keys 18, 17 and 16 with the
// values 1/3, 1e-38 and FLT_MIN. Indices divisible by 4 leave resourceGiven empty.
ProducerState Producer(int i) {
    ProducerState p;
    p.id = kAwkward[i % 5];
    p.isEnable = i % 2 == 0;
    p.isVisible = i % 3 != 0;
    // Keys go in from high to low, so a writer or reader that sorted them would give a different
    // order from the one they were inserted in.
    for (int k = 0; k < i % 4; ++k) p.resourceGiven[static_cast<ResourceType>(18 - k)] = kFloats[(i + k) % 11];
    p.pos = {kFloats[i % 11], 2.0f, -3.0f};
    p.rot = {0, 0, 359.5f};
    p.producerType = static_cast<ResourceProducerType>(i % 3);
    p.resourcesList = {{ResourceType::tool, 1}, {ResourceType::Money, kFloats[i % 11]}};
    p.producerContainerId = "Container_" + std::to_string(i);
    p.name = kAwkward[(i + 2) % 5];
    p.isRecoverTimerActive = i % 2 == 1;
    p.recoverSeconds = kFloats[(i + 5) % 11];
    return p;
}

// The framework's records, filled; `withNaN` puts a count that is not a number in.
void Fill(InventorySavingData& inventory, bool withNaN) {
    // One entry for each value of kFloats. The pair's key wraps at 4 while the entry's own type
    // does not: at i = 6 the key is 2 and the entry's type is 6, so swapping the two would show.
    // The keys also repeat, which a list of pairs has to keep.
    for (int i = 0; i < 11; ++i) {
        auto entry = std::make_shared<CollectablesItemCount>(static_cast<ResourceType>(i), kFloats[i]);
        inventory.inventoryList.emplace_back(static_cast<ResourceType>(i % 4), std::move(entry));
    }
    inventory.inventoryList.emplace_back(ResourceType::storage, nullptr);  // written as a default entry
    // Stays optional because NaN is written as null and cannot come back as the value it was; the
    // round-trip tests therefore fill with false.
    if (withNaN)
        inventory.inventoryList.emplace_back(ResourceType::Money,
                                             std::make_shared<CollectablesItemCount>(ResourceType::Money, NaN));
    for (int i = 0; i < 5; ++i) inventory.resourceTypeIDsList.emplace_back(ResourceType::NewService, kAwkward[i]);
}
void Fill(GeneralSavingData& general, bool) { general.isMusicOn = false; }
void Fill(CraftItemsSavingData& craft, bool) {
    // The index at the end keeps the keys distinct where the awkward string repeats: indices 0 and
    // 5 both take the empty string and give "0" and "5". Without it the map would hold five items
    // instead of seven.
    for (int i = 0; i < 7; ++i) craft.pairs[std::string(kAwkward[i % 5]) + std::to_string(i)] = CraftItem(i);
}
void Fill(QuestsSavingData& quests, bool) {
    // Nine quests over four progress values, so each value from 0 to 3 appears at least twice,
    // with the awkward strings inside the keys rather than the values.
    for (int i = 0; i < 9; ++i) {
        const std::string tag = std::string("quest_") + kAwkward[i % 5] + std::to_string(i);
        quests.questPair[tag] = static_cast<QuestProgressType>(i % 4);
    }
}
void Fill(ContainerSavingData& containers, bool) {
    for (int i = 0; i < 6; ++i) containers.pairs["Box " + std::to_string(i)] = Container(i);
}
void Fill(ResourceProducersSavingData& producers, bool withNaN) {
    for (int i = 0; i < 8; ++i) producers.resourceProducersList.push_back(Producer(i));
    // Replaces a float in an otherwise complete first entry, so the null appears in the middle of
    // a list of ordinary producers.
    if (withNaN) producers.resourceProducersList[0].recoverSeconds = NaN;
}

// The type of *record selects the Fill overload, so a new save record needs its own Fill before it
// can be used here. Records without a float of interest ignore the flag.
template <typename R>
std::shared_ptr<R> Filled(bool withNaN) {
    auto record = std::make_shared<R>();
    Fill(*record, withNaN);
    return record;
}

// Carries both results for one record, so a comparison needs no access to the record or its type
// any more. This lets records of unrelated classes share one vector.
struct Written {
    std::string what;
    std::string text;  // the direct writer's text
    json dom;          // SaveForm::WriteRecord's DOM
    std::vector<std::string> fields;  // the described names, in order
};

// A visitor for SaveFormFields that keeps the names and ignores the member pointers. The template
// accepts a data member of any type in any class, and returning *this allows the calls to be
// chained.
struct Names {
    std::vector<std::string> names;
    template <typename M, typename C>
    Names& operator()(const char* name, M C::*) {
        names.emplace_back(name);
        return *this;
    }
};

template <typename T>
std::vector<std::string> DescribedNames() {
    Names names;
    SaveFormFields<T>::Describe(names);
    return names.names;
}

// A plain record of resources/.
template <typename T>
Written Plain(std::string what, const T& record) {
    // Both forms are taken from the same const record, so a difference between them comes from the
    // writers and not from the data.
    return {std::move(what), SaveForm::RecordText(record), SaveForm::WriteRecord(record), DescribedNames<T>()};
}

// A save record, through the calls the saving path makes.
template <typename R>
Written Saving(std::string what, const std::shared_ptr<R>& record) {
    std::string text;
    {
        // The writer refers to text, so its scope ends before text is moved into the result.
        // Complete is asked while the writer still exists.
        JsonWriter writer(text);
        // The call goes through the const base class, as a caller that knows no concrete record
        // type would make it. This exercises the virtual route rather than a method picked by R.
        static_cast<const AbstractSavingData&>(*record).WriteSavedForm(writer);
        EXPECT_TRUE(writer.Complete()) << what;
    }
    return {std::move(what), std::move(text), record->ToJson(), DescribedNames<R>()};
}

std::vector<Written> EveryRecord() {
    // The quotes in the constructor argument need escaping in JSON, and the -0.0 below has to be
    // written with its sign.
    UnitData unit("Unit \"7\"");
    unit.isEnable = true;
    unit.pos = {1.5f, kFloats[2], -0.0f};
    unit.name = kAwkward[4];
    unit.backpackList = {{ResourceType::tool, 0.1f}, {ResourceType::backpack, FLT_MAX}};
    // 2.5 and 12 are exact in binary while 0.1, 1/3 and 1e-7 are not, so the nested overrides and
    // the outer members hold both kinds of float.
    CraftParameters params{0.1f, {{1, 2.5f}, {4, 1.0f / 3.0f}}, 12.0f, 1e-7f};
    ExchangeParameters exchange{{{ResourceType::tool, 0.1f}, {ResourceType::Money, 3}}, ResourceType::Bus, 2.5f};

    return {
        Saving("InventorySavingData", Filled<InventorySavingData>(false)),
        Saving("InventorySavingData with a NaN count", Filled<InventorySavingData>(true)),
        Saving("InventorySavingData, empty", std::make_shared<InventorySavingData>()),
        Saving("GeneralSavingData", Filled<GeneralSavingData>(false)),
        Saving("CraftItemsSavingData", Filled<CraftItemsSavingData>(false)),
        Saving("CraftItemsSavingData, empty", std::make_shared<CraftItemsSavingData>()),
        Saving("QuestsSavingData", Filled<QuestsSavingData>(false)),
        Saving("QuestsSavingData, empty", std::make_shared<QuestsSavingData>()),
        Saving("ContainerSavingData", Filled<ContainerSavingData>(false)),
        Saving("ContainerSavingData, empty", std::make_shared<ContainerSavingData>()),
        Saving("ResourceProducersSavingData", Filled<ResourceProducersSavingData>(false)),
        Saving("ResourceProducersSavingData with a NaN", Filled<ResourceProducersSavingData>(true)),
        Saving("ResourceProducersSavingData, empty", std::make_shared<ResourceProducersSavingData>()),
        Plain("CraftItemData", CraftItem(5)),
        Plain("ResourceProducerState", Producer(3)),
        Plain("ResourceProducerState, default", ProducerState{}),
        Plain("LootContainerState", Container(4)),
        Plain("CollectablesItemCount", CollectablesItemCount(ResourceType::EmployyerOrderPlace, 0.1f)),
        Plain("Vector3Serialized", Vector3Serialized(FLT_MIN, -FLT_MAX, 1e-38f)),
        Plain("UnitData", unit),
        Plain("AdditionalParameters", AdditionalParameters(kAwkward[2], "1,250.5")),
        Plain("ResourceTypeID", ResourceTypeID{ResourceType::ProfitX, kAwkward[3]}),
        Plain("ResourceTypeSpriteData", ResourceTypeSpriteData{ResourceType::Bus, kAwkward[4]}),
        Plain("CraftParameters", params),
        Plain("CraftParameters::CoefOverride", CraftParameters::CoefOverride{3, 0.1f}),
        Plain("ExchangeParameters", exchange),
        Plain("ExchangeParameters::FromType", ExchangeParameters::FromType{ResourceType::tool, 1e-38f}),
    };
}

// Needs the ordered JSON type: the plain one sorts its members by name, which would hide the order
// they have in the text.
std::vector<std::string> MemberNames(const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

TEST(SaveFormText, EveryRecordIsWrittenAsWriteRecordHasIt) {
    // The records are built once, and a text that does not parse ends the whole test there,
    // because the later comparisons would have nothing to work on. The other mismatches let the
    // loop go on to the next record.
    for (const Written& w : EveryRecord()) {
        SCOPED_TRACE(w.what + ": " + w.text);
        // Parsed into the sorting JSON type, so this first comparison looks at names and values
        // and not at member order. Order and spelling are compared separately below, from a second
        // parse.
        json parsed;
        ASSERT_NO_THROW(parsed = json::parse(w.text)) << "the text is not JSON";
        // What a file would hold through the DOM: dumped and read back (NaN becomes null there too).
        EXPECT_EQ(parsed, json::parse(w.dom.dump())) << "the direct text and the DOM disagree";
        // Byte for byte what nlohmann prints for the same values, with the members in described
        // order rather than sorted.
        const auto ordered = nlohmann::ordered_json::parse(w.text);
        // A number spelt in another way, such as 2 for 2.0 or with surplus digits, could parse to
        // an equal value and pass the comparison above; printing the parsed text again exposes it.
        EXPECT_EQ(ordered.dump(), w.text) << "spelt otherwise than nlohmann spells it";
        EXPECT_EQ(MemberNames(ordered), w.fields) << "members not in described order";
    }
}

TEST(SaveFormText, AFloatIsWrittenAsTheDoubleTheDomHolds) {
    // The DOM holds floats as doubles; the text spells that double, so the two parse alike
    // (and a float reads back exactly, checked by the round trips below).
    const CollectablesItemCount tenth(ResourceType::Money, 0.1f);
    // 0.1f is not 0.1: widened to a double it is 0.10000000149011612, the shortest text that gives
    // that double back.
    EXPECT_EQ(SaveForm::RecordText(tenth), R"({"resourceType":3,"count":0.10000000149011612})");
    // A whole float keeps its ".0", so a parser takes it as a floating-point number and not as an
    // integer.
    EXPECT_EQ(SaveForm::RecordText(CollectablesItemCount(ResourceType::tool, 2)), R"({"resourceType":5,"count":2.0})");
}

// The first save gives the file known content. The second attempt adds one string with the byte
// 0xFF, which cannot occur in UTF-8, and the earlier record has to survive that attempt in the
// file and in a later load.
TEST(SaveFormText, TextThatIsNotUtf8IsRefusedAndTheFileKeepsWhatItHad) {
    TempDataDir data;
    Engine engine;
    SavingLevel level(engine);
    auto inventory = level.Record<InventorySavingData>();
    inventory->AddResourceTypeID(ResourceType::Bus, "fine");
    inventory->SaveData(false, true);
    const json before = ReadSaveFile(SaveFiles::DefaultFile);
    ASSERT_TRUE(before.contains("InventorySavingData"));

    inventory->AddResourceTypeID(ResourceType::Bus, "bad \xff");
    LogCapture log;
    inventory->SaveData(false, true);
    EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile), before);
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "InventorySavingData"));
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "invalid UTF-8"));
    // Without dropping the cache, the load below could answer from memory and say nothing about
    // the file.
    SaveFiles::ClearCache();
    EXPECT_EQ(SaveFiles::LoadJson("InventorySavingData"), before["InventorySavingData"]);
}

// ---- round trips -------------------------------------------------------------------------------

// Each record of a filled level saved by SaveAllData, read back by a new level through the
// manager's load (the strict, field-by-field reads), comes back as it was.
TEST(SaveFormTextRoundTrip, SaveAllDataThenANewLevelLoadsEveryRecordAsItWas) {
    TempDataDir data;
    LogCapture log;
    Engine engine;
    std::map<std::string, json> saved;
    {
        SavingLevel level(engine);
        Fill(*level.Record<InventorySavingData>(), false);
        Fill(*level.Record<GeneralSavingData>(), false);
        Fill(*level.Record<CraftItemsSavingData>(), false);
        Fill(*level.Record<QuestsSavingData>(), false);
        Fill(*level.Record<ContainerSavingData>(), false);
        Fill(*level.Record<ResourceProducersSavingData>(), false);
        level.manager->SaveAllData();
        // Saved forms are kept under the type name because the next level makes new record
        // objects; pointers or references to the old ones would be no use for comparing.
        for (const auto& [type, record] : level.manager->savingDataPairs)
            saved[std::string(record->GetTypeName())] = record->ToJson();
        // The old manager has to be gone before the second level starts. Destroying takes effect
        // with the engine's tick, so both calls are needed, in this order.
        Destroy(&level.manager->GetGameObject());
        engine.Tick(0.02);
    }
    // Six records were filled above. Checking the count first makes sure the comparison below
    // cannot pass with an empty or partial map.
    ASSERT_EQ(saved.size(), 6u);

    SaveFiles::ClearCache();
    SavingLevel level(engine, {.sceneName = "Level 2"});
    for (const auto& [type, record] : level.manager->savingDataPairs) {
        const std::string name(record->GetTypeName());
        SCOPED_TRACE(name);
        EXPECT_EQ(record->ToJson(), saved.at(name));
    }
    // Spot checks on the values themselves, beyond their saved forms.
    const auto inventory = level.Record<InventorySavingData>();
    // Eleven entries from kFloats and the null one after them, which makes index 11 the null
    // entry.
    ASSERT_EQ(inventory->inventoryList.size(), 12u);
    ASSERT_NE(inventory->inventoryList[11].second, nullptr) << "a null entry comes back as a default entry";
    EXPECT_EQ(*inventory->inventoryList[11].second, CollectablesItemCount());
    EXPECT_EQ(inventory->inventoryList[6].second->count, FLT_MAX);
    // -0.0 == 0.0 is true, so neither the JSON comparison nor a float comparison would notice a
    // lost sign; signbit does.
    EXPECT_TRUE(std::signbit(inventory->inventoryList[1].second->count)) << "-0 keeps its sign";
    EXPECT_EQ(level.Record<CraftItemsSavingData>()->pairs.at(std::string(kAwkward[4]) + "4"), CraftItem(4));
    EXPECT_EQ(level.Record<ResourceProducersSavingData>()->resourceProducersList[7], Producer(7));
    EXPECT_EQ(level.Record<ContainerSavingData>()->GetContainerStateInfo("Box 5"), Container(5));
    const auto errors = log.Messages(LogLevel::Error);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The same record by record, each written through the save files and read back with SaveForm's
// ReadRecord from the file's bytes.
TEST(SaveFormTextRoundTrip, EachRecordReadsBackFromItsFileWithoutAnError) {
    TempDataDir data;
    // Each pair has a filled record and a default one of the same class. The default one is the
    // target of the read, so values found in it afterwards must have come from the file.
    const std::vector<std::pair<std::shared_ptr<AbstractSavingData>, std::shared_ptr<AbstractSavingData>>> records = {
        {Filled<InventorySavingData>(false), std::make_shared<InventorySavingData>()},
        {Filled<GeneralSavingData>(false), std::make_shared<GeneralSavingData>()},
        {Filled<CraftItemsSavingData>(false), std::make_shared<CraftItemsSavingData>()},
        {Filled<QuestsSavingData>(false), std::make_shared<QuestsSavingData>()},
        {Filled<ContainerSavingData>(false), std::make_shared<ContainerSavingData>()},
        {Filled<ResourceProducersSavingData>(false), std::make_shared<ResourceProducersSavingData>()},
    };
    for (const auto& [original, fresh] : records) {
        const std::string key(original->GetTypeName());
        SCOPED_TRACE(key);
        // A lambda could not capture a structured binding before C++20; the init-capture gives it
        // a reference with a name of its own.
        ASSERT_TRUE(SaveFiles::SaveWith(
            key, [&original = original](JsonWriter& w) { original->WriteSavedForm(w); }, "RoundTrip.es3"));
        SaveFiles::ClearCache();
        const json onDisk = ReadSaveFile("RoundTrip.es3").at(key);
        // ReadJson returns the fields it could not read instead of throwing, so an empty list
        // means that no field was refused.
        const auto errors = fresh->ReadJson(onDisk);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].field + ": " + errors[0].reason);
        EXPECT_EQ(fresh->ToJson(), original->ToJson());
    }
}

// ---- the old declaration ---------------------------------------------------------------------

// A record that gives its saved form as a DOM itself (GetTypeName, ToJson, ReadJson), as records
// were declared before DescribedSavingData.
class HandWrittenSavingData : public AbstractSavingData {
public:
    int visits = 0;
    std::string last;

    void ResetData(bool) override { visits = 0; }
    std::string_view GetTypeName() const override { return "HandWrittenSavingData"; }
    // nlohmann makes an object of this list because each element is a pair that starts with a
    // string.
    nlohmann::json ToJson() const override { return {{"visits", visits}, {"last", last}}; }
    std::vector<SaveFormFieldError> ReadJson(const nlohmann::json& json) override {
        // value() falls back to the given default when the member is absent, so a saved form
        // without visits reads as 0. It throws if json is not an object.
        visits = json.value("visits", 0);
        last = json.value("last", "");
        return {};
    }
};

TEST(SaveFormTextOldDeclaration, ARecordThatGivesItsOwnDomIsStillWrittenAndLoaded) {
    TempDataDir data;
    Engine engine;
    LevelOptions options;
    // Replaces the manager's list with this one record under General, so the level runs with
    // nothing but the hand-written class.
    options.configureManager = [](FrameworkSavingManager& m) {
        m.records = {{SavingDataType::General, [] { return std::make_shared<HandWrittenSavingData>(); }}};
    };
    {
        SavingLevel level(engine, options);
        auto record = level.Record<HandWrittenSavingData>();
        ASSERT_NE(record, nullptr);
        record->visits = 3;
        // The literal is split because a hex escape takes all the hex digits that follow: "\x9fe"
        // would be read as one escape that includes the e.
        record->last = "Gr\xc3\xbc\xc3\x9f" "e";
        record->SaveDataImmediately();
        EXPECT_EQ(ReadSaveFile(SaveFiles::DefaultFile)["HandWrittenSavingData"], record->ToJson());
        Destroy(&level.manager->GetGameObject());
        engine.Tick(0.02);
    }
    SaveFiles::ClearCache();
    // The same options are reused with another scene name, so the second manager also registers
    // the hand-written record and can load what the first one saved.
    options.sceneName = "Level 2";
    SavingLevel level(engine, options);
    EXPECT_EQ(level.Record<HandWrittenSavingData>()->visits, 3);
    EXPECT_EQ(level.Record<HandWrittenSavingData>()->last, "Gr\xc3\xbc\xc3\x9f" "e");
}

}  // namespace
