/*
 * Runs a character's frame: its abilities work first, then its actions compete by priority and the
 * current one is updated. Abilities run even while the unit is disabled, whereas actions need
 * isEnable, which death clears and resurrection sets. Walking is a coroutine that drives the
 * navigation agent, and the agent's isStopped flag tells others, such as vehicles, whether the
 * unit has come to rest. The agent, animator, line renderer and health bar are weak references
 * tested before use, so a unit can lack some of them.
 */
#include "world/AbstractUnit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Routine.h"
#include "engine/scene/GameObject.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/UnitSO.h"
#include "world/UnitActionPermissionHandler.h"

namespace game {
namespace {

// A version-4 GUID from the run's seeded generator, in its standard text form.
std::string NewGuid() { return engine::NewGuid(engine::Random::Global()); }

}  // namespace

std::string AbstractUnit::GetID() const {
    // The ID is made on first request, even through a const view of the unit.
    if (id.empty()) const_cast<AbstractUnit*>(this)->SetID(NewGuid());
    // Later calls return the same text, since the new ID was stored through SetID.
    return id;
}

void AbstractUnit::Awake() {
    agent = GetComponent<engine::NavMeshAgent>();
    animator = GetComponent<engine::Animator>();
    // The planner is handed this pointer itself, so OnDestroy must take it out again.
    if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get()) planner->AddResourceCollector(this);
}

void AbstractUnit::Start() {
    MainRefs::Start();
    lineRenderer = GetGameObject().GetComponentInChildren<engine::LineRenderer>();
    // Any other value, for example one loaded through Describe, is kept as the starting health.
    if (health == -1) {
        // From the unit data, not GetMaxHealth: units without health (staff) refuse that one.
        const std::shared_ptr<UnitSO> data = GetUnitData();
        health = static_cast<int>(data ? data->GetHealth() : DefaultHealth);
    }
    // The line renderer must have been looked up by now, or the points would be stored without
    // being drawn.
    DrawViewCircle(GetWatchingDistance());
    if (ProgressBarUI* bar = healthBar.Get()) bar->maxValue = GetMaxHealth();
}

void AbstractUnit::Update() {
    // 1. abilities, in the table's order (by index: an ability may add another)
    for (size_t i = 0; i < abilitiesPair.size(); ++i) {
        // The copied pointer keeps the ability alive should its own Update replace or remove its
        // table entry.
        const std::shared_ptr<AbstractUnitAbility> ability = (abilitiesPair.begin() + static_cast<long>(i))->second;
        if (ability) ability->Update();
    }
    // 2. the health bar follows the unit
    if (ProgressBarUI* bar = healthBar.Get()) {
        AlignHealthBar();
        bar->SetValue(static_cast<float>(health));
    }
    // 3. a disabled unit polls and runs no action
    if (!isEnable) return;
    // 4. the actions compete when this frame's poll is granted
    if (AskPollPermission()) PollActions();
    // 5. the current action
    if (const std::shared_ptr<AbstractUnitAction> current = unitAction) current->Update();
}

void AbstractUnit::FixedUpdate() {
    for (size_t i = 0; i < abilitiesPair.size(); ++i) {
        const std::shared_ptr<AbstractUnitAbility> ability = (abilitiesPair.begin() + static_cast<long>(i))->second;
        if (ability) ability->FixedUpdate();
    }
    if (!isEnable) return;
    if (const std::shared_ptr<AbstractUnitAction> current = unitAction) current->FixedUpdate();
}

bool AbstractUnit::AskPollPermission() {
    UnitActionPermissionHandler* handler = GetRef<UnitActionPermissionHandler>();
    return !handler || handler->CanIAskPermission(*this);
}

void AbstractUnit::PollActions() {
    // By index, holding each action: an action's check may start another or change the list.
    for (size_t i = 0; i < unitActionsList.size(); ++i) {
        const std::shared_ptr<AbstractUnitAction> action = unitActionsList[i];
        // The first true ends the poll, so actions of lower priority are not even asked. With
        // three actions of which the second answers true, the third waits for a later poll.
        if (action && action->CheckAction()) return;
    }
}

void AbstractUnit::DrawViewCircle(float radius) {
    viewCirclePoints.clear();
    if (radius == 0) {
        if (engine::LineRenderer* line = lineRenderer.Get()) line->SetPositions(viewCirclePoints);
        return;
    }
    viewCirclePoints.reserve(ViewCirclePointCount);
    for (int i = 0; i < ViewCirclePointCount; ++i) {
        // With radius 10, index 0 gives (10, 0), index 9 gives (0, 10), and index 36 is 360
        // degrees, which falls on index 0 again and closes the circle.
        const float angle = glm::radians(static_cast<float>(i) * 10.0f);
        viewCirclePoints.emplace_back(std::cos(angle) * radius, std::sin(angle) * radius, 0.2f);
    }
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetPositions(viewCirclePoints);
}

