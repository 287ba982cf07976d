/*
 * Implements the level's root component. Once initialisation is done it passes start-up to the
 * saving manager and, in debug mode, to the debug tools. From then on Update moves the camera
 * while an alignment with a positive speed is pending, and OnEndAlignCamera clears that state,
 * restores the gestures and tells the listeners. Delayed actions are coroutines started on this
 * component; the forms with an owner add a check of that owner before each call. The terrain,
 * circle and list queries keep no state between calls.
 */
#include "foundation/Main.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "engine/input/TouchCamera.h"
#include "foundation/EventBus.h"
#include "foundation/IAgentCirclePoint.h"
#include "foundation/ILevelSaving.h"
#include "resources/NeedResource.h"

namespace game {

engine::Ref<Main> Main::shared;

namespace {

constexpr int kTerrainLayerMask = 1 << 12;
// The alignment ends once the camera moves less than this per frame (world units).
constexpr float kAlignmentSettleDistance = 0.1f;

}  // namespace

void Main::Awake() {
    // Set before reporting, because this report may be the one that opens the gate: the hooks of
    // other components then run inside the next call and may already need `shared`.
    shared = this;
    ReportReadyToInitializer();
}

// Through the interface that the saving manager (higher up, in resources/) implements. Asked at
// start and at level end only: one scene search each.
ILevelSaving* Main::savingManager() { return GetScene().FindObjectOfType<ILevelSaving>(true); }

void Main::OnInitializeFinished() {
    AbstractDebugTools* tools = debugTools.Get();
    const bool debug = tools && tools->isDebugActive;
    ILevelSaving* manager = savingManager();
    if (!manager) {
        engine::Log::Warning("Main: the level has no saving manager; nothing is loaded or saved");
        // The debug state does not depend on saving, so it is set up even in a level without a
        // manager.
        if (debug) tools->SetDebugData();
        return;
    }
    manager->StartLevelSaving(debug);
    if (debug) tools->SetDebugData();
}

void Main::OnDestroy() {
    EventBus::Dispose();
    // Only the current holder clears the pointer. If a newer Main has already taken it in its
    // Awake, the end of the older one must leave it alone.
    if (shared == this) shared = nullptr;
}

// ---- camera ----------------------------------------------------------------------------------

template <typename F>
void Main::ForEachGesture(F&& f) const {
    engine::Camera* camera = mainCamera.Get();
    if (!camera) return;
    if (auto* drag = camera->GetComponent<engine::CameraDragGesture>()) f(*drag);
    if (auto* pinch = camera->GetComponent<engine::CameraPinchGesture>()) f(*pinch);
}

void Main::SwitchTouchCamera(bool enabled) {
    ForEachGesture([&](engine::Component& gesture) { gesture.SetEnabled(enabled); });
}

// Only records the goal; Update does the moving. A call made during an alignment replaces the goal
// and the speed. The offset shifts the goal along world Z: a target at z 10 with offsetZ -3 is
// stored as z 7.
void Main::AlignCameraOnTarget(glm::vec3 targetPos, bool touchCameraInclude, bool /*onEndActionEnable*/,
                               float speed, float offsetZ) {
    if (touchCameraInclude) SwitchTouchCamera(false);
    // A later alignment without the flag must not forget that the gestures are off: they come
    // back only when the alignment ends.
    const bool disabled = touchCameraInclude || (alignTargetData.speed > 0 && alignTargetData.dragPinchDisabled);
    alignTargetData = {speed, targetPos + glm::vec3(0, 0, 1) * offsetZ, disabled};
}

// Keeps the camera's rotation and looks for the spot at its present height from which it faces the
// target, then goes the fraction `lerpTime` of the way there. The distance is measured afresh from
// the current position, so the goal itself shifts from one step to the next.
void Main::AlignCameraOnTargetLerp(engine::Transform& camTr, glm::vec3 targetPos, float lerpTime) {
    const glm::vec3 p = camTr.GetPosition();
    const glm::vec3 euler = camTr.GetEulerAngles();
    const float pitch = glm::radians(euler.x);
    const float yaw = glm::radians(euler.y);
    const float d = glm::distance(p, targetPos);
    // The sine of 90 degrees minus the pitch is the cosine of the pitch, which gives the ground
    // part of the distance. With pitch 60, yaw 0 and distance 20 it is 10, so the goal lies 10
    // units behind the target on Z.
    const float horizontal = std::sin(glm::half_pi<float>() - pitch) * d;
    const float goalX = targetPos.x + std::sin(glm::two_pi<float>() - yaw) * horizontal;
    const float goalZ = targetPos.z - std::cos(glm::two_pi<float>() - yaw) * horizontal;
    // A long frame can push speed times delta time past 1, which would carry the camera beyond the
    // goal. Speed 5 over 0.3 s gives 1.5 and is used as 1, landing on the goal.
    const float t = std::clamp(lerpTime, 0.0f, 1.0f);
    camTr.SetPosition({p.x + t * (goalX - p.x), p.y, p.z + t * (goalZ - p.z)});
}

void Main::OnEndAlignCamera() {
    // Reset and take the listeners first: a listener may start the next alignment.
    const bool restoreGestures = alignTargetData.dragPinchDisabled;
    alignTargetData = {};
    Action<> listeners = std::exchange(OnCameraEndAlign, {});
    // The gestures come back before the listeners run. In the other order, a listener that starts
    // a new alignment with the gestures off would have them switched on again under it.
    if (restoreGestures) SwitchTouchCamera(true);
    listeners.Invoke();
}

void Main::Update() {
    // Written as a negation so that a speed that is not a number also counts as no alignment.
    if (!(alignTargetData.speed > 0)) return;
    engine::Camera* camera = mainCamera.Get();
    if (!camera) return;
    engine::Transform& camTr = camera->GetTransform();
    AlignCameraOnTargetLerp(camTr, alignTargetData.target, alignTargetData.speed * engine::Time::DeltaTime());
    const glm::vec3 now = camTr.GetPosition();
    // The end is judged by the movement since the last check, not by the distance left. Steps
    // shrink as the goal nears: 1.5 units away with a fraction of 0.05, the step is 0.075, which
    // is under the limit and ends the alignment there.
    if (glm::distance(now, camPos) <= kAlignmentSettleDistance)
        OnEndAlignCamera();
    else
        camPos = now;
}

// ---- delayed actions -------------------------------------------------------------------------

engine::Routine Main::ActionCoroutine(std::function<void()> action, float delay) {
    // The function was taken by value, so it lives in the coroutine's frame and outlasts the
    // caller's own copy during the wait.
    co_await engine::WaitForSeconds{delay};
    if (action) action();
}

engine::Routine Main::ActionCoroutine(std::function<void()> action, std::function<bool()> func) {
    // A named wait: g++ 12 destroys a braced temporary in a co_await twice, which frees a
    // condition that does not fit in std::function's own buffer twice.
    engine::WaitUntil until{std::move(func)};
    co_await std::move(until);
    if (action) action();
}

// The time in each pair is the wait after its action. With delay 1 and the pairs (A, 2) and (B,
// 3), A runs at about 1 s, B at about 3 s, and the routine ends at about 6 s.
engine::Routine Main::ActionCoroutine(std::vector<std::pair<std::function<void()>, float>> actions, float delay) {
    co_await engine::WaitForSeconds{delay};
    for (auto& [action, wait] : actions) {
        if (action) action();
        co_await engine::WaitForSeconds{wait};
    }
}

engine::RoutineHandle Main::Invoke(std::function<void()> action, float delay) {
    return StartCoroutine(ActionCoroutine(std::move(action), delay));
}

engine::RoutineHandle Main::InvokeWaitUntil(std::function<void()> action, std::function<bool()> func) {
    return StartCoroutine(ActionCoroutine(std::move(action), std::move(func)));
}

engine::RoutineHandle Main::InvokeDelayedActions(std::vector<std::pair<std::function<void()>, float>> actions,
                                                 float delay) {
    return StartCoroutine(ActionCoroutine(std::move(actions), delay));
}

namespace {

// A delayed call of `owner` may run: as a routine of the owner could.
bool OwnerMayCall(const engine::Ref<engine::Component>& owner) {
    const engine::Component* c = owner.Get();
    return c && c->CanRunRoutines();
}

// The owner's action, called only while the owner may call.
std::function<void()> OwnedCall(const engine::Ref<engine::Component>& owner, std::function<void()> action) {
    // The owner is checked when the call falls due, not when it is scheduled, so an owner disabled
    // and enabled again in the meantime still gets its call.
    return [owner, action = std::move(action)] {
        if (action && OwnerMayCall(owner)) action();
    };
}

// Here a failed check ends the routine, so the later actions stay dropped even if the owner is
// enabled again. The check is made only when an action is due; a short disabling between two
// actions goes unnoticed.
engine::Routine OwnedActions(engine::Ref<engine::Component> owner,
                             std::vector<std::pair<std::function<void()>, float>> actions, float delay) {
    co_await engine::WaitForSeconds{delay};
    for (auto& [action, wait] : actions) {
        if (!OwnerMayCall(owner)) co_return;
        if (action) action();
        co_await engine::WaitForSeconds{wait};
    }
}

}  // namespace

engine::RoutineHandle Main::Invoke(engine::Component& owner, std::function<void()> action, float delay) {
    return StartCoroutine(ActionCoroutine(OwnedCall(&owner, std::move(action)), delay));
}

engine::RoutineHandle Main::InvokeWaitUntil(engine::Component& owner, std::function<void()> action,
                                            std::function<bool()> func) {
    const engine::Ref<engine::Component> ref(&owner);
    // The condition is the owner's too: once the owner is gone it is not asked, the wait just ends.
    std::function<bool()> until = [ref, func = std::move(func)] {
        // The owner is tested first so that `func` is not run on behalf of a dead one. An empty
        // condition counts as met. When the wait ends because of the owner, OwnedCall tests it
        // again and runs nothing.
        return !OwnerMayCall(ref) || !func || func();
    };
    return StartCoroutine(ActionCoroutine(OwnedCall(ref, std::move(action)), std::move(until)));
}

engine::RoutineHandle Main::InvokeDelayedActions(engine::Component& owner,
                                                 std::vector<std::pair<std::function<void()>, float>> actions,
                                                 float delay) {
    return StartCoroutine(OwnedActions(&owner, std::move(actions), delay));
}

// ---- scene -----------------------------------------------------------------------------------

int Main::GetSceneIndex() { return engine::SaveFiles::Load<int>("sceneIndex", 0); }

std::string Main::GetSceneName() { return engine::SceneManager::GetActiveSceneName(); }

engine::GameObject* Main::GetWorldGO() const {
    if (engine::GameObject* world = GetScene().FindByPath("World")) return world;
    return GetScene().Find("World");
}

void Main::EndLevel() {
    // Saving comes before the scene request, so the manager writes while its level is still there.
    // Without a manager the level still ends, unsaved.
    if (ILevelSaving* manager = savingManager()) manager->SaveAtLevelEnd();
    engine::SceneManager::LoadSceneAsync("Loading Scene");
}

// ---- navigation and terrain ------------------------------------------------------------------

glm::vec3 Main::GetPositionOverTerrain(glm::vec3 pos) {
    engine::RaycastHit hit;
    // The ray starts 50 above `pos` and is 100 long, so it finds terrain up to 50 above or below:
    // for y 10, from y 60 down to y -40. A miss has no sign of its own beyond the zero point.
    if (engine::Physics::Raycast(pos + glm::vec3(0, 1, 0) * 50.0f, glm::vec3(0, -1, 0), hit, 100.0f,
                                 kTerrainLayerMask))
        return hit.point;
    return glm::vec3(0.0f);
}

bool Main::IsPointBehindObstacle(glm::vec3 centerPoint, glm::vec3 circlePoint, float radius,
                                 const engine::Transform& obj) {
    const glm::vec3 up(0, 1, 0);
    // The ray runs past the circle point by the radius and a little more. With the point 2 from
    // the centre and radius 2 it is 4.2 long, so an obstacle up to 2.2 beyond the point rules it
    // out too.
    const float length = glm::distance(circlePoint, centerPoint) + radius + 0.2f;
    // Only `obj` itself is excused, by identity: a hit that reports another transform counts as an
    // obstacle, even if that is a child of `obj`.
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(centerPoint + up, (circlePoint + up) - (centerPoint + up), length))
        if (hit.transform.Get() != &obj) return true;
    return false;
}

