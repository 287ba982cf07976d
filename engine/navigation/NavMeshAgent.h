#pragma once
// NavMeshAgent: a character that walks the navigation mesh of its scene. Every agent of a scene is
// moved by that scene's one NavMeshCrowd (engine/navigation/NavMeshCrowd.h), which steps them all
// together on a fixed crowd step and writes each agent's position and facing to its transform.
// Units: metres, seconds, degrees; y up. Main thread only.
//
// An agent joins the crowd when it is enabled (component enabled, object active in a live scene)
// and leaves when it is disabled or destroyed. It is placed at the nearest mesh point to its
// transform; an agent that is not near the mesh (or whose scene has no mesh) is refused with one
// logged error and stays off the mesh (IsOnNavMesh() false) until Warp puts it on, or the mesh is
// built. Move a placed agent with Warp, not by writing its transform: the crowd owns the position.

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace engine {

class NavMeshCrowd;

class NavMeshAgent : public Component {  // registered as "NavMeshAgent"
public:
    float speed = 3.5f;            // metres per second, >= 0
    float angularSpeed = 120.f;    // degrees per second, >= 0: how fast the agent turns to face its way
    float acceleration = 8.f;      // metres per second squared, > 0
    float stoppingDistance = 0.f;  // metres, >= 0: the agent stops this far (along the path) from the end
    float radius = 0.5f, height = 2.f;  // metres, > 0: the agent's cylinder for avoidance
    bool isStopped = false;             // true: the agent keeps its path but does not move

    NavMeshAgent();
    ~NavMeshAgent() override;

    void OnEnable() override;
    void OnDisable() override;

    // Asks for a path to the mesh point nearest `target` (within 2 m across, 4 m up or down); the
    // path is found by the crowd within its next steps (PathPending() until then). False (logged
    // once until a destination is accepted again) when the agent or the target is off the mesh.
    bool SetDestination(const glm::vec3& target);
    // The mesh point of the last accepted destination (the agent's position when it has none).
    glm::vec3 GetDestination() const;
    // Drops the path: the agent brakes to a stop where it is.
    void ResetPath();
    // Moves the agent at once to the mesh point nearest `position` (within 2 m across and its
    // height up or down) and drops its path. False, with no effect, when no mesh point is near.
    bool Warp(const glm::vec3& position);
    // Metres along the path to its end; infinity without a path or while it is pending. Beyond the
    // next four corners the rest is counted as the straight line to the end (a lower bound).
    float RemainingDistance() const;
    bool PathPending() const;
    bool HasPath() const;
    bool IsOnNavMesh() const;
    // Metres per second: the velocity the path asks for, and the one the agent moves with.
    glm::vec3 DesiredVelocity() const;
    glm::vec3 Velocity() const;

private:
    friend class NavMeshCrowd;

    // Log once per kind of refusal until the next success.
    enum Refusal : uint8_t { kNoMesh = 1, kOffMesh = 2, kTargetOffMesh = 4, kNotPlaced = 8 };
    bool RefuseOnce(Refusal kind);

    // Set by the crowd while this agent is a member; the crowd outlives its members (it goes when
    // the last one leaves), so this never dangles.
    NavMeshCrowd* crowd_ = nullptr;
    int crowdIndex_ = -1;      // slot in the crowd's Detour crowd; -1: not placed on the mesh
    bool placeTried_ = false;  // placement was tried on the current mesh (retry on Warp or rebuild)
    bool hasDestination_ = false;
    uint8_t refused_ = 0;  // Refusal bits logged since the last success
    glm::vec3 destination_{0.0f};
    float yaw_ = 0.0f;  // degrees about y; 0 faces +z
    // What the Detour agent was last given, to send changes only.
    float sentSpeed_ = -1, sentAcceleration_ = -1, sentRadius_ = -1, sentHeight_ = -1;
};

}  // namespace engine
