// Units walking the default park: every unit has a navigation agent and two actions (walk to a
// random point of the mesh when it arrived, idle otherwise) polled under the permission quota.
// The whole engine frame is held against the DetourCrowd update alone for the same agents in the
// same run, at 100 and 1,000 units. One frame = one crowd step (0.05 s of game time).
//
// The walk keeps giving arrived agents new destinations, and a new destination costs the crowd a
// path search. So the baseline replays the same re-targeting: a park with the same seed runs its
// units first (untimed) for as many frames as the timed loop will take, recording which agent got
// which destination in which frame; the timed loop then updates a second, identical park's crowd
// alone and after each update asks for that frame's destinations by hand (the nearest polygon and
// the move request, what NavMeshAgent::SetDestination does), so both sides do like work.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/core/Random.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCrowd.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "park/GameContent.h"
#include "world/AbstractUnit.h"
#include "world/UnitActionPermissionHandler.h"

namespace {

constexpr double FrameSeconds = engine::NavMeshCrowd::StepSeconds;

// A random point of the park's mesh (inside the fence, where the services are).
glm::vec3 RandomPoint() {
    engine::Random& random = engine::Random::Global();
    const glm::vec3 p{random.Range(-18.0f, 18.0f), 0, random.Range(-4.0f, 18.0f)};
    engine::NavMeshHit hit;
    return engine::NavMesh::SamplePosition(p, hit, 2) ? hit.position : glm::vec3(0, 0, 5);
}

class BenchUnit : public game::AbstractUnit {};

// Walks to a new random point once the last one is reached.
class WalkAction : public game::AbstractUnitAction {
public:
    bool arrived = true;
    explicit WalkAction(game::AbstractUnit* owner) : AbstractUnitAction(owner) { SetActionType(); }
    void SetActionType() override { actionType = game::UnitActionType::checkCollectSomething; }
    bool CheckAction() override {
        game::AbstractUnit* u = unit.Get();
        if (!arrived) return u->unitActionType == actionType;
        auto* handler = u->GetRef<game::UnitActionPermissionHandler>();
        if (handler->CheckPermission(actionType, u->unitActionType) || u->unitActionType == actionType) {
            arrived = false;
            StartAction();
            u->MoveToTarget(RandomPoint(), [this] { arrived = true; });
        }
        return u->unitActionType == actionType;
    }
};

class IdleAction : public game::AbstractUnitAction {
public:
    explicit IdleAction(game::AbstractUnit* owner) : AbstractUnitAction(owner) { SetActionType(); }
    void SetActionType() override { actionType = game::UnitActionType::idler; }
    bool CheckAction() override {
        game::AbstractUnit* u = unit.Get();
        if (u->unitActionType != actionType &&
            u->GetRef<game::UnitActionPermissionHandler>()->CheckPermission(actionType, u->unitActionType))
            StartAction();
        return u->unitActionType == actionType;
    }
};

struct Park {
    engine::Engine engine{[] {
        engine::EngineSettings settings;
        settings.contentDir = PARK_BENCH_CONTENT_DIR;
        return settings;
    }()};
    engine::Scene* scene = nullptr;
    std::vector<engine::NavMeshAgent*> agents;  // the units' agents, in creation order; live with the park

