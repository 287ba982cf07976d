/*
 * Fills two registries handed in by the caller, one for components and one for data assets, and
 * keeps no state of its own.
 */
#include "park/ParkComponents.h"

#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "park/AbstractStartServiceHandle.h"
#include "park/BusinessImprovementManager.h"
#include "park/CharacterFactory.h"
#include "park/Employyer.h"
#include "park/GoodsManager.h"
#include "park/ServiceCraftItem.h"
#include "park/SavingManager.h"
#include "park/ServiceRefsProvider.h"
#include "park/SublevelCraftItemSO.h"
#include "park/SystemGetter.h"
#include "park/SystemsInstaller.h"

namespace game {

// The literals are the names under which the classes are registered, so they have to stay in step
// with the data that uses them.
void RegisterParkComponents(engine::ComponentRegistry& registry) {
    registry.Register<SystemsInstaller>("SystemsInstaller");
    registry.Register<CharacterFactory>("CharacterFactory");
    registry.RegisterBase<AbstractRefsProvider>("AbstractRefsProvider");
    registry.Register<ServiceRefsProvider>("ServiceRefsProvider");
    registry.Register<GoodsManager>("GoodsManager");
    registry.RegisterBase<AbstractStartServiceHandle>("AbstractStartServiceHandle");
    registry.Register<EmptyStartServiceHandle>("EmptyStartServiceHandle");
    // ServiceCraftItem derives from this class and its Describe begins with this class's, so the
    // base's fields belong to a service's data too.
    registry.RegisterBase<SimpleSublevelCraftItem>("SimpleSublevelCraftItem");
    registry.Register<ServiceCraftItem>("ServiceCraftItem");
    registry.Register<Employyer>("Employyer");
    registry.Register<SavingManager>("SavingManager");
    registry.Register<BusinessImprovementManager>("BusinessImprovementManager");
}

void RegisterParkAssets(engine::AssetRegistry& registry) {
    // The name comes from the class's own TypeName, so changing that constant changes the
    // registration too.
    registry.Register<SublevelCraftItemSO>(std::string(SublevelCraftItemSO::TypeName));
}

}  // namespace game
