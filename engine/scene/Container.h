#pragma once
// Container: the dependency-injection container of one scene (Scene::GetContainer()). It holds
// bindings from a type to one object: an engine object (a component, held as Ref<T>), a ready
// plain object (std::shared_ptr<T>), or a plain singleton made lazily on first need. It fills
// the fields that a class declares for injection, and makes plain objects with constructor
// arguments plus injection.
//
//   class Customer : public engine::Component {
//   public:
//       std::shared_ptr<SystemGetter> systemGetter;    // plain class: std::shared_ptr
//       engine::Ref<Main> main;                         // engine object: Ref
//       static void Inject(engine::Injections<Customer>& i) {
//           i("systemGetter", &Customer::systemGetter)("main", &Customer::main);
//       }
//   };
//   class SystemsInstaller : public engine::Installer {
//       void InstallBindings(engine::Container& c) override {
//           c.BindInstance(main);                                        // Ref<Main>
//           c.BindSingleton<SystemGetter>().OnInstantiated(  // made on first need: capture values
//               [main = main](engine::Container&, SystemGetter& g) { g.main = main; });
//           c.BindSingleton<CustomerManager>(spawnPoint, exitPoint, queueList);  // constructor args
//       }
//   };
//   auto action = container.Instantiate<CustomerReturningAction>(customerRef);  // made + injected
//
// Each field is bound by its type: a Ref<T> field takes the binding of T, a std::shared_ptr<T>
// field the binding of T. A derived class lists its base's fields with i.Inherit<Base>().
//
// When injection happens (see Installer.h):
//   - a scene file is built: once every reference is resolved and before the scene goes live,
//     the scene's installers run (scene order), then every component of the scene, inactive
//     ones included, is injected; so every Awake sees its injected fields;
//   - a template is instantiated: every component of the instance is injected before any of it
//     wakes;
//   - anything else (components added in code, plain objects made elsewhere) on request:
//     Inject(object), InjectComponent(component), InjectGameObject(root).
// Components are injected by their registered type (ComponentRegistry: the type's static Inject
// is recorded at registration).
//
// Failures are logged, never thrown: a field without a binding is an error that names the
// object, its class, the type and the field, and the field keeps its value (empty); binding a
// type twice is an error and the first binding stays.
//
// Lifetime: made with its scene and destroyed with it, after the scene's objects; Ref<Container>
// reads null afterwards, and the plain objects it made go unless someone else holds them. A
// singleton is made once, on first need: it is stored before its own fields are injected, so
// singletons that refer to each other get each other (and keep each other alive: break such a
// pair when the scene ends). The container binds itself (Ref<Container>). Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"

namespace engine {

class ComponentRegistry;
class GameObject;
class Scene;
class SceneReader;
class Container;

// What a field of type T holds when injected: a Ref for engine objects, else a shared_ptr.
template <typename T>
using Injected = std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, std::shared_ptr<T>>;

template <typename T>
class Injections;

// T declares its injected fields with a static Inject(Injections<T>&) (or a template one).
template <typename T>
concept HasInject = requires(Injections<T>& i) { T::Inject(i); };

namespace detail {

// One binding: its value is a Ref<T> or a std::shared_ptr<T> (T the bound type) in a std::any.
struct Binding {
    std::string typeName;
    std::any value;                                        // empty until a singleton is made
    std::function<void(Container&, Binding&)> make;        // singletons: makes, stores, injects
    std::function<void(Container&, std::any&)> onInstantiated;
    bool making = false;
};

enum class InjectOutcome { injected, missing, unavailable };

template <typename M>
struct InjectedField : std::false_type {};
template <typename U>
struct InjectedField<Ref<U>> : std::true_type {
    using Type = U;
};
template <typename U>
struct InjectedField<std::shared_ptr<U>> : std::true_type {
    using Type = U;
};

}  // namespace detail

// Returned by BindSingleton: sets what runs when the singleton is made. Converts to false when
// the binding was refused (the type was bound already).
template <typename T>
class SingletonBinding {
public:
    explicit SingletonBinding(detail::Binding* binding) : binding_(binding) {}
    // Runs once, after the singleton is made and its fields are injected, before anyone gets it.
    SingletonBinding& OnInstantiated(std::function<void(Container&, T&)> callback) {
        if (binding_ && callback)
            binding_->onInstantiated = [cb = std::move(callback)](Container& c, std::any& value) {
                cb(c, *std::any_cast<std::shared_ptr<T>&>(value));
            };
        return *this;
    }
    explicit operator bool() const { return binding_ != nullptr; }

private:
    detail::Binding* binding_;
};

class Container final : public Object {
public:
    explicit Container(Scene& scene);
    ~Container() override;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    Scene& GetScene() const { return *scene_; }

