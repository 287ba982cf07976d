#pragma once
// NavMeshCrowd: the one DetourCrowd of a scene, which moves every NavMeshAgent of that scene.
// Made on demand when the scene's first agent is enabled, gone when its last agent leaves.
// Main thread only.
//
// Stepping: in the engine loop's frame-end step, the crowd advances by fixed steps of
// StepSeconds of game time (scaled time, so a faster game clock runs more steps, never longer
// ones: runs at every speed stay comparable), at most MaxStepsPerFrame a frame (the rest of a
// backlog is dropped). After the steps, each agent's position and facing go to its transform.
// Capacity starts at InitialCapacity agents and doubles when full; the Detour crowd is then made
// again with the placed agents at their places and targets. The same happens when the scene's
// surface is built again (NavMeshSurface::BuildVersion).
//
// Paths are found by the crowd itself (its path queue, a few iterations per step), never by a
// query per agent per frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Engine.h"

class dtCrowd;

namespace engine {

namespace detail {
struct DetourCrowdFree {
    void operator()(dtCrowd* crowd) const noexcept;
};
}  // namespace detail

class NavMeshCrowd {
public:
    static constexpr double StepSeconds = 0.05;  // game seconds per crowd step (20 a game second)
    static constexpr int MaxStepsPerFrame = 8;
    static constexpr int InitialCapacity = 32;
    // Collision query range as a multiple of the agent radius (see design notes: larger ranges make
    // a dense crowd's neighbour search miss the nearest neighbours).
    static constexpr float QueryRangeRadii = 6.0f;

    // The crowd of `scene`, made when missing.
    static NavMeshCrowd& For(Scene& scene);
    // The crowd of `scene`, or null.
    static NavMeshCrowd* Find(const Scene& scene);

    explicit NavMeshCrowd(Scene& scene);
    ~NavMeshCrowd();
    NavMeshCrowd(const NavMeshCrowd&) = delete;
    NavMeshCrowd& operator=(const NavMeshCrowd&) = delete;

    // Agents that are members (placed or waiting for a mesh).
    size_t MemberCount() const { return memberCount_; }
    // Agents on the mesh, moved by the crowd.
    int PlacedCount() const;
    int Capacity() const { return capacity_; }
    uint64_t StepCount() const { return steps_; }
    // Runs `seconds` of game time now (as the frame-end step does); for benchmarks and tools.
    void Advance(double seconds);
    // The Detour crowd (null without a mesh); for benchmarks. Valid until the next rebuild.
    dtCrowd* GetDetourCrowd() const { return crowd_.get(); }

private:
    friend class NavMeshAgent;

    void Join(NavMeshAgent& agent);
    void Leave(NavMeshAgent& agent);
    // Places the agent at the mesh point nearest `position`; false (agent unplaced) when none.
    bool Place(NavMeshAgent& agent, const glm::vec3& position, bool logRefusal);
    void Unplace(NavMeshAgent& agent);
    bool FindNearest(const glm::vec3& position, const glm::vec3& halfExtents, uint32_t& polyRef,
                     glm::vec3& nearest) const;
    // Makes the Detour crowd again for the current surface and capacity (placed agents keep
    // their places and targets). False when the scene has no mesh.
    bool Rebind(int capacity);
    NavMeshSurface* CurrentSurface() const;
    void SyncParameters(NavMeshAgent& agent);
    void Step(double seconds);
    void WriteTransforms(double seconds);
    void ReleaseIfEmpty();

    Scene* scene_;  // the crowd goes before its scene: its members leave in the scene's teardown
    std::unique_ptr<dtCrowd, detail::DetourCrowdFree> crowd_;
    Ref<NavMeshSurface> surface_;
    uint32_t surfaceVersion_ = 0;
    int capacity_ = InitialCapacity;
    float maxRadius_ = 0;
    std::vector<Ref<NavMeshAgent>> slots_;    // by Detour agent index; null where free
    std::vector<Ref<NavMeshAgent>> waiting_;  // members not on the mesh
    size_t memberCount_ = 0;
    double accumulator_ = 0;
    uint64_t steps_ = 0;
    bool stepping_ = false;
    std::shared_ptr<Engine::FrameEndCallback> frameEnd_;
};

}  // namespace engine
