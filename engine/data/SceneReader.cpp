#include "engine/data/SceneReader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <span>
#include <sstream>

#include "engine/scene/Container.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kSceneKeys[] = {"name", "objects"};
constexpr std::string_view kObjectKeys[] = {"name",       "tag",      "layer", "active", "transform",
                                            "components", "children", "id"};
constexpr std::string_view kInstanceKeys[] = {"template", "name", "tag", "layer", "active", "transform", "id"};
constexpr std::string_view kTransformKeys[] = {"position", "rotation", "scale"};

std::string Join(std::span<const std::string_view> parts, std::string_view separator) {
    std::string out;
    for (std::string_view p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::vector<std::string_view> views(parts.begin(), parts.end());
    return Join(views, separator);
}

// Keys of a declaration that the reader does not know are errors: a typo must not pass silently.
void CheckKeys(const nlohmann::json& decl, const ReadContext& ctx, std::span<const std::string_view> allowed,
               std::string_view what) {
    for (auto it = decl.begin(); it != decl.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            ctx.Member(it.key()).Fail(fmt::format("unknown key of {} (known: {})", what, Join(allowed, ", ")));
}

// One spelling per file, so that "templates/./A.json" and "templates/A.json" share a cache entry.
std::string NormalizeFile(std::string_view file) {
    return std::filesystem::path(file).lexically_normal().generic_string();
}

// Any exception of a build as a SceneLoadError, so callers catch one type.
[[noreturn]] void RethrowAsLoadError(std::string_view file) {
    try {
        throw;
    } catch (const SceneLoadError&) {
        throw;
    } catch (const std::exception& e) {
        throw SceneLoadError(std::string(file), "", e.what());
    } catch (...) {
        throw SceneLoadError(std::string(file), "", "unknown exception");
    }
}

}  // namespace

namespace detail {

class Build;

// One file being built: the scene file or one template instance (ids and relative paths are
// per instance).
class Scope final : public ReferenceScope {
public:
    Scope(Build& build, std::string file, std::shared_ptr<const nlohmann::json> doc, const Scope* parent,
          bool isTemplate, std::vector<std::string> includedFrom);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void Defer(std::function<void()> resolve) override;
    GameObject* FindObject(std::string_view ref, std::string& why) const override;
    void DeclareId(const std::string& id, GameObject& go, const ReadContext& ctx);

    Build& build;
    const Scope* parent;   // the including file's scope
    bool isTemplate;
    std::string key;       // normalised file name, for the recursion guard
    std::shared_ptr<const nlohmann::json> doc;  // kept alive while its values are read
    Ref<GameObject> root;  // a template instance's root
    std::unordered_map<std::string, Ref<GameObject>> ids;
    std::vector<std::string> includedFrom;  // "file: path" of the including declarations, innermost first
    ReadEnv env;
};

// One scene build or one top-level instantiation: a work stack of declarations (so a scene can
// be built over several frames), then the deferred references.
class Build {
public:
    Build(SceneReader& reader, Scene& scene) : reader(reader), scene(&scene) {}
    Build(SceneReader& reader, std::unique_ptr<Scene> owned)
        : reader(reader), scene(owned.get()), ownedScene(std::move(owned)) {}

    Scope& NewScope(std::string file, std::shared_ptr<const nlohmann::json> doc, const Scope* parent, bool isTemplate,
                    std::vector<std::string> includedFrom) {
        return scopes.emplace_back(*this, std::move(file), std::move(doc), parent, isTemplate, std::move(includedFrom));
    }

    // Queues the declarations of `list` (an "objects" or "children" array) under `parent`.
    void PushObjects(const nlohmann::json& list, const ReadContext& ctx, Scope& scope, Transform* parent) {
        if (!list.is_array()) ctx.Fail(fmt::format("expected an array of objects, got {}", JsonKind(list)));
        for (size_t i = list.size(); i-- > 0;) stack.push_back({&list[i], ctx.Element(i).Path(), &scope, parent});
    }

    // Makes one declared object (an instance: its root) with its components; queues its children.
    GameObject& BuildObject(const nlohmann::json& decl, const ReadContext& ctx, Scope& scope, Transform* parent) {
        if (!decl.is_object())
            ctx.Fail(fmt::format(R"(expected an object declaration {{"name": ...}}, got {})", JsonKind(decl)));
        if (decl.contains("template")) return BuildInstance(decl, ctx, scope, parent);
        CheckKeys(decl, ctx, kObjectKeys, "an object");
        std::string name = "GameObject";
        if (auto it = decl.find("name"); it != decl.end()) ReadValue(*it, name, ctx.Member("name"));
        GameObject& go = *scene->CreateGameObject(std::move(name), parent);
        ++built;
        if (!firstObject) firstObject = Ref<GameObject>(&go);
        if (scope.isTemplate && !scope.root) scope.root = Ref<GameObject>(&go);
        ApplyCommon(decl, ctx, scope, go, false);
        if (auto it = decl.find("components"); it != decl.end()) AddComponents(*it, ctx.Member("components"), go);
        if (auto it = decl.find("children"); it != decl.end())
            PushObjects(*it, ctx.Member("children"), scope, &go.GetTransform());
        return go;
    }

    // Builds up to `maxObjects` queued declarations; true when none is left.
    bool Step(size_t maxObjects) {
        for (size_t n = 0; n < maxObjects && !stack.empty(); ++n) {
            Work work = std::move(stack.back());
            stack.pop_back();
            BuildObject(*work.decl, ReadContext(work.scope->env, std::move(work.path)), *work.scope, work.parent);
        }
        return stack.empty();
    }

    void Resolve() {
        for (size_t i = 0; i < deferred.size(); ++i) deferred[i]();
        deferred.clear();
    }

    // Objects that `decl` makes, templates counted in (for progress; errors are left to the build).
    size_t CountObjects(const nlohmann::json& decl, std::vector<std::string>& chain) {
        if (!decl.is_object()) return 1;
        if (auto t = decl.find("template"); t != decl.end()) {
            if (!t->is_string()) return 1;
            const std::string key = NormalizeFile(t->get<std::string>());
            if (std::find(chain.begin(), chain.end(), key) != chain.end()) return 1;
            std::shared_ptr<const nlohmann::json> doc;
            try {
                doc = reader.GetTemplate(t->get<std::string>());
            } catch (const SceneLoadError&) {
                return 1;
            }
            chain.push_back(key);
            const size_t n = CountObjects(*doc, chain);
            chain.pop_back();
            return n;
        }
        size_t n = 1;
        if (auto c = decl.find("children"); c != decl.end() && c->is_array())
            for (const auto& child : *c) n += CountObjects(child, chain);
        return n;
    }

    struct Work {
        const nlohmann::json* decl;
        std::string path;
        Scope* scope;
        Transform* parent;  // an object of this build's scene, or the caller's parent
    };

    SceneReader& reader;
    Scene* scene;
    std::unique_ptr<Scene> ownedScene;  // a scene build's scene until it is handed over
    std::deque<Scope> scopes;           // stable addresses: contexts point into them
    std::vector<Work> stack;
    std::vector<std::function<void()>> deferred;
    Ref<GameObject> firstObject;        // the root of everything built (for clean-up)
    size_t built = 0;
    size_t total = 0;
    bool failed = false;

private:
    GameObject& BuildInstance(const nlohmann::json& decl, const ReadContext& ctx, Scope& scope, Transform* parent) {
        CheckKeys(decl, ctx, kInstanceKeys, "a template instance");
        const ReadContext fileCtx = ctx.Member("template");
        std::string file;
        ReadValue(decl.at("template"), file, fileCtx);
        if (file.empty()) fileCtx.Fail("expected a template file name");
        const std::string key = NormalizeFile(file);

        // Recursion guard: the including templates, outermost first.
        std::vector<const Scope*> including;
        for (const Scope* s = &scope; s; s = s->parent)
            if (s->isTemplate) including.insert(including.begin(), s);
        for (size_t i = 0; i < including.size(); ++i) {
            if (including[i]->key != key) continue;
            std::vector<std::string> loop;
            for (size_t k = i; k < including.size(); ++k) loop.push_back(including[k]->env.file);
            loop.push_back(file);
            fileCtx.Fail(fmt::format("template '{}' includes itself: {}", file, Join(loop, " -> ")));
        }

        std::shared_ptr<const nlohmann::json> doc;
        try {
            doc = reader.GetTemplate(file);
        } catch (const SceneLoadError& e) {
            fileCtx.Fail(e.what());
        }
        std::vector<std::string> includedFrom{ctx.Path().empty() ? scope.env.file : scope.env.file + ": " + ctx.Path()};
        includedFrom.insert(includedFrom.end(), scope.includedFrom.begin(), scope.includedFrom.end());
        Scope& inner = NewScope(file, std::move(doc), &scope, true, std::move(includedFrom));
        GameObject& go = BuildObject(*inner.doc, ReadContext(inner.env), inner, parent);
        if (!inner.root) inner.root = Ref<GameObject>(&go);
        ApplyCommon(decl, ctx, scope, go, true);  // the overrides, in the including file
        return go;
    }

    void ApplyCommon(const nlohmann::json& decl, const ReadContext& ctx, Scope& idScope, GameObject& go,
                     bool applyName) {
        if (auto it = decl.find("name"); applyName && it != decl.end()) ReadValue(*it, go.name, ctx.Member("name"));
        if (auto it = decl.find("tag"); it != decl.end()) ReadValue(*it, go.tag, ctx.Member("tag"));
        if (auto it = decl.find("layer"); it != decl.end()) {
            int layer = 0;
            ReadValue(*it, layer, ctx.Member("layer"));
            if (layer < 0 || layer > 31) ctx.Member("layer").Fail(fmt::format("expected a layer in [0, 31], got {}", layer));
            go.layer = layer;
        }
        if (auto it = decl.find("transform"); it != decl.end())
            ApplyTransform(*it, ctx.Member("transform"), go.GetTransform());
        if (auto it = decl.find("active"); it != decl.end()) {
            bool active = true;
            ReadValue(*it, active, ctx.Member("active"));
            go.SetActive(active);
        }
        if (auto it = decl.find("id"); it != decl.end()) {
            std::string id;
            ReadValue(*it, id, ctx.Member("id"));
            idScope.DeclareId(id, go, ctx.Member("id"));
        }
    }

    static void ApplyTransform(const nlohmann::json& t, const ReadContext& ctx, Transform& transform) {
        if (!t.is_object())
            ctx.Fail(fmt::format(R"(expected {{"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]}}, got {})",
                                 JsonKind(t)));
        CheckKeys(t, ctx, kTransformKeys, "a transform");
        glm::vec3 v{0.0f};
        if (auto it = t.find("position"); it != t.end()) {
            ReadValue(*it, v, ctx.Member("position"));
            transform.SetLocalPosition(v);
        }
        if (auto it = t.find("rotation"); it != t.end()) {
            ReadValue(*it, v, ctx.Member("rotation"));
            transform.SetLocalEulerAngles(v);
        }
        if (auto it = t.find("scale"); it != t.end()) {
            ReadValue(*it, v, ctx.Member("scale"));
            transform.SetLocalScale(v);
        }
    }

    void AddComponents(const nlohmann::json& list, const ReadContext& ctx, GameObject& go) {
        if (!list.is_array()) ctx.Fail(fmt::format("expected an array of components, got {}", JsonKind(list)));
        const ComponentRegistry& registry = reader.GetRegistry();
        for (size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& decl = list[i];
            const ReadContext cctx = ctx.Element(i);
            if (!decl.is_object())
                cctx.Fail(fmt::format(R"(expected a component {{"type": name, ...}}, got {})", JsonKind(decl)));
            const auto typeIt = decl.find("type");
            if (typeIt == decl.end()) cctx.Fail(R"(a component needs a "type")");
            std::string typeName;
            ReadValue(*typeIt, typeName, cctx.Member("type"));
            const ComponentType* type = registry.Find(typeName);
            if (!type) cctx.Member("type").Fail(fmt::format("unknown component type '{}'", typeName));
            if (!type->create)
                cctx.Member("type").Fail(typeName == "Transform"
                                             ? R"(the Transform is implicit: set it with the object's "transform")"
                                             : fmt::format("'{}' is a base type and cannot be added", typeName));
            Component* component = nullptr;
            try {
                component = type->create(go);
            } catch (const std::exception& e) {
                cctx.Fail(fmt::format("creating a {} raised: {}", typeName, e.what()));
            }
            if (auto it = decl.find("enabled"); it != decl.end()) {
                bool enabled = true;
                ReadValue(*it, enabled, cctx.Member("enabled"));
                component->SetEnabled(enabled);
            }
            type->read(*component, decl, cctx);
        }
    }
};

