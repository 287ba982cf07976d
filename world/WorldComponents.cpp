/*
 * Enters the world classes in the component registry under text names, in two groups: concrete
 * components through Register, abstract bases through RegisterBase.
 */
#include "world/WorldComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "world/AbstractCharacterFactory.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractResourceProducer.h"
#include "world/AbstractStorage.h"
#include "world/AbstractTransport.h"
#include "world/AbstractUnit.h"
#include "world/DebugTools.h"
#include "world/QueueUnitPlace.h"
#include "world/UnitActionPermissionHandler.h"

namespace game {

// The names are string literals, separate from the C++ identifiers: renaming a class leaves its
// registered name as it was, while editing a literal changes the name that scene files have to
// use.
void RegisterWorldComponents(engine::ComponentRegistry& registry) {
    registry.Register<DebugTools>("DebugTools");
    registry.Register<QueueUnitPlace>("QueueUnitPlace");
    registry.Register<UnitActionPermissionHandler>("UnitActionPermissionHandler");
    // Abstract bases: found by references and type tests; the games register their subclasses.
    registry.RegisterBase<AbstractCraftItem>("AbstractCraftItem");
    registry.RegisterBase<AbstractStorage>("AbstractStorage");
    registry.RegisterBase<AbstractResourceProducer>("AbstractResourceProducer");
    registry.RegisterBase<AbstractUnit>("AbstractUnit");
    registry.RegisterBase<AbstractTransport>("AbstractTransport");
    registry.RegisterBase<AbstractCharacterFactory>("AbstractCharacterFactory");
}

}  // namespace game
