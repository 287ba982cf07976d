// Reading the world position of a leaf while nothing above it changes: at depth 8 it must cost
// what it costs at depth 2 (the world values are cached). Also runs the uncached chain walk at
// depth 8 for comparison. Prints the depth 8 / depth 2 ratio (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "engine/scene/Engine.h"

namespace {

struct Chain {
    engine::Engine engine;
    engine::Scene& scene = engine.CreateScene("S");
    engine::Transform* leaf = nullptr;
    explicit Chain(int depth) {
        for (int i = 0; i < depth; ++i) {
            leaf = &scene.CreateGameObject(fmt::format("N{}", i), leaf)->GetTransform();
            leaf->SetLocalPosition({1.0f, 0.5f, -0.25f});
            leaf->SetLocalEulerAngles({5.0f, 20.0f, 0.0f});
            leaf->SetLocalScale({1.1f, 1.0f, 0.9f});
        }
    }
};

// What every read cost before the cache: the parent chain multiplied out.
glm::mat4 WalkChain(const engine::Transform& t) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.GetLocalPosition()) * glm::mat4_cast(t.GetLocalRotation()) *
                            glm::scale(glm::mat4(1.0f), t.GetLocalScale());
    return t.GetParent() ? WalkChain(*t.GetParent()) * local : local;
}

void Read(benchmark::State& state, int depth) {
    Chain chain(depth);
    for (auto _ : state) {
        glm::vec3 p = chain.leaf->GetPosition();
        benchmark::DoNotOptimize(p);
    }
}
void LeafPositionDepth2(benchmark::State& state) { Read(state, 2); }
void LeafPositionDepth8(benchmark::State& state) { Read(state, 8); }

void ChainWalkDepth8(benchmark::State& state) {
    Chain chain(8);
    for (auto _ : state) {
        glm::vec3 p = glm::vec3(WalkChain(*chain.leaf)[3]);
        benchmark::DoNotOptimize(p);
    }
}

}  // namespace

// Medians of nine runs: other work on the machine must not decide the ratio.
BENCHMARK(LeafPositionDepth2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(LeafPositionDepth8)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ChainWalkDepth8)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    const auto run = bench::RunInterleaved(argc, argv);
    if (!run) return 1;
    std::map<std::string, double> times = *run;
    const double shallow = times["LeafPositionDepth2"];
    const double deep = times["LeafPositionDepth8"];
    if (shallow > 0) std::printf("leaf position read at depth 8 / at depth 2: %.2fx (goal <= 1.5x)\n", deep / shallow);
    return 0;
}
