// Engine::Tick over 10,000 components with an empty Update, against a plain loop of virtual calls
// over the same components. Prints the ratio (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "engine/scene/Engine.h"

namespace {

constexpr int kComponents = 10000;

struct Empty : engine::Component {
    void Update() override { benchmark::ClobberMemory(); }
};
// Components that override nothing must cost nothing per frame.
struct Idle : engine::Component {};

struct World {
    engine::Engine engine;
    std::vector<engine::Component*> components;
    World() {
        engine::Scene& scene = engine.CreateScene("Bench");
        for (int i = 0; i < kComponents; ++i) {
            engine::GameObject* go = scene.CreateGameObject("C");
            components.push_back(go->AddComponent<Empty>());
            go->AddComponent<Idle>();
        }
        engine.Tick(0.0);  // Start everything
    }
};

void BM_EngineTick(benchmark::State& state) {
    World world;
    for (auto _ : state) world.engine.Tick(0.0);  // no physics step: frame updates only
    state.SetItemsProcessed(state.iterations() * kComponents);
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    World world;
    for (auto _ : state)
        for (engine::Component* c : world.components) c->Update();
    state.SetItemsProcessed(state.iterations() * kComponents);
}

}  // namespace

BENCHMARK(BM_EngineTick);
BENCHMARK(BM_PlainVirtualLoop);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.times;
    if (t.count("BM_EngineTick") && t.count("BM_PlainVirtualLoop") && t.at("BM_PlainVirtualLoop") > 0)
        std::printf("Engine::Tick / plain virtual loop: %.2fx (goal <= 2x)\n",
                    t.at("BM_EngineTick") / t.at("BM_PlainVirtualLoop"));
    return 0;
}
