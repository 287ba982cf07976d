#pragma once
// Component: behaviour attached to a GameObject. The engine calls the lifecycle below; a component
// overrides what it needs. Overrides must be public: the engine reads them at AddComponent<T> time
// and only components that override Update, FixedUpdate or LateUpdate are put in those lists.
//
// Lifecycle, in the order the engine guarantees:
//   Awake            when the component's object is first active in a live scene: at scene load
//                    (scene order, depth first), at AddComponent/Instantiate, or at first
//                    activation. Called once, even when the component itself is disabled.
//   OnEnable         after Awake and on every later enable (component enabled, object active).
//   Start            once, before the component's first FixedUpdate/Update, at the start of the
//                    next frame after it was first enabled.
//   FixedUpdate      per physics step (0.02 s by default), before the frame's Update.
//   Update           per frame.
//   LateUpdate       per frame, after Update, routines and tasks.
//   OnDisable        when disabled or its object deactivated or destroyed (if it was enabled).
//   OnDestroy        once, at the end-of-frame destroy step (if Awake ran), after every
//                    component of the destroyed tree had its OnDisable. A dying object cannot be
//                    re-parented, take in children or get components (Scene::Destroy).
//   OnApplicationFocus(bool), OnApplicationQuit: broadcast by the app.
//   OnTriggerEnter/Stay/Exit: on the physics step, for trigger pairs of this object's colliders
//                    (see PhysicsWorld.h); sent to disabled components too.
// Routines started with StartCoroutine stop when the component is disabled or destroyed. Tasks
// started with RunTask (or with GetCancellationTokenOnDestroy()) belong to the component too: they
// run on while it is disabled and end in its destroy step, after OnDestroy (see Routine.h).
// Engine shutdown differs: the destroy token fires and every routine and task ends first, before
// any OnDisable or OnDestroy (Engine.h), so OnDisable/OnDestroy then find no coroutine running.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Ref.h"
#include "engine/scene/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Scene;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& GetGameObject() const { return *gameObject_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    // The name of the component's object.
    const std::string& GetName() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an active object of a live scene, and its OnEnable ran.
    bool IsActiveAndEnabled() const { return enabledCalled_; }
    // Routines may run: enabled, object active in a live scene, neither destroyed nor in its
    // destroy step (true in Awake; false in the OnDisable and OnDestroy of a destroyed tree).
    bool CanRunRoutines() const;

    // The first component of type T on this component's object. (G only defers the lookup until
    // GameObject is complete, so this header need not include GameObject.h.)
    template <typename T, typename G = GameObject>
    T* GetComponent() const {
        return static_cast<const G*>(gameObject_)->template GetComponent<T>();
    }

    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    // Stops this component's routines (not its tasks).
    void StopAllCoroutines();
    // Fires when this component is destroyed. A task started with it belongs to this component.
    CancellationToken GetCancellationTokenOnDestroy();
    // Runs a task that belongs to this component, at once up to its first wait. `name` names it in
    // log lines (empty: the object's name).
    template <typename T>
    RoutineHandle RunTask(Task<T> task, std::string name = {}) {
        return SchedulerOfEngine().StartTask(std::move(task), GetCancellationTokenOnDestroy(),
                                             std::move(name));
    }
    // A task under `token` (as engine::RunTask): this component's only when `token` is its own.
    template <typename T>
    RoutineHandle RunTask(Task<T> task, CancellationToken token, std::string name = {}) {
        return SchedulerOfEngine().StartTask(std::move(task), std::move(token), std::move(name));
    }

    // Lifecycle (see above). Public so that the engine can tell which ones a type overrides.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

    // Bits of the per-frame callbacks a type overrides.
    enum Callback : uint32_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kStart = 8 };
    template <typename T>
    static constexpr uint32_t OverriddenCallbacks();

private:
    friend class GameObject;
    friend class Scene;
    friend class Scheduler;

    Scheduler& SchedulerOfEngine() const;

    GameObject* gameObject_ = nullptr;
    uint32_t callbacks_ = 0;
    int32_t listIndex_[3] = {-1, -1, -1};  // place in the scene's fixed/update/late lists
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyQueued_ = false;
    bool destroyed_ = false;      // OnDestroy ran
    std::unique_ptr<CancellationSource> destroySource_;  // made on first request
    std::vector<detail::CoroEntry*> coroutines_;          // its routines and tasks, kept by the scheduler
};

template <typename T>
constexpr uint32_t Component::OverriddenCallbacks() {
    // A type overrides a callback when the member that `&T::X` names is not Component's own.
    uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) mask |= kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) mask |= kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) mask |= kStart;
    return mask;
}

}  // namespace engine
