/*
 * Registers the planner as a component and the saving manager as a base type, under literal names
 * that scene files must match.
 */
#include "resources/ResourcesComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "resources/AbstractSavingManager.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {

void RegisterResourcesComponents(engine::ComponentRegistry& registry) {
    registry.RegisterBase<AbstractSavingManager>("AbstractSavingManager");
    registry.Register<CollectAndCraftFunctions>("CollectAndCraftFunctions");
}

}  // namespace game