Scope::Scope(Build& build, std::string file, std::shared_ptr<const nlohmann::json> doc, const Scope* parent,
             bool isTemplate, std::vector<std::string> includedFrom)
    : build(build),
      parent(parent),
      isTemplate(isTemplate),
      key(NormalizeFile(file)),
      doc(std::move(doc)),
      includedFrom(std::move(includedFrom)) {
    env.file = std::move(file);
    if (!this->includedFrom.empty()) env.origin = " (included from " + Join(this->includedFrom, ", from ") + ")";
    env.contentDir = build.reader.ContentDir();
    env.registry = &build.reader.GetRegistry();
    env.scope = this;
    env.reader = &build.reader;
}

void Scope::Defer(std::function<void()> resolve) { build.deferred.push_back(std::move(resolve)); }

GameObject* Scope::FindObject(std::string_view ref, std::string& why) const {
    if (ref.starts_with('#')) {
        const auto it = ids.find(std::string(ref.substr(1)));
        if (it != ids.end())
            if (GameObject* go = it->second.Get()) return go;
        why = fmt::format("no object with id '{}' in {}", ref.substr(1), env.file);
        return nullptr;
    }
    if (ref.starts_with('/')) {
        const std::string_view path = ref.substr(1);
        if (GameObject* go = path.empty() ? nullptr : build.scene->FindByPath(path)) return go;
        why = fmt::format("no object at '{}' in the scene", ref);
        return nullptr;
    }
    if (isTemplate) {
        GameObject* r = root.Get();
        if (!r) {
            why = "the template has no root yet";
            return nullptr;
        }
        std::string_view path = ref;
        if (path == ".") path = {};
        if (path.starts_with("./")) path.remove_prefix(2);
        if (path.empty()) return r;
        if (Transform* t = r->GetTransform().Find(path)) return &t->GetGameObject();
        why = fmt::format("no object at '{}' under the template's root '{}'", ref, r->name);
        return nullptr;
    }
    if (ref.empty()) {
        why = "an empty reference path";
        return nullptr;
    }
    if (GameObject* go = build.scene->FindByPath(ref)) return go;
    why = fmt::format("no object at '{}'", ref);
    return nullptr;
}

