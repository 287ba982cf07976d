#include "world/WorldComponents.h"

#include "engine/ComponentRegistry.h"
#include "world/DebugTools.h"

namespace game {

void RegisterWorldComponents(engine::ComponentRegistry& registry) { registry.Register<DebugTools>("DebugTools"); }

}  // namespace game
