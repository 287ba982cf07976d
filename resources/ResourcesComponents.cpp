#include "resources/ResourcesComponents.h"

#include "engine/ComponentRegistry.h"
#include "resources/AbstractSavingManager.h"

namespace game {

void RegisterResourcesComponents(engine::ComponentRegistry& registry) {
    registry.RegisterBase<AbstractSavingManager>("AbstractSavingManager");
}

}  // namespace game
