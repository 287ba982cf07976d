#include "engine/data/SceneReader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <list>
#include <fstream>
#include <span>
#include <sstream>
#include <unordered_set>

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
struct TemplatePlan;

// ---- compiled files (templates and scenes) ----------------------------------------------------------

// The keys every object declaration may have besides its components and children, read once.
struct CommonPlan {
    std::optional<std::string> name;  // instances only: the declaration renames the template's root
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<glm::vec3> position;
    std::optional<glm::vec3> rotation;  // Euler degrees
    std::optional<glm::vec3> scale;
    std::optional<bool> active;
    std::optional<std::string> id;
};

struct ComponentPlan {
    const ComponentType* type = nullptr;
    std::string typeName;
    std::string path;  // of the declaration, for an error raised while making one
    std::optional<bool> enabled;
    std::function<void(Component&, const ReadEnv&)> set;
};

// One declared object, or an instance of another template (`instanceOf`) with its overrides.
struct ObjectPlan {
    std::string name = "GameObject";
    CommonPlan common;
    std::vector<ComponentPlan> components;
    std::vector<ObjectPlan> children;
    std::shared_ptr<const TemplatePlan> instanceOf;
    std::string includedFrom;  // instances: "file: path" of the declaration
};

// A template file checked and read once; every instance replays it. A template that could not
// be compiled keeps its error, and every instance fails with it.
struct TemplatePlan {
    std::string file;  // as spelt where it was first asked for
    ObjectPlan root;
    size_t objectCount = 0;
    bool failed = false;
    bool fileFailed = false;  // the file itself cannot be read (the including declaration reports it)
    std::string errorFile, errorPath, errorReason;
    std::vector<std::string> errorIncludedFrom;  // innermost first

    [[noreturn]] void Throw(const std::vector<std::string>& outer = {}) const {
        std::vector<std::string> from = errorIncludedFrom;
        from.insert(from.end(), outer.begin(), outer.end());
        throw SceneLoadError(errorFile, errorPath, errorReason,
                             from.empty() ? std::string() : " (included from " + Join(from, ", from ") + ")");
    }
};

// A scene file checked and read once, then replayed once into its scene over the build's steps.
struct ScenePlan {
    std::vector<ObjectPlan> objects;
    size_t objectCount = 0;  // templates counted in
};

// A failure inside an included template, on its way out through the files that include it.
struct IncludedFailure {
    std::shared_ptr<const TemplatePlan> plan;
    std::vector<std::string> includedFrom;
};

// The scope of a file while it compiles: ids are checked here; references wait for an instance.
class CompileScope final : public ReferenceScope {
public:
    void Defer(std::function<void()>) override {}
    GameObject* FindObject(std::string_view, std::string& why) const override {
        why = "references are resolved per instance";
        return nullptr;
    }
    std::unordered_set<std::string> ids;
};

// Compiles the declarations of one file, a template or a scene (and, through the reader, the
// templates it includes).
class Compiler {
public:
    Compiler(SceneReader& reader, std::string file) : reader_(reader) {
        env_.file = std::move(file);
        env_.contentDir = reader.ContentDir();
        env_.registry = &reader.GetRegistry();
        env_.scope = &scope_;
        env_.reader = &reader;
    }

    // A template file: one object declaration.
    ObjectPlan CompileRoot(const nlohmann::json& doc) { return CompileObject(doc, ReadContext(env_)); }
    // A scene file's "objects".
    std::vector<ObjectPlan> CompileSceneObjects(const nlohmann::json& objects) {
        return CompileObjects(objects, ReadContext(env_).Member("objects"));
    }
    // Objects compiled so far, templates counted in.
    size_t ObjectCount() const { return objectCount_; }

private:
    ObjectPlan CompileObject(const nlohmann::json& decl, const ReadContext& ctx) {
        if (!decl.is_object())
            ctx.Fail(fmt::format(R"(expected an object declaration {{"name": ...}}, got {})", JsonKind(decl)));
        if (decl.contains("template")) return CompileInstance(decl, ctx);
        CheckKeys(decl, ctx, kObjectKeys, "an object");
        ObjectPlan out;
        if (auto it = decl.find("name"); it != decl.end()) ReadValue(*it, out.name, ctx.Member("name"));
        ++objectCount_;
        out.common = CompileCommon(decl, ctx, false);
        if (auto it = decl.find("components"); it != decl.end())
            out.components = CompileComponents(*it, ctx.Member("components"));
        if (auto it = decl.find("children"); it != decl.end())
            out.children = CompileObjects(*it, ctx.Member("children"));
        return out;
    }

