#pragma once
// ResourceProducerSO: the data asset of a resource producer: its produce entries, how long it
// takes to recover, its priority for collectors and how many collectors it takes at once.

#include <memory>
#include <vector>

#include "resources/IResourceProducerSOData.h"

namespace game {

class ResourceProducerSO : public IResourceProducerSOData {
public:
    static constexpr std::string_view TypeName = "ResourceProducerSO";

    std::vector<std::shared_ptr<ProduceResource>> itemsList;
    TaggedParametersList additionalParamsList;
    float recoveryTime = 0;  // seconds
    float priority = 0;
    int collectorsCount = 0;
    float distanceToStop = 1;  // world units

    ResourceProducerSO() = default;

    static void Describe(auto& f) {
        f("itemsList", &ResourceProducerSO::itemsList)("additionalParamsList", &ResourceProducerSO::additionalParamsList)(
            "recoveryTime", &ResourceProducerSO::recoveryTime)("priority", &ResourceProducerSO::priority)(
            "collectorsCount", &ResourceProducerSO::collectorsCount)("distanceToStop", &ResourceProducerSO::distanceToStop);
    }

    // `itemsList`.
    std::vector<std::shared_ptr<ProduceResource>> GetProduceResourceList() const override;
    float GetPriority() const override;
    // `collectorsCount`.
    int GetUnitsCount() const override;
    float GetDistanceToStop() const override;
    TaggedParametersList GetAdditionalParameters() const override;
    using ITaggedParameters::GetValueByTag;
    std::optional<TagValue> GetValueByTag(std::string_view tag, const std::type_info& returnType) const override;
    // The need records of the produce entries that have one, in list order, each record once.
    std::vector<std::shared_ptr<NeedResource>> GetNeedResourceList() const override;
    // Not supported by producers: raise NotImplementedError.
    std::vector<NeedOtherResource> GetNeedOtherResourceList() const override;
    std::vector<std::shared_ptr<NeedInventoryResource>> GetNeedInventoryResourceList() const override;
    std::vector<ResourceTypeID> GetNeedResourceTypeIDsList() const override;

    const TaggedParametersList* TaggedParameters() const override { return &additionalParamsList; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
