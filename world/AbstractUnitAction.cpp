/*
 * Switches a unit from one action to the next and forwards turning, collider search and logging to
 * the owner. Each call resolves the owner handle first, so once the unit is gone it does nothing
 * or returns an empty list. StartAction finishes the previous action while the unit still has its
 * old type.
 */
#include "world/AbstractUnitAction.h"

#include "engine/core/Log.h"
#include "world/AbstractUnit.h"

namespace game {

void AbstractUnitAction::StartAction() {
    AbstractUnit* owner = unit.Get();
    if (!owner) return;
    // Gives null instead of throwing when no shared_ptr owns this action.
    std::shared_ptr<AbstractUnitAction> self = weak_from_this().lock();
    if (owner->unitAction && owner->unitAction != self) {
        // The local copy keeps the previous action alive through both OnFinish calls, even if one
        // changes unitAction.
        const std::shared_ptr<AbstractUnitAction> previous = owner->unitAction;
        previous->OnFinish();
        previous->OnFinish(actionType);
    }
    owner->unitActionType = actionType;
    LogUnitAction(actionType);
    if (!self)
        engine::Log::Error("{}: an action of type {} was not made with std::make_shared and cannot become current",
                           owner->GetName(), ToString(actionType));
    owner->unitAction = self;
}

void AbstractUnitAction::ObjectFinishTurning(glm::vec3 direction, float clamp) {
    if (AbstractUnit* owner = unit.Get())
        owner->ObjectFinishTurning(owner->GetTransform().GetPosition() + direction, -clamp, clamp, true);
}

std::vector<engine::Ref<engine::Collider>> AbstractUnitAction::FindNearColliders(float dist,
                                                                               int layerMask) const {
    const AbstractUnit* owner = unit.Get();
    if (!owner) return {};
    return owner->FindNearColliders(dist, layerMask);
}

void AbstractUnitAction::LogUnitAction(UnitActionType type) const {
    const AbstractUnit* owner = unit.Get();
    if (!owner || !owner->logUnitActionType) return;
    engine::Log::Debug("{}, {}", owner->GetName(), ToString(type));
}

}  // namespace game
