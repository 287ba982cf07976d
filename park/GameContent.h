#pragma once
// Everything the game's scenes, templates and data assets may name, registered in one place:
// the park program and the tests that run the default content use the same list.

namespace engine {
class AssetRegistry;
class ComponentRegistry;
}  // namespace engine

namespace game {

void RegisterGameContent(engine::ComponentRegistry& components, engine::AssetRegistry& assets);

}  // namespace game
