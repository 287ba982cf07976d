#include "world/WorldComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractResourceProducer.h"
#include "world/AbstractStorage.h"
#include "world/AbstractUnit.h"
#include "world/DebugTools.h"
#include "world/QueueUnitPlace.h"

namespace game {

void RegisterWorldComponents(engine::ComponentRegistry& registry) {
    registry.Register<DebugTools>("DebugTools");
    registry.Register<QueueUnitPlace>("QueueUnitPlace");
    // Abstract bases: found by references and type tests; the games register their subclasses.
    registry.RegisterBase<AbstractCraftItem>("AbstractCraftItem");
    registry.RegisterBase<AbstractStorage>("AbstractStorage");
    registry.RegisterBase<AbstractResourceProducer>("AbstractResourceProducer");
    registry.RegisterBase<AbstractUnit>("AbstractUnit");
}

}  // namespace game