void AbstractUnit::SetDamage(float damage, engine::Component* /*weapon*/) {
    const int old = health;
    // Fractions are cut after the subtraction: health 30 and damage 12.5 leave 17.5, stored as 17,
    // and the reported change is -13.
    const float left = std::trunc(static_cast<float>(health) - damage);
    // Damage 50 at health 30 gives -20, clamped to 0. The old health as upper bound means negative
    // damage does not heal. The inner max keeps the bounds in order while health is still -1, as
    // clamp needs low <= high.
    health = static_cast<int>(std::clamp(left, 0.0f, static_cast<float>(std::max(old, 0))));
    // Death comes before the event, so its listeners find the unit already disabled when the new
    // health is 0.
    if (health <= 0) Die();
    // The change actually applied: a hit larger than the health left reports only what it took.
    OnHealthChanged.Invoke(health - old, health);
}

void AbstractUnit::Die() {
    // Runs first so that the current action can finish, or an idle action start, while the unit
    // still counts as enabled and its agent has not been switched off here.
    SetActionTypeForced(UnitActionType::idler);
    isEnable = false;
    isApplyHit = false;
    if (ProgressBarUI* bar = healthBar.Get()) bar->SetValue(static_cast<float>(health));
    SetAgentEnabled(false);
    DrawViewCircle(0);
    DestroyUnit();
}

void AbstractUnit::Resurrect(int /*resurrectionIndex*/) {
    const int old = health;
    health = static_cast<int>(std::trunc(GetMaxHealth()));
    SetAgentEnabled(true);
    isEnable = true;
    isApplyHit = true;
    // Comes last, so listeners see a unit that is enabled and can be hit again. The change counts
    // from the health before: from 0 to 100 it is +100.
    OnHealthChanged.Invoke(health - old, health);
}

void AbstractUnit::SetAgentEnabled(bool enabled) {
    if (engine::NavMeshAgent* a = agent.Get()) a->SetEnabled(enabled);
}

bool AbstractUnit::IsAgentStopped() const {
    const engine::NavMeshAgent* a = agent.Get();
    // A unit without an agent counts as stopped, otherwise a wait for it to stand still would not
    // end.
    return !a || a->isStopped;
}

void AbstractUnit::WarpAgent(glm::vec3 point) {
    engine::NavMeshAgent* a = agent.Get();
    if (a && a->IsActiveAndEnabled() && a->Warp(point)) return;
    GetTransform().SetPosition(point);  // no agent on the mesh: the crowd does not own the position
}

bool AbstractUnit::IsAgentDisabled() const {
    const engine::NavMeshAgent* a = agent.Get();
    return !a || !a->IsActiveAndEnabled();
}

void AbstractUnit::PlayAnimation(const std::string& name, bool isPlay) {
    if (engine::Animator* a = animator.Get()) a->SetBool(name, isPlay);
}

engine::RoutineHandle AbstractUnit::MoveToTarget(glm::vec3 point, std::function<void()> OnReachedDestination,
                                                 float delayTime) {
    return StartCoroutine(MoveToTargetCoroutine(point, std::move(OnReachedDestination), delayTime));
}

engine::RoutineHandle AbstractUnit::MoveToTarget(engine::Transform& target, std::function<void()> OnReachedDestination,
                                                 float delayTime) {
    // The reference, unlike a plain pointer, lets the coroutine notice that the target was
    // destroyed during the delay.
    return StartCoroutine(
        MoveToTargetCoroutine(engine::Ref<engine::Transform>(&target), std::move(OnReachedDestination), delayTime));
}

// The point and the callback are taken by value because the coroutine outlives the call that
// started it.
engine::Routine AbstractUnit::MoveToTargetCoroutine(glm::vec3 point, std::function<void()> OnReachedDestination,
                                                    float delayTime) {
    co_await engine::WaitForSeconds{delayTime};
    engine::Routine walk = WalkTo(point, std::move(OnReachedDestination));  // named: see Routine.h
    co_await std::move(walk);
}

engine::Routine AbstractUnit::MoveToTargetCoroutine(engine::Ref<engine::Transform> target,
                                                    std::function<void()> OnReachedDestination, float delayTime) {
    co_await engine::WaitForSeconds{delayTime};
    const engine::Transform* t = target.Get();
    if (!t) co_return;  // the target went during the delay
    engine::Routine walk = WalkTo(t->GetPosition(), std::move(OnReachedDestination));  // read once, here
    co_await std::move(walk);
}

engine::Routine AbstractUnit::WalkTo(glm::vec3 point, std::function<void()> OnReachedDestination) {
    if (IsAgentDisabled()) co_return;
    // IsAgentStopped answers false from here until arrival sets the flag again.
    agent->isStopped = false;
    agent->SetDestination(point);
    co_await engine::WaitForSeconds{0.1f};
    // The distance is judged only once no path is pending, so an unfinished path is not taken for
    // an arrival. Both waits also end when the agent is lost, since they would otherwise have
    // nothing left to wait for.
    co_await engine::WaitUntil([this] { return IsAgentDisabled() || !agent->PathPending(); });
    // With a stopping distance of 0.5 the walk ends at 0.6 or less.
    co_await engine::WaitUntil(
        [this] { return IsAgentDisabled() || agent->RemainingDistance() <= agent->stoppingDistance + 0.1f; });
    if (IsAgentDisabled()) co_return;
    agent->isStopped = true;
    // Called after the agent is stopped, so a callback that starts a new walk does not have its
    // isStopped value overwritten here.
    if (OnReachedDestination) OnReachedDestination();
}

