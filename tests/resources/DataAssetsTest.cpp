// The data assets made in code: defaults, accessors that answer new lists of the same entries,
// the producer's need records, not-implemented operations, typed access to a handler's asset,
// and the editor helpers that add the expected tagged parameters.

#include <gtest/gtest.h>

#include <functional>

#include "ResourcesTestSupport.h"
#include "foundation/Errors.h"
#include "resources/CraftItemSO.h"
#include "resources/EngineUtilsFunctions.h"
#include "resources/RequiredResourcesSO.h"
#include "resources/ResourceProducerSO.h"
#include "resources/UnitSO.h"
#include "resources/WeaponSO.h"

using namespace game;
using namespace resourcestest;

namespace {

// Fills data assets by hand, with null and repeated entries among them, and reads them back
// through their accessors and interfaces. Entries are held by shared pointers, and comparing two
// such pointers compares identity: that is how the tests tell a new list from new entries. Later
// tests turn to failing calls, where the exception's type and message are both checked, and to the
// editor helpers, which are run over a table of parameter names before and after. This function
// makes one need entry for them, with level 0 as its default starting level.
std::shared_ptr<NeedResource> Need(ResourceType type, float count, int fromLevel = 0) {
    return std::make_shared<NeedResource>(game::CollectablesItemCount(type, count), fromLevel);
}

TEST(DataAssetDefaults, NewAssetsHoldTheirConstructorDefaults) {
    // The assets are const, so only const getters and plain field reads are used and nothing can
    // alter a default before it is checked.
    const CraftItemSO craft;
    EXPECT_EQ(craft.GetCraftItemType(), ResourceType::none);
    EXPECT_EQ(craft.GetDistanceToStop(), 1.0f);
    EXPECT_EQ(craft.GetUnitsCount(), 10);
    // Stops the test on a null pointer, since the next line dereferences it to compare the
    // parameters by value.
    ASSERT_NE(craft.GetCraftParams(), nullptr);
    EXPECT_EQ(*craft.GetCraftParams(), (CraftParameters{1, {}, 1, 0}));
    EXPECT_TRUE(craft.GetAdditionalParameters().empty());

    const RequiredResourcesSO required;
    EXPECT_EQ(required.GetDistanceToStop(), 1.0f);
    EXPECT_EQ(required.GetUnitsCount(), 10);
    EXPECT_TRUE(required.GetNeedResourceList().empty());

    const ResourceProducerSO producer;
    EXPECT_EQ(producer.GetDistanceToStop(), 1.0f);
    EXPECT_EQ(producer.GetUnitsCount(), 0);

    const WeaponSO weapon;
    EXPECT_EQ(weapon.weaponShootPause, 0.5f);
    EXPECT_EQ(weapon.attackDistance, 10.0f);
    EXPECT_EQ(weapon.damage, 1.0f);

    UnitSO unit;
    unit.moveSpeed = 3.5f;
    EXPECT_EQ(unit.GetMoveSpeed(), 3.5f);
    EXPECT_EQ(unit.GetHealth(), 100.0f);
}

TEST(CraftItemSOAccessors, PriceViewsAreNewListsOfTheSameEntries) {
    CraftItemSO asset;
    asset.craftItem = ResourceType::IceCreamKiosk;
    // The null sits in the middle on purpose: leaving it out shifts what follows, so the asset's
    // entry 2 becomes price 1.
    asset.needResourceList = {Need(ResourceType::Money, 25), nullptr, Need(ResourceType::tool, 2, 2)};
    asset.needInventoryResourceList = {std::make_shared<NeedInventoryResource>(
        1, ResourceType::Money, game::CollectablesItemCount(ResourceType::Money, 40))};
    const ICraftItemSOData& data = asset;

    std::vector<std::shared_ptr<ICraftItemPrices>> prices = data.GetIPricesFromNeedResourceList();
    ASSERT_EQ(prices.size(), 2u) << "the null entry is left out";
    EXPECT_EQ(prices[0], asset.needResourceList[0]);
    EXPECT_EQ(prices[1], asset.needResourceList[2]);
    EXPECT_EQ(prices[1]->FromLevel(), 2);
    prices.clear();
    EXPECT_EQ(data.GetIPricesFromNeedResourceList().size(), 2u) << "a caller's change of its list stays its own";

    const auto inventoryPrices = data.GetIPricesFromNeedInventoryResourceList();
    ASSERT_EQ(inventoryPrices.size(), 1u);
    EXPECT_EQ(inventoryPrices[0], asset.needInventoryResourceList[0]);
    EXPECT_EQ(inventoryPrices[0]->GetOtherParameters(), std::vector<OtherParameter>{ResourceType::Money});

    // The lists themselves: copies that hold the asset's entries.
    std::vector<std::shared_ptr<NeedResource>> needs = data.GetNeedResourceList();
    // Lengthens only the local list; the asset keeps its three entries, the null one included.
    needs.push_back(Need(ResourceType::Bus, 1));
    EXPECT_EQ(asset.needResourceList.size(), 3u);
    // The list is a copy but its pointers are shared, so changing the count from 25 to 30 here
    // changes the asset's own entry.
    needs[0]->collectablesItemCount.count = 30;
    EXPECT_EQ(asset.needResourceList[0]->collectablesItemCount.count, 30.0f) << "the entries are the asset's";
    EXPECT_EQ(data.GetCraftItemType(), ResourceType::IceCreamKiosk);
    EXPECT_EQ(data.GetCraftParams(), asset.craftParams);
}

TEST(RequiredResourcesSOAccessors, InventoryNeedsStoppingDistanceAndTheNeedListSetters) {
    RequiredResourcesSO asset;
    asset.needInventoryList = {std::make_shared<NeedInventoryResource>()};
    asset.needOtherResourceList = {{2, ResourceType::Turnstile, 1}};
    asset.distanceToStop = 2.5f;
    asset.itemsList = {Need(ResourceType::tool, 1)};

    EXPECT_EQ(asset.GetNeedInventoryResourceList(), asset.needInventoryList);
    EXPECT_EQ(asset.GetNeedOtherResourceList(), asset.needOtherResourceList);
    // Both distance getters answer from the one distanceToStop field.
    EXPECT_EQ(asset.GetStopingDistance(), 2.5f);
    EXPECT_EQ(asset.GetDistanceToStop(), 2.5f);

    std::vector<std::shared_ptr<NeedResource>> list = {Need(ResourceType::Money, 5), Need(ResourceType::tool, 3)};
    asset.SetNeedResourceList(list);
    // The caller's list drops to one entry while the asset still has two. Entry 0 stays in both,
    // which allows the identity check below.
    list.pop_back();
    ASSERT_EQ(asset.GetNeedResourceList().size(), 2u) << "the asset keeps a copy of the list";
    EXPECT_EQ(asset.GetNeedResourceList()[0], list[0]) << "of the same entries";

    // Resets the list that was just set with two entries; the inventory need assigned at the top
    // has to survive.
    asset.SetDefaults();
    EXPECT_TRUE(asset.GetNeedResourceList().empty());
    EXPECT_EQ(asset.needInventoryList.size(), 1u) << "only the need list is reset";
}

TEST(ResourceProducerSOAccessors, NeedRecordsOfTheEntriesInOrderEachOnce) {
    ResourceProducerSO asset;
    auto wood = std::make_shared<ProduceResource>();
    wood->needResource = Need(ResourceType::tool, 1);
    auto free = std::make_shared<ProduceResource>();
    free->needResource = nullptr;
    auto money = std::make_shared<ProduceResource>();
    money->needResource = Need(ResourceType::Money, 2);
    // Six entries come down to two need records. The free one has no need, the null is skipped,
    // and wood's clone and the second money add nothing new. The order is that of first
    // appearance: wood, then money.
    asset.itemsList = {wood, free, wood->Clone(), nullptr, money, money};
    asset.collectorsCount = 3;
    asset.priority = 2;

    const IResourceProducerSOData& data = asset;
    EXPECT_EQ(data.GetNeedResourceList(), (std::vector<std::shared_ptr<NeedResource>>{wood->needResource, money->needResource}));
    // Unlike the need records, the produce list is answered in full, with its null and its
    // repeats.
    EXPECT_EQ(data.GetProduceResourceList(), asset.itemsList);
    // The producer's units count is answered from collectorsCount.
    EXPECT_EQ(data.GetUnitsCount(), 3);
    EXPECT_EQ(data.GetPriority(), 2.0f);

    // Each row pairs a call with the operation name that its exception has to carry, so one loop
    // checks both the type and the message.
    const struct {
        const char* operation;
        std::function<void()> call;
    } notImplemented[] = {
        {"ResourceProducerSO.GetNeedOtherResourceList", [&] { data.GetNeedOtherResourceList(); }},
        {"ResourceProducerSO.GetNeedInventoryResourceList", [&] { data.GetNeedInventoryResourceList(); }},
        {"ResourceProducerSO.GetNeedResourceTypeIDsList", [&] { data.GetNeedResourceTypeIDsList(); }},
    };
    for (const auto& c : notImplemented) {
        try {
            c.call();
            // Reached only if the call returns normally. An exception of another type is not
            // caught here and fails the test by leaving its body.
            ADD_FAILURE() << c.operation << " answered";
        } catch (const NotImplementedError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.operation) + " is not implemented");
        }
    }
}

