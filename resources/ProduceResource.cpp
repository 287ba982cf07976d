/*
 * Copies a produce entry field by field and builds its label from the produced type, so a new
 * entry reads "ProduceResource of none".
 */
#include "resources/ProduceResource.h"

#include <fmt/format.h>

namespace game {

std::shared_ptr<ProduceResource> ProduceResource::Clone() const {
    auto copy = std::make_shared<ProduceResource>();
    // Copies the pointer, so a change made to the need record through one entry shows in the
    // other.
    copy->needResource = needResource;
    copy->produceResourceType = produceResourceType;
    copy->produceCount = produceCount;
    copy->maxProduceCount = maxProduceCount;
    copy->produceTime = produceTime;
    copy->additionalParametersList = additionalParametersList;  // a new list of the same entries
    return copy;
}

std::string ProduceResource::TaggedParametersOwner() const {
    return fmt::format("{} of {}", TypeName, ToString(produceResourceType));
}

}  // namespace game
