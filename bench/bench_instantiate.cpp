// The per-instance cost of instantiating a character-sized template (a root with three children,
// four components of ten fields each, references among them) into a live scene, against
// building the same object in code (CreateGameObject, AddComponent, the same fields set), in
// batches taken in turn. Prints the ratio of the two totals (goal: at most 3x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

// Each of the four component types has ten described fields, and the template and BuildInCode both
// give a value to every one. A field added here needs a value in both places, or the two ways no
// longer do the same work.
struct Walker : engine::Component {
    float speed = 1, acceleration = 8, turnSpeed = 120, stoppingDistance = 0.1f;
    glm::vec3 destination{0.0f};
    bool autoBrake = true;
    int priority = 50;
    Ref<Transform> body, head;
    std::string lane;
    // The strings are the keys the template uses for this component, so a renamed key has to
    // change in kTemplate too. The type name there, BenchWalker, comes from the registration in
    // Stage and not from the struct's name.
    static void Describe(engine::Fields<Walker>& f) {
        f("speed", &Walker::speed)("acceleration", &Walker::acceleration)("turnSpeed", &Walker::turnSpeed)(
            "stoppingDistance", &Walker::stoppingDistance)("destination", &Walker::destination)(
            "autoBrake", &Walker::autoBrake)("priority", &Walker::priority)("body", &Walker::body)(
            "head", &Walker::head)("lane", &Walker::lane);
    }
};

struct Needs : engine::Component {
    float hunger = 0, thirst = 0, fun = 0, patience = 0, money = 0;
    int visits = 0;
    std::vector<std::string> wishes;
    std::string mood;
    // A reference to a component, where Walker's references are to transforms. The template
    // therefore names the component type beside the path.
    Ref<Walker> walker;
    bool vip = false;
    static void Describe(engine::Fields<Needs>& f) {
        f("hunger", &Needs::hunger)("thirst", &Needs::thirst)("fun", &Needs::fun)("patience", &Needs::patience)(
            "money", &Needs::money)("visits", &Needs::visits)("wishes", &Needs::wishes)("mood", &Needs::mood)(
            "walker", &Needs::walker)("vip", &Needs::vip);
    }
};

// The only one of the four that sits on a child, Body. Its hand reference leads outside that
// child's own subtree, to Hand, which is a child of the root.
struct Looks : engine::Component {
    std::string skin;
    glm::vec4 colour{1.0f};
    float height = 1, width = 1;
    int hat = 0;
    bool glasses = false;
    glm::vec3 offset{0.0f};
    Ref<Transform> hand;
    std::vector<float> weights;
    std::string idle;
    static void Describe(engine::Fields<Looks>& f) {
        f("skin", &Looks::skin)("colour", &Looks::colour)("height", &Looks::height)("width", &Looks::width)(
            "hat", &Looks::hat)("glasses", &Looks::glasses)("offset", &Looks::offset)("hand", &Looks::hand)(
            "weights", &Looks::weights)("idle", &Looks::idle);
    }
};

struct Brain : engine::Component {
    int state = 0;
    float thinkEvery = 0.5f, timer = 0;
    Ref<Needs> needs;
    Ref<Walker> walker;
    // Refers to the whole object, the third kind of reference target after transforms and
    // components.
    Ref<GameObject> self;
    std::vector<int> plan;
    std::string persona;
    bool busy = false;
    float curiosity = 0;
    static void Describe(engine::Fields<Brain>& f) {
        f("state", &Brain::state)("thinkEvery", &Brain::thinkEvery)("timer", &Brain::timer)("needs", &Brain::needs)(
            "walker", &Brain::walker)("self", &Brain::self)("plan", &Brain::plan)("persona", &Brain::persona)(
            "busy", &Brain::busy)("curiosity", &Brain::curiosity);
    }
};

