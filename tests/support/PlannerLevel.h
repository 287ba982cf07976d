#pragma once
// PlannerLevel: a level scene for the planner and the world objects: the start-up gate (three
// systems: the game root, the saving manager and the planner), the debug tools, the game root, a
// FrameworkSavingManager and the collect-and-craft planner, built in code, and the world from a
// JSON template of the fixtures (templates/planner/World.json unless a test names another).
//
// The world's components are small concrete subclasses of the framework's abstract bases, the
// way a game makes them: a craft item and a storage that read a CraftItemSO from their scene
// field, a tool station, a unit that builds a collector ability, a resource producer. They are
// registered under their names for the fixture files.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/data/SceneReader.h"
#include "foundation/FoundationComponents.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/CraftItemSO.h"
#include "resources/ResourceProducerSO.h"
#include "resources/ResourcesAssets.h"
#include "resources/ResourcesComponents.h"
#include "support/FrameworkSavingManager.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractResourceProducer.h"
#include "world/AbstractStorage.h"
#include "world/AbstractUnit.h"
#include "world/IToolItem.h"
#include "world/ResourceCollectorAbility.h"
#include "world/WorldComponents.h"

namespace testsupport {

// What the test subclasses' hooks were called with, in order ("Kiosk.OnAssemblingCompleteProcedure").
inline std::vector<std::string>& HookJournal() {
    static std::vector<std::string> journal;
    return journal;
}

// A craft item of a game: its data asset is a scene field.
class TestCraftItem : public game::AbstractCraftItem {
public:
    std::shared_ptr<game::CraftItemSO> SOData;

    static void Describe(auto& f) {
        AbstractCraftItem::Describe(f);
        f("SOData", &TestCraftItem::SOData);
    }

    using AbstractCraftItem::GetSOData;
    std::shared_ptr<game::ICraftItemSOData> GetSOData() const override { return SOData; }

    void OnAssemblingStartProcedure() override { HookJournal().push_back(GetName() + ".OnAssemblingStartProcedure"); }
    void OnAssemblingCompleteProcedure() override {
        HookJournal().push_back(GetName() + ".OnAssemblingCompleteProcedure level " + std::to_string(level) +
                                (isInImproveProgress ? " in progress" : " done"));
        AbstractCraftItem::OnAssemblingCompleteProcedure();
    }
};

// A tool station: a craft item that is an IToolItem.
class TestToolItem : public TestCraftItem, public game::IToolItem {
public:
    static void Describe(auto& f) { TestCraftItem::Describe(f); }
    float HowMuchToolCanTake() override { return 1.0f * static_cast<float>(level); }
};

// A storage of a game; remembers what its visual display was last told.
class TestStorage : public game::AbstractStorage {
public:
    std::shared_ptr<game::CraftItemSO> SOData;
    std::vector<std::pair<game::ResourceType, float>> visualUpdates;

    static void Describe(auto& f) {
        AbstractStorage::Describe(f);
        f("SOData", &TestStorage::SOData);
    }

    using AbstractStorage::GetSOData;
    std::shared_ptr<game::ICraftItemSOData> GetSOData() const override { return SOData; }
    void UpdateVisualStorageResourceCount(game::ResourceType type, float count) override {
        visualUpdates.emplace_back(type, count);
    }
};

// A collector ability whose assemblies take a fixed share of the time.
class QuickCollectorAbility : public game::ResourceCollectorAbility {
public:
    float timeFactor;
    QuickCollectorAbility(game::AbstractUnit* owner, float factor) : ResourceCollectorAbility(owner), timeFactor(factor) {}
    float GetCraftTime(float baseTime) override { return baseTime * timeFactor; }
};

// A unit of a game: builds its collector ability in its creation step (timeFactor 1: the
// framework's ability itself; another factor: a QuickCollectorAbility).
class TestUnit : public game::AbstractUnit {
public:
    bool hasCollector = true;
    float timeFactor = 1;

    static void Describe(auto& f) {
        AbstractUnit::Describe(f);
        f("hasCollector", &TestUnit::hasCollector)("timeFactor", &TestUnit::timeFactor);
    }

