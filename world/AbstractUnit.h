#pragma once
// AbstractUnit: the framework's base of every character that walks the park. It keeps a table of
// abilities by AbilityType, a prioritised list of actions (first = highest), the current action
// and its type (which may name a type that no action of the list has), and a health value.
//
// A unit joins the collect-and-craft planner's unit list in its creation step and leaves it in
// its destroy step (the list holds every live character); its actions are disposed then too.
//
// So far this holds the unit's plain data, its ability table and lookups, its ID and forcing an
// action type. Movement, navigation agent, animator, health bar, damage, the action polling under
// the permission quota and the per-frame and physics steps come with the units.

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/Action.h"
#include "foundation/Errors.h"
#include "foundation/IIDExtention.h"
#include "foundation/MainRefs.h"
#include "world/AbilityType.h"
#include "world/AbstractUnitAbility.h"
#include "world/AbstractUnitAction.h"
#include "world/UnitActionType.h"

namespace game {

class AbstractUnit : public MainRefs, public IIDExtention {
public:
    static constexpr std::string_view TypeName = "AbstractUnit";

    bool isEnable = false;           // the unit works (polls and updates actions) only while set
    bool isNeedSave = false;         // kept for the save records
    std::string id;                  // made on first request
    bool logUnitActionType = false;  // a debug log line on every action-type change
    UnitActionType unitActionType = UnitActionType::idler;
    std::shared_ptr<AbstractUnitAction> unitAction;                   // the current action; null: none
    std::vector<std::shared_ptr<AbstractUnitAction>> unitActionsList;  // priority order
    int health = -1;                 // -1: taken from the unit data at start
    bool isApplyHit = true;
    engine::Ref<engine::Transform> target;  // current target object of the actions
    Action<int, int> OnHealthChanged;       // (change, new health)
    // The subclasses replace it when they build their abilities; kept in insertion order.
    tsl::ordered_map<AbilityType, std::shared_ptr<AbstractUnitAbility>> abilitiesPair;
    glm::vec3 circlePoint{0.0f};  // last point chosen around a target

    static void Describe(auto& f) {
        f("isEnable", &AbstractUnit::isEnable)("isNeedSave", &AbstractUnit::isNeedSave)("id", &AbstractUnit::id)(
            "logUnitActionType", &AbstractUnit::logUnitActionType)("health", &AbstractUnit::health);
    }

    // IIDExtention. GetID makes a new random GUID (standard text form) when `id` is "".
    void SetID(std::string newId) override { id = std::move(newId); }
    std::string GetID() const override;
    engine::GameObject& GetGameObject() const override { return Component::GetGameObject(); }
    IIDExtention& GetObject() override { return *this; }

    // Creation step: joins the planner's unit list.
    void Awake() override;
    // Destroy step: disposes the actions and leaves the planner's unit list.
    void OnDestroy() override;

    // The first action of the list of `type`; null when none.
    std::shared_ptr<AbstractUnitAction> GetUnitAction(UnitActionType type) const;
    // The ability under `type`; KeyNotFoundError when there is none (a caller error).
    std::shared_ptr<AbstractUnitAbility> GetUnitAbility(AbilityType type) const;
    // The ability under `type` as a T: KeyNotFoundError when absent, InvalidCastError when it is
    // not a T.
    template <typename T>
    std::shared_ptr<T> GetUnitAbility(AbilityType type) const;
    // The first ability of the table that is a T; null when none.
    template <typename T>
    std::shared_ptr<T> GetUnitAbility() const;
    // The ability under `type` as a T; null when absent or not a T (for callers that ask).
    template <typename T>
    std::shared_ptr<T> FindUnitAbility(AbilityType type) const;

    // When an action of the list has `type`, starts it. Otherwise finishes the current action
    // (OnFinish(), then OnFinish(type)) and clears it, sets the type and writes the action log line.
    virtual void SetActionTypeForced(UnitActionType type);
    // Disposes every action, then empties the list.
    void ClearUnitActions();
};

template <typename T>
std::shared_ptr<T> AbstractUnit::GetUnitAbility(AbilityType type) const {
    std::shared_ptr<AbstractUnitAbility> ability = GetUnitAbility(type);
    auto typed = std::dynamic_pointer_cast<T>(ability);
    if (ability && !typed)
        throw InvalidCastError(GetName() + ": the " + std::string(ToString(type)) + " ability is not of the class asked for");
    return typed;
}

template <typename T>
std::shared_ptr<T> AbstractUnit::GetUnitAbility() const {
    for (const auto& [type, ability] : abilitiesPair)
        if (auto typed = std::dynamic_pointer_cast<T>(ability)) return typed;
    return nullptr;
}

template <typename T>
std::shared_ptr<T> AbstractUnit::FindUnitAbility(AbilityType type) const {
    auto it = abilitiesPair.find(type);
    return it == abilitiesPair.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
}

}  // namespace game