// A world object with a data asset, as craft items, containers and producers are.
class AssetHandler : public ISODataHandler {
public:
    // Starts out null and is public, so a test can check the handler without an asset first and
    // then give it one.
    std::shared_ptr<IScriptableObjectData> data;
    std::shared_ptr<IScriptableObjectData> GetScriptableObjectData() const override { return data; }
};

TEST(SODataHandler, TheAssetAsItsOwnClassOrABaseAndOtherClassesRaise) {
    AssetHandler handler;
    EXPECT_EQ(handler.GetSOData<CraftItemSO>(), nullptr) << "none stays none";
    auto asset = std::make_shared<CraftItemSO>();
    handler.data = asset;
    EXPECT_EQ(handler.GetSOData<CraftItemSO>(), asset);
    // Asking for the interface gives the same object as asking for the concrete class; only the
    // pointer's type differs.
    EXPECT_EQ(handler.GetSOData<ICraftItemSOData>(), asset);
    try {
        handler.GetSOData<RequiredResourcesSO>();
        ADD_FAILURE() << "a craft item's asset was answered as required resources";
    } catch (const InvalidCastError& e) {
        // The message names the asset's actual class first and the requested class second.
        EXPECT_STREQ(e.what(), "CraftItemSO is not a RequiredResourcesSO");
    }
}

