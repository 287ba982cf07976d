/*
 * Runs the agents of a scene through one Detour crowd and copies the results back to their
 * transforms. A per-engine map holds one crowd per scene. Each member sits either in slots_, at
 * its Detour index, or in waiting_, and Join, Leave, Place, Unplace and Rebind keep the two lists
 * in agreement with crowdIndex_. At frame end Advance calls Step, which rebinds to a changed mesh,
 * tries waiting agents, pushes changed parameters, updates Detour in fixed steps and then writes
 * transforms. Rebind throws the Detour crowd away, so indices and dtCrowdAgent pointers must not
 * be kept across it.
 */
#include "engine/navigation/NavMeshCrowd.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

// Defined here, where Detour's header is included, so that the crowd's own header needs just a
// forward declaration of dtCrowd. Pairs with dtAllocCrowd in Rebind.
void detail::DetourCrowdFree::operator()(dtCrowd* crowd) const noexcept {
    dtFreeCrowd(crowd);
}

namespace {

// The crowds of the engine's scenes. A crowd is erased when its last agent leaves, which happens
// in its scene's teardown at the latest, so a key never names a dead scene.
class NavMeshCrowds final : public EngineService {
public:
    explicit NavMeshCrowds(Engine&) {}
    std::unordered_map<const Scene*, std::unique_ptr<NavMeshCrowd>> crowds;
};

// Avoidance quality: Detour's "medium" pattern (5 divisions, 2 rings, 2 refinements); the better
// patterns cost about twice as much per agent for little a park visitor would show.
dtObstacleAvoidanceParams AvoidanceParams() {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 2;
    return p;
}

// Both ranges grow with the radius: 0.5 m gives a collision query range of 3 m and a path
// optimization range of 15 m. maxSpeed is passed apart from the agent because callers send 0 to
// hold it still.
dtCrowdAgentParams AgentParams(const NavMeshAgent& agent, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = agent.radius;
    p.height = agent.height;
    p.maxAcceleration = agent.acceleration;
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = agent.radius * NavMeshCrowd::QueryRangeRadii;
    p.pathOptimizationRange = agent.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // Index 0 is the avoidance set that Rebind installs, and filter 0 is the one FindNearest
    // searches with, so agents walk on the same polygons they are placed on. Change these
    // together.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

glm::vec3 ToVec(const float* v) {
    return {v[0], v[1], v[2]};
}

// atan2 takes x first, so +z gives 0 and +x gives 90 degrees, the same convention WriteTransforms
// uses for the wanted facing.
float YawOf(const glm::quat& rotation) {
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(forward.x, forward.z));
}

}  // namespace

// The reference lasts until the crowd is erased. A crowd that no agent has joined goes at the end
// of its next Advance.
NavMeshCrowd& NavMeshCrowd::For(Scene& scene) {
    auto& crowds = scene.GetEngine().GetService<NavMeshCrowds>().crowds;
    auto& slot = crowds[&scene];
    if (!slot) slot = std::make_unique<NavMeshCrowd>(scene);
    return *slot;
}

// Creates neither the service nor a map entry, so it can be used for mere queries.
NavMeshCrowd* NavMeshCrowd::Find(const Scene& scene) {
    const auto* service = scene.GetEngine().FindService<NavMeshCrowds>();
    if (!service) return nullptr;
    const auto it = service->crowds.find(&scene);
    return it == service->crowds.end() ? nullptr : it->second.get();
}

NavMeshCrowd::NavMeshCrowd(Scene& scene) : scene_(&scene) {
    // The callback captures this; its handle is a member, so the crowd lets go of it when it is
    // destroyed.
    frameEnd_ = scene.GetEngine().AddFrameEndCallback([this](double seconds) { Advance(seconds); });
}

NavMeshCrowd::~NavMeshCrowd() = default;

int NavMeshCrowd::PlacedCount() const {
    int n = 0;
    for (const Ref<NavMeshAgent>& slot : slots_) n += slot.IsAlive() ? 1 : 0;
    return n;
}

void NavMeshCrowd::Join(NavMeshAgent& agent) {
    agent.crowd_ = this;
    agent.crowdIndex_ = -1;
    agent.placeTried_ = false;
    ++memberCount_;
    // Listed as waiting before Place runs: a Rebind inside Place takes the largest radius from
    // this list, and a successful Place removes the entry.
    waiting_.emplace_back(&agent);
    // Without a mesh nothing is tried or logged yet. The next Step tries, so a mesh that appears
    // before then causes no error.
    if (CurrentSurface()) Place(agent, agent.GetTransform().GetPosition(), true);
}