// Must describe the same object as BuildInCode, value for value: four objects, four components,
// the same strings and list lengths. A change to one side alone makes the printed ratio compare
// different work.
constexpr const char* kTemplate = R"({
  "name": "Customer", "tag": "Customer", "layer": 8,
  "components": [
    { "type": "BenchWalker", "speed": 2.5, "acceleration": 10, "turnSpeed": 240, "stoppingDistance": 0.3,
      "destination": [4, 0, 2], "autoBrake": false, "priority": 40,
      "body": { "ref": "Body" }, "head": { "ref": "Body/Head" }, "lane": "main" },
    { "type": "BenchNeeds", "hunger": 0.2, "thirst": 0.4, "fun": 0.9, "patience": 30, "money": 25,
      "visits": 1, "wishes": ["ice cream", "balloon"], "mood": "happy",
      "walker": { "ref": ".", "component": "BenchWalker" }, "vip": true },
    { "type": "BenchBrain", "state": 1, "thinkEvery": 0.25, "timer": 0.1, "needs": { "ref": "" },
      "walker": { "ref": "" }, "self": { "ref": "." }, "plan": [1, 2, 3], "persona": "explorer", "busy": false,
      "curiosity": 0.7 } ],
  "children": [
    { "name": "Body", "transform": { "position": [0, 1, 0] },
      "components": [
        { "type": "BenchLooks", "skin": "tan", "colour": [1, 0.8, 0.6, 1], "height": 1.7, "width": 0.5, "hat": 2,
          "glasses": true, "offset": [0, 0.1, 0], "hand": { "ref": "Hand" }, "weights": [0.5, 0.25, 0.25],
          "idle": "wave" } ],
      "children": [ { "name": "Head", "transform": { "position": [0, 0.8, 0] } } ] },
    { "name": "Hand", "transform": { "position": [0.4, 0.9, 0] } } ]
})";

// The hierarchy comes first because the components below store pointers to the transforms of Body,
// Head and Hand.
void BuildInCode(engine::Scene& scene) {
    GameObject* root = scene.CreateGameObject("Customer");
    root->tag = "Customer";
    root->layer = 8;
    GameObject* body = scene.CreateGameObject("Body", &root->GetTransform());
    body->GetTransform().SetLocalPosition({0, 1, 0});
    GameObject* head = scene.CreateGameObject("Head", &body->GetTransform());
    head->GetTransform().SetLocalPosition({0, 0.8f, 0});
    GameObject* hand = scene.CreateGameObject("Hand", &root->GetTransform());
    hand->GetTransform().SetLocalPosition({0.4f, 0.9f, 0});

    // Walker, Needs and Brain are added in this order since each later one points at an earlier
    // one: Needs at w, Brain at n and w.
    auto* w = root->AddComponent<Walker>();
    w->speed = 2.5f;
    w->acceleration = 10;
    w->turnSpeed = 240;
    w->stoppingDistance = 0.3f;
    w->destination = {4, 0, 2};
    w->autoBrake = false;
    w->priority = 40;
    w->body = &body->GetTransform();
    w->head = &head->GetTransform();
    w->lane = "main";
    auto* n = root->AddComponent<Needs>();
    n->hunger = 0.2f;
    n->thirst = 0.4f;
    n->fun = 0.9f;
    n->patience = 30;
    n->money = 25;
    n->visits = 1;
    n->wishes = {"ice cream", "balloon"};
    n->mood = "happy";
    n->walker = w;
    n->vip = true;
    auto* b = root->AddComponent<Brain>();
    b->state = 1;
    b->thinkEvery = 0.25f;
    b->timer = 0.1f;
    b->needs = n;
    b->walker = w;
    b->self = root;
    b->plan = {1, 2, 3};
    b->persona = "explorer";
    // Already the default, but the template lists this field as well, so it is written here too.
    b->busy = false;
    b->curiosity = 0.7f;
    auto* l = body->AddComponent<Looks>();
    l->skin = "tan";
    l->colour = {1, 0.8f, 0.6f, 1};
    l->height = 1.7f;
    l->width = 0.5f;
    l->hat = 2;
    l->glasses = true;
    l->offset = {0, 0.1f, 0};
    l->hand = &hand->GetTransform();
    l->weights = {0.5f, 0.25f, 0.25f};
    l->idle = "wave";
}

