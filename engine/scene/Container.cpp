/*
 * Keeps one scene's bindings in a map keyed by type and uses them to fill the declared fields of
 * components. Requests from the header's templates end in Value, which makes a lazy singleton on
 * the spot; making it injects its own fields, so one request can set off a chain of others.
 * Component injection goes through the registry to the type's inject function, which calls back
 * into this container. For a built scene, bindings must be in place before the fields are filled,
 * so the installers go first.
 */
#include "engine/scene/Container.h"

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/scene/Installer.h"
#include "engine/scene/Scene.h"
#include "engine/data/SceneReader.h"

namespace engine {

Container::Container(Scene& scene) : scene_(&scene) { BindInstance(Ref<Container>(this)); }

Container::~Container() {
    // The bound objects go while the container is still whole but empty: a destructor that asks
    // it for something finds no binding instead of a half-destroyed map.
    auto doomed = std::move(bindings_);
    // A moved-from map is valid but its contents are unspecified, so this makes it certainly empty
    // before any bound object is destroyed.
    bindings_.clear();
    doomed.clear();
}

// The returned pointer outlives this call: SingletonBinding writes its callback through it. Null
// means refused, which BindInstance reports as false.
detail::Binding* Container::AddBinding(std::type_index type, const std::string& typeName, std::any value) {
    auto [it, added] = bindings_.try_emplace(type);
    if (!added) {
        Log::Error("Container of scene '{}': {} is bound already; the new binding is ignored", scene_->GetName(),
                   typeName);
        return nullptr;
    }
    it->second.typeName = typeName;
    it->second.value = std::move(value);
    return &it->second;
}

// Null means nothing is bound, while a pointer to an empty value means the singleton could not be
// made or is still being made; TryResolve turns both into an empty result.
std::any* Container::Value(std::type_index type) {
    const auto it = bindings_.find(type);
    if (it == bindings_.end()) return nullptr;
    detail::Binding& b = it->second;  // stable: map nodes do not move
    // Take singletons A and B with a field of each other's type: A is stored, then injected, which
    // makes B; B's request for A finds a value and skips this block. A request for A from A's own
    // constructor comes before the store, so `making` stops the recursion and it gets an empty
    // value.
    if (!b.value.has_value() && b.make && !b.making) {
        b.making = true;
        try {
            b.make(*this, b);
            if (b.onInstantiated) b.onInstantiated(*this, b.value);
        } catch (const std::exception& e) {
            Log::Error("Container: making {} raised: {}", b.typeName, e.what());
            b.value.reset();
        } catch (...) {
            Log::Error("Container: making {} raised an unknown exception", b.typeName);
            b.value.reset();
        }
        // Also reached after a failure, so with the value empty again the next request makes
        // another attempt.
        b.making = false;
    }
    return &b.value;
}

std::string Container::Label(const Component& c) { return c.GetName() + " (" + TypeNameOfObject(c) + ")"; }

void Container::LogFailure(const std::string& label, detail::InjectOutcome outcome, const std::string& typeName,
                           const std::string& field) {
    if (outcome == detail::InjectOutcome::missing)
        Log::Error("{}: no binding for {} to inject into '{}'", label, typeName, field);
    else
        Log::Error("{}: the {} bound in the container is gone or could not be made; '{}' stays empty", label,
                   typeName, field);
}

bool Container::InjectComponent(Component& component) {
    return InjectComponent(component, ComponentRegistry::Global());
}

bool Container::InjectComponent(Component& component, const ComponentRegistry& registry) {
    const ComponentType* type = registry.FindFor(component);
    // Having nothing to fill counts as success.
    if (!type || !type->inject) return true;
    return type->inject(component, *this);
}

void Container::InjectGameObject(GameObject& root) { InjectGameObject(root, ComponentRegistry::Global()); }

void Container::InjectGameObject(GameObject& root, const ComponentRegistry& registry) {
    // Collected first: what an injection sets off must not disturb the walk.
    std::vector<Ref<Component>> components;
    root.VisitDepthFirst(true, [&](const GameObject& go) {
        for (const auto& c : go.Components()) components.emplace_back(c.get());
        return true;
    });
    // The result is dropped here because Inject has already logged each unfilled field.
    for (const Ref<Component>& ref : components)
        if (Component* c = ref.Get()) Guarded(c->GetName(), "Inject", [&] { InjectComponent(*c, registry); });
}

void Container::InstallAndInjectScene(const ComponentRegistry& registry) {
    // As handles: a binding or a singleton's set-up may destroy objects further on.
    std::vector<Ref<Installer>> installers;
    for (Installer* installer : scene_->FindObjectsOfType<Installer>(false)) installers.emplace_back(installer);
    for (const Ref<Installer>& ref : installers) {
        Installer* installer = ref.Get();
        // Checked at each installer's turn, so an earlier one can still disable a later one.
        if (!installer || !installer->IsEnabled()) continue;
        Guarded(installer->GetName(), "InstallBindings", [&] {
            if (ref) installer->InstallBindings(*this);
        });
    }
    // Listed after the installers ran, so root objects they added or removed are accounted for.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : scene_->GetRootGameObjects()) roots.emplace_back(root);
    for (const Ref<GameObject>& root : roots)
        if (GameObject* go = root.Get()) InjectGameObject(*go, registry);
}

void Container::InjectInstance(GameObject& root, const ComponentRegistry& registry) {
    for (Installer* installer : root.GetComponentsInChildren<Installer>(true))
        Log::Warning("{}: an installer in an instantiated template does not run; installers bind when their scene "
                     "is built",
                     Label(*installer));
    InjectGameObject(root, registry);
}

// Both hooks refer to `reader`, which must outlive them. They take the container from the scene or
// object passed in, so one attachment serves every scene.
std::vector<std::shared_ptr<void>> Container::AttachTo(SceneReader& reader) {
    // The registry is read at each build: SetRegistry may change it after this.
    auto built = reader.AddSceneBuiltHook(
        [&reader](Scene& scene) { scene.GetContainer().InstallAndInjectScene(reader.GetRegistry()); });
    auto created = reader.AddCreatedHook(
        [&reader](GameObject& root) { root.GetScene().GetContainer().InjectInstance(root, reader.GetRegistry()); });
    return {std::move(built), std::move(created)};
}

}  // namespace engine