    void Awake() override {
        if (hasCollector) {
            std::shared_ptr<game::ResourceCollectorAbility> collector =
                timeFactor == 1 ? std::make_shared<game::ResourceCollectorAbility>(this)
                                : std::make_shared<QuickCollectorAbility>(this, timeFactor);
            abilitiesPair[game::AbilityType::collect] = collector;
        }
        AbstractUnit::Awake();
    }
    std::shared_ptr<game::ResourceCollectorAbility> Collector() const {
        return FindUnitAbility<game::ResourceCollectorAbility>(game::AbilityType::collect);
    }
};

// A resource producer of a game: its data asset is a scene field.
class TestProducer : public game::AbstractResourceProducer {
public:
    std::shared_ptr<game::ResourceProducerSO> SOData;
    static void Describe(auto& f) { f("SOData", &TestProducer::SOData); }
    using AbstractResourceProducer::GetSOData;
    std::shared_ptr<game::IResourceProducerSOData> GetSOData() const override { return SOData; }
};

// An action of a unit that records what the unit asks of it.
class TestAction : public game::AbstractUnitAction {
public:
    game::UnitActionType typeToSet;
    std::vector<std::string> calls;
    TestAction(game::AbstractUnit* owner, game::UnitActionType type) : AbstractUnitAction(owner), typeToSet(type) {
        SetActionType();
    }
    void SetActionType() override { actionType = typeToSet; }
    bool CheckAction() override { return false; }
    void OnFinish() override { calls.push_back("OnFinish()"); }
    void OnFinish(game::UnitActionType by) override { calls.push_back("OnFinish(" + std::string(ToString(by)) + ")"); }
    void Dispose() override { calls.push_back("Dispose"); }
};

// Every type the planner fixtures name, registered once per process.
inline void RegisterPlannerTestTypes() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    game::RegisterFoundationComponents(registry);
    game::RegisterResourcesAssets(engine::AssetRegistry::Global());
    game::RegisterResourcesComponents(registry);
    game::RegisterWorldComponents(registry);
    registry.Register<FrameworkSavingManager>("FrameworkSavingManager");
    registry.Register<TestCraftItem>("TestCraftItem");
    registry.Register<TestToolItem>("TestToolItem");
    registry.Register<TestStorage>("TestStorage");
    registry.Register<TestUnit>("TestUnit");
    registry.Register<TestProducer>("TestProducer");
}

inline engine::EngineSettings PlannerSettings() {
    engine::EngineSettings s;
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

struct PlannerLevelOptions {
    std::string sceneName = "Level";
    bool debug = false;
    std::string world = "templates/planner/World.json";  // "" for an empty world
    std::function<void(FrameworkSavingManager&)> configureManager = {};
    std::function<void(game::CollectAndCraftFunctions&)> configurePlanner = {};
};

class PlannerLevel {
public:
    explicit PlannerLevel(engine::Engine& engine, PlannerLevelOptions options = {})
        : scene(engine.CreateScene(options.sceneName)) {
        RegisterPlannerTestTypes();
        scene.BeginBatch();  // every object first: the gate fires in the creation step of the last reporter
        gate = scene.CreateGameObject("Initializer")->AddComponent<game::Initializer>();
        gate->systemRefs.resize(3);
        debugTools = scene.CreateGameObject("DebugTools")->AddComponent<game::DebugTools>();
        debugTools->isDebugActive = options.debug;
        main = scene.CreateGameObject("Main")->AddComponent<game::Main>();
        main->debugTools = debugTools;
        manager = scene.CreateGameObject("SavingManager")->AddComponent<FrameworkSavingManager>();
        if (options.configureManager) options.configureManager(*manager);
        planner = scene.CreateGameObject("Planner")->AddComponent<game::CollectAndCraftFunctions>();
        if (options.configurePlanner) options.configurePlanner(*planner);
        world = options.world.empty()
                    ? scene.CreateGameObject("World")
                    : &engine.GetService<engine::SceneReader>().InstantiateOrThrow(options.world, scene);
        scene.EndBatch();
    }

    // The component T on the world object at `path` ("Kiosk", "Storages/A").
    template <typename T>
    T* Get(std::string_view path) const {
        engine::Transform* t = world->GetTransform().Find(path);
        return t ? t->GetGameObject().GetComponent<T>() : nullptr;
    }
    template <typename T>
    std::shared_ptr<T> Record() const {
        return manager->GetSavingData<T>();
    }

    engine::Scene& scene;
    game::Initializer* gate = nullptr;
    game::DebugTools* debugTools = nullptr;
    game::Main* main = nullptr;
    FrameworkSavingManager* manager = nullptr;
    game::CollectAndCraftFunctions* planner = nullptr;
    engine::GameObject* world = nullptr;
};

// The physics steps of `seconds` of game time, one frame per step.
inline void RunSteps(engine::Engine& engine, int steps) {
    for (int i = 0; i < steps; ++i) engine.Tick(0.02);
}

}  // namespace testsupport