    // An "objects" or "children" array.
    std::vector<ObjectPlan> CompileObjects(const nlohmann::json& list, const ReadContext& ctx) {
        if (!list.is_array()) ctx.Fail(fmt::format("expected an array of objects, got {}", JsonKind(list)));
        std::vector<ObjectPlan> out;
        out.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) out.push_back(CompileObject(list[i], ctx.Element(i)));
        return out;
    }

    ObjectPlan CompileInstance(const nlohmann::json& decl, const ReadContext& ctx) {
        CheckKeys(decl, ctx, kInstanceKeys, "a template instance");
        const ReadContext fileCtx = ctx.Member("template");
        std::string file;
        ReadValue(decl.at("template"), file, fileCtx);
        if (file.empty()) fileCtx.Fail("expected a template file name");
        const std::shared_ptr<const TemplatePlan> inner = reader_.CompileTemplate(file, &fileCtx);
        ObjectPlan out;
        out.includedFrom = ctx.Path().empty() ? env_.file : env_.file + ": " + ctx.Path();
        if (inner->fileFailed) fileCtx.Fail(SceneLoadError(inner->errorFile, inner->errorPath, inner->errorReason).what());
        if (inner->failed) throw IncludedFailure{inner, {out.includedFrom}};
        objectCount_ += inner->objectCount;
        out.instanceOf = inner;
        out.common = CompileCommon(decl, ctx, true);  // the overrides, in the including file
        return out;
    }

    CommonPlan CompileCommon(const nlohmann::json& decl, const ReadContext& ctx, bool withName) {
        CommonPlan out;
        if (auto it = decl.find("name"); withName && it != decl.end()) ReadValue(*it, out.name.emplace(), ctx.Member("name"));
        if (auto it = decl.find("tag"); it != decl.end()) ReadValue(*it, out.tag.emplace(), ctx.Member("tag"));
        if (auto it = decl.find("layer"); it != decl.end()) {
            int layer = 0;
            ReadValue(*it, layer, ctx.Member("layer"));
            if (layer < 0 || layer > 31) ctx.Member("layer").Fail(fmt::format("expected a layer in [0, 31], got {}", layer));
            out.layer = layer;
        }
        if (auto it = decl.find("transform"); it != decl.end()) {
            const ReadContext tctx = ctx.Member("transform");
            const nlohmann::json& t = *it;
            if (!t.is_object())
                tctx.Fail(fmt::format(R"(expected {{"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]}}, got {})",
                                      JsonKind(t)));
            CheckKeys(t, tctx, kTransformKeys, "a transform");
            if (auto p = t.find("position"); p != t.end()) ReadValue(*p, out.position.emplace(), tctx.Member("position"));
            if (auto r = t.find("rotation"); r != t.end()) ReadValue(*r, out.rotation.emplace(), tctx.Member("rotation"));
            if (auto sc = t.find("scale"); sc != t.end()) ReadValue(*sc, out.scale.emplace(), tctx.Member("scale"));
        }
        if (auto it = decl.find("active"); it != decl.end()) ReadValue(*it, out.active.emplace(), ctx.Member("active"));
        if (auto it = decl.find("id"); it != decl.end()) {
            const ReadContext idCtx = ctx.Member("id");
            std::string id;
            ReadValue(*it, id, idCtx);
            if (id.empty()) idCtx.Fail("expected a non-empty id");
            if (!scope_.ids.insert(id).second) idCtx.Fail(fmt::format("id '{}' is declared twice in {}", id, env_.file));
            out.id = std::move(id);
        }
        return out;
    }

    std::vector<ComponentPlan> CompileComponents(const nlohmann::json& list, const ReadContext& ctx) {
        if (!list.is_array()) ctx.Fail(fmt::format("expected an array of components, got {}", JsonKind(list)));
        const ComponentRegistry& registry = reader_.GetRegistry();
        std::vector<ComponentPlan> out;
        out.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& decl = list[i];
            const ReadContext cctx = ctx.Element(i);
            if (!decl.is_object())
                cctx.Fail(fmt::format(R"(expected a component {{"type": name, ...}}, got {})", JsonKind(decl)));
            const auto typeIt = decl.find("type");
            if (typeIt == decl.end()) cctx.Fail(R"(a component needs a "type")");
            ComponentPlan c;
            ReadValue(*typeIt, c.typeName, cctx.Member("type"));
            c.type = registry.Find(c.typeName);
            if (!c.type) cctx.Member("type").Fail(fmt::format("unknown component type '{}'", c.typeName));
            if (!c.type->create)
                cctx.Member("type").Fail(c.typeName == "Transform"
                                             ? R"(the Transform is implicit: set it with the object's "transform")"
                                             : fmt::format("'{}' is a base type and cannot be added", c.typeName));
            if (auto it = decl.find("enabled"); it != decl.end())
                ReadValue(*it, c.enabled.emplace(), cctx.Member("enabled"));
            c.set = c.type->compile(decl, cctx);
            c.path = cctx.Path();
            out.push_back(std::move(c));
        }
        return out;
    }

    SceneReader& reader_;
    CompileScope scope_;
    ReadEnv env_;
    size_t objectCount_ = 0;
};

