#pragma once
// SystemGetter: the one holder of the level's shared systems, made once by the systems
// installer (SystemsInstaller) and injected into the park's components that declare it. Every
// field is a handle: it reads null once its system is gone, or when the scene did not set it.

#include "engine/core/Ref.h"
#include "engine/scene/Container.h"

namespace game {

class AbstractSavingManager;
class CharacterFactory;
class CollectAndCraftFunctions;
class Main;
class SharedObjects;

struct SystemGetter {
    engine::Ref<Main> main;
    engine::Ref<CollectAndCraftFunctions> collectAndCraftFunctions;
    engine::Ref<AbstractSavingManager> savingsManager;
    engine::Ref<SharedObjects> sharedObjects;
    engine::Ref<CharacterFactory> characterFactory;
    engine::Ref<engine::Container> container;  // the scene's container
};

}  // namespace game
