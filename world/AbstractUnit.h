#pragma once
// AbstractUnit: the framework's base of every character that walks the park. It keeps a table of
// abilities by AbilityType, a prioritised list of actions (first = highest), the current action
// and its type (which may name a type that no action of the list has), and a health value.
//
// A unit joins the collect-and-craft planner's unit list in its creation step and leaves it in
// its destroy step (the list holds every live character); its actions are disposed then too.
//
// Every frame, in this order: each ability's Update (table order); the health bar follows the
// unit; then, only while isEnable: when the scene's UnitActionPermissionHandler grants this unit a
// poll, its actions' CheckAction in list order up to the first that answers true; then the current
// action's Update. Every physics step: each ability's FixedUpdate, then (only while isEnable) the
// current action's FixedUpdate. A unit of a scene without a permission handler polls every frame.
//
// Health: -1 at creation means "the unit data's health at start". SetDamage clamps it to
// [0, health] and reports the real change (new - old); at 0 the unit dies: idle, disabled, view
// circle cleared, destroyed at the end of the frame.

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/LineRenderer.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "foundation/Action.h"
#include "foundation/Errors.h"
#include "foundation/IIDExtention.h"
#include "foundation/MainRefs.h"
#include "foundation/ProgressBarUI.h"
#include "world/AbilityType.h"
#include "world/AbstractUnitAbility.h"
#include "world/AbstractUnitAction.h"
#include "world/UnitActionType.h"

namespace game {

class UnitActionPermissionHandler;
class UnitSO;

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
    engine::Ref<ProgressBarUI> healthBar;  // may be absent
    // The view circle's points in the unit's local space (x, y on the circle, z 0.2); empty: none.
    std::vector<glm::vec3> viewCirclePoints;
    engine::Ref<engine::LineRenderer> lineRenderer;  // draws the view circle; found at start, may be absent
    engine::Ref<engine::Animator> animator;  // of the unit's own object, taken at creation; may be absent
    engine::Ref<engine::NavMeshAgent> agent;  // of the unit's own object, taken at creation; may be absent

    static constexpr int ViewCirclePointCount = 37;  // 0..360 degrees in steps of 10, closed
    static constexpr float RadiansToDegrees = 57.29578f;
    static constexpr float DefaultHealth = 100;  // of a unit without unit data

    static void Describe(auto& f) {
        f("isEnable", &AbstractUnit::isEnable)("isNeedSave", &AbstractUnit::isNeedSave)("id", &AbstractUnit::id)(
            "logUnitActionType", &AbstractUnit::logUnitActionType)("health", &AbstractUnit::health)(
            "isApplyHit", &AbstractUnit::isApplyHit)("healthBar", &AbstractUnit::healthBar);
    }

    // IIDExtention. GetID makes a new random GUID (standard text form) when `id` is "".
    void SetID(std::string newId) override { id = std::move(newId); }
    std::string GetID() const override;
    engine::GameObject& GetGameObject() const override { return Component::GetGameObject(); }
    IIDExtention& GetObject() override { return *this; }

    // Creation step: takes the agent and the animator of its own object; joins the planner's unit list.
    void Awake() override;
    // Start step: the base hooks; the first line renderer of its object or children; health
    // from the unit data when -1 (DefaultHealth without one); the view circle of
    // GetWatchingDistance(); the health bar's maximum.
    void Start() override;
    // The frame and physics steps in the order of the top of this file.
    void Update() override;
    void FixedUpdate() override;
    // Destroy step: disposes the actions and leaves the planner's unit list.
    void OnDestroy() override;

