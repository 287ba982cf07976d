#pragma once
// SystemsInstaller: binds the level's SystemGetter as one shared instance; when the container
// makes it, the scene references of this installer are copied into it and its container is set.

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Installer.h"
#include "foundation/Main.h"
#include "foundation/SharedObjects.h"
#include "park/CharacterFactory.h"
#include "resources/AbstractSavingManager.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {

class SystemsInstaller : public engine::Installer {
public:
    static constexpr std::string_view TypeName = "SystemsInstaller";

    engine::Ref<Main> main;
    engine::Ref<CollectAndCraftFunctions> collectAndCraftFunctions;
    engine::Ref<AbstractSavingManager> savingsManager;
    engine::Ref<SharedObjects> sharedObjects;
    engine::Ref<CharacterFactory> characterFactory;

    static void Describe(auto& f) {
        f("main", &SystemsInstaller::main)("collectAndCraftFunctions",
                                           &SystemsInstaller::collectAndCraftFunctions)(
            "savingsManager", &SystemsInstaller::savingsManager)(
            "sharedObjects", &SystemsInstaller::sharedObjects)("characterFactory",
                                                               &SystemsInstaller::characterFactory);
    }

    void InstallBindings(engine::Container& container) override;
};

}  // namespace game
