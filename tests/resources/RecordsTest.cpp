// The plain records of the resource vocabulary: defaults, price views, produce-entry clones,
// saved unit states, the described field order that files are written in, and the helpers.

#include <gtest/gtest.h>

#include <any>

#include "ResourcesTestSupport.h"
#include "engine/data/FieldReader.h"
#include "engine/scene/Scene.h"
#include "foundation/GameObjectRecords.h"
#include "foundation/Main.h"
#include "foundation/ResourceTypeRecords.h"
#include "resources/CraftParameters.h"
#include "resources/DataStructures.h"
#include "resources/ExchangeParameters.h"
#include "resources/NeedResource.h"
#include "resources/ProduceResource.h"
#include "resources/UnitData.h"

using namespace game;
using namespace resourcestest;

namespace {

TEST(NeedRecords, NewEntriesCountNothingAndGiveTheirOtherParameter) {
    const NeedResource need;
    EXPECT_EQ(need.CollectablesItemCount(), game::CollectablesItemCount(ResourceType::none, 0));
    EXPECT_EQ(need.FromLevel(), 0);
    // One element is expected, not an empty list: a new NeedResource gives the integer 0, while a
    // new NeedInventoryResource gives the resource type `none`. Callers have to be ready for
    // either kind of value.
    EXPECT_EQ(need.GetOtherParameters(), std::vector<OtherParameter>{0});
    EXPECT_EQ(need.rect, glm::vec4(0.0f));

    const NeedInventoryResource inventoryNeed;
    EXPECT_EQ(inventoryNeed.CollectablesItemCount(), game::CollectablesItemCount(ResourceType::none, 0));
    EXPECT_EQ(inventoryNeed.GetOtherParameters(), std::vector<OtherParameter>{ResourceType::none});
}

// Code that handles prices can work through ICraftItemPrices without knowing which need it has.
// The two constructors take their arguments in a different order: NeedResource starts with the
// count record, NeedInventoryResource ends with it.
TEST(NeedRecords, BothKindsOfNeedAreSeenAlikeAsPriceEntries) {
    const struct {
        const char* what;
        std::shared_ptr<ICraftItemPrices> entry;
        game::CollectablesItemCount count;
        int fromLevel;
        // What this holds depends on the kind of need: the third constructor argument, 4, for the
        // resource need, and the inventory type, Money, for the inventory need.
        OtherParameter other;
    } cases[] = {
        {"resource need", std::make_shared<NeedResource>(game::CollectablesItemCount(ResourceType::tool, 2), 3, 4),
         {ResourceType::tool, 2}, 3, 4},
        {"inventory need",
         std::make_shared<NeedInventoryResource>(1, ResourceType::Money, game::CollectablesItemCount(ResourceType::Money, 40)),
         {ResourceType::Money, 40}, 1, ResourceType::Money},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.entry->CollectablesItemCount(), c.count);
        EXPECT_EQ(c.entry->FromLevel(), c.fromLevel);
        EXPECT_EQ(c.entry->GetOtherParameters(), std::vector<OtherParameter>{c.other});
    }
}

// Clone is shallow. Plain values are copied, the parameter list becomes a new vector of the same
// pointers, the need record is the same object, and the reference to the source object stays
// empty. Whoever edits a clone's need or an existing parameter also edits the original.
TEST(ProduceResourceClone, SharesTheNeedAndTheParameterEntriesButNotTheListOrTheSource) {
    engine::Engine engine;
    engine::Scene& scene = engine.CreateScene("Clone");
    ProduceResource source;
    // A new ProduceResource already owns a need record, so this can be written to without a null
    // check.
    source.needResource->collectablesItemCount = {ResourceType::tool, 1};
    source.produceResourceType = ResourceType::Money;
    source.produceCount = 5;
    source.maxProduceCount = 50;
    source.produceTime = 0.5f;
    source.additionalParametersList = Params({{"Sound", "chop"}});
    // The engine and the scene exist in this test just to supply a real object for this reference.
    // Without it, the empty reference in the clone would prove nothing.
    source.sourceGO = engine::Ref<engine::GameObject>(scene.CreateGameObject("Tree"));

    std::shared_ptr<ProduceResource> clone = source.Clone();
    EXPECT_EQ(clone->produceResourceType, ResourceType::Money);
    EXPECT_EQ(clone->produceCount, 5.0f);
    EXPECT_EQ(clone->maxProduceCount, 50.0f);
    EXPECT_EQ(clone->produceTime, 0.5f);
    EXPECT_FALSE(clone->sourceGO) << "the source object is not copied";

    // The write goes through the clone and is read back through the source, so 7 can only appear
    // there if both point to one need record.
    clone->needResource->collectablesItemCount.count = 7;
    EXPECT_EQ(source.needResource->collectablesItemCount.count, 7.0f) << "the need record is shared";

    // Growing the clone's vector leaves the source's vector with its one element, since the
    // vectors are separate.
    clone->additionalParametersList.push_back(std::make_shared<AdditionalParameters>("Extra", "1"));
    EXPECT_EQ(ParamNames(source.additionalParametersList), std::vector<std::string>{"Sound"}) << "the list is new";
    // This changes the entry itself rather than the vector. Both lists point to it, so the
    // source's lookup by name now finds "saw" instead of "chop".
    clone->additionalParametersList[0]->value = "saw";
    EXPECT_EQ(source.GetValueByTag<std::string>("Sound"), "saw") << "its entries are the same";
}

