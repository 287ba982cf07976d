// Units walking the default park: every unit has a navigation agent and two actions (walk to a
// random point of the mesh when it arrived, idle otherwise) polled under the permission quota.
// The whole engine frame is held against the DetourCrowd update alone for the same agents in the
// same run, at 100 and 1,000 units. One frame = one crowd step (0.05 s of game time).
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

void CrowdUpdateAlone(benchmark::State& state) {
    Park park(static_cast<int>(state.range(0)));
    engine::NavMeshCrowd* crowd = engine::NavMeshCrowd::Find(*park.scene);
    dtCrowd* detour = crowd ? crowd->GetDetourCrowd() : nullptr;
    if (!detour) std::abort();
    for (auto _ : state) detour->update(static_cast<float>(FrameSeconds), nullptr);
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
