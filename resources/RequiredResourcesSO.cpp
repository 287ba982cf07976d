/*
 * Hands out the asset's requirement lists and numbers by value. Callers may reorder or trim a
 * returned vector without touching the asset, but the shared pointers in it still lead to the
 * asset's own entries. Tag lookups go on to the tagged-parameter base.
 */
#include "resources/RequiredResourcesSO.h"

namespace game {

std::vector<std::shared_ptr<NeedResource>> RequiredResourcesSO::GetNeedResourceList() const { return itemsList; }

std::vector<NeedOtherResource> RequiredResourcesSO::GetNeedOtherResourceList() const { return needOtherResourceList; }

std::vector<std::shared_ptr<NeedInventoryResource>> RequiredResourcesSO::GetNeedInventoryResourceList() const {
    return needInventoryList;
}

std::vector<ResourceTypeID> RequiredResourcesSO::GetNeedResourceTypeIDsList() const { return needResourceTypeIDsList; }

float RequiredResourcesSO::GetDistanceToStop() const { return distanceToStop; }

float RequiredResourcesSO::GetStopingDistance() const { return distanceToStop; }

int RequiredResourcesSO::GetUnitsCount() const { return unitsCount; }

TaggedParametersList RequiredResourcesSO::GetAdditionalParameters() const { return additionalParamsList; }

std::optional<TagValue> RequiredResourcesSO::GetValueByTag(std::string_view tag, const std::type_info& returnType) const {
    // The qualified name turns off virtual dispatch; an unqualified call would land in this
    // override again and recurse without end.
    return ITaggedParameters::GetValueByTag(tag, returnType);
}

void RequiredResourcesSO::SetDefaults() { itemsList = {}; }

void RequiredResourcesSO::SetNeedResourceList(const std::vector<std::shared_ptr<NeedResource>>& list) { itemsList = list; }

}  // namespace game
