/*
 * Answers read-only questions about one craft item's data straight from the asset's fields, with
 * no caching or checks. Lists come back as copies, so adding or removing elements in a result
 * leaves the asset unchanged.
 */
#include "resources/CraftItemSO.h"

namespace game {
namespace {

template <typename Entry>
std::vector<std::shared_ptr<ICraftItemPrices>> AsPrices(const std::vector<std::shared_ptr<Entry>>& list) {
    // Converting each pointer to the interface type shares ownership of the entry. Skipping nulls
    // shifts positions: {A, null, B} gives {A, B}, so B moves from index 2 to 1.
    std::vector<std::shared_ptr<ICraftItemPrices>> out;
    out.reserve(list.size());
    for (const auto& entry : list)
        if (entry) out.push_back(entry);
    return out;
}

}  // namespace

ResourceType CraftItemSO::GetCraftItemType() const { return craftItem; }

std::vector<std::shared_ptr<ICraftItemPrices>> CraftItemSO::GetIPricesFromNeedResourceList() const {
    return AsPrices(needResourceList);
}

std::vector<std::shared_ptr<ICraftItemPrices>> CraftItemSO::GetIPricesFromNeedInventoryResourceList() const {
    return AsPrices(needInventoryResourceList);
}

std::shared_ptr<CraftParameters> CraftItemSO::GetCraftParams() const { return craftParams; }

float CraftItemSO::GetDistanceToStop() const { return distanceToStop; }

// The qualified name calls the base implementation directly; an unqualified call would come back
// here and recurse without end.
std::optional<TagValue> CraftItemSO::GetValueByTag(std::string_view tag, const std::type_info& returnType) const {
    return ITaggedParameters::GetValueByTag(tag, returnType);
}

TaggedParametersList CraftItemSO::GetAdditionalParameters() const { return additionalParamsList; }

// Unlike the price lists above, this copy keeps null entries, so callers must check each pointer.
std::vector<std::shared_ptr<NeedResource>> CraftItemSO::GetNeedResourceList() const { return needResourceList; }

std::vector<NeedOtherResource> CraftItemSO::GetNeedOtherResourceList() const { return needOtherResourceList; }

std::vector<std::shared_ptr<NeedInventoryResource>> CraftItemSO::GetNeedInventoryResourceList() const {
    return needInventoryResourceList;
}

std::vector<ResourceTypeID> CraftItemSO::GetNeedResourceTypeIDsList() const { return needResourceTypeIDsList; }

int CraftItemSO::GetUnitsCount() const { return unitsCount; }

}  // namespace game
