#pragma once
// IResourceProducerSOData: the data asset of a resource producer: its produce entries and priority.

#include <memory>
#include <vector>

#include "resources/IScriptableObjectData.h"
#include "resources/ProduceResource.h"

namespace game {

class IResourceProducerSOData : public IScriptableObjectData {
public:
    static constexpr std::string_view TypeName = "IResourceProducerSOData";

    virtual std::vector<std::shared_ptr<ProduceResource>> GetProduceResourceList() const = 0;
    virtual float GetPriority() const = 0;

protected:
    IResourceProducerSOData() = default;
    IResourceProducerSOData(const IResourceProducerSOData&) = default;
    IResourceProducerSOData& operator=(const IResourceProducerSOData&) = default;
};

}  // namespace game
