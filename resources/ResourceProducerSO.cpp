/*
 * Answers questions about a producer from its produce entries and plain fields. The needed
 * resources are not stored as a list of their own but gathered from the entries on each call. The
 * other need queries throw, since a producer supports only that one kind.
 */
#include "resources/ResourceProducerSO.h"

#include <algorithm>

#include "foundation/Errors.h"

namespace game {

std::vector<std::shared_ptr<ProduceResource>> ResourceProducerSO::GetProduceResourceList() const { return itemsList; }

float ResourceProducerSO::GetPriority() const { return priority; }

int ResourceProducerSO::GetUnitsCount() const { return collectorsCount; }

float ResourceProducerSO::GetDistanceToStop() const { return distanceToStop; }

TaggedParametersList ResourceProducerSO::GetAdditionalParameters() const { return additionalParamsList; }

std::optional<TagValue> ResourceProducerSO::GetValueByTag(std::string_view tag, const std::type_info& returnType) const {
    return ITaggedParameters::GetValueByTag(tag, returnType);
}

std::vector<std::shared_ptr<NeedResource>> ResourceProducerSO::GetNeedResourceList() const {
    std::vector<std::shared_ptr<NeedResource>> out;
    for (const auto& item : itemsList) {
        // Skips null entries and entries that need nothing, so the result holds no null pointers.
        // Comparison is by pointer: with entries needing A, null, A and B the result is A, B,
        // while two separate records with equal contents both stay.
        if (!item || !item->needResource) continue;
        // Clones share their need record: list it once.
        if (std::find(out.begin(), out.end(), item->needResource) == out.end()) out.push_back(item->needResource);
    }
    return out;
}

std::vector<NeedOtherResource> ResourceProducerSO::GetNeedOtherResourceList() const {
    // Throws instead of returning an empty list, which a caller could take for "nothing needed".
    throw NotImplementedError("ResourceProducerSO.GetNeedOtherResourceList is not implemented");
}

std::vector<std::shared_ptr<NeedInventoryResource>> ResourceProducerSO::GetNeedInventoryResourceList() const {
    throw NotImplementedError("ResourceProducerSO.GetNeedInventoryResourceList is not implemented");
}

std::vector<ResourceTypeID> ResourceProducerSO::GetNeedResourceTypeIDsList() const {
    throw NotImplementedError("ResourceProducerSO.GetNeedResourceTypeIDsList is not implemented");
}

}  // namespace game