void Scope::DeclareId(const std::string& id, GameObject& go, const ReadContext& ctx) {
    if (id.empty()) ctx.Fail("expected a non-empty id");
    if (!ids.emplace(id, Ref<GameObject>(&go)).second) ctx.Fail(fmt::format("id '{}' is declared twice in {}", id, env.file));
}

}  // namespace detail

// ---- SceneBuild ------------------------------------------------------------------------------------

SceneBuild::SceneBuild(std::unique_ptr<detail::Build> build) : build_(std::move(build)) {}
SceneBuild::~SceneBuild() = default;

bool SceneBuild::Step(size_t maxObjects) {
    if (build_->failed || !build_->ownedScene) throw std::logic_error("SceneBuild::Step after a failure or Finish");
    try {
        return build_->Step(std::max<size_t>(maxObjects, 1));
    } catch (...) {
        build_->failed = true;
        RethrowAsLoadError(build_->scopes.front().env.file);
    }
}

float SceneBuild::Progress() const {
    if (build_->total == 0) return 1.0f;
    return std::min(1.0f, static_cast<float>(build_->built) / static_cast<float>(build_->total));
}

std::unique_ptr<Scene> SceneBuild::Finish() {
    Step(SIZE_MAX);
    const std::string& file = build_->scopes.front().env.file;
    try {
        build_->Resolve();
    } catch (...) {
        build_->failed = true;
        RethrowAsLoadError(file);
    }
    try {
        build_->reader.RunSceneBuiltHooks(*build_->scene);
    } catch (const std::exception& e) {
        build_->failed = true;
        throw SceneLoadError(file, "", fmt::format("a scene-built hook raised: {}", e.what()));
    } catch (...) {
        build_->failed = true;
        throw SceneLoadError(file, "", "a scene-built hook raised an unknown exception");
    }
    return std::move(build_->ownedScene);
}

