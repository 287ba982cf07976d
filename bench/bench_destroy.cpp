// Destroying characters in one frame, and a routine phase with many waiting routines: both must
// cost the same per character (per routine) in a big park as in a small one.
//
// A character is an object with four components, three of which run a routine each (a timed
// walk, a long timed wait, a wait on a condition), in a park of a fixed number of other objects;
// characters are roots, or all children of one object. Prints the destroy cost per character at
// 1,000 characters over that at 100 (both ways), and the cost of a routine phase in which the same
// 100 routines resume while 10,000 others wait, over that with 1,000 waiting. Then frames in which
// the same few objects go while many wait: timed destroys due later, members of a registry.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

namespace {

struct Walker : engine::Component {
    int steps = 0;
    void OnEnable() override { StartCoroutine(Walk()); }
    engine::Routine Walk() {
        for (;;) {
            co_await engine::WaitForSeconds{0.5f};
            ++steps;
        }
    }
};
struct Mood : engine::Component {
    bool changed = false;
    void OnEnable() override { StartCoroutine(Sulk()); }
    engine::Routine Sulk() {
        co_await engine::WaitForSeconds{300};
        changed = true;
    }
};
struct Wallet : engine::Component {
    int money = 10;
    bool served = false;
    void OnEnable() override { StartCoroutine(Pay()); }
    engine::Routine Pay() {
        co_await engine::WaitUntil{[this] { return served; }};
        --money;
    }
};
struct Needs : engine::Component {
    float hunger = 0;
};

constexpr int kParkObjects = 200;

struct Park {
    engine::Engine engine;
    engine::Scene& scene = engine.CreateScene("Park");
    Park() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
        for (int i = 0; i < kParkObjects; ++i) scene.CreateGameObject("Scenery " + std::to_string(i));
        engine.Tick(0.02);
    }
    std::vector<engine::GameObject*> AddCharacters(int n, engine::Transform* parent) {
        std::vector<engine::GameObject*> characters;
        characters.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = scene.CreateGameObject("Customer " + std::to_string(i), parent);
            go->AddComponent<Walker>();
            go->AddComponent<Mood>();
            go->AddComponent<Wallet>();
            go->AddComponent<Needs>();
            characters.push_back(go);
        }
        engine.Tick(0.02);  // Start, and every routine at its first wait
        return characters;
    }
};

// The frame in which n characters are destroyed (their OnDisable, OnDestroy, routines and frees).
void DestroyCharacters(benchmark::State& state, bool underOneParent) {
    const int n = static_cast<int>(state.range(0));
    Park park;
    engine::Transform* parent =
        underOneParent ? &park.scene.CreateGameObject("Customers")->GetTransform() : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<engine::GameObject*> characters = park.AddCharacters(n, parent);
        for (engine::GameObject* go : characters) engine::Destroy(go);
        state.ResumeTiming();
        park.engine.Tick(0.02);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_DestroyCharacters(benchmark::State& state) {
    DestroyCharacters(state, false);
}
void BM_DestroyCharactersUnderOneParent(benchmark::State& state) {
    DestroyCharacters(state, true);
}

// Resumes every frame.
struct Ticker : engine::Component {
    int ticks = 0;
    engine::Routine Tick() {
        for (;;) {
            ++ticks;
            co_await engine::NextFrame{};
        }
    }
};

constexpr int kResumedPerFrame = 100;

// One frame of the routine phase: 100 routines resume while n others wait (timed waits not yet due,
// wait conditions being the per-frame cost they are, so none here).
void BM_RoutinePhase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Park park;
    for (int i = 0; i < n; ++i) park.scene.CreateGameObject("Sulker")->AddComponent<Mood>();
    for (int i = 0; i < kResumedPerFrame; ++i) {
        auto* ticker = park.scene.CreateGameObject("Ticker")->AddComponent<Ticker>();
        ticker->StartCoroutine(ticker->Tick());
    }
    for (auto _ : state) park.engine.Tick(0.02);
    state.SetItemsProcessed(state.iterations() * kResumedPerFrame);
}

constexpr int kDuePerFrame = 10;

// One frame in which 10 timed destroys fall due while n others wait for a later time (a park's
// characters leaving after a while): the waiting ones must not add to the frame.
void BM_TimedDestroys(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Park park;
    for (int i = 0; i < n; ++i) engine::Destroy(park.scene.CreateGameObject("Leaving later"), 1e6f);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kDuePerFrame; ++i) engine::Destroy(park.scene.CreateGameObject("Leaving"), 0.01f);
        state.ResumeTiming();
        park.engine.Tick(0.02);
    }
    state.SetItemsProcessed(state.iterations() * kDuePerFrame);
}

// One frame in which one of n characters leaves, while a registry (as the park's systems read,
// scene.Registry<T>()) holds all of them: the others must not add to the frame.
void BM_LeaveRegistry(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Park park;
    (void)park.scene.Registry<Needs>(engine::RegistryMembership::Attached);
    for (int i = 0; i < n; ++i) park.scene.CreateGameObject("Customer")->AddComponent<Needs>();
    park.engine.Tick(0.02);
    for (auto _ : state) {
        state.PauseTiming();
        engine::GameObject* go = park.scene.CreateGameObject("Leaving");
        go->AddComponent<Needs>();
        engine::Destroy(go);
        state.ResumeTiming();
        park.engine.Tick(0.02);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Medians of a few runs: other work on the machine moves single runs.
BENCHMARK(BM_DestroyCharacters)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DestroyCharactersUnderOneParent)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RoutinePhase)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_TimedDestroys)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LeaveRegistry)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The time of a run, whole or per item of its size (0 when it did not run).
    const auto frame = [&](const std::string& name, int n) {
        const auto it = reporter.times.find(name + "/" + std::to_string(n));
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const auto per = [&](const std::string& name, int n) { return frame(name, n) / n; };
    if (const double small = per("BM_DestroyCharacters", 100); small > 0)
        std::printf("destroy per character 1000 / 100: %.2fx (goal <= 1.5x)\n",
                    per("BM_DestroyCharacters", 1000) / small);
    if (const double small = per("BM_DestroyCharactersUnderOneParent", 100); small > 0)
        std::printf("destroy per character under one parent 1000 / 100: %.2fx (goal <= 1.5x)\n",
                    per("BM_DestroyCharactersUnderOneParent", 1000) / small);
    // The same 100 routines resume in both: the waiting ones must not add to the phase.
    if (const double small = per("BM_RoutinePhase", 1000); small > 0)
        std::printf("routine phase per resumed routine, 10000 / 1000 waiting: %.2fx (goal <= 1.5x)\n",
                    per("BM_RoutinePhase", 10000) * 10000 / (small * 1000));
    // Per frame: the same work is due in both, only the number waiting differs.
    if (const double small = frame("BM_TimedDestroys", 1000); small > 0)
        std::printf("timed destroys per frame, 10000 / 1000 waiting: %.2fx (goal <= 1.5x)\n",
                    frame("BM_TimedDestroys", 10000) / small);
    if (const double small = frame("BM_LeaveRegistry", 100); small > 0)
        std::printf("one leaving a registry per frame, 1000 / 100 members: %.2fx (goal <= 1.5x)\n",
                    frame("BM_LeaveRegistry", 1000) / small);
    return 0;
}