// The comparison has no tolerance: even 1e-30 makes a vector non-zero. Negative zero still counts
// as zero, because -0.0f == 0.0f in floating-point comparison.
TEST(ExtensionClasses, OnlyAnExactZeroVectorIsZero) {
    const struct {
        Vector3Serialized v;
        bool zero;
    } cases[] = {
        {{0, 0, 0}, true},       {{-0.0f, 0, -0.0f}, true}, {{0, 0, 0.0001f}, false},
        {{1e-30f, 0, 0}, false}, {{0, -0.0001f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.v.x << ", " << c.v.y << ", " << c.v.z << ")");
        EXPECT_EQ(ExtensionClasses::IsVector3SerializedEqualToZero(c.v), c.zero);
    }
    // Three different components are used so that swapping two of them in either conversion would
    // show.
    const glm::vec3 point{1.5f, -2, 3.25f};
    EXPECT_EQ(ExtensionClasses::ConvertToVector3(ExtensionClasses::ConvertToVector3Serialized(point)), point);
}

TEST(UnitDataRecord, SavesItsFieldsByNameAndAnOlderFileKeepsTheMissingOnesAtTheirDefaults) {
    UnitData unit("Employyer");
    unit.isEnable = true;
    unit.pos = {1, 0, 2};
    unit.rot = {0, 90, 0};
    unit.name = "Employyer 1";
    unit.isVisible = true;
    unit.backpackList = {{ResourceType::Money, 3}};
    const nlohmann::json saved = unit;
    // The JSON comparison is by value, so 1 in the text equals a stored 1.0. The resource type is
    // saved as its number, 3 for Money.
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"isEnable": true, "pos": {"x": 1, "y": 0, "z": 2},
        "rot": {"x": 0, "y": 90, "z": 0}, "id": "Employyer", "name": "Employyer 1", "isVisible": true,
        "backpackList": [{"resourceType": 3, "count": 3}]})"));
    EXPECT_EQ(saved.get<UnitData>(), unit);

    // Fields missing from the JSON are no error here: the unit keeps the defaults it was
    // constructed with. That lets a field be added to the record without making existing saves
    // unreadable.
    const UnitData older = nlohmann::json::parse(R"({"id": "Customer", "name": "Customer 4"})").get<UnitData>();
    EXPECT_EQ(older.id, "Customer");
    EXPECT_EQ(older.name, "Customer 4");
    EXPECT_FALSE(older.isEnable);
    EXPECT_TRUE(older.backpackList.empty());

    const ResourceTypeID token{ResourceType::NewService, "IceCreamKiosk"};
    EXPECT_EQ(nlohmann::json(token).get<ResourceTypeID>(), token);
}

// Collects the names a record type describes, in the order it describes them. It works from the
// type alone, so no instance is needed.
template <typename T>
std::vector<std::string> Described() {
    return engine::DescribedFields<T>().Names();
}

