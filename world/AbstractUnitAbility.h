#pragma once
// AbstractUnitAbility: the base of what a unit can do (move, work, collect). A unit keeps its
// abilities by AbilityType and runs their Update every frame and FixedUpdate every physics step.
// Abilities are plain objects owned by their unit's table (std::shared_ptr).
//
// A subclass sets its type in SetAbilityType and calls SetAbilityType() from its own
// constructor: a base constructor cannot reach the subclass's override.

#include "engine/core/Ref.h"
#include "world/AbilityType.h"

namespace game {

class AbstractUnit;

class AbstractUnitAbility {
public:
    AbilityType abilityType = AbilityType::none;
    engine::Ref<AbstractUnit> unit;  // the owner

    explicit AbstractUnitAbility(AbstractUnit* owner) : unit(owner) {}
    AbstractUnitAbility(const AbstractUnitAbility&) = delete;
    AbstractUnitAbility& operator=(const AbstractUnitAbility&) = delete;
    virtual ~AbstractUnitAbility() = default;

    // Virtual operations, in slot order.
    virtual void SetAbilityType() = 0;
    virtual AbilityType GetAbilityType() const { return abilityType; }
    virtual void Update() {}
    virtual void FixedUpdate() {}
    // From the characters' animation events.
    virtual void SetAnimationPhase(int /*value*/) {}
    // The owner; null once it is gone.
    virtual AbstractUnit* GetUnit() const { return unit.Get(); }
};

}  // namespace game
