/*
 * Registers each data asset class under its own TypeName, so changing that constant also changes
 * the name that asset files must use.
 */
#include "resources/ResourcesAssets.h"

#include "engine/data/AssetRegistry.h"
#include "resources/CraftItemSO.h"
#include "resources/RequiredResourcesSO.h"
#include "resources/ResourceProducerSO.h"
#include "resources/UnitSO.h"
#include "resources/WeaponSO.h"

namespace game {

void RegisterResourcesAssets(engine::AssetRegistry& registry) {
    registry.Register<CraftItemSO>(std::string(CraftItemSO::TypeName));
    // TypeName is a string_view, which does not convert to std::string implicitly, hence the
    // explicit construction.
    registry.Register<RequiredResourcesSO>(std::string(RequiredResourcesSO::TypeName));
    registry.Register<ResourceProducerSO>(std::string(ResourceProducerSO::TypeName));
    registry.Register<UnitSO>(std::string(UnitSO::TypeName));
    registry.Register<WeaponSO>(std::string(WeaponSO::TypeName));
}

}  // namespace game