glm::vec3 Main::GetAgentCirclePosition(engine::Transform& target, float radius, engine::Transform& unitTr,
                                       float pointFindAccuracy, float curveLength) const {
    // Without a positive step the walk round the circle would never end.
    if (!(radius > 0) || !(curveLength > 0)) return glm::vec3(0.0f);
    const glm::vec3 center = target.GetPosition();
    // Turns the arc length between neighbours into an angle. Radius 2 and curveLength 1 give about
    // 28.6 degrees, hence 13 candidates, with a narrower gap between the last and the first.
    const float stepDegrees = curveLength * 180.0f / (radius * glm::pi<float>());

    // 1. candidates round the circle
    std::vector<glm::vec3> candidates;
    for (float degrees = 0; degrees < 360.0f; degrees += stepDegrees) {
        const float theta = glm::radians(degrees);
        const glm::vec3 point(center.x + radius * std::cos(theta), center.y, center.z + radius * std::sin(theta));
        if (std::find(candidates.begin(), candidates.end(), point) == candidates.end()) candidates.push_back(point);
    }
    // 2. reachable on the navigation mesh (the candidate itself is kept)
    std::vector<glm::vec3> reachable;
    for (const glm::vec3& point : candidates) {
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(point, hit, pointFindAccuracy, engine::NavMesh::AllAreas))
            reachable.push_back(point);
    }
    // 3. not behind an obstacle, unless every point is
    std::vector<glm::vec3> visible;
    for (const glm::vec3& point : reachable)
        if (!IsPointBehindObstacle(center, point, radius, target)) visible.push_back(point);
    // If nothing was reachable this copies an empty list, and the search below ends with the zero
    // point.
    if (visible.empty()) visible = reachable;
    // 4. not taken by another unit around the same target
    std::vector<glm::vec3> free = visible;
    // The scene keeps the enabled units: no walk of the scene per query.
    for (IAgentCirclePoint* unit : GetScene().Registry<IAgentCirclePoint>()) {
        // The asking unit's own claim is passed over; otherwise each new query would push it off
        // the point it already holds.
        if (unit->GetCircleTarget() != &target || &unit->GetUnitTransform() == &unitTr) continue;
        const glm::vec3 claimed = unit->GetCirclePoint();
        // Claims are matched with a tolerance, and each removes at most one candidate, the first
        // within reach: a claim 0.1 away takes the point, one 0.2 away leaves it.
        auto taken = std::find_if(free.begin(), free.end(),
                                  [&](const glm::vec3& p) { return glm::distance(p, claimed) < 0.15f; });
        if (taken != free.end()) free.erase(taken);
    }
    // 5. the nearest to the unit; earlier points win ties
    const std::vector<glm::vec3>& pool = free.empty() ? visible : free;
    // When every visible point is claimed the pool is the visible list again, so units share a
    // point rather than get none.
    const glm::vec3 unitPos = unitTr.GetPosition();
    float best = 100000.0f;
    glm::vec3 result(0.0f);
    for (const glm::vec3& point : pool) {
        const float d = glm::distance(point, unitPos);
        if (d < best) {
            best = d;
            result = point;
        }
    }
    return result;
}

std::vector<CollectablesItemCount> Main::ConvertDataToCollectablesItemCountList(const std::any& data) {
    std::vector<CollectablesItemCount> out;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so the two
    // list types can be tried in turn. The match is exact, and an empty `any` fails both.
    if (const auto* shared = std::any_cast<std::vector<std::shared_ptr<NeedResource>>>(&data)) {
        for (const auto& need : *shared)
            if (need) out.push_back(need->collectablesItemCount);
    } else if (const auto* values = std::any_cast<std::vector<NeedResource>>(&data)) {
        for (const NeedResource& need : *values) out.push_back(need.collectablesItemCount);
    }
    return out;
}

}  // namespace game
