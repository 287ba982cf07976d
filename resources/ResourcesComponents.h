#pragma once
// The resource model's components that scene files may name: the planner, and the saving manager
// as a reference (it is abstract: each game registers its own concrete one).

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterResourcesComponents(engine::ComponentRegistry& registry);

}  // namespace game