    // Keeps the health bar over the unit; the interface's layout places it (no-op here).
    virtual void AlignHealthBar() {}
    // radius 0 clears the circle; otherwise ViewCirclePointCount points (cos, sin) x radius at 0.2.
    // The points go to viewCirclePoints and, when the unit has one, to its line renderer.
    virtual void DrawViewCircle(float radius);
    // health = trunc(health - damage) clamped to [0, health]; dies at 0; then
    // OnHealthChanged(new - old, new). `weapon` is the hitting object, may be null.
    virtual void SetDamage(float damage, engine::Component* weapon = nullptr);
    virtual void Die();
    // Back to full health (trunc(GetMaxHealth())), enabled; OnHealthChanged(new - old, new).
    virtual void Resurrect(int resurrectionIndex);
    // Passes the animation event's value to every ability.
    virtual void SetAnimationPhase(int value);
    // Metres, the radius of the view circle.
    virtual float GetWatchingDistance() const { return 10; }
    // The unit's data asset; null when the unit has none (health then starts at GetMaxHealth()).
    virtual std::shared_ptr<UnitSO> GetUnitData() const { return nullptr; }
    // Sets the animator's boolean parameter `name` (nothing without an animator).
    virtual void PlayAnimation(const std::string& name, bool isPlay);

    // Walks to `point` (or to where `target` is after the delay): waits `delayTime` seconds (>= 0),
    // sets the agent's destination, waits for its path and for arrival (remaining distance at most
    // the stopping distance + 0.1 m), stops the agent and calls OnReachedDestination. A disabled or
    // missing agent (or a target gone) ends it without a call. It runs as a routine of this unit,
    // so it ends when the unit is disabled or destroyed; keep the handle to stop it earlier.
    virtual engine::Routine MoveToTargetCoroutine(glm::vec3 point, std::function<void()> OnReachedDestination,
                                                  float delayTime);
    virtual engine::Routine MoveToTargetCoroutine(engine::Ref<engine::Transform> target,
                                                  std::function<void()> OnReachedDestination, float delayTime);
    virtual engine::RoutineHandle MoveToTarget(glm::vec3 point, std::function<void()> OnReachedDestination = {},
                                               float delayTime = 0);
    virtual engine::RoutineHandle MoveToTarget(engine::Transform& target,
                                               std::function<void()> OnReachedDestination = {}, float delayTime = 0);
    // Destroys the health bar's object (when present), then the unit's (at the end of the frame).
    virtual void DestroyUnit();
    // The unit data's health; 100 without data.
    virtual float GetMaxHealth() const;

    // The signed horizontal angle, degrees in (-180, 180], from the unit's forward to `targetPos`
    // (atan2 of the target's local x and z: right is positive, behind is +-180). When `rotate`,
    // turns the unit about its vertical axis by that angle clamped to [clampMin, clampMax].
    // Returns the unclamped angle.
    float ObjectFinishTurning(glm::vec3 targetPos, float clampMin, float clampMax, bool rotate);
    // Turns the unit toward `targetPos` over `duration` seconds (>= 0): a rotate tween to its
    // current Euler angles plus the unclamped angle on the vertical axis. The tween ends with the
    // unit; keep the handle to end it earlier.
    engine::TweenHandle ObjectFinishTurning(glm::vec3 targetPos, float duration);

    // Every collider that touches a sphere of radius `dist` (metres, >= 0) round the unit's
    // position, on the layers of `layerMask`, triggers included (the unit's own colliders too).
    // Costs every collider of the live scenes: for an action's occasional look round, not per frame.
    std::vector<engine::Ref<engine::Collider>> FindNearColliders(
        float dist, int layerMask = engine::Physics::AllLayers) const;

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

    // The navigation agent, for the world's places and vehicles: switched on or off (death,
    // resurrection, seats); whether it is stopped (true without an agent); a warp to `point`.
    void SetAgentEnabled(bool enabled);
    bool IsAgentStopped() const;
    void WarpAgent(glm::vec3 point);

private:
    // No agent, or one that is switched off (its component or object).
    bool IsAgentDisabled() const;
    // Steps 2 to 5 of the walk, after the delay.
    engine::Routine WalkTo(glm::vec3 point, std::function<void()> OnReachedDestination);

    // Asks the scene's permission handler for this frame's poll; granted without a handler.
    bool AskPollPermission();
    // Polls the actions in list order up to the first that answers true.
    void PollActions();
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
