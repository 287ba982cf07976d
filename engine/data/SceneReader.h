#pragma once
// SceneReader: builds scenes from JSON files and instantiates templates (the engine's prefabs:
// JSON object trees) into live or loading scenes. One per engine: Engine::GetService<SceneReader>().
// File names are relative to the content folder (EngineSettings::contentDir).
//
// Scene file:   { "name": "Park", "objects": [ <object>, ... ] }     ("name": default the file stem)
// Object:       { "name": "Kiosk", "tag": "Shop", "layer": 3, "active": false, "id": "kiosk",
//                 "transform": { "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
//                                "scale": [x, y, z] },
//                 "components": [ { "type": "Mover", "enabled": false, "speed": 2, ... } ],
//                 "children": [ <object>, ... ] }
// Instance:     { "template": "templates/Bus.json", "name": ..., "tag": ..., "layer": ...,
//                 "active": ..., "transform": { ... }, "id": ... }  (in "objects" or "children")
// Template file: one object (or an instance of another template, with overrides).
// Every key is optional (an object's name defaults to "GameObject"); unknown keys are errors.
// Component field values: see engine/data/FieldReader.h. Files may hold // and /* */ comments.
// An "id" names an object for {"ref": "#id"} inside the same file; each template instance has
// its own ids, and an instance's "id" is declared in the file that includes it.
//
// Order of a build: the whole tree is made (scene order: depth first, in file order), then
// every reference is resolved, then the hooks run, and only then does anything wake up:
//   - a scene is built not live; it wakes when it goes live (Engine::AddScene and friends);
//   - a template instantiated into a live scene is built inside Scene::BeginBatch/EndBatch, so
//     its components get Awake/OnEnable when the batch closes, after the created hooks.
// Errors: SceneLoadError names the file and the path inside it. A failed instantiation destroys
// its partial tree before the batch closes: none of its objects ever gets a callback.
//
// Templates are compiled once per file name as spelt: every key, component type and field value
// is checked and read into a plan (objects, components with their factories, field setters with
// values already read, references still to resolve) that each instance replays without looking
// at the JSON again. The errors are those a read would give, found at the first compile; a
// template that failed to compile fails every instantiation with the same error (a file that
// cannot be opened or parsed is tried again on the next request). A scene file is compiled the
// same way when its read begins, on every read (it is not cached), and replayed once: its errors
// of keys, types and values come before any of its objects is made, those of making a component
// while it is built, those of references when it finishes.
//
// Limits: main thread only. Parsed templates (per normalised path) and plans are cached until
// ClearTemplateCache; the caches are per engine and do not notice files changing. A template
// that includes itself (directly or through others) is an error. Building into a live scene
// during a frame is fine; the partial tree of a failed build is destroyed at once (it never
// woke, so nothing else holds it).

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/data/FieldReader.h"
#include "engine/data/TemplateRef.h"

namespace engine {

namespace detail {
class Build;
class Compiler;
struct TemplatePlan;
}

// An incremental scene build, for loading over several frames (SceneManager).
class SceneBuild {
public:
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    // Builds up to `maxObjects` more objects (>= 1); true once every object exists.
    // Throws SceneLoadError; the build is then unusable.
    bool Step(size_t maxObjects);
    // Objects built / objects declared (templates counted in), 0..1.
    float Progress() const;
    // Finishes the objects, resolves the references, runs the scene-built hooks and hands the
    // scene over, not live. Throws SceneLoadError.
    std::unique_ptr<Scene> Finish();

private:
    friend class SceneReader;
    explicit SceneBuild(std::unique_ptr<detail::Build> build);
    std::unique_ptr<detail::Build> build_;
};

class SceneReader final : public EngineService {
public:
    explicit SceneReader(Engine& engine);
    ~SceneReader() override;

    // The reader of the current engine.
    static SceneReader& Current();

    // The registry of type names (default: ComponentRegistry::Global()). Must outlive the reader.
    void SetRegistry(const ComponentRegistry& registry) { registry_ = &registry; }
    const ComponentRegistry& GetRegistry() const { return *registry_; }
    const std::filesystem::path& ContentDir() const;

    // A scene built from `file`, not live (hand it to Engine::AddScene or QueueSceneActivation).
    // `sceneName` empty: the file's "name", else the file stem. Throws SceneLoadError.
    std::unique_ptr<Scene> ReadScene(std::string_view file, std::string sceneName = {});
    // Reads and parses `file` now; the objects are built by the returned build's steps.
    std::unique_ptr<SceneBuild> BeginScene(std::string_view file, std::string sceneName = {});

    // A new instance of the template `file` under `parent` (null: a new root of `scene`), with
    // `settings` applied to its root. Throws SceneLoadError; nothing of it is left in the scene.
    GameObject& InstantiateOrThrow(std::string_view file, Scene& scene, Transform* parent = nullptr,
                                   const InstantiateSettings& settings = {});
    // As InstantiateOrThrow, but logs the error and returns null.
    GameObject* Instantiate(std::string_view file, Scene& scene, Transform* parent = nullptr,
                            const InstantiateSettings& settings = {});
    GameObject* Instantiate(std::string_view file, Transform& parent, const InstantiateSettings& settings = {});

    // The parsed template (cached). Throws SceneLoadError when it cannot be read or parsed.
    std::shared_ptr<const nlohmann::json> GetTemplate(std::string_view file);
    void ClearTemplateCache() {
        templates_.clear();
        plans_.clear();
    }

    // Runs after a template instance's tree is built and its references resolved, before any of
    // it wakes (the dependency-injection container injects here, in the reader's first hook).
    // Once per Instantiate call, with the instance's root (templates inside it are covered by
    // that call). An exception fails the instantiation. Runs while the returned subscription lives.
    using CreatedHook = std::function<void(GameObject& root)>;
    [[nodiscard]] std::shared_ptr<CreatedHook> AddCreatedHook(CreatedHook hook);
    // Runs after a scene file is built and its references resolved, before the scene goes live
    // (the reader's first hook runs the scene's installers and injects it).
    using SceneBuiltHook = std::function<void(Scene& scene)>;
    [[nodiscard]] std::shared_ptr<SceneBuiltHook> AddSceneBuiltHook(SceneBuiltHook hook);

    // Reads a JSON file of the content folder. Throws SceneLoadError.
    nlohmann::json ReadJsonFile(std::string_view file) const;

private:
    friend class detail::Build;
    friend class detail::Compiler;
    friend class SceneBuild;
    void RunCreatedHooks(GameObject& root);
    void RunSceneBuiltHooks(Scene& scene);
    // The plan of `file` (compiled on the first request; a failed one holds its error).
    // `includingCtx`: the "template" key of the including declaration while compiling another
    // template, where a loop is reported.
    std::shared_ptr<const detail::TemplatePlan> CompileTemplate(std::string_view file, const ReadContext* includingCtx);

    Engine& engine_;
    const ComponentRegistry* registry_;
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> templates_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // By name as spelt; looked up without making a string.
    std::unordered_map<std::string, std::shared_ptr<const detail::TemplatePlan>, NameHash, std::equal_to<>> plans_;
    std::vector<std::pair<std::string, std::string>> compiling_;  // (normalised, as spelt), outermost first
    std::vector<std::weak_ptr<CreatedHook>> createdHooks_;
    std::vector<std::weak_ptr<SceneBuiltHook>> sceneBuiltHooks_;
    std::vector<std::shared_ptr<void>> injectionHooks_;  // the scenes' containers (Container.h)
};

}  // namespace engine
