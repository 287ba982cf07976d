/*
 * Puts the foundation's component classes into the caller's registry, each under a text name. The
 * header only forward-declares the registry, so code that calls this does not pull in the
 * component headers included here.
 */
#include "foundation/FoundationComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "foundation/IDHelper.h"
#include "foundation/IDManager.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"
#include "foundation/ObjectPoolSystem.h"
#include "foundation/PoolableGameObjectProvider.h"
#include "foundation/ProgressBarUI.h"
#include "foundation/SceneLoader.h"
#include "foundation/SharedObjects.h"
#include "foundation/SoundHelper.h"
#include "foundation/SoundMusic.h"

namespace game {

void RegisterFoundationComponents(engine::ComponentRegistry& registry) {
    // MainRefs goes in through RegisterBase because other classes derive from it, as
    // AbstractDebugTools does.
    registry.RegisterBase<MainRefs>("MainRefs");
    // The strings are separate from the class names: renaming a class must leave its string alone,
    // or scenes that use the old name no longer match.
    registry.Register<Initializer>("Initializer");
    registry.Register<Main>("Main");
    registry.Register<ProgressBarUI>("ProgressBarUI");
    registry.Register<SceneLoader>("SceneLoader");
    registry.Register<SharedObjects>("SharedObjects");
    registry.Register<ObjectPoolSystem>("ObjectPoolSystem");
    registry.Register<PoolableGameObjectProvider>("PoolableGameObjectProvider");
    registry.Register<IDHelper>("IDHelper");
    registry.Register<IDManager>("IDManager");
    registry.Register<SoundMusic>("SoundMusic");
    registry.Register<SoundHelper>("SoundHelper");
}

}  // namespace game
