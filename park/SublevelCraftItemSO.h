#pragma once
// SublevelCraftItemSO: the data asset of a park service that grows by sublevels: its type, the
// money that buys it (level 0 to 1), its good's base profit and profit growth, what a sublevel
// costs (a base amount that grows by `sublevelCoef` per sublevel bought), how many sublevels may
// be bought at each level, the price of each hired staff member, the upgrade window's icons and
// its tagged parameters ("Name", ...).
//
// As a craft-item asset it has no level prices and no craft parameters: a service's levels come
// from its sublevels (SublevelHelper), and a level 0 service is bought for `purchasePrice`.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CollectablesItemCount.h"
#include "resources/ICraftItemSOData.h"

namespace game {

class SublevelCraftItemSO : public ICraftItemSOData {
public:
    static constexpr std::string_view TypeName = "SublevelCraftItemSO";

    ResourceType craftItemType = ResourceType::none;  // which service this is
    float purchasePrice = 0;                          // money, >= 0
    float baseProfit = 0;                             // money per good before growth
    float profitMultiplicator = 0;                    // read by the profit display
    float profitMultiplicatorCoef = 0;                // profit growth per sublevel
    TaggedParametersList additionalParamsList;
    float distanceToStop = 1;                 // world units
    CollectablesItemCount sublevelBasePrice;  // resource and amount of sublevel 0
    float sublevelCoef = 1;                   // price factor per sublevel bought
    std::vector<int> sublevelsCountInLevel;   // sublevels that may be bought at each level index
    std::vector<float> employyersPrices;      // money for the 1st, 2nd, ... hired staff member
    std::string activeIcon;
    std::string inactiveIcon;
    int constraintSublevel = 0;  // the upgrade window treats the service as complete from here

    SublevelCraftItemSO() = default;

    static void Describe(auto& f) {
        f("craftItemType", &SublevelCraftItemSO::craftItemType)("purchasePrice",
                                                                &SublevelCraftItemSO::purchasePrice)(
            "baseProfit", &SublevelCraftItemSO::baseProfit)("profitMultiplicator",
                                                            &SublevelCraftItemSO::profitMultiplicator)(
            "profitMultiplicatorCoef", &SublevelCraftItemSO::profitMultiplicatorCoef)(
            "additionalParamsList", &SublevelCraftItemSO::additionalParamsList)(
            "distanceToStop", &SublevelCraftItemSO::distanceToStop)("sublevelBasePrice",
                                                                    &SublevelCraftItemSO::sublevelBasePrice)(
            "sublevelCoef", &SublevelCraftItemSO::sublevelCoef)("sublevelsCountInLevel",
                                                                &SublevelCraftItemSO::sublevelsCountInLevel)(
            "employyersPrices", &SublevelCraftItemSO::employyersPrices)("activeIcon",
                                                                        &SublevelCraftItemSO::activeIcon)(
            "inactiveIcon", &SublevelCraftItemSO::inactiveIcon)("constraintSublevel",
                                                                &SublevelCraftItemSO::constraintSublevel);
    }

    // Craft-item data, in slot order.
    ResourceType GetCraftItemType() const override { return craftItemType; }
    // New empty lists: a service's levels are not priced by need lists.
    std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedResourceList() const override {
        return {};
    }
    std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedInventoryResourceList() const override {
        return {};
    }
    // None.
    std::shared_ptr<CraftParameters> GetCraftParams() const override { return nullptr; }
    float GetDistanceToStop() const override { return distanceToStop; }
    using ITaggedParameters::GetValueByTag;
    TaggedParametersList GetAdditionalParameters() const override { return additionalParamsList; }
    std::vector<std::shared_ptr<NeedResource>> GetNeedResourceList() const override { return {}; }
    // Not kept by a service asset: NotImplementedError.
    std::vector<NeedOtherResource> GetNeedOtherResourceList() const override;
    std::vector<std::shared_ptr<NeedInventoryResource>> GetNeedInventoryResourceList() const override;
    std::vector<ResourceTypeID> GetNeedResourceTypeIDsList() const override;
    int GetUnitsCount() const override { return 1; }

    const TaggedParametersList* TaggedParameters() const override { return &additionalParamsList; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