// Files write the fields under these names; the order is the records' declaration order.
TEST(RecordFields, EveryRecordDescribesItsFieldsInDeclarationOrder) {
    using Names = std::vector<std::string>;
    // Renaming or reordering a described field fails its row here. A new name also changes what
    // files must contain, so this table has to be edited together with the record.
    const struct {
        const char* record;
        Names described;
        Names expected;
    } cases[] = {
        {"NeedResource", Described<NeedResource>(), {"collectablesItemCount", "fromLevel", "needResourceLevel", "rect"}},
        {"NeedInventoryResource", Described<NeedInventoryResource>(), {"fromLevel", "inventoryType", "collectablesItemCount"}},
        {"NeedOtherResource", Described<NeedOtherResource>(), {"forCraftLevel", "needResource", "needResourceLevel"}},
        {"ProduceResource", Described<ProduceResource>(),
         {"needResource", "produceResourceType", "produceCount", "maxProduceCount", "produceTime",
          "additionalParametersList", "sourceGO"}},
        {"CraftParameters", Described<CraftParameters>(), {"coef", "coefOverridesList", "craftTime", "levelIncrement"}},
        {"CoefOverride", Described<CraftParameters::CoefOverride>(), {"forLevel", "coef"}},
        {"ExchangeParameters", Described<ExchangeParameters>(), {"fromTypes", "toType", "exchangeTime"}},
        {"FromType", Described<ExchangeParameters::FromType>(), {"type", "needCountToUnit"}},
        {"AdditionalParameters", Described<AdditionalParameters>(), {"paramName", "value"}},
        {"IDGameObjectData", Described<IDGameObjectData>(), {"id", "gameObject"}},
        {"ResourceTypeID", Described<ResourceTypeID>(), {"type", "id"}},
        {"ResourceTypeSpriteData", Described<ResourceTypeSpriteData>(), {"resourceType", "sprite"}},
        {"ResourceGOPrefab", Described<ResourceGOPrefab>(), {"resourceType", "gameObject"}},
        {"GameObjectsMatch", Described<GameObjectsMatch>(), {"go1", "go2"}},
        {"UnitData", Described<UnitData>(), {"isEnable", "pos", "rot", "id", "name", "isVisible", "backpackList"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.described, c.expected) << c.record;
    // Checked at compile time: the type has no data members of its own, so there are no fields to
    // describe and it has no row in the table.
    static_assert(std::is_empty_v<DataStructures>);
}

TEST(RecordFields, RecordsReadFromJsonWithSharedNeedsAndNullEntries) {
    engine::ReadEnv env;
    // No file is opened, since the JSON is given inline. The name appears at the start of the
    // error message checked at the end of this test.
    env.file = "records.json";
    const engine::ReadContext ctx(env);

    ProduceResource entry;
    engine::ReadValue(nlohmann::json::parse(R"({"needResource": {"fromLevel": 2}, "produceCount": 3,
        "additionalParametersList": [{"paramName": "A", "value": "1"}, null]})"), entry, ctx);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(entry.needResource, nullptr);
    EXPECT_EQ(entry.needResource->fromLevel, 2);
    EXPECT_EQ(entry.produceCount, 3.0f);
    ASSERT_EQ(entry.additionalParametersList.size(), 2u);
    // The null keeps its place in the list, so the size is 2. Code that walks a loaded list must
    // expect null entries.
    EXPECT_EQ(entry.additionalParametersList[1], nullptr);
    // The value is stored as the text "1" and converted to the type the caller asks for.
    EXPECT_EQ(entry.GetValueByTag<float>("A"), 1.0f) << "a null entry does not break lookups";

    ProduceResource noNeed;
    // An explicit null replaces the need record that a new entry starts with, so an entry that
    // comes from data can have no need at all.
    engine::ReadValue(nlohmann::json::parse(R"({"needResource": null})"), noNeed, ctx);
    EXPECT_EQ(noNeed.needResource, nullptr);
    EXPECT_NE(ProduceResource().needResource, nullptr) << "a new entry has a need record of its own";

    ExchangeParameters recipe;
    engine::ReadValue(nlohmann::json::parse(R"({"fromTypes": [{"type": 5, "needCountToUnit": 2.5}], "toType": 3,
        "exchangeTime": 4})"), recipe, ctx);
    // The numbers in the JSON become enum values: 5 is tool and 3 is Money.
    EXPECT_EQ(recipe, (ExchangeParameters{{{ResourceType::tool, 2.5f}}, ResourceType::Money, 4}));

    // This reader throws at a field it does not know, unlike SaveForm, which collects errors and
    // carries on. The message gives the file, the path with the list index, and the known names in
    // their described order, so the misspelt `cof` can be found from the text alone.
    try {
        CraftParameters params;
        engine::ReadValue(nlohmann::json::parse(R"({"coefOverridesList": [{"forLevel": 1, "cof": 2}]})"), params, ctx);
        ADD_FAILURE() << "a misspelt field was read";
    } catch (const engine::SceneLoadError& e) {
        EXPECT_STREQ(e.what(), "records.json: coefOverridesList[0].cof: unknown field (known: forLevel, coef)");
    }
}

// The data arrives as std::any, which matches only the exact type it holds. Two types are
// converted, a vector of shared needs and a vector of need values. The other kinds in the table,
// even an empty std::any, give an empty list and no exception.
TEST(MainConversions, AListOfNeedsGivesItsCountRecordsAndAnythingElseNothing) {
    // The two needs have different levels, 0 and 1, and both are converted, so the level does not
    // filter the result.
    auto a = std::make_shared<NeedResource>(game::CollectablesItemCount(ResourceType::Money, 25), 0);
    auto b = std::make_shared<NeedResource>(game::CollectablesItemCount(ResourceType::tool, 2), 1);
    using Counts = std::vector<game::CollectablesItemCount>;
    // Order is kept and null needs are skipped: {a, null, b} gives two records, and {b, a} gives
    // them the other way round.
    const struct {
        const char* what;
        std::any data;
        Counts expected;
    } cases[] = {
        {"shared needs", std::vector<std::shared_ptr<NeedResource>>{a, nullptr, b}, {{ResourceType::Money, 25}, {ResourceType::tool, 2}}},
        {"need values", std::vector<NeedResource>{*b, *a}, {{ResourceType::tool, 2}, {ResourceType::Money, 25}}},
        {"empty list", std::vector<std::shared_ptr<NeedResource>>{}, {}},
        {"inventory needs", std::vector<std::shared_ptr<NeedInventoryResource>>{std::make_shared<NeedInventoryResource>()}, {}},
        {"count records", Counts{{ResourceType::Money, 1}}, {}},
        {"one need", a, {}},
        {"nothing", std::any(), {}},
        {"a number", 3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Main::ConvertDataToCollectablesItemCountList(c.data), c.expected) << c.what;
}

}  // namespace