// Owns a temporary content directory and an engine reading from it. The scene pointer is borrowed
// from the engine and is valid only as long as the engine lives.
struct Stage {
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> engine;
    engine::Scene* scene = nullptr;
    Stage() {
        std::string pattern = "/tmp/park-bench-instantiate-XXXXXX";
        // mkdtemp replaces the X characters inside the string itself, so pattern holds the real
        // directory name only after this call.
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::create_directories(dir / "templates");
        // The stream is a temporary, closed at the end of this statement, so the template is
        // completely written before the engine exists.
        std::ofstream(dir / "templates/Customer.json") << kTemplate;
        // The registry is global but a Stage is made on each call of the benchmark, so the same
        // four names are registered again every time.
        auto& registry = engine::ComponentRegistry::Global();
        registry.Register<Walker>("BenchWalker");
        registry.Register<Needs>("BenchNeeds");
        registry.Register<Looks>("BenchLooks");
        registry.Register<Brain>("BenchBrain");
        engine::EngineSettings settings;
        settings.contentDir = dir;
        engine = std::make_unique<engine::Engine>(settings);
        scene = &engine->CreateScene("Park");
    }
    ~Stage() {
        // The engine goes first, while its content directory still exists.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    void Clear() {
        // Only roots are destroyed here; the children are expected to go with them. Nothing in
        // this benchmark ticks the engine, so the removal cannot wait for a frame.
        for (GameObject* go : scene->GetRootGameObjects()) scene->DestroyImmediate(*go);
    }
};

constexpr int kBatch = 256;  // instances made between two clean-ups of the scene

// Per-instance nanoseconds, summed over every batch of every repetition.
double g_instantiateNs = 0, g_codeNs = 0;
// Counts the instances of one way. Both ways make equally many, so this one number divides both
// totals.
double g_instances = 0;

// Batches of the two ways taken in turn, each timed on its own: a change in the machine's load
// weighs on both alike. The scene is cleared between batches, outside the timing.
void InstantiateAgainstCode(benchmark::State& state) {
    Stage stage;
    engine::SceneReader& reader = stage.engine->GetService<engine::SceneReader>();
    if (!reader.Instantiate("templates/Customer.json", *stage.scene)) std::abort();  // compiled once, here
    // Removes the warm-up instance, so that the first timed batch starts from an empty scene like
    // the later ones.
    stage.Clear();
    using Clock = std::chrono::steady_clock;
    double instantiateNs = 0, codeNs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            GameObject* go = reader.Instantiate("templates/Customer.json", *stage.scene);
            benchmark::DoNotOptimize(go);
        }
        // Taken before Clear, which keeps the destruction of 256 instances (1,024 objects) out of
        // the total.
        auto end = Clock::now();
        instantiateNs += std::chrono::duration<double, std::nano>(end - start).count();
        stage.Clear();
        start = Clock::now();
        for (int i = 0; i < kBatch; ++i) BuildInCode(*stage.scene);
        end = Clock::now();
        codeNs += std::chrono::duration<double, std::nano>(end - start).count();
        stage.Clear();
        // start and end now hold the second batch, so the time the library reports, and uses to
        // choose the iteration count, is that of building in code. The printed ratio does not
        // depend on it.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Ten iterations, for example, give 10 * 256 = 2,560 instances for each way.
    const double instances = static_cast<double>(state.iterations()) * kBatch;
    state.counters["instantiate_ns"] = instantiateNs / instances;
    state.counters["code_ns"] = codeNs / instances;
    // Added on every call, including the shorter runs the library makes while it looks for an
    // iteration count.
    g_instantiateNs += instantiateNs;
    g_codeNs += codeNs;
    g_instances += instances;
}

}  // namespace

// With manual time the library takes what SetIterationTime passes; otherwise its figures would
// include the clean-ups.
BENCHMARK(InstantiateAgainstCode)->UseManualTime()->Repetitions(5);

int main(int argc, char** argv) {
    // The result only tells whether the run succeeded. The figures below come from the global
    // totals.
    const auto run = bench::RunInterleaved(argc, argv);
    if (!run) return 1;
    // The totals stay zero if the benchmark did not run, and then nothing is divided. All three
    // grow together, so a positive g_codeNs also means g_instances is not zero.
    if (g_codeNs > 0) {
        std::printf("per instance: instantiate %.0f ns, build in code %.0f ns\n", g_instantiateNs / g_instances,
                    g_codeNs / g_instances);
        // The totals can be divided directly because the instance counts are equal: 768,000 ns
        // against 384,000 ns over 256 instances is 3,000 against 1,500 each, printed as 2.00x.
        std::printf("instantiate / build in code: %.2fx (goal <= 3x)\n", g_instantiateNs / g_codeNs);
    }
    // The goal is only printed; a ratio above 3 does not change the exit code.
    return 0;
}