// ---- SceneReader -----------------------------------------------------------------------------------

SceneReader::SceneReader(Engine& engine) : engine_(engine), registry_(&ComponentRegistry::Global()) {
    injectionHooks_ = Container::AttachTo(*this);
}
SceneReader::~SceneReader() = default;

SceneReader& SceneReader::Current() { return Engine::Current().GetService<SceneReader>(); }

const std::filesystem::path& SceneReader::ContentDir() const { return engine_.Settings().contentDir; }

nlohmann::json SceneReader::ReadJsonFile(std::string_view file) const {
    const std::filesystem::path full = ContentDir() / std::filesystem::path(file);
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(full, ec)) in.open(full, std::ios::binary);
    if (!in.is_open()) throw SceneLoadError(std::string(file), "", fmt::format("cannot open file {}", full.string()));
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        std::string_view what = e.what();  // "[json.exception.parse_error.101] parse error at line 3, ..."
        if (const size_t close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
        throw SceneLoadError(std::string(file), "", fmt::format("does not parse: {}", what));
    }
}

std::shared_ptr<const nlohmann::json> SceneReader::GetTemplate(std::string_view file) {
    const std::string key = NormalizeFile(file);
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    auto doc = std::make_shared<const nlohmann::json>(ReadJsonFile(file));
    templates_.emplace(key, doc);
    return doc;
}

