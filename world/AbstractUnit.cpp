#include "world/AbstractUnit.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {
namespace {

// A version-4 GUID from the run's seeded generator, in its standard text form.
std::string NewGuid() {
    engine::Random& random = engine::Random::Global();
    uint64_t high = random.Next();
    uint64_t low = random.Next();
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // variant 1
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF, high & 0xFFFF,
                       low >> 48, low & 0xFFFFFFFFFFFFull);
}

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