// ---- builds ----------------------------------------------------------------------------------------

// One file being built: the scene file or one template instance (ids and relative paths are
// per instance).
class Scope final : public ReferenceScope {
public:
    Scope(Build& build, std::string file, std::shared_ptr<const TemplatePlan> plan, const Scope* parent,
          bool isTemplate, std::vector<std::string> includedFrom);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void Defer(std::function<void()> resolve) override;
    void DeferRef(ResolveRef resolve, void* target, const void* plan, const ReadEnv& env) override;
    GameObject* FindObject(std::string_view ref, std::string& why) const override;

    Build& build;
    const Scope* parent;   // the including file's scope
    bool isTemplate;
    std::shared_ptr<const TemplatePlan> plan;  // a template instance: kept alive while it is replayed
    Ref<GameObject> root;  // a template instance's root
    std::unordered_map<std::string, Ref<GameObject>> ids;
    std::vector<std::string> includedFrom;  // "file: path" of the including declarations, innermost first
    ReadEnv env;
};

// One scene build or one top-level instantiation: a work stack of compiled declarations (so a
// scene can be built over several frames), then the deferred references. Both a scene file and
// the templates are replayed from their plans.
class Build {
public:
    Build(SceneReader& reader, Scene& scene) : reader(reader), scene(&scene) {
        // Enough for a character-sized template without growing on the way.
        stack.reserve(16);
        deferred.reserve(16);
    }
    Build(SceneReader& reader, std::unique_ptr<Scene> owned, std::unique_ptr<const ScenePlan> plan)
        : reader(reader), scene(owned.get()), ownedScene(std::move(owned)), scenePlan(std::move(plan)) {}

    Scope& NewScope(std::string file, std::shared_ptr<const TemplatePlan> plan, const Scope* parent,
                    bool isTemplate, std::vector<std::string> includedFrom) {
        return scopes.emplace_back(*this, std::move(file), std::move(plan), parent, isTemplate,
                                   std::move(includedFrom));
    }

    // Queues `objects` (a scene's roots or an object's children) under `parent`, first on top.
    void PushObjects(const std::vector<ObjectPlan>& objects, Scope& scope, Transform* parent) {
        for (size_t i = objects.size(); i-- > 0;) stack.push_back({&objects[i], &scope, parent});
    }

    // Makes one compiled object (an instance: its root) with its components; queues its children.
    GameObject& ReplayObject(const ObjectPlan& plan, Scope& scope, Transform* parent) {
        if (plan.instanceOf) {
            std::vector<std::string> includedFrom{plan.includedFrom};
            includedFrom.insert(includedFrom.end(), scope.includedFrom.begin(), scope.includedFrom.end());
            Scope& inner =
                NewScope(plan.instanceOf->file, plan.instanceOf, &scope, true, std::move(includedFrom));
            GameObject& go = ReplayObject(plan.instanceOf->root, inner, parent);
            if (!inner.root) inner.root = Ref<GameObject>(&go);
            ApplyPlan(plan.common, scope, go);  // the overrides, in the including file
            return go;
        }
        GameObject& go = NewObject(plan.name, scope, parent);
        ApplyPlan(plan.common, scope, go);
        for (const ComponentPlan& c : plan.components) {
            Component* component = nullptr;
            try {
                component = c.type->create(go);
            } catch (const std::exception& e) {
                ReadContext(scope.env, c.path).Fail(fmt::format("creating a {} raised: {}", c.typeName, e.what()));
            }
            // AddComponent refuses (and logs) on an object queued for destruction.
            if (!component) ReadContext(scope.env, c.path).Fail(fmt::format("a {} could not be added", c.typeName));
            if (c.enabled) component->SetEnabled(*c.enabled);
            c.set(*component, scope.env);
        }
        PushObjects(plan.children, scope, &go.GetTransform());
        return go;
    }

