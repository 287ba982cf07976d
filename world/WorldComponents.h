#pragma once
// The world objects' components that scene files may name.

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterWorldComponents(engine::ComponentRegistry& registry);

}  // namespace game
