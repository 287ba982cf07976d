#include "foundation/FoundationComponents.h"

#include "engine/ComponentRegistry.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "foundation/ProgressBarUI.h"
#include "foundation/SceneLoader.h"
#include "world/DebugTools.h"  // Main names its DebugTools

namespace game {

void RegisterFoundationComponents(engine::ComponentRegistry& registry) {
    registry.RegisterBase<MainRefs>("MainRefs");
    registry.Register<Initializer>("Initializer");
    registry.Register<Main>("Main");
    registry.Register<ProgressBarUI>("ProgressBarUI");
    registry.Register<SceneLoader>("SceneLoader");
}

}  // namespace game