    // ---- bindings ---------------------------------------------------------------------------
    // An engine object (component). False (logged) when T is bound already.
    template <typename T>
        requires std::is_base_of_v<Object, T>
    bool BindInstance(Ref<T> object) {
        return Add<T>(std::any(std::move(object))) != nullptr;
    }
    template <typename T>
        requires std::is_base_of_v<Object, T>
    bool BindInstance(T* object) {
        return BindInstance(Ref<T>(object));
    }
    // A ready plain object (not injected by binding it: Inject it first if it needs fields).
    template <typename T>
        requires(!std::is_base_of_v<Object, T>)
    bool BindInstance(std::shared_ptr<T> object) {
        return Add<T>(std::any(std::move(object))) != nullptr;
    }
    // A plain singleton bound as T, made lazily as Impl(args...) (the arguments are copied now)
    // and injected as an Impl.
    template <typename T, typename Impl = T, typename... Args>
    SingletonBinding<T> BindSingleton(Args&&... args) {
        static_assert(!std::is_base_of_v<Object, T>, "engine objects are made by scenes: bind them with BindInstance");
        static_assert(std::is_base_of_v<T, Impl>, "Impl must be T or derive from it");
        static_assert(std::is_constructible_v<Impl, std::decay_t<Args>&...>,
                      "Impl cannot be made from these arguments");
        detail::Binding* binding = Add<T>(std::any());
        if (!binding) return SingletonBinding<T>(nullptr);
        binding->make = [... args = std::forward<Args>(args)](Container& c, detail::Binding& b) mutable {
            auto made = std::make_shared<Impl>(args...);
            b.value = std::shared_ptr<T>(made);  // stored first: a singleton that needs this one gets it
            c.Inject(*made);
        };
        return SingletonBinding<T>(binding);
    }
    template <typename T>
    bool HasBinding() const {
        return bindings_.count(typeid(T)) > 0;
    }

    // ---- resolving --------------------------------------------------------------------------
    // The object bound to T (a singleton is made now if need be); empty, logged, when none.
    template <typename T>
    Injected<T> Resolve() {
        if (!HasBinding<T>()) Log::Error("Container: no binding for {}", TypeNameOf<T>());
        return TryResolve<T>();
    }
    // The same without a log line; empty when nothing is bound, the bound object is gone, or
    // the singleton could not be made.
    template <typename T>
    Injected<T> TryResolve() {
        std::any* value = Value(typeid(T));
        if (!value || !value->has_value()) return {};
        return std::any_cast<Injected<T>&>(*value);
    }

    // A new plain T(args...) with its injected fields filled.
    template <typename T, typename... Args>
    std::shared_ptr<T> Instantiate(Args&&... args) {
        static_assert(!std::is_base_of_v<Object, T>, "engine objects are made by scenes and templates");
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        Inject(*made);
        return made;
    }

    // ---- injection --------------------------------------------------------------------------
    // Fills the fields that T (the static type) declares. True when every one was filled.
    template <typename T>
    bool Inject(T& object);
    // Injects a component by its registered type (the global registry when none is given).
    bool InjectComponent(Component& component);
    bool InjectComponent(Component& component, const ComponentRegistry& registry);
    // Every component of `root` and its descendants, inactive ones included.
    void InjectGameObject(GameObject& root);
    void InjectGameObject(GameObject& root, const ComponentRegistry& registry);

    // What the scene reader does when a scene file is built: the active, enabled installers of
    // this container's scene run in scene order, then every component of the scene is injected.
    void InstallAndInjectScene(const ComponentRegistry& registry);
    // What the scene reader does after a template is instantiated (installers in it are ignored,
    // with a warning: installers act when their scene is built).
    void InjectInstance(GameObject& root, const ComponentRegistry& registry);

