/*
 * Connects a scene object to its scene's Detour crowd, so that it can be sent to points on the
 * navigation mesh. Enabling joins the crowd, and disabling or destroying the agent leaves it.
 * Requests are first snapped to the mesh and then passed on under crowdIndex_, which is negative
 * while the agent has no place in the crowd. The path and velocity getters read the live Detour
 * agent instead of keeping copies, so they need both crowd_ and a valid index.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <DetourCrowd.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshCrowd.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

// How far from a destination the mesh point standing for it may be, metres (half extents).
constexpr float kTargetSearchAcross = 2.0f;
// Larger than the sideways reach, so a target well above or below the floor can still find it.
constexpr float kTargetSearchUpDown = 4.0f;

glm::vec3 ToVec(const float* v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
    if (crowd_) crowd_->Leave(*this);
}

void NavMeshAgent::OnEnable() {
    NavMeshCrowd::For(GetScene()).Join(*this);
}

// The destination is forgotten here, so an agent enabled again needs a new SetDestination.
void NavMeshAgent::OnDisable() {
    hasDestination_ = false;
    if (crowd_) crowd_->Leave(*this);
}

// Each kind is one bit in refused_: the first refusal returns true and later ones false, so a
// caller retrying every frame logs once.
bool NavMeshAgent::RefuseOnce(Refusal kind) {
    if (refused_ & kind) return false;
    refused_ |= kind;
    return true;
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    // placeTried_ keeps this from repeating a placement attempt on every call.
    if (crowd_ && crowdIndex_ < 0 && !placeTried_) crowd_->Place(*this, GetTransform().GetPosition(), true);
    if (!crowd_ || crowdIndex_ < 0) {
        if (RefuseOnce(kNotPlaced))
            Log::Error(
                "NavMeshAgent '{}': SetDestination refused: the agent is {} (enable it on walkable "
                "ground, or Warp it onto the mesh first)",
                GetName(), crowd_ ? "not on the navigation mesh" : "disabled");
        return false;
    }
    uint32_t ref = 0;
    glm::vec3 nearest{};
    if (!crowd_->FindNearest(target, {kTargetSearchAcross, kTargetSearchUpDown, kTargetSearchAcross}, ref,
                             nearest)) {
        if (RefuseOnce(kTargetOffMesh))
            Log::Error(
                "NavMeshAgent '{}': SetDestination refused: ({:.2f}, {:.2f}, {:.2f}) is not near the "
                "navigation mesh (pick a point on walkable ground)",
                GetName(), target.x, target.y, target.z);
        return false;
    }
    const float pos[3] = {nearest.x, nearest.y, nearest.z};
    // This only files the request; the crowd finds the path in later updates, and PathPending is
    // true meanwhile. If it is refused, the previous destination_ stays.
    if (!crowd_->GetDetourCrowd()->requestMoveTarget(crowdIndex_, ref, pos)) return false;
    // Success re-arms both messages, so a later refusal is logged again.
    refused_ &= static_cast<uint8_t>(~(kNotPlaced | kTargetOffMesh));
    // Stores the snapped mesh point, so GetDestination can differ from the target passed in.
    destination_ = nearest;
    hasDestination_ = true;
    return true;
}

glm::vec3 NavMeshAgent::GetDestination() const {
    return hasDestination_ ? destination_ : GetTransform().GetPosition();
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    if (crowd_ && crowdIndex_ >= 0) crowd_->GetDetourCrowd()->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    if (!crowd_) {
        // Not a member (disabled): moved on the scene's mesh, placed in the crowd when enabled.
        NavMeshSurface* surface = nullptr;
        for (NavMeshSurface* s : GetScene().Registry<NavMeshSurface>())
            if (s->HasMesh()) {
                surface = s;
                break;
            }
        NavMeshHit hit;
        // The reach grows with tall agents: height 1.8 searches 2 m, height 3 searches 3 m.
        if (!surface || !surface->SamplePosition(position, hit, std::max(2.0f, height), NavMesh::AllAreas))
            return false;
        GetTransform().SetPosition(hit.position);
        return true;
    }
    uint32_t ref = 0;
    glm::vec3 nearest{};
    const glm::vec3 halfExtents{2.0f, std::max(2.0f, height), 2.0f};
    // Searching before anything is changed means a failed search leaves the agent's place and
    // destination as they were.
    if (!crowd_->GetDetourCrowd() || !crowd_->FindNearest(position, halfExtents, ref, nearest)) return false;
    hasDestination_ = false;
    crowd_->Unplace(*this);
    return crowd_->Place(*this, nearest, true);
}

float NavMeshAgent::RemainingDistance() const {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    if (!hasDestination_ || !crowd_ || crowdIndex_ < 0 || PathPending()) return kNone;
    const dtCrowdAgent* ag = crowd_->GetDetourCrowd()->getAgent(crowdIndex_);
    // Infinity stands for "unknown", so a test such as "remaining < 0.5" cannot pass by mistake
    // while a path is pending or has failed.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return kNone;
    glm::vec3 from = ToVec(ag->npos);
    if (ag->ncorners == 0) return glm::length(destination_ - from);
    float distance = 0;
    for (int i = 0; i < ag->ncorners; ++i) {
        const glm::vec3 corner = ToVec(&ag->cornerVerts[i * 3]);
        distance += glm::length(corner - from);
        from = corner;
    }
    // Detour keeps only the next few corners. If the last one is not the path's end, the rest
    // counts as a straight line: legs of 3 m and 4 m plus 5 m direct give 12 m, which may be less
    // than the real walk.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        distance += glm::length(destination_ - from);
    return distance;
}

bool NavMeshAgent::PathPending() const {
    if (!hasDestination_ || !crowd_ || crowdIndex_ < 0) return false;
    const unsigned char state = crowd_->GetDetourCrowd()->getAgent(crowdIndex_)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// False while the request is pending and also after it failed, so a failure shows as both this and
// PathPending being false with a destination set.
bool NavMeshAgent::HasPath() const {
    if (!hasDestination_ || !crowd_ || crowdIndex_ < 0) return false;
    return crowd_->GetDetourCrowd()->getAgent(crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::IsOnNavMesh() const {
    return crowd_ && crowdIndex_ >= 0;
}

// dvel is the velocity wanted along the path, before the crowd's avoidance adjusts it.
glm::vec3 NavMeshAgent::DesiredVelocity() const {
    if (!IsOnNavMesh()) return glm::vec3(0.0f);
    return ToVec(crowd_->GetDetourCrowd()->getAgent(crowdIndex_)->dvel);
}

// vel is the velocity after avoidance and the acceleration limit, so it can lag behind
// DesiredVelocity.
glm::vec3 NavMeshAgent::Velocity() const {
    if (!IsOnNavMesh()) return glm::vec3(0.0f);
    return ToVec(crowd_->GetDetourCrowd()->getAgent(crowdIndex_)->vel);
}

}  // namespace engine
