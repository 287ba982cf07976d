#pragma once
// The framework foundation's components that scene files may name.

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterFoundationComponents(engine::ComponentRegistry& registry);

}  // namespace game