void NavMeshCrowd::Leave(NavMeshAgent& agent) {
    if (agent.crowd_ != this) return;
    Unplace(agent);
    // Must follow Unplace, which puts a placed agent back into waiting_. Entries of destroyed
    // agents are swept out as well.
    std::erase_if(waiting_, [&](const Ref<NavMeshAgent>& r) { return r == &agent || r.IsNull(); });
    agent.crowd_ = nullptr;
    --memberCount_;
    ReleaseIfEmpty();  // may destroy this crowd: nothing after it
}

void NavMeshCrowd::ReleaseIfEmpty() {
    // While a step runs, erasing would destroy the crowd under its own loops; Advance calls again
    // once stepping_ is cleared.
    if (memberCount_ > 0 || stepping_) return;
    auto* service = scene_->GetEngine().FindService<NavMeshCrowds>();
    if (service) service->crowds.erase(scene_);
}

// Stays with the bound surface while it is enabled and unchanged, so a second surface with a mesh
// does not take the agents over. Otherwise the first registered surface with a mesh is chosen,
// which may be the same one after a rebuild.
NavMeshSurface* NavMeshCrowd::CurrentSurface() const {
    if (NavMeshSurface* bound = surface_.Get();
        bound && bound->IsActiveAndEnabled() && bound->HasMesh() && bound->BuildVersion() == surfaceVersion_)
        return bound;
    for (NavMeshSurface* s : scene_->Registry<NavMeshSurface>())
        if (s->HasMesh()) return s;
    return nullptr;
}

// Searches a box of halfExtents to each side of position. On failure polyRef is 0 and nearest is
// left as it was.
bool NavMeshCrowd::FindNearest(const glm::vec3& position, const glm::vec3& halfExtents, uint32_t& polyRef,
                               glm::vec3& nearest) const {
    polyRef = 0;
    if (!crowd_) return false;
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    const float center[3] = {position.x, position.y, position.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float found[3] = {0, 0, 0};
    dtPolyRef ref = 0;
    // Detour reports success even when the box holds no polygon, so the zero reference has to be
    // tested too.
    if (dtStatusFailed(query->findNearestPoly(center, extents, crowd_->getFilter(0), &ref, found)) ||
        ref == 0)
        return false;
    polyRef = ref;
    nearest = ToVec(found);
    return true;
}

// Saves the positions of placed agents, makes a new Detour crowd and places them again. They pass
// through waiting_ on the way, so if there is no mesh, or one finds no ground on the new mesh, it
// is still a member and simply waits.
bool NavMeshCrowd::Rebind(int capacity) {
    struct Kept {
        Ref<NavMeshAgent> agent;
        glm::vec3 position;
    };
    std::vector<Kept> kept;
    if (crowd_) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            NavMeshAgent* agent = slots_[i].Get();
            if (!agent) continue;
            // Read before the reset below, which frees the Detour agents.
            kept.push_back({slots_[i], ToVec(crowd_->getAgent(static_cast<int>(i))->npos)});
            agent->crowdIndex_ = -1;
            waiting_.emplace_back(agent);
        }
    }
    crowd_.reset();
    slots_.clear();
    capacity_ = capacity;
    // A new binding gives agents refused on the old mesh another try.
    for (const Ref<NavMeshAgent>& r : waiting_)
        if (NavMeshAgent* a = r.Get()) a->placeTried_ = false;

    NavMeshSurface* surface = CurrentSurface();
    surface_ = surface;
    if (!surface) return false;
    surfaceVersion_ = surface->BuildVersion();
    // Detour sizes its neighbour grid from the largest radius at init, so the radius must be known
    // first. maxRadius_ never shrinks and is at least 1 m.
    for (const Ref<NavMeshAgent>& r : waiting_)
        if (NavMeshAgent* a = r.Get()) maxRadius_ = std::max(maxRadius_, a->radius);
    maxRadius_ = std::max(maxRadius_, 1.0f);

    crowd_.reset(dtAllocCrowd());
    if (!crowd_ || !crowd_->init(capacity_, maxRadius_, surface->GetDetourNavMesh())) {
        Log::Error(
            "NavMeshCrowd '{}': the crowd could not be made for {} agents (out of memory?); agents stay "
            "off the mesh",
            scene_->GetName(), capacity_);
        crowd_.reset();
        // Left unbound, so the next Place or Step goes through Rebind again.
        surface_ = nullptr;
        return false;
    }
    const dtObstacleAvoidanceParams avoidance = AvoidanceParams();
    crowd_->setObstacleAvoidanceParams(0, &avoidance);
    // One slot for each Detour index, so an index from addAgent can be used on slots_ directly.
    slots_.assign(static_cast<size_t>(capacity_), Ref<NavMeshAgent>());

    for (const Kept& k : kept)
        if (NavMeshAgent* agent = k.agent.Get()) Place(*agent, k.position, true);
    return true;
}

