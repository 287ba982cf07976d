#pragma once
// AbstractResourceProducer: the framework's base of a world object that yields resources to
// collectors (a tree, a rock, a container's loot). Declared here with what the planner and the
// collector ability read of it: its scene object and its producer data asset (priority, produce
// entries). Producing, reservations and recovery come with the resource producers.

#include <memory>
#include <string_view>

#include "foundation/MainRefs.h"
#include "resources/IResourceProducerSOData.h"
#include "resources/IScriptableObjectData.h"

namespace game {

class AbstractResourceProducer : public MainRefs, public ISODataHandler {
public:
    static constexpr std::string_view TypeName = "AbstractResourceProducer";

    // The producer's data asset; null when it has none.
    virtual std::shared_ptr<IResourceProducerSOData> GetSOData() const = 0;
    using ISODataHandler::GetSOData;
    std::shared_ptr<IScriptableObjectData> GetScriptableObjectData() const override { return GetSOData(); }
};

}  // namespace game
