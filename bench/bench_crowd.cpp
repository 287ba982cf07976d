// The agents' whole crowd step (NavMeshCrowd::Advance: parameter sync, DetourCrowd's update,
// positions and facings written to the transforms) against DetourCrowd's update alone for the
// same agents, at 100 and 1,000 agents walking between random points of a 40 x 40 m floor with 8
// obstacles. Prints the ratio per size (goal: at most 1.5x) and the nanoseconds per agent per step.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCrowd.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"

namespace {

struct Park {
    engine::Engine engine;
    std::unique_ptr<engine::Scene> built = engine.NewScene("Level");
    engine::Scene& scene = *built;
    std::vector<engine::NavMeshAgent*> agents;
    engine::NavMeshCrowd* crowd = nullptr;
    int steps = 0;

    explicit Park(int count) {
        scene.CreateGameObject("Level")->AddComponent<engine::NavMeshSurface>();
        AddBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
        for (int i = 0; i < 8; ++i)
            AddBox("Obstacle", {-15.0f + 10.0f * static_cast<float>(i % 4), 1, i < 4 ? -6.0f : 6.0f},
                   {3, 2, 3});
        engine::Random& random = engine.GetRandom();
        for (int i = 0; i < count; ++i) {
            engine::GameObject* go = scene.CreateGameObject("Visitor " + std::to_string(i));
            go->GetTransform().SetPosition(RandomPoint(random));
            auto* agent = go->AddComponent<engine::NavMeshAgent>();
            agent->radius = 0.3f;
            agents.push_back(agent);
        }
        engine.AddScene(std::move(built));
        crowd = engine::NavMeshCrowd::Find(scene);
        if (!crowd) std::abort();
        for (auto* agent : agents) agent->SetDestination(RandomPoint(random));
        // Settle: paths found, the crowd under way.
        for (int i = 0; i < 40; ++i) Walk(true);
    }
    void AddBox(const std::string& name, glm::vec3 at, glm::vec3 size) {
        engine::GameObject* go = scene.CreateGameObject(name);
        go->GetTransform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->size = size;
    }
    static glm::vec3 RandomPoint(engine::Random& random) {
        return {random.Range(-19.0f, 19.0f), 0, random.Range(-19.0f, 19.0f)};
    }
    // One step; once a game second, a new random target for agents that got where they were
    // going (the same cost on both sides, kept rare so it does not hide either). `whole`: our
    // step; else DetourCrowd's update alone.
    void Walk(bool whole) {
        if (whole)
            crowd->Advance(engine::NavMeshCrowd::StepSeconds);
        else
            crowd->GetDetourCrowd()->update(static_cast<float>(engine::NavMeshCrowd::StepSeconds), nullptr);
        if (++steps % 20 != 0) return;
        for (auto* agent : agents)
            if (!agent->PathPending() && agent->RemainingDistance() < 0.5f)
                agent->SetDestination(RandomPoint(engine.GetRandom()));
    }
};

void Step(benchmark::State& state, bool whole) {
    const int count = static_cast<int>(state.range(0));
    Park park(count);
    for (auto _ : state) park.Walk(whole);
    state.counters["ns/agent"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void AgentsStep(benchmark::State& state) {
    Step(state, true);
}
void CrowdUpdateAlone(benchmark::State& state) {
    Step(state, false);
}

}  // namespace

// Medians of nine runs, interleaved: other work on the machine must not decide the ratio.
BENCHMARK(AgentsStep)->Arg(100)->Arg(1000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(CrowdUpdateAlone)->Arg(100)->Arg(1000)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    const auto run = bench::RunInterleaved(argc, argv, engine::LogLevel::Error);
    if (!run) return 1;
    std::map<std::string, double> times = *run;
    for (const char* size : {"100", "1000"}) {
        const double ours = times[std::string("AgentsStep/") + size];
        const double alone = times[std::string("CrowdUpdateAlone/") + size];
        if (alone <= 0) continue;
        const double agents = std::stod(size);
        std::printf(
            "%s agents: agents step / crowd update alone: %.2fx (goal <= 1.5x); %.0f ns per agent per "
            "step (crowd alone %.0f)\n",
            size, ours / alone, ours / agents, alone / agents);
    }
    return 0;
}