TEST(EngineUtilsFunctionsHelpers, ParametersAreAddedUnlessOneWhoseNameContainsTheTagExists) {
    using Names = std::vector<std::string>;
    using Helper = void (*)(ITaggedParameters&);
    // Matching is by substring and case-sensitive, and missing names are appended behind the
    // existing ones. ShortName contains Name, so only Description is added; lower-case name and
    // description match nothing, so both capitalised names follow them and the list grows from two
    // to four.
    const struct {
        const char* what;
        Helper helper;
        Names before;
        Names after;
    } cases[] = {
        {"empty list", EngineUtilsFunctions::AddNameDescriptionParamsToSO, {}, {"Name", "Description"}},
        {"a name-like tag counts", EngineUtilsFunctions::AddNameDescriptionParamsToSO, {"ShortName"},
         {"ShortName", "Description"}},
        {"both there", EngineUtilsFunctions::AddNameDescriptionParamsToSO, {"Description", "Name"}, {"Description", "Name"}},
        {"case matters", EngineUtilsFunctions::AddNameDescriptionParamsToSO, {"name", "description"},
         {"name", "description", "Name", "Description"}},
        {"other tags", EngineUtilsFunctions::AddOpenTimeParamsToSO, {"Name"}, {"Name", "OpenTime"}},
        {"an open-time-like tag counts", EngineUtilsFunctions::AddOpenTimeParamsToSO, {"OpenTimeSeconds"},
         {"OpenTimeSeconds"}},
    };
    for (const auto& c : cases) {
        // Adds the row's description to any failure in this pass, as all rows share the same
        // assertion.
        SCOPED_TRACE(c.what);
        RequiredResourcesSO asset;
        // The value "x" is only a filler: the comparison below looks at names and their order, not
        // at values.
        for (const std::string& name : c.before) asset.additionalParamsList.push_back(std::make_shared<AdditionalParameters>(name, "x"));
        c.helper(asset);
        EXPECT_EQ(ParamNames(asset.additionalParamsList), c.after);
    }

    UnitSO unit;
    // Both helpers run on one asset: the second has to leave the parameters of the first in place,
    // and all three are then read back.
    EngineUtilsFunctions::AddNameDescriptionParamsToSO(unit);
    EngineUtilsFunctions::AddOpenTimeParamsToSO(unit);
    EXPECT_EQ(unit.GetValueByTag<std::string>("Name"), "Write Name In SO");
    EXPECT_EQ(unit.GetValueByTag<std::string>("Description"), "Write Description In SO");
    // The opening time is stored as a number and read as a float, while the two texts above are
    // read as strings.
    EXPECT_EQ(unit.GetValueByTag<float>("OpenTime"), 1.0f);

    WeaponSO weapon;  // no parameter list: left unchanged
    EngineUtilsFunctions::AddNameDescriptionParamsToSO(weapon);
    EngineUtilsFunctions::AddOpenTimeParamsToSO(weapon);
    // The answer is null, not an empty list, so the helpers return without adding anything or
    // creating a list.
    EXPECT_EQ(weapon.TaggedParameters(), nullptr);
}

}  // namespace
