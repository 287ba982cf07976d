#pragma once
// Registers the park's components and data assets for scenes, templates and asset files.

namespace engine {
class AssetRegistry;
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterParkComponents(engine::ComponentRegistry& registry);
void RegisterParkAssets(engine::AssetRegistry& registry);

}  // namespace game
