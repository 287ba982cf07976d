/*
 * Defines the component types, a shared string journal and the engine settings used by tests that
 * load scenes and templates from data. RegisterTestComponents enters the types in the process-wide
 * ComponentRegistry under fixed names, and each type's Describe ties field names to members, so
 * both have to agree with the names the fixtures use. Probe and Spawner append to the journal as
 * the engine calls them, and a test then reads the order of the entries. The journal and the
 * registry outlive a single test, so a test that compares the whole journal has to clear it first.
 */
#pragma once
// Components that the scene, template and scene-manager fixtures (tests/fixtures/) name, and a
// journal of the lifecycle calls they receive.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/data/SceneReader.h"
#include "engine/data/TemplateRef.h"

namespace scenetest {

// The function-local static gives one list for the whole program, however many source files
// include this header. Callers get a mutable reference, which is also how the list is cleared.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Compares whole entries: after a Probe labelled "door" wakes, "door.Awake" is found but "door" is
// not.
inline bool Journaled(const std::string& entry) {
    for (const auto& e : Journal())
        if (e == entry) return true;
    return false;
}

// The numbers have gaps, so value and position differ: Closed is third but has the value 5. Code
// that mixed up the two would show here.
enum class Mood { Calm = 0, Busy = 2, Closed = 5 };

// A plain record read through nlohmann's from_json.
struct Stock {
    std::string item;
    int count = 0;
    // With the WITH_DEFAULT form a key missing from the JSON keeps its default instead of
    // throwing: {"item": "tea"} reads as count 0.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Stock, item, count)
};

// A described record (a value with fields of its own, references included).
struct Slot {
    std::string label;
    glm::vec3 offset{0.0f};
    engine::Ref<engine::GameObject> marker;
    static void Describe(engine::Fields<Slot>& f) {
        f("label", &Slot::label)("offset", &Slot::offset)("marker", &Slot::marker);
    }
};

class Mover : public engine::Component {
public:
    float speed = 1;
    engine::Ref<engine::GameObject> target;
    static void Describe(engine::Fields<Mover>& f) { f("speed", &Mover::speed)("target", &Mover::target); }
};

// A base with fields and a type that inherits them.
class Unit : public engine::Component {
public:
    int hp = 10;
    static void Describe(engine::Fields<Unit>& f) { f("hp", &Unit::hp); }
};

class Worker : public Unit {
public:
    float wage = 1;
    static void Describe(engine::Fields<Worker>& f) {
        // Brings in the base's hp; the next line alone would describe only wage.
        f.Inherit<Unit>();
        f("wage", &Worker::wage);
    }
};

// Not registered: its registered name is its nearest registered base's.
class Intern : public Worker {};

// Every built-in field kind.
class Kinds : public engine::Component {
public:
    bool flag = false;
    int count = 0;
    uint8_t small = 0;
    int64_t big = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    Mood mood = Mood::Calm;
    glm::vec2 v2{0.0f};
    glm::vec3 v3{0.0f};
    glm::vec4 v4{0.0f};
    glm::ivec2 cell{0};
    // glm's constructor takes w first, so this is the identity rotation.
    glm::quat turn{1, 0, 0, 0};
    std::vector<int> numbers;
    std::vector<std::string> names;
    std::vector<bool> switches;
    std::optional<float> maybe;
    // Starts filled, unlike maybe, so a load that empties it can be told from one that never
    // touched it.
    std::optional<int> cleared = 3;
    Stock stock;
    Slot slot;
    std::vector<Slot> slots;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Mover> mover;
    engine::Ref<engine::Collider> collider;
    engine::Ref<engine::Collider> anyCollider;
    engine::Ref<Unit> unit;
    engine::Ref<engine::GameObject> none;
    std::vector<engine::Ref<engine::GameObject>> route;
    engine::TemplateRef spawn;
    // The default is not zero, so a value still at 7 after a load shows that nothing was written.
    int untouched = 7;

    static void Describe(engine::Fields<Kinds>& f) {
        f("flag", &Kinds::flag)("count", &Kinds::count)("small", &Kinds::small)("big", &Kinds::big);
        f("ratio", &Kinds::ratio)("precise", &Kinds::precise)("label", &Kinds::label)("mood", &Kinds::mood);
        f("v2", &Kinds::v2)("v3", &Kinds::v3)("v4", &Kinds::v4)("cell", &Kinds::cell)("turn", &Kinds::turn);
        f("numbers", &Kinds::numbers)("names", &Kinds::names)("switches", &Kinds::switches);
        f("maybe", &Kinds::maybe)("cleared", &Kinds::cleared)("stock", &Kinds::stock)("slot", &Kinds::slot);
        f("slots", &Kinds::slots)("target", &Kinds::target)("anchor", &Kinds::anchor)("mover", &Kinds::mover);
        f("collider", &Kinds::collider)("anyCollider", &Kinds::anyCollider)("unit", &Kinds::unit);
        f("none", &Kinds::none)("route", &Kinds::route)("spawn", &Kinds::spawn)("untouched", &Kinds::untouched);
    }
};

// References a template makes to its own objects and to the scene.
class Stand : public engine::Component {
public:
    engine::Ref<engine::GameObject> self;
    engine::Ref<engine::Transform> queue;
    engine::Ref<engine::GameObject> counter;
    engine::Ref<engine::GameObject> shared;
    engine::Ref<Mover> signMover;
    static void Describe(engine::Fields<Stand>& f) {
        f("self", &Stand::self)("queue", &Stand::queue)("counter", &Stand::counter)("shared", &Stand::shared);
        f("signMover", &Stand::signMover);
    }
};

// Journals its lifecycle and records what it saw in Awake.
class Probe : public engine::Component {
public:
    std::string label;
    engine::Ref<engine::GameObject> peer;
    // This and sawObjectCount are results, not inputs: Awake sets them and Describe leaves them
    // out.
    bool sawPeer = false;
    size_t sawObjectCount = 0;

    static void Describe(engine::Fields<Probe>& f) { f("label", &Probe::label)("peer", &Probe::peer); }

    void Awake() override {
        Journal().push_back(label + ".Awake");
        // Sampled during Awake because a later look at peer could not tell whether the reference
        // was already resolved at this point.
        sawPeer = !peer.IsNull();
        sawObjectCount = GetScene().ObjectCount();
    }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
    void Start() override { Journal().push_back(label + ".Start"); }
    void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
};

// Instantiates its template under itself in its first Update.
class Spawner : public engine::Component {
public:
    engine::TemplateRef prefab;
    engine::Ref<engine::GameObject> spawned;
    bool tried = false;
    static void Describe(engine::Fields<Spawner>& f) { f("prefab", &Spawner::prefab); }
    void Update() override {
        if (tried) return;
        // Set before the attempt, so an Instantiate that yields nothing is not tried again in the
        // next frame.
        tried = true;
        // Pushed before Instantiate, so whatever the new objects journal comes after "spawn".
        Journal().push_back("spawn");
        spawned = engine::Ref<engine::GameObject>(prefab.Instantiate(GetTransform()));
    }
};

inline void RegisterTestComponents() {
    auto& r = engine::ComponentRegistry::Global();
    r.Register<Mover>("Mover");
    r.RegisterBase<Unit>("Unit");
    r.Register<Worker>("Worker");
    r.Register<Kinds>("Kinds");
    r.Register<Stand>("Stand");
    r.Register<Probe>("Probe");
    r.Register<Spawner>("Spawner");
}

inline engine::EngineSettings FixtureSettings() {
    engine::EngineSettings s;
    // The build has to define this macro; the header gives it no fallback.
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

}  // namespace scenetest
