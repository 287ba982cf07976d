#pragma once
// Scene: owns its GameObjects and runs their lifecycle once it is live (added to the engine).
// Objects made while a scene is not live (a scene being loaded, or one added during a frame,
// which goes live at the frame's end) get their creation steps when it goes live, in scene
// order: roots in order, each tree depth first in sibling order.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Engine;
class Container;

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();  // destroys every object at once (OnDisable, OnDestroy)
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& GetName() const { return name_; }
    Engine& GetEngine() const { return *engine_; }
    // Live: its objects receive lifecycle calls and frames.
    bool IsLive() const { return live_; }
    // The scene's colliders and trigger contacts; stepped by the engine after each FixedUpdate.
    PhysicsWorld& GetPhysicsWorld() { return physicsWorld_; }
    const PhysicsWorld& GetPhysicsWorld() const { return physicsWorld_; }
    // The scene's dependency-injection container (engine/scene/Container.h), made with the scene and
    // destroyed with it, after its objects.
    Container& GetContainer();

    // A new active object under `parent` (null: a new root, last in order).
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t ObjectCount() const { return objects_.size(); }

    // Scene order: every object, roots in order, depth first. Costs the whole scene: per-frame
    // code asks a Registry instead. `visit` may edit the tree; what the walk then sees is in
    // Transform.h ("Walks").
    template <typename F>
    void VisitObjects(bool includeInactive, F&& visit) const {
        ++sceneWalks_;
        for (Transform* root : Roots())
            if (!root->GetGameObject().VisitDepthFirst(includeInactive, visit)) return;
    }
    // Finds by type walk the scene (a dynamic_cast per component): per-frame code reads a
    // Registry<T>() instead.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitObjects(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitObjects(includeInactive, [&](const GameObject& go) {
            for (const auto& c : go.Components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    // The live instances of T in this scene (engine/scene/TypeRegistry.h): enabled ones, or every
    // attached one. Made on the first request with one walk of the scene and kept up to date from
    // then on, so every later request costs an index. The registry lives as long as the scene.
    template <typename T>
    const TypeRegistry<T>& Registry(RegistryMembership membership = RegistryMembership::Enabled) const;
    // Whole-scene walks so far (finds by type, name or tag, broadcasts, new registries); for
    // tests that check that a path does not search the scene.
    uint64_t SceneWalkCount() const { return sceneWalks_; }

    // An active object by name, or by path from a root ("World/Kiosk/Queue").
    GameObject* Find(std::string_view nameOrPath) const;
    // Any object (inactive too) by path from a root.
    GameObject* FindByPath(std::string_view path) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

    // Deferred destroy: takes effect in the frame's destroy step (after the delay: seconds of the
    // frame clock, Engine::FrameTime, also when asked from FixedUpdate). Delayed ones that fall due
    // in the same step go in order of their due time, then of request.
    //
    // The object goes with its subtree as the tree is when the destroy step collects it:
    //   - until then a child may leave the queued tree (SetParent); it then lives on as any object;
    //   - the queued object itself cannot move, nothing may be moved under a queued tree, objects
    //     made under it are made at the scene root instead, and no object of the tree gets new
    //     components (all refused with a logged error);
    //   - once collected, the objects are dying: every component gets OnDisable, then OnDestroy,
    //     and exactly the collected objects are freed; a dying object cannot move, take in a
    //     child, get a component, be enabled again, wake (activating it wakes nothing) or start
    //     routines.
    void Destroy(GameObject& object, float delaySeconds = 0);
    void Destroy(Component& component);
    // At once: OnDisable, OnDestroy and freed before it returns. For the engine, scene unloading
    // and undoing a build that never woke; from a frame's callbacks use Destroy. Refused, with a
    // logged error, for an object that is being destroyed or holds one (asked from a callback of
    // a destroy under way): Destroy it instead.
    void DestroyImmediate(GameObject& object);

    // While a batch is open, new objects wait for their creation steps until the batch closes
    // (the scene reader builds a whole template before any of it wakes up).
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

private:
    friend class Engine;
    friend class GameObject;
    friend class Component;
    friend class Transform;

    // Lifecycle plumbing.
    void GoLive();
    void OnComponentAttached(Component& c);
    void WakeObject(GameObject& go);           // Awake + OnEnable for its components if active
    void ActivateTree(GameObject& go);         // after SetActive(true)
    void DeactivateTree(GameObject& go);       // after SetActive(false)
    void EnableComponent(Component& c);        // OnEnable, queue Start
    void DisableComponent(Component& c);       // OnDisable, stop routines
    void DestroyNow(const std::vector<GameObject*>& roots);
    void Collect(GameObject& go, std::vector<Ref<GameObject>>& objects, std::vector<Ref<Component>>& components);
    void FreeObject(GameObject& go);
    static bool HoldsDying(Transform& t);  // some object under `t` is being destroyed
    void DestroyComponentNow(Component& c);
    void AddToLists(Component& c);
    void RemoveFromLists(Component& c);
    void Unlink(Transform& t);                  // from its parent or the roots, in O(1)
    void Link(Transform& t, Transform* parent);  // last under `parent` (null: the roots)
    // The roots in scene order, as a walk (Transform.h, "Walks").
    SiblingView Roots() const { return SiblingView(roots_, rootHoles_, rootWalks_); }
    // Type registries.
    detail::RegistryBase& AddRegistry(size_t slot, std::unique_ptr<detail::RegistryBase> registry,
                                      RegistryMembership membership) const;
    void JoinRegistries(Component& c, RegistryMembership membership);
    void LeaveRegistries(Component& c, RegistryMembership membership);
    const std::vector<detail::RegistryBase*>& RegistriesFor(Component& c, RegistryMembership membership);

    // Frame phases (called by the engine).
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunDestroys(double now);
    void Broadcast(bool quit, bool focus);
    void CompactLists();
    // Engine shutdown, before every coroutine frame goes: the components' destroy tokens fire.
    void CancelDestroyTokens();

    Engine* engine_;
    std::string name_;
    uint64_t serial_;  // one per scene made in this process: names it after its memory is reused
    bool live_ = false;
    int batchDepth_ = 0;

    PhysicsWorld physicsWorld_;  // before objects_: its colliders leave it before it goes
    std::vector<std::unique_ptr<GameObject>> objects_;  // storage, unordered
    mutable std::vector<Transform*> roots_;              // scene order, with rootHoles_ holes
    mutable size_t rootHoles_ = 0;
    mutable uint32_t rootWalks_ = 0;                     // open walks of roots_ (SiblingView)
    // fixed, update, late: started, enabled components on active objects; null = removed
    std::vector<Component*> lists_[3];
    bool listsDirty_ = false;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<GameObject>> batchWake_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    struct TimedDestroy {
        double at;       // frame-clock seconds
        uint64_t order;  // request order: breaks ties between equal times
        Ref<GameObject> object;
    };
    std::vector<TimedDestroy> timedDestroys_;  // a heap, the earliest on top
    uint64_t timedDestroyOrder_ = 0;
    std::unique_ptr<Container> container_;
    // Registries by slot (type id * 2 + membership); the made ones per membership; per dynamic
    // type, the registries its instances belong to (cleared when a registry is added).
    mutable std::vector<std::unique_ptr<detail::RegistryBase>> registries_;
    mutable std::vector<detail::RegistryBase*> registryList_[2];
    mutable std::unordered_map<const std::type_info*, std::vector<detail::RegistryBase*>> registryMatch_[2];
    mutable uint64_t sceneWalks_ = 0;
};

template <typename T>
const TypeRegistry<T>& Scene::Registry(RegistryMembership membership) const {
    const size_t slot = static_cast<size_t>(detail::RegistryTypeId<T>()) * 2 + static_cast<size_t>(membership);
    if (slot < registries_.size() && registries_[slot])
        return static_cast<const TypeRegistry<T>&>(*registries_[slot]);
    return static_cast<const TypeRegistry<T>&>(AddRegistry(slot, std::make_unique<TypeRegistry<T>>(), membership));
}

}  // namespace engine