std::unique_ptr<SceneBuild> SceneReader::BeginScene(std::string_view file, std::string sceneName) {
    auto doc = std::make_shared<const nlohmann::json>(ReadJsonFile(file));
    ReadEnv plain;
    plain.file = std::string(file);
    plain.registry = registry_;
    const ReadContext top(plain);
    if (!doc->is_object())
        top.Fail(fmt::format(R"(expected a scene {{"name": ..., "objects": [...]}}, got {})", JsonKind(*doc)));
    CheckKeys(*doc, top, kSceneKeys, "a scene");
    std::string declared;
    if (auto it = doc->find("name"); it != doc->end()) ReadValue(*it, declared, top.Member("name"));
    if (sceneName.empty())
        sceneName = declared.empty() ? std::filesystem::path(file).stem().string() : declared;
    else if (!declared.empty() && declared != sceneName)
        Log::Warning("{}: the file names its scene '{}'; it is loaded as '{}'", file, declared, sceneName);

    auto build = std::make_unique<detail::Build>(*this, engine_.NewScene(sceneName));
    detail::Scope& scope = build->NewScope(std::string(file), doc, nullptr, false, {});
    if (auto it = doc->find("objects"); it != doc->end()) {
        build->PushObjects(*it, ReadContext(scope.env).Member("objects"), scope, nullptr);
        std::vector<std::string> chain;
        for (const auto& decl : *it) build->total += build->CountObjects(decl, chain);
    }
    return std::unique_ptr<SceneBuild>(new SceneBuild(std::move(build)));
}