// Snaps the agent to the mesh, adds it to the Detour crowd and moves its record from waiting_ to
// slots_. It may rebind up to three times on the way: for a missing or different surface, a radius
// above maxRadius_, or a full crowd.
bool NavMeshCrowd::Place(NavMeshAgent& agent, const glm::vec3& position, bool logRefusal) {
    agent.placeTried_ = true;
    if (!crowd_ || !surface_ || surface_.Get() != CurrentSurface()) {
        if (!Rebind(capacity_)) {
            if (logRefusal && agent.RefuseOnce(NavMeshAgent::kNoMesh))
                Log::Error(
                    "NavMeshAgent '{}': scene '{}' has no navigation mesh; the agent stays put (add a "
                    "NavMeshSurface with walkable boxes, or enable the agent once the mesh is built)",
                    agent.GetName(), scene_->GetName());
            // No mesh was searched, so this does not count as a try; Step asks again.
            agent.placeTried_ = false;
            return false;
        }
        if (agent.crowdIndex_ >= 0) return true;  // the rebind placed it already
    }
    if (agent.radius > maxRadius_) {
        maxRadius_ = agent.radius;
        if (!Rebind(capacity_)) return false;
        // Rebind cleared the flag of waiting agents. Set again, it keeps a miss below from being
        // searched anew each frame.
        agent.placeTried_ = true;
    }
    // The default radius 0.5 and height 2 search 1 m across and 2 m up or down; a radius of 0.8
    // widens that to 1.6 m across.
    const glm::vec3 halfExtents{std::max(1.0f, 2 * agent.radius), std::max(2.0f, agent.height),
                                std::max(1.0f, 2 * agent.radius)};
    uint32_t ref = 0;
    glm::vec3 nearest{};
    if (!FindNearest(position, halfExtents, ref, nearest)) {
        if (logRefusal && agent.RefuseOnce(NavMeshAgent::kOffMesh))
            Log::Error(
                "NavMeshAgent '{}': ({:.2f}, {:.2f}, {:.2f}) is not near the navigation mesh; the agent "
                "stays off it (place it on walkable ground, or Warp it there)",
                agent.GetName(), position.x, position.y, position.z);
        return false;
    }
    const float maxSpeed = agent.isStopped ? 0.0f : agent.speed;
    const dtCrowdAgentParams params = AgentParams(agent, maxSpeed);
    const float pos[3] = {nearest.x, nearest.y, nearest.z};
    int index = crowd_->addAgent(pos, &params);
    // A negative index means no free Detour agent. Capacity doubles, for example from 32 to 64,
    // and the agent is added to the new crowd, whose indices may differ from the old ones.
    if (index < 0) {
        if (!Rebind(capacity_ * 2)) return false;
        if (agent.crowdIndex_ >= 0) return true;
        index = crowd_->addAgent(pos, &params);
        if (index < 0) return false;
    }
    std::erase_if(waiting_, [&](const Ref<NavMeshAgent>& r) { return r == &agent || r.IsNull(); });
    slots_[static_cast<size_t>(index)] = Ref<NavMeshAgent>(&agent);
    agent.crowdIndex_ = index;
    // Only the placement refusals are cleared; the bits about destinations stay.
    agent.refused_ &= static_cast<uint8_t>(~(NavMeshAgent::kNoMesh | NavMeshAgent::kOffMesh));
    // Records what addAgent was given, so the first SyncParameters does not send it again.
    agent.sentSpeed_ = maxSpeed;
    agent.sentAcceleration_ = agent.acceleration;
    agent.sentRadius_ = agent.radius;
    agent.sentHeight_ = agent.height;
    Transform& t = agent.GetTransform();
    t.SetPosition(nearest);
    agent.yaw_ = YawOf(t.GetRotation());
    // Placed again (a rebuilt or returned mesh, a bigger crowd): the destination is asked again.
    if (agent.hasDestination_) {
        uint32_t targetRef = 0;
        glm::vec3 target{};
        if (FindNearest(agent.destination_, {2.0f, 4.0f, 2.0f}, targetRef, target)) {
            const float targetPos[3] = {target.x, target.y, target.z};
            crowd_->requestMoveTarget(index, targetRef, targetPos);
        } else {
            // The new mesh has no ground near the old target, so the destination is dropped.
            agent.hasDestination_ = false;
        }
    }
    return true;
}

void NavMeshCrowd::Unplace(NavMeshAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    if (crowd_) crowd_->removeAgent(agent.crowdIndex_);
    slots_[static_cast<size_t>(agent.crowdIndex_)] = nullptr;
    agent.crowdIndex_ = -1;
    // Still a member, so it goes back to waiting_; Leave takes it out afterwards.
    waiting_.emplace_back(&agent);
}