    // Makes `reader` install and inject every scene it builds and every template it instantiates.
    // The reader keeps the returned subscriptions (SceneReader does this itself).
    static std::vector<std::shared_ptr<void>> AttachTo(SceneReader& reader);

private:
    template <typename T>
    detail::Binding* Add(std::any value) {
        return AddBinding(typeid(T), TypeNameOf<T>(), std::move(value));
    }
    detail::Binding* AddBinding(std::type_index type, const std::string& typeName, std::any value);
    // The binding's value, making a singleton first; null when nothing is bound.
    std::any* Value(std::type_index type);
    static std::string Label(const Component& c);
    template <typename T>
    static std::string Label(const T& object) {
        if constexpr (std::is_base_of_v<Component, T>)
            return Label(static_cast<const Component&>(object));
        else
            return TypeNameOfObject(object);
    }
    static void LogFailure(const std::string& label, detail::InjectOutcome outcome, const std::string& typeName,
                           const std::string& field);

    Scene* scene_;
    std::unordered_map<std::type_index, detail::Binding> bindings_;
};

// Passed to a type's static Inject: i("field", &T::field) for every injected field; members of
// T's bases are accepted too, and i.Inherit<Base>() takes in Base::Inject's fields. A field is
// an engine::Ref<U> (U an engine object) or a std::shared_ptr<U> (U a plain class).
template <typename T>
class Injections {
public:
    struct Entry {
        std::string field;
        std::string typeName;  // the bound type's name, for messages
        std::function<detail::InjectOutcome(T&, Container&)> apply;
    };

    template <typename M, typename C>
        requires std::is_base_of_v<C, T>
    Injections& operator()(std::string_view field, M C::*member) {
        static_assert(detail::InjectedField<M>::value,
                      "injected fields are engine::Ref<U> (engine objects) or std::shared_ptr<U> (plain classes)");
        using U = typename detail::InjectedField<M>::Type;
        static_assert(std::is_same_v<M, Injected<U>>,
                      "use engine::Ref<U> for engine objects and std::shared_ptr<U> for plain classes");
        add_(Entry{std::string(field), TypeNameOf<U>(), [member](T& target, Container& c) {
                       if (!c.HasBinding<U>()) return detail::InjectOutcome::missing;
                       M value = c.TryResolve<U>();
                       if (!value) return detail::InjectOutcome::unavailable;
                       target.*member = std::move(value);
                       return detail::InjectOutcome::injected;
                   }});
        return *this;
    }

    // The fields that B::Inject(Injections<B>&) lists, filled in T's B part.
    template <typename B>
        requires std::is_base_of_v<B, T>
    Injections& Inherit() {
        Injections<B> base([add = add_](typename Injections<B>::Entry e) {
            add(Entry{std::move(e.field), std::move(e.typeName),
                      [apply = std::move(e.apply)](T& target, Container& c) {
                          return apply(static_cast<B&>(target), c);
                      }});
        });
        B::Inject(base);
        return *this;
    }

    // The declared fields of T, built once.
    static const std::vector<Entry>& Of() {
        static const std::vector<Entry> entries = [] {
            std::vector<Entry> out;
            Injections<T> i([&out](Entry e) { out.push_back(std::move(e)); });
            T::Inject(i);
            return out;
        }();
        return entries;
    }

private:
    template <typename>
    friend class Injections;
    using Adder = std::function<void(Entry)>;
    explicit Injections(Adder add) : add_(std::move(add)) {}

    Adder add_;
};

template <typename T>
bool Container::Inject(T& object) {
    if constexpr (HasInject<T>) {
        bool all = true;
        for (const auto& entry : Injections<T>::Of()) {
            const detail::InjectOutcome outcome = entry.apply(object, *this);
            if (outcome == detail::InjectOutcome::injected) continue;
            all = false;
            LogFailure(Label(object), outcome, entry.typeName, entry.field);
        }
        return all;
    } else {
        static_assert(!requires { &T::Inject; },
                      "T::Inject does not take Injections<T>& (an inherited base Inject?): give T its own static "
                      "Inject(engine::Injections<T>& i) that calls i.Inherit<Base>()");
        return true;
    }
}

}  // namespace engine