    explicit Park(int units) {
        game::RegisterGameContent(engine::ComponentRegistry::Global(), engine::AssetRegistry::Global());
        if (!engine::SceneManager::LoadScene("Park")) std::abort();
        for (int i = 0; i < 200 && engine::SceneManager::GetActiveSceneName() != "Park"; ++i)
            engine.Tick(0.02);
        scene = engine.GetActiveScene();
        if (!scene || scene->GetName() != "Park") std::abort();
        scene->BeginBatch();
        auto* handler =
            scene->CreateGameObject("Permissions")->AddComponent<game::UnitActionPermissionHandler>();
        handler->permissions = {
            {game::UnitActionType::checkCollectSomething, {game::UnitActionType::idler}, {}},
            {game::UnitActionType::idler, {}, {}}};
        for (int i = 0; i < units; ++i) {
            engine::GameObject* go = scene->CreateGameObject("Unit " + std::to_string(i));
            go->GetTransform().SetPosition(RandomPoint());
            auto* agent = go->AddComponent<engine::NavMeshAgent>();
            agents.push_back(agent);
            agent->radius = 0.3f;
            agent->speed = 2;
            auto* unit = go->AddComponent<BenchUnit>();
            unit->isEnable = true;
            unit->unitActionsList.push_back(std::make_shared<WalkAction>(unit));
            unit->unitActionsList.push_back(std::make_shared<IdleAction>(unit));
        }
        scene->EndBatch();
        for (int i = 0; i < 40; ++i) engine.Tick(FrameSeconds);  // everyone under way
    }
};

void Frame(benchmark::State& state) {
    Park park(static_cast<int>(state.range(0)));
    for (auto _ : state) park.engine.Tick(FrameSeconds);
    state.counters["ns per unit"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One destination given by the walk: which unit (creation order) and where (on the mesh).
struct Retarget {
    size_t unit = 0;
    glm::vec3 destination{0.0f};
};

// Where every unit is headed; a change between two frames is a destination given in between.
std::vector<glm::vec3> Destinations(const Park& park) {
    std::vector<glm::vec3> out;
    out.reserve(park.agents.size());
    for (const engine::NavMeshAgent* agent : park.agents) out.push_back(agent->GetDestination());
    return out;
}

// Runs the park's units `frames` frames; per frame, the destinations the walk gave in it.
std::vector<std::vector<Retarget>> RecordRetargets(Park& park, int frames) {
    std::vector<std::vector<Retarget>> schedule(static_cast<size_t>(frames));
    std::vector<glm::vec3> before = Destinations(park);
    for (auto& frame : schedule) {
        park.engine.Tick(FrameSeconds);
        const std::vector<glm::vec3> after = Destinations(park);
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) frame.push_back({i, after[i]});
        before = after;
    }
    return schedule;
}

// The Detour crowd slot of each unit's agent: the slot whose agent stands where the unit does
// (the crowd writes its agents' positions to their objects).
std::vector<int> CrowdSlots(const Park& park, dtCrowd& detour) {
    std::vector<int> slots;
    for (const engine::NavMeshAgent* agent : park.agents) {
        const glm::vec3 position = agent->GetTransform().GetPosition();
        int found = -1;
        float best = 0.05f;  // metres: no farther than that
        for (int i = 0; i < detour.getAgentCount(); ++i) {
            const dtCrowdAgent* a = detour.getAgent(i);
            const float d = glm::distance(glm::vec3(a->npos[0], a->npos[1], a->npos[2]), position);
            if (a->active && d < best) {
                best = d;
                found = i;
            }
        }
        if (found < 0) std::abort();  // a unit without its crowd agent: the baseline would be wrong
        slots.push_back(found);
    }
    return slots;
}

void CrowdUpdateAlone(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    // The units' re-targeting over the frames the timed loop will take, from a park of the same seed.
    std::vector<std::vector<Retarget>> schedule;
    std::vector<glm::vec3> recordedStart;
    {
        Park recording(units);
        recordedStart = Destinations(recording);
        schedule = RecordRetargets(recording, static_cast<int>(state.max_iterations));
    }
    Park park(units);
    if (Destinations(park) != recordedStart) std::abort();  // the two parks must start alike
    engine::NavMeshCrowd* crowd = engine::NavMeshCrowd::Find(*park.scene);
    dtCrowd* detour = crowd ? crowd->GetDetourCrowd() : nullptr;
    if (!detour) std::abort();
    const std::vector<int> slots = CrowdSlots(park, *detour);
    const dtNavMeshQuery* query = detour->getNavMeshQuery();
    const float* halfExtents = detour->getQueryHalfExtents();
    size_t frame = 0;
    for (auto _ : state) {
        detour->update(static_cast<float>(FrameSeconds), nullptr);
        for (const Retarget& r : schedule[frame]) {
            const int slot = slots[r.unit];
            const dtQueryFilter* filter = detour->getFilter(detour->getAgent(slot)->params.queryFilterType);
            dtPolyRef ref = 0;
            float nearest[3];
            const float at[3] = {r.destination.x, r.destination.y, r.destination.z};
            if (dtStatusFailed(query->findNearestPoly(at, halfExtents, filter, &ref, nearest)) || !ref)
                continue;
            detour->requestMoveTarget(slot, ref, nearest);
        }
        ++frame;
    }
    size_t retargets = 0;
    for (const auto& f : schedule) retargets += f.size();
    state.counters["new destinations"] = static_cast<double>(retargets);
}

}  // namespace

BENCHMARK(Frame)->Arg(100)->Arg(1000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(CrowdUpdateAlone)
    ->Arg(100)
    ->Arg(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    const auto run = bench::RunInterleaved(argc, argv, engine::LogLevel::Error);
    if (!run) return 1;
    std::map<std::string, double> times = *run;
    for (int units : {100, 1000}) {
        const std::string arg = std::to_string(units);
        const double frame = times["Frame/" + arg];
        const double crowd = times["CrowdUpdateAlone/" + arg];
        if (crowd <= 0) continue;
        // The reporter keeps microseconds (the benchmarks' unit).
        std::printf("units frame / crowd update alone at %d units: %.2fx (goal <= 1.5x)\n", units,
                    frame / crowd);
        std::printf("units frame per unit at %d units: %.0f ns\n", units, frame * 1000.0 / units);
    }
    return 0;
}
