/*
 * Rejects the three need-list queries that a service asset has no data for, throwing with the
 * asset's label in the message, so a caller cannot mistake the answer for an empty list of needs.
 */
#include "park/SublevelCraftItemSO.h"

namespace game {

std::vector<NeedOtherResource> SublevelCraftItemSO::GetNeedOtherResourceList() const {
    throw NotImplementedError(TaggedParametersOwner() + " keeps no other-item needs");
}

std::vector<std::shared_ptr<NeedInventoryResource>> SublevelCraftItemSO::GetNeedInventoryResourceList()
    const {
    throw NotImplementedError(TaggedParametersOwner() + " keeps no inventory needs");
}

std::vector<ResourceTypeID> SublevelCraftItemSO::GetNeedResourceTypeIDsList() const {
    throw NotImplementedError(TaggedParametersOwner() + " keeps no resource-type ID needs");
}

}  // namespace game
