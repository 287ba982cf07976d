// Main::GetAgentCirclePosition in a park of 100 and of 1,000 characters. Four units stand round
// the target and eight round another one; the other characters walk the park (no claim). The
// query must not grow with the park: prints the 1,000 / 100 per-query ratio (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"
#include "foundation/IAgentCirclePoint.h"
#include "foundation/Initializer.h"
#include "foundation/Main.h"

namespace {

// A unit standing on a circle round some target.
struct CircleUnit : engine::Component, game::IAgentCirclePoint {
    engine::Ref<engine::Transform> target;
    glm::vec3 point{0.0f};
    engine::Transform* GetCircleTarget() const override { return target.Get(); }
    glm::vec3 GetCirclePoint() const override { return point; }
    engine::Transform& GetUnitTransform() const override { return GetTransform(); }
};
// The parts every character has.
struct Walker : engine::Component {
    glm::vec3 destination{0.0f};
};
struct Needs : engine::Component {
    float hunger = 0;
};
struct Wallet : engine::Component {
    int money = 10;
};

struct Park {
    engine::Engine engine;
    engine::Scene& scene = engine.CreateScene("Level");
    game::Main* main = nullptr;
    engine::Transform* target = nullptr;
    engine::Transform* asking = nullptr;

    explicit Park(int characters) {
        scene.CreateGameObject("Initializer")->AddComponent<game::Initializer>()->systemRefs.resize(1);
        main = scene.CreateGameObject("Main")->AddComponent<game::Main>();
        engine::GameObject* ground = scene.CreateGameObject("Ground");
        ground->layer = 12;
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
        ground->AddComponent<engine::NavMeshSurface>();
        target = &scene.CreateGameObject("Kiosk")->GetTransform();
        target->SetPosition({0, 0, 0});
        engine::Transform* elsewhere = &scene.CreateGameObject("Elsewhere")->GetTransform();
        elsewhere->SetPosition({15, 0, 15});
        for (int i = 0; i < characters; ++i) {
            engine::GameObject* go = scene.CreateGameObject("Customer " + std::to_string(i));
            go->GetTransform().SetPosition({-18.0f + static_cast<float>(i % 36), 0, -18.0f + static_cast<float>(i / 36 % 36)});
            go->AddComponent<Walker>();
            go->AddComponent<Needs>();
            go->AddComponent<Wallet>();
            if (i >= 12) continue;
            auto* c = go->AddComponent<CircleUnit>();
            const bool aroundTarget = i < 4;
            c->target = aroundTarget ? target : elsewhere;
            const float angle = static_cast<float>(i) * 1.5708f;
            c->point = aroundTarget ? glm::vec3(2 * std::cos(angle), 0, 2 * std::sin(angle)) : glm::vec3(15, 0, 17);
        }
        asking = &scene.CreateGameObject("Asking")->GetTransform();
        asking->SetPosition({6, 0, 0.5f});
        engine.Tick(0.02);
    }
};

void Query(benchmark::State& state, int characters) {
    Park park(characters);
    for (auto _ : state) {
        glm::vec3 p = park.main->GetAgentCirclePosition(*park.target, 2.0f, *park.asking, 0.5f, 1.0f);
        benchmark::DoNotOptimize(p);
    }
}
void CircleQuery100(benchmark::State& state) { Query(state, 100); }
void CircleQuery1000(benchmark::State& state) { Query(state, 1000); }

}  // namespace

// Medians of nine runs: other work on the machine must not decide the ratio.
BENCHMARK(CircleQuery100)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(CircleQuery1000)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The level has no saving manager, and Main says so for every park built: errors only.
    const auto run = bench::RunInterleaved(argc, argv, engine::LogLevel::Error);
    if (!run) return 1;
    std::map<std::string, double> times = *run;
    const double small = times["CircleQuery100"];
    const double large = times["CircleQuery1000"];
    if (small > 0) std::printf("circle query at 1,000 characters / at 100: %.2fx (goal <= 1.5x)\n", large / small);
    return 0;
}
