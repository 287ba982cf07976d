#pragma once
// ProduceResource: one produce entry of a resource producer's data asset: what it yields, how
// much at once and in total, after how long, and what must be met before it produces.
// Entries are held shared (std::shared_ptr); a producer hands out copies made by Clone().

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/core/Ref.h"
#include "resources/NeedResource.h"
#include "resources/TaggedParameters.h"

namespace game {

class ProduceResource : public ITaggedParameters {
public:
    static constexpr std::string_view TypeName = "ProduceResource";

    std::shared_ptr<NeedResource> needResource = std::make_shared<NeedResource>();  // null: needs nothing
    ResourceType produceResourceType = ResourceType::none;
    float produceCount = 0;     // most given at once
    float maxProduceCount = 0;  // total
    float produceTime = 0;      // seconds before a give
    TaggedParametersList additionalParametersList;
    engine::Ref<engine::GameObject> sourceGO;  // the producer that gave it; set at run time

    ProduceResource() = default;
    ProduceResource(const ProduceResource&) = default;
    ProduceResource& operator=(const ProduceResource&) = default;

    // A new entry with the same need record (shared), type, counts and time, and a new list holding
    // the same parameter entries; `sourceGO` is not copied.
    std::shared_ptr<ProduceResource> Clone() const;

    const TaggedParametersList* TaggedParameters() const override { return &additionalParametersList; }
    std::string TaggedParametersOwner() const override;

    static void Describe(auto& f) {
        f("needResource", &ProduceResource::needResource)("produceResourceType", &ProduceResource::produceResourceType)(
            "produceCount", &ProduceResource::produceCount)("maxProduceCount", &ProduceResource::maxProduceCount)(
            "produceTime", &ProduceResource::produceTime)("additionalParametersList",
                                                          &ProduceResource::additionalParametersList)(
            "sourceGO", &ProduceResource::sourceGO);
    }
};

}  // namespace game