std::unique_ptr<Scene> SceneReader::ReadScene(std::string_view file, std::string sceneName) {
    return BeginScene(file, std::move(sceneName))->Finish();
}

GameObject& SceneReader::InstantiateOrThrow(std::string_view file, Scene& scene, Transform* parent,
                                            const InstantiateSettings& settings) {
    if (parent && &parent->GetGameObject().GetScene() != &scene)
        throw SceneLoadError(std::string(file), "",
                             fmt::format("the parent '{}' belongs to another scene", parent->GetGameObject().name));
    // Nothing of the instance wakes before the batch closes: the tree, its references and the
    // hooks come first.
    scene.BeginBatch();
    detail::Build build(*this, scene);
    GameObject* root = nullptr;
    try {
        std::shared_ptr<const nlohmann::json> doc = GetTemplate(file);
        detail::Scope& scope = build.NewScope(std::string(file), doc, nullptr, true, {});
        root = &build.BuildObject(*doc, ReadContext(scope.env), scope, parent);
        if (!scope.root) scope.root = Ref<GameObject>(root);
        build.Step(SIZE_MAX);
        if (settings.name) root->name = *settings.name;
        if (settings.position) root->GetTransform().SetLocalPosition(*settings.position);
        if (settings.rotation) root->GetTransform().SetLocalRotation(*settings.rotation);
        if (settings.active) root->SetActive(*settings.active);
        build.Resolve();
        try {
            RunCreatedHooks(*root);
        } catch (const std::exception& e) {
            throw SceneLoadError(std::string(file), "", fmt::format("a created hook raised: {}", e.what()));
        }
    } catch (...) {
        // The partial tree never woke: destroying it now gives none of it a callback.
        if (GameObject* partial = build.firstObject.Get()) scene.DestroyImmediate(*partial);
        scene.EndBatch();
        RethrowAsLoadError(file);
    }
    scene.EndBatch();
    return *root;
}

GameObject* SceneReader::Instantiate(std::string_view file, Scene& scene, Transform* parent,
                                     const InstantiateSettings& settings) {
    try {
        return &InstantiateOrThrow(file, scene, parent, settings);
    } catch (const SceneLoadError& e) {
        Log::Error("Instantiate: {}", e.what());
        return nullptr;
    }
}

GameObject* SceneReader::Instantiate(std::string_view file, Transform& parent, const InstantiateSettings& settings) {
    return Instantiate(file, parent.GetGameObject().GetScene(), &parent, settings);
}

std::shared_ptr<SceneReader::CreatedHook> SceneReader::AddCreatedHook(CreatedHook hook) {
    auto owned = std::make_shared<CreatedHook>(std::move(hook));
    createdHooks_.push_back(owned);
    return owned;
}

std::shared_ptr<SceneReader::SceneBuiltHook> SceneReader::AddSceneBuiltHook(SceneBuiltHook hook) {
    auto owned = std::make_shared<SceneBuiltHook>(std::move(hook));
    sceneBuiltHooks_.push_back(owned);
    return owned;
}

void SceneReader::RunCreatedHooks(GameObject& root) {
    std::erase_if(createdHooks_, [](const auto& w) { return w.expired(); });
    const auto hooks = createdHooks_;  // a hook may add hooks
    for (const auto& weak : hooks)
        if (auto hook = weak.lock()) (*hook)(root);
}

void SceneReader::RunSceneBuiltHooks(Scene& scene) {
    std::erase_if(sceneBuiltHooks_, [](const auto& w) { return w.expired(); });
    const auto hooks = sceneBuiltHooks_;
    for (const auto& weak : hooks)
        if (auto hook = weak.lock()) (*hook)(scene);
}

}  // namespace engine
