/*
 * Fills both registries by calling the registration functions of the engine, foundation, resources
 * and world layers, then adds the park's own components. The asset registry gets its entries from
 * the resources layer alone.
 */
#include "park/GameContent.h"

#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "foundation/FoundationComponents.h"
#include "park/BusinessImprovementManager.h"
#include "park/SavingManager.h"
#include "resources/ResourcesAssets.h"
#include "resources/ResourcesComponents.h"
#include "world/WorldComponents.h"

namespace game {

void RegisterGameContent(engine::ComponentRegistry& components, engine::AssetRegistry& assets) {
    engine::RegisterEngineComponents(components);
    RegisterFoundationComponents(components);
    RegisterResourcesAssets(assets);
    RegisterResourcesComponents(components);
    RegisterWorldComponents(components);
    // The string is the name under which content refers to the component, so renaming it breaks
    // scenes that use it.
    components.Register<SavingManager>("SavingManager");
    components.Register<BusinessImprovementManager>("BusinessImprovementManager");
}

}  // namespace game