void AbstractUnit::SetAnimationPhase(int value) {
    for (size_t i = 0; i < abilitiesPair.size(); ++i) {
        const std::shared_ptr<AbstractUnitAbility> ability = (abilitiesPair.begin() + static_cast<long>(i))->second;
        if (ability) ability->SetAnimationPhase(value);
    }
}

void AbstractUnit::DestroyUnit() {
    if (ProgressBarUI* bar = healthBar.Get()) engine::Destroy(&bar->GetGameObject());
    engine::Destroy(&GetGameObject());
}

float AbstractUnit::GetMaxHealth() const {
    const std::shared_ptr<UnitSO> data = GetUnitData();
    return data ? data->GetHealth() : DefaultHealth;
}

float AbstractUnit::ObjectFinishTurning(glm::vec3 targetPos, float clampMin, float clampMax, bool rotate) {
    engine::Transform& transform = GetTransform();
    // In the unit's own space forward is +z and right is +x, so a target at local (1, 0, 1) lies
    // at 45 degrees. Its height plays no part.
    const glm::vec3 local = transform.InverseTransformPoint(targetPos);
    // atan2 keeps the sign behind the unit and is defined at z = 0 (x / z is neither).
    const float angle = (local.x == 0 && local.z == 0) ? 0.0f : std::atan2(local.x, local.z) * RadiansToDegrees;
    if (rotate) {
        // With limits 0 and 30, an angle of 45 turns the unit by 30 while 45 is returned. If the
        // limits are reversed, clampMax wins.
        const float turn = std::min(std::max(angle, clampMin), clampMax);  // no assert on min > max
        transform.SetRotation(transform.GetRotation() * glm::angleAxis(glm::radians(turn), glm::vec3(0, 1, 0)));
    }
    return angle;
}

engine::TweenHandle AbstractUnit::ObjectFinishTurning(glm::vec3 targetPos, float duration) {
    // Only measures: with rotate false the two limits are not used.
    const float angle = ObjectFinishTurning(targetPos, 0, 0, false);
    engine::Transform& transform = GetTransform();
    glm::vec3 euler = transform.GetEulerAngles();
    // The sum is not wrapped: a heading of 350 plus 30 gives 380.
    euler.y += angle;
    // Linked to the unit as well as to its transform: it ends when the unit's component goes.
    return engine::Tween::Rotate(transform, euler, duration).SetLink(*this);
}

std::vector<engine::Ref<engine::Collider>> AbstractUnit::FindNearColliders(float dist, int layerMask) const {
    return engine::Physics::OverlapSphere(GetTransform().GetPosition(), dist, layerMask);
}

void AbstractUnit::OnDestroy() {
    ClearUnitActions();
    if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get())
        planner->RemoveResourceCollector(this);
}

std::shared_ptr<AbstractUnitAction> AbstractUnit::GetUnitAction(UnitActionType type) const {
    for (const auto& action : unitActionsList)
        if (action && action->GetActionType() == type) return action;
    // Null is an ordinary answer, on which SetActionTypeForced bases its choice.
    return nullptr;
}

std::shared_ptr<AbstractUnitAbility> AbstractUnit::GetUnitAbility(AbilityType type) const {
    auto it = abilitiesPair.find(type);
    // Only a missing key throws. An entry that holds a null pointer is returned as it is, so
    // callers must still allow for null.
    if (it == abilitiesPair.end())
        throw KeyNotFoundError(GetName() + " has no " + std::string(ToString(type)) + " ability");
    return it->second;
}

void AbstractUnit::SetActionTypeForced(UnitActionType type) {
    // In this case the method itself changes neither unitAction nor unitActionType, and does not
    // finish the current action.
    if (std::shared_ptr<AbstractUnitAction> action = GetUnitAction(type)) {
        action->StartAction();
        return;
    }
    if (unitAction) {
        // Holds the action through both OnFinish calls, even if the first one clears or replaces
        // unitAction.
        const std::shared_ptr<AbstractUnitAction> current = unitAction;
        current->OnFinish();
        current->OnFinish(type);
        unitAction.reset();
    }
    unitActionType = type;
    if (logUnitActionType) engine::Log::Debug("{}, {}", GetName(), ToString(type));
}

void AbstractUnit::ClearUnitActions() {
    // Dispose must not add or remove list entries, as that would invalidate this loop's iterators.
    for (const auto& action : unitActionsList)
        if (action) action->Dispose();
    unitActionsList.clear();
}

}  // namespace game
