#pragma once
// AbstractUnitAction: the base of every unit behaviour (collecting, serving, ordering, idling).
// A unit keeps its actions in priority order and polls them; the one whose CheckAction makes it
// the unit's current type runs. Actions are plain objects owned by their unit's action list
// (std::shared_ptr, made with std::make_shared so that StartAction can make itself current).
//
// A subclass sets its type in SetActionType and calls SetActionType() from its own constructor:
// a base constructor cannot reach the subclass's override.

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"
#include "world/UnitActionType.h"

namespace game {

class AbstractUnit;

class AbstractUnitAction : public std::enable_shared_from_this<AbstractUnitAction> {
public:
    engine::Ref<AbstractUnit> unit;  // the owner
    UnitActionType actionType = UnitActionType::none;

    explicit AbstractUnitAction(AbstractUnit* owner) : unit(owner) {}
    AbstractUnitAction(const AbstractUnitAction&) = delete;
    AbstractUnitAction& operator=(const AbstractUnitAction&) = delete;
    virtual ~AbstractUnitAction() = default;

    // Virtual operations, in slot order.
    // Polls the action; answers whether it is the unit's current type afterwards.
    virtual bool CheckAction() = 0;
    // Finishes the unit's other current action (OnFinish(), then OnFinish(this type)), sets the
    // unit's type to this one, writes the action log line and makes this the current action.
    virtual void StartAction();
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void SetActionType() = 0;
    virtual void SetTarget(glm::vec3 /*point*/) {}
    virtual void SetTarget(engine::Transform* /*target*/) {}
    virtual void OnFinish() {}
    virtual void OnFinish(UnitActionType /*actionTypeWhoCallFinish*/) {}
    virtual void Dispose() {}

    UnitActionType GetActionType() const { return actionType; }
    // Turns the unit about its vertical axis toward its position + `direction` by the signed
    // angle clamped to [-clamp, clamp] (degrees, >= 0).
    void ObjectFinishTurning(glm::vec3 direction, float clamp);
    // Every collider within a sphere of radius `dist` (metres) round the unit's position, on the
    // layers of `layerMask` (AbstractUnit::FindNearColliders); none once the unit is gone.
    std::vector<engine::Ref<engine::Collider>> FindNearColliders(
        float dist, int layerMask = engine::Physics::AllLayers) const;
    // Only while the unit's logUnitActionType is set: the debug line "{unit name}, {type name}".
    void LogUnitAction(UnitActionType type) const;
};

}  // namespace game
