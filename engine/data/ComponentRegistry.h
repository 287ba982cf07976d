#pragma once
// ComponentRegistry: component type names for scene and template files. Maps a name to a
// factory (adds the component to an object) and a field reader (the type's described fields),
// and answers a component's registered name and whether it is of (or derives from) a named type.
//
//   class Mover : public engine::Component {
//   public:
//       float speed = 1;
//       engine::Ref<engine::GameObject> target;
//       static void Describe(engine::Fields<Mover>& f) { f("speed", &Mover::speed)("target", &Mover::target); }
//   };
//   registry.Register<Mover>("Mover");
//
// A derived type takes in its base's fields with f.Inherit<Base>() (which calls Base::Describe)
// or by listing the base's members itself. A type that cannot carry a Describe (a class of
// another module) is registered with a describe function: Register<T>(name, [](Fields<T>& f) {...}).
// Registration is explicit, never static self-registration (static libraries drop unreferenced
// objects): each module has a Register...Components(ComponentRegistry&) function.
//
// Limits: main thread only; register before reading files. "type" and "enabled" are the
// declaration's own keys and cannot be field names. Registering a name again with the same type
// replaces its description; a name or a type registered twice differently is a logic error.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/Container.h"
#include "engine/data/FieldReader.h"

namespace engine {

// One registered type.
struct ComponentType {
    std::string name;
    std::type_index type;
    // Adds a new component of this type to an object; empty for base types (not creatable).
    std::function<Component*(GameObject&)> create;
    // True when a component is of this type or derives from it.
    std::function<bool(const Component&)> matches;
    std::vector<std::string> fields;  // described field names, in order
    // Fills the fields the type declares with a static Inject (Container.h); empty when none.
    std::function<bool(Component&, Container&)> inject;
    // Reads a declaration's fields (every key but "type" and "enabled") once; the result sets
    // them on each new component of this type (compiled scenes and templates,
    // engine/data/SceneReader.h).
    std::function<std::function<void(Component&, const ReadEnv&)>(const nlohmann::json&, const ReadContext&)> compile;
};

class ComponentRegistry {
public:
    // A registry that knows only the Transform (implicit: every object has one).
    ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The process-wide registry, with the engine's own components registered.
    static ComponentRegistry& Global();

    // A creatable type described by its static Describe(Fields<T>&) (no Describe: no fields).
    template <typename T>
    void Register(std::string name);
    // A creatable type described by `describe(Fields<T>&)`.
    template <typename T, typename D>
    void Register(std::string name, D&& describe);
    // A base type: found by "component" references and IsOfType, never added from a file.
    template <typename T>
    void RegisterBase(std::string name);
    template <typename T, typename D>
    void RegisterBase(std::string name, D&& describe);

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* FindByType(const std::type_info& type) const;
    // The type of `c`: its own when registered, else the most recently registered type it
    // derives from; null when none.
    const ComponentType* FindFor(const Component& c) const;
    // The registered name of the component's type. For a type that is not registered itself:
    // the most recently registered type it derives from; "" when none.
    std::string_view GetTypeName(const Component& c) const;
    // True when `c` is of the registered type `typeName` or derives from it.
    bool IsOfType(const Component& c, std::string_view typeName) const;
    // Registered names, in order of registration.
    std::vector<std::string> TypeNames() const;

private:
    template <typename T, typename D>
    void Add(std::string name, D&& describe, bool creatable);
    void Insert(ComponentType type);

    std::vector<std::unique_ptr<ComponentType>> types_;  // registration order
    std::map<std::string, size_t, std::less<>> byName_;
    std::unordered_map<std::type_index, size_t> byType_;
    // FindFor's answers by dynamic type (every instantiation asks it for each component); cleared
    // when a type is registered.
    mutable std::unordered_map<const std::type_info*, const ComponentType*> forType_;
};

// Registers the engine's own components: Collider (base), BoxCollider, SphereCollider, Rigidbody,
// NavMeshSurface, Camera, the camera gestures, Image, Text, Installer (base) and AudioSource.
void RegisterEngineComponents(ComponentRegistry& registry);

// ---- templates -----------------------------------------------------------------------------------

template <typename T>
void ComponentRegistry::Register(std::string name) {
    if constexpr (HasDescribe<T>) {
        Add<T>(std::move(name), [](Fields<T>& f) { T::Describe(f); }, true);
    } else {
        static_assert(!requires { &T::Describe; },
                      "T::Describe does not take Fields<T>& (an inherited base Describe?): give T its own "
                      "static Describe(Fields<T>& f) that calls f.Inherit<Base>()");
        Add<T>(std::move(name), [](Fields<T>&) {}, true);
    }
}

template <typename T, typename D>
void ComponentRegistry::Register(std::string name, D&& describe) {
    Add<T>(std::move(name), std::forward<D>(describe), true);
}

template <typename T>
void ComponentRegistry::RegisterBase(std::string name) {
    if constexpr (HasDescribe<T>)
        Add<T>(std::move(name), [](Fields<T>& f) { T::Describe(f); }, false);
    else
        Add<T>(std::move(name), [](Fields<T>&) {}, false);
}

template <typename T, typename D>
void ComponentRegistry::RegisterBase(std::string name, D&& describe) {
    Add<T>(std::move(name), std::forward<D>(describe), false);
}

template <typename T, typename D>
void ComponentRegistry::Add(std::string name, D&& describe, bool creatable) {
    static_assert(std::is_base_of_v<Component, T>, "registered types are components");
    auto table = std::make_shared<FieldTable<T>>();
    Fields<T> fields(*table);
    describe(fields);
    for (const auto& field : table->All())
        if (field.name == "type" || field.name == "enabled")
            throw std::logic_error(fmt::format("{}: '{}' is a key of the component declaration, not a field name",
                                               name, field.name));

    ComponentType type{name, typeid(T), {}, {}, table->Names(), {}, {}};
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        if (creatable) type.create = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
    } else {
        if (creatable)
            throw std::logic_error(fmt::format("{} cannot be made from a file: register it with RegisterBase", name));
    }
    type.matches = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (HasInject<T>)
        type.inject = [](Component& c, Container& container) { return container.Inject(static_cast<T&>(c)); };
    else
        static_assert(!requires { &T::Inject; },
                      "T::Inject does not take Injections<T>& (an inherited base Inject?): give T its own static "
                      "Inject(engine::Injections<T>& i) that calls i.Inherit<Base>()");
    type.compile = [table, name](const nlohmann::json& declaration,
                                 const ReadContext& ctx) -> std::function<void(Component&, const ReadEnv&)> {
        return [setters = table->Compile(declaration, ctx, name, {"type", "enabled"})](Component& c, const ReadEnv& env) {
            for (const auto& set : setters) set(static_cast<T&>(c), env);
        };
    };
    Insert(std::move(type));
}

}  // namespace engine
