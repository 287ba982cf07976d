#pragma once
// The resource model's data asset types that asset files may name in "type".

namespace engine {
class AssetRegistry;
}

namespace game {

// Registers CraftItemSO, RequiredResourcesSO, ResourceProducerSO, UnitSO and WeaponSO.
void RegisterResourcesAssets(engine::AssetRegistry& registry);

}  // namespace game