    // Builds up to `maxObjects` queued objects; true when none is left.
    bool Step(size_t maxObjects) {
        for (size_t n = 0; n < maxObjects && !stack.empty(); ++n) {
            const Work work = stack.back();
            stack.pop_back();
            ReplayObject(*work.plan, *work.scope, work.parent);
        }
        return stack.empty();
    }

    void Resolve() {
        for (size_t i = 0; i < deferred.size(); ++i) {
            const Deferred& d = deferred[i];
            if (d.resolve)
                d.resolve(d.target, d.plan, *d.env);
            else
                d.work();
        }
        deferred.clear();
    }

    struct Work {
        const ObjectPlan* plan;
        Scope* scope;
        Transform* parent;  // an object of this build's scene, or the caller's parent
    };

    SceneReader& reader;
    Scene* scene;
    std::unique_ptr<Scene> ownedScene;           // a scene build's scene until it is handed over
    std::unique_ptr<const ScenePlan> scenePlan;  // a scene build: what it replays
    std::list<Scope> scopes;                     // stable addresses: contexts point into them
    std::vector<Work> stack;
    // Work that waits for the whole tree, in order: closures, or compiled references.
    struct Deferred {
        std::function<void()> work;
        ReferenceScope::ResolveRef resolve = nullptr;
        void* target = nullptr;
        const void* plan = nullptr;
        const ReadEnv* env = nullptr;
    };
    std::vector<Deferred> deferred;
    Ref<GameObject> firstObject;        // the root of everything built (for clean-up)
    size_t built = 0;
    size_t total = 0;
    bool failed = false;

private:
    GameObject& NewObject(std::string name, Scope& scope, Transform* parent) {
        GameObject& go = *scene->CreateGameObject(std::move(name), parent);
        ++built;
        if (!firstObject) firstObject = Ref<GameObject>(&go);
        if (scope.isTemplate && !scope.root) scope.root = Ref<GameObject>(&go);
        return go;
    }

    // The checked keys of a compiled declaration; ids go to `idScope` (the declaring file's).
    static void ApplyPlan(const CommonPlan& p, Scope& idScope, GameObject& go) {
        if (p.name) go.name = *p.name;
        if (p.tag) go.tag = *p.tag;
        if (p.layer) go.layer = *p.layer;
        Transform& t = go.GetTransform();
        if (p.position) t.SetLocalPosition(*p.position);
        if (p.rotation) t.SetLocalEulerAngles(*p.rotation);
        if (p.scale) t.SetLocalScale(*p.scale);
        if (p.active) go.SetActive(*p.active);
        if (p.id) idScope.ids.emplace(*p.id, Ref<GameObject>(&go));
    }
};

Scope::Scope(Build& build, std::string file, std::shared_ptr<const TemplatePlan> plan, const Scope* parent,
             bool isTemplate, std::vector<std::string> includedFrom)
    : build(build),
      parent(parent),
      isTemplate(isTemplate),
      plan(std::move(plan)),
      includedFrom(std::move(includedFrom)) {
    env.file = std::move(file);
    if (!this->includedFrom.empty()) env.origin = " (included from " + Join(this->includedFrom, ", from ") + ")";
    env.contentDir = build.reader.ContentDir();
    env.registry = &build.reader.GetRegistry();
    env.scope = this;
    env.reader = &build.reader;
}

void Scope::Defer(std::function<void()> resolve) { build.deferred.push_back({std::move(resolve)}); }

void Scope::DeferRef(ResolveRef resolve, void* target, const void* plan, const ReadEnv& refEnv) {
    build.deferred.push_back({{}, resolve, target, plan, &refEnv});
}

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

