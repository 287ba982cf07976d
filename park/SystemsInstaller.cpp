/*
 * Binds one SystemGetter for the level and attaches a callback that fills it when the container
 * makes it.
 */
#include "park/SystemsInstaller.h"

#include "foundation/Main.h"
#include "foundation/SharedObjects.h"
#include "park/CharacterFactory.h"
#include "park/SystemGetter.h"
#include "resources/AbstractSavingManager.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {

// The references are captured by value while binding runs, so the callback does not read this
// installer later, and changes to its fields after that do not reach the getter.
void SystemsInstaller::InstallBindings(engine::Container& container) {
    container.BindSingleton<SystemGetter>().OnInstantiated(
        [main = main, planner = collectAndCraftFunctions, saving = savingsManager, shared = sharedObjects,
         factory = characterFactory](engine::Container& c, SystemGetter& getter) {
            getter.main = main;
            getter.collectAndCraftFunctions = planner;
            getter.savingsManager = saving;
            getter.sharedObjects = shared;
            getter.characterFactory = factory;
            getter.container = &c;
        });
}

}  // namespace game
