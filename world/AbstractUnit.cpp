#include "world/AbstractUnit.h"

#include <fmt/format.h>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {
namespace {

// A version-4 GUID from the run's seeded generator, in its standard text form.
std::string NewGuid() { return engine::NewGuid(engine::Random::Global()); }

}  // namespace

std::string AbstractUnit::GetID() const {
    // The ID is made on first request, even through a const view of the unit.
    if (id.empty()) const_cast<AbstractUnit*>(this)->SetID(NewGuid());
    return id;
}

void AbstractUnit::Awake() {
    if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get()) planner->AddResourceCollector(this);
}

void AbstractUnit::OnDestroy() {
    ClearUnitActions();
    if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get())
        planner->RemoveResourceCollector(this);
}

std::shared_ptr<AbstractUnitAction> AbstractUnit::GetUnitAction(UnitActionType type) const {
    for (const auto& action : unitActionsList)
        if (action && action->GetActionType() == type) return action;
    return nullptr;
}

std::shared_ptr<AbstractUnitAbility> AbstractUnit::GetUnitAbility(AbilityType type) const {
    auto it = abilitiesPair.find(type);
    if (it == abilitiesPair.end())
        throw KeyNotFoundError(GetName() + " has no " + std::string(ToString(type)) + " ability");
    return it->second;
}

void AbstractUnit::SetActionTypeForced(UnitActionType type) {
    if (std::shared_ptr<AbstractUnitAction> action = GetUnitAction(type)) {
        action->StartAction();
        return;
    }
    if (unitAction) {
        const std::shared_ptr<AbstractUnitAction> current = unitAction;
        current->OnFinish();
        current->OnFinish(type);
        unitAction.reset();
    }
    unitActionType = type;
    if (logUnitActionType) engine::Log::Debug("{}, {}", GetName(), ToString(type));
}

void AbstractUnit::ClearUnitActions() {
    for (const auto& action : unitActionsList)
        if (action) action->Dispose();
    unitActionsList.clear();
}

}  // namespace game