std::shared_ptr<const detail::TemplatePlan> SceneReader::CompileTemplate(std::string_view file,
                                                                        const ReadContext* includingCtx) {
    if (auto it = plans_.find(file); it != plans_.end()) return it->second;
    const std::string spelt(file);
    const std::string key = NormalizeFile(file);
    // Recursion guard: the templates being compiled, outermost first.
    for (size_t i = 0; i < compiling_.size(); ++i) {
        if (compiling_[i].first != key) continue;
        std::vector<std::string> loop;
        for (size_t k = i; k < compiling_.size(); ++k) loop.push_back(compiling_[k].second);
        loop.push_back(spelt);
        const std::string message = fmt::format("template '{}' includes itself: {}", spelt, Join(loop, " -> "));
        if (includingCtx) includingCtx->Fail(message);
        throw SceneLoadError(spelt, "", message);
    }

    auto plan = std::make_shared<detail::TemplatePlan>();
    plan->file = spelt;
    const auto fail = [&](const SceneLoadError& e) {
        plan->failed = true;
        plan->errorFile = e.File();
        plan->errorPath = e.Path();
        plan->errorReason = e.Reason();
    };
    std::shared_ptr<const nlohmann::json> doc;
    try {
        doc = GetTemplate(file);
    } catch (const SceneLoadError& e) {
        // Not kept: a file that is missing now may be there on the next call.
        fail(e);
        plan->fileFailed = true;
        return plan;
    }
    const bool outermost = compiling_.empty();
    compiling_.emplace_back(key, spelt);
    try {
        detail::Compiler compiler(*this, spelt);
        plan->root = compiler.CompileRoot(*doc);
        plan->objectCount = compiler.ObjectCount();
    } catch (const detail::IncludedFailure& f) {
        plan->failed = true;
        plan->errorFile = f.plan->errorFile;
        plan->errorPath = f.plan->errorPath;
        plan->errorReason = f.plan->errorReason;
        plan->errorIncludedFrom = f.plan->errorIncludedFrom;
        plan->errorIncludedFrom.insert(plan->errorIncludedFrom.end(), f.includedFrom.begin(), f.includedFrom.end());
    } catch (const SceneLoadError& e) {
        fail(e);
    } catch (const std::exception& e) {
        fail(SceneLoadError(spelt, "", e.what()));
    } catch (...) {
        fail(SceneLoadError(spelt, "", "unknown exception"));
    }
    compiling_.pop_back();
    // A failure met while compiling inside another template may come from a loop through that
    // one: only what stands on its own is kept.
    if (outermost || !plan->failed) plans_.emplace(spelt, plan);
    return plan;
}

std::unique_ptr<SceneBuild> SceneReader::BeginScene(std::string_view file, std::string sceneName) {
    const nlohmann::json doc = ReadJsonFile(file);
    ReadEnv plain;
    plain.file = std::string(file);
    plain.registry = registry_;
    const ReadContext top(plain);
    if (!doc.is_object())
        top.Fail(fmt::format(R"(expected a scene {{"name": ..., "objects": [...]}}, got {})", JsonKind(doc)));
    CheckKeys(doc, top, kSceneKeys, "a scene");
    std::string declared;
    if (auto it = doc.find("name"); it != doc.end()) ReadValue(*it, declared, top.Member("name"));
    if (sceneName.empty())
        sceneName = declared.empty() ? std::filesystem::path(file).stem().string() : declared;
    else if (!declared.empty() && declared != sceneName)
        Log::Warning("{}: the file names its scene '{}'; it is loaded as '{}'", file, declared, sceneName);

    // Checked and read as a template is, now; the steps replay the plan once. Not cached: a scene
    // file is read again on every load.
    auto plan = std::make_unique<detail::ScenePlan>();
    try {
        detail::Compiler compiler(*this, std::string(file));
        if (auto it = doc.find("objects"); it != doc.end()) plan->objects = compiler.CompileSceneObjects(*it);
        plan->objectCount = compiler.ObjectCount();
    } catch (const detail::IncludedFailure& f) {
        f.plan->Throw(f.includedFrom);
    } catch (...) {
        RethrowAsLoadError(file);
    }
    const size_t total = plan->objectCount;
    auto build = std::make_unique<detail::Build>(*this, engine_.NewScene(sceneName), std::move(plan));
    detail::Scope& scope = build->NewScope(std::string(file), nullptr, nullptr, false, {});
    build->PushObjects(build->scenePlan->objects, scope, nullptr);
    build->total = total;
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
        // Compiled once per file: each instance replays the plan, with no JSON in between.
        const std::shared_ptr<const detail::TemplatePlan> plan = CompileTemplate(file, nullptr);
        if (plan->failed) plan->Throw();
        detail::Scope& scope = build.NewScope(std::string(file), plan, nullptr, true, {});
        root = &build.ReplayObject(plan->root, scope, parent);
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
    // By index, over the hooks there now: a hook may add hooks (they run from the next call).
    const size_t count = createdHooks_.size();
    for (size_t i = 0; i < count; ++i)
        if (auto hook = createdHooks_[i].lock()) (*hook)(root);
}

void SceneReader::RunSceneBuiltHooks(Scene& scene) {
    std::erase_if(sceneBuiltHooks_, [](const auto& w) { return w.expired(); });
    const auto hooks = sceneBuiltHooks_;
    for (const auto& weak : hooks)
        if (auto hook = weak.lock()) (*hook)(scene);
}

}  // namespace engine
