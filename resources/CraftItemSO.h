#pragma once
// CraftItemSO: the data asset of a craft item: its type, what each level costs (resource and
// inventory needs, from a level on), which other items it needs, its craft parameters (price
// coefficient per level, craft time) and its tagged parameters ("Name", "Description", ...).
// The park's sublevel asset derives from it and overrides the same operations.

#include <memory>
#include <vector>

#include "resources/CraftParameters.h"
#include "resources/ICraftItemSOData.h"

namespace game {

class CraftItemSO : public ICraftItemSOData {
public:
    static constexpr std::string_view TypeName = "CraftItemSO";

    ResourceType craftItem = ResourceType::none;  // the item's type
    std::vector<std::shared_ptr<NeedResource>> needResourceList;
    std::vector<NeedOtherResource> needOtherResourceList;
    std::vector<std::shared_ptr<NeedInventoryResource>> needInventoryResourceList;
    std::vector<ResourceTypeID> needResourceTypeIDsList;
    TaggedParametersList additionalParamsList;
    std::shared_ptr<CraftParameters> craftParams = std::make_shared<CraftParameters>();
    float distanceToStop = 1;  // world units
    int unitsCount = 10;

    CraftItemSO() = default;

    static void Describe(auto& f) {
        f("craftItem", &CraftItemSO::craftItem)("needResourceList", &CraftItemSO::needResourceList)(
            "needOtherResourceList", &CraftItemSO::needOtherResourceList)(
            "needInventoryResourceList", &CraftItemSO::needInventoryResourceList)(
            "needResourceTypeIDsList", &CraftItemSO::needResourceTypeIDsList)(
            "additionalParamsList", &CraftItemSO::additionalParamsList)("craftParams", &CraftItemSO::craftParams)(
            "distanceToStop", &CraftItemSO::distanceToStop)("unitsCount", &CraftItemSO::unitsCount);
    }

    // In slot order.
    ResourceType GetCraftItemType() const override;
    // New lists of the need entries (the same, shared entries; null entries left out).
    std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedResourceList() const override;
    std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedInventoryResourceList() const override;
    std::shared_ptr<CraftParameters> GetCraftParams() const override;
    float GetDistanceToStop() const override;
    using ITaggedParameters::GetValueByTag;
    std::optional<TagValue> GetValueByTag(std::string_view tag, const std::type_info& returnType) const override;
    TaggedParametersList GetAdditionalParameters() const override;
    std::vector<std::shared_ptr<NeedResource>> GetNeedResourceList() const override;
    std::vector<NeedOtherResource> GetNeedOtherResourceList() const override;
    std::vector<std::shared_ptr<NeedInventoryResource>> GetNeedInventoryResourceList() const override;
    std::vector<ResourceTypeID> GetNeedResourceTypeIDsList() const override;
    int GetUnitsCount() const override;

    const TaggedParametersList* TaggedParameters() const override { return &additionalParamsList; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