void NavMeshCrowd::SyncParameters(NavMeshAgent& agent) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
    const bool arrived =
        agent.stoppingDistance > 0 && agent.HasPath() && agent.RemainingDistance() <= agent.stoppingDistance;
    // A limit of 0 holds the agent without dropping its path, so it walks on when isStopped is
    // cleared. At 3.5 m/s and 8 m/s², braking alone would take about 0.77 m.
    const float maxSpeed = agent.isStopped || arrived ? 0.0f : agent.speed;
    if (maxSpeed != agent.sentSpeed_ || agent.acceleration != agent.sentAcceleration_ ||
        agent.radius != agent.sentRadius_ || agent.height != agent.sentHeight_) {
        const dtCrowdAgentParams params = AgentParams(agent, maxSpeed);
        crowd_->updateAgentParameters(agent.crowdIndex_, &params);
        agent.sentSpeed_ = maxSpeed;
        agent.sentAcceleration_ = agent.acceleration;
        agent.sentRadius_ = agent.radius;
        agent.sentHeight_ = agent.height;
    }
    // Stopped, or within stoppingDistance of the end: at once, not braking (braking from full speed
    // would carry it most of a metre on).
    if (agent.isStopped || arrived)
        for (int i = 0; i < 3; ++i) ag->vel[i] = ag->dvel[i] = ag->nvel[i] = 0.0f;
}

void NavMeshCrowd::Advance(double seconds) {
    stepping_ = true;
    Step(seconds);
    stepping_ = false;
    ReleaseIfEmpty();  // may destroy this crowd: nothing after it
}

void NavMeshCrowd::Step(double seconds) {
    // Binding: a new, rebuilt or removed mesh makes the Detour crowd again.
    NavMeshSurface* bound = surface_.Get();
    const bool boundValid = crowd_ && bound && bound->IsActiveAndEnabled() && bound->HasMesh() &&
                            bound->BuildVersion() == surfaceVersion_;
    if (!boundValid && (crowd_ || !waiting_.empty())) Rebind(capacity_);

    // Waiting members: placed on the first step a mesh is there (once per mesh).
    for (size_t i = 0; i < waiting_.size(); ++i) {
        NavMeshAgent* agent = waiting_[i].Get();
        // Place removes the entry, so the next one slides into index i. At i = 0 the unsigned
        // decrement wraps, and the loop's increment brings it back to 0.
        if (agent && !agent->placeTried_ && Place(*agent, agent->GetTransform().GetPosition(), true)) --i;
    }

    // Fixed steps of game time.
    accumulator_ += seconds;
    int steps = 0;
    // A frame of 0.12 s runs two steps and carries about 0.02 s over. A frame of 1 s runs eight
    // steps, 0.4 s, and loses the rest.
    while (accumulator_ >= StepSeconds && steps < MaxStepsPerFrame) {
        accumulator_ -= StepSeconds;
        ++steps;
        // Time is used up without a crowd too, so no backlog waits for the mesh.
        if (!crowd_) continue;
        for (const Ref<NavMeshAgent>& slot : slots_)
            if (NavMeshAgent* agent = slot.Get()) SyncParameters(*agent);
        crowd_->update(static_cast<float>(StepSeconds), nullptr);
        ++steps_;
    }
    if (accumulator_ >= StepSeconds) accumulator_ = 0;  // the rest of a backlog is dropped
    if (steps > 0 && crowd_) WriteTransforms(steps * StepSeconds);
}

// Runs once after all steps of a frame, so seconds covers them together and the turn limit scales
// with it.
void NavMeshCrowd::WriteTransforms(double seconds) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        NavMeshAgent* agent = slots_[i].Get();
        if (!agent) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(static_cast<int>(i));
        Transform& t = agent->GetTransform();
        t.SetPosition(ToVec(ag->npos));
        // Facing: towards the way it moves, turning at most angularSpeed.
        const float vx = ag->vel[0], vz = ag->vel[2];
        // Below 0.01 m/s the direction means little, so the agent keeps its facing.
        if (vx * vx + vz * vz < 1e-4f) continue;
        const float wanted = glm::degrees(std::atan2(vx, vz));
        // Takes the short way round: from yaw 170 to a wanted -170 the difference of -340 becomes
        // 20. At 120 degrees per second one step allows 6, so the yaw becomes 176.
        float turn = std::remainder(wanted - agent->yaw_, 360.0f);
        const float maxTurn = agent->angularSpeed * static_cast<float>(seconds);
        turn = std::clamp(turn, -maxTurn, maxTurn);
        if (turn == 0.0f) continue;
        agent->yaw_ = std::remainder(agent->yaw_ + turn, 360.0f);
        // The whole rotation is replaced by a turn about y, so pitch and roll are not kept.
        t.SetRotation(glm::angleAxis(glm::radians(agent->yaw_), glm::vec3(0, 1, 0)));
    }
}

}  // namespace engine
