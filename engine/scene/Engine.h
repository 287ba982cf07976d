#pragma once
// Engine: the main loop. One engine exists at a time (Engine::Current()); it owns the live
// scenes, the clock, the seeded random generator and the routine scheduler.
//
// One Tick(dt), dt = real (or, headless and in tests, fixed) frame seconds, in this order:
//   1. clock: frame count + 1, delta = dt x time scale, time += delta. When the frame brings
//      more than maxFixedStepsPerFrame steps, the rest of the backlog is dropped from the
//      delta too, so that the frame clock stays within one step of the fixed clock.
//   2. Start for components enabled since the last frame
//   3. physics steps: the fixed steps (0.02 s by default) the accumulated time allows, at most
//      maxFixedStepsPerFrame; each runs FixedUpdate, then the physics world (triggers)
//   4. Update
//   5. routines and tasks (NextFrame, WaitForSeconds, WaitUntil), in start order
//   6. LateUpdate
//   7. frame-end callbacks (tweens and other engine services)
//   8. WaitForEndOfFrame
//   9. destroy step: queued Destroy calls take effect; Refs to them read null afterwards
//  10. scene changes asked during the frame, in this order: unloads, the queued switch
//      (QueueSceneActivation), then the scenes added during the frame go live
// Time never comes from the wall clock inside the loop.
//
// Two clocks: inside FixedUpdate and trigger callbacks GetTime() reads the fixed clock (the
// time of the step), elsewhere the frame clock. Delays (timed Destroy, WaitForSeconds) are
// stamped and measured with the frame clock (FrameTime()), wherever they are asked from.
//
// Scene changes wait while the engine walks its live scenes: inside a frame (steps 1-9), during
// SendApplicationFocus/SendApplicationQuit, and while a switch (ReplaceScenes) unloads the old
// scenes. A scene added then exists at once but goes live when the walk ends (after the scene
// switched to); an unload or a switch takes effect then too.
//
// Teardown: every component's destroy token fires, then every routine and task frame goes (their
// owners still whole), then the scenes in reverse order (OnDisable, OnDestroy), then the
// services. So at shutdown a coroutine ends before its owner's OnDisable and OnDestroy, unlike in
// a destroy step, where it ends after them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"

namespace engine {

struct EngineSettings {
    double fixedDeltaTime = 0.02;    // seconds, > 0
    int maxFixedStepsPerFrame = 8;   // cap on catch-up steps, >= 1
    uint64_t seed = 1;
    std::filesystem::path contentDir = "content";
    std::filesystem::path dataDir;   // save files; empty: the default data directory
    int screenWidth = 1080;          // pixels; headless nominal size
    int screenHeight = 1920;
    // The virtual wall clock starts here (milliseconds since the Unix epoch); 0: the real clock
    // at engine creation. It then advances with unscaled game time only.
    int64_t startUtcMillis = 0;
};

class Engine;

// An engine-wide service (scene manager, ...): made on first use by Engine::GetService<T>() with
// T(Engine&), destroyed after the scenes, in reverse order of creation.
class EngineService {
public:
    virtual ~EngineService() = default;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process; aborts when there is none.
    static Engine& Current();
    static Engine* TryCurrent();

    const EngineSettings& Settings() const { return settings_; }
    void SetFixedDeltaTime(double seconds);

    // A new empty scene, added as AddScene does.
    Scene& CreateScene(std::string name);
    // A scene that is not live yet (for loading); hand it to AddScene or QueueSceneActivation.
    std::unique_ptr<Scene> NewScene(std::string name);
    // Makes a built scene live, after the live ones; the first live scene becomes the active one.
    // Outside a frame at once. Inside a frame (or a broadcast) the scene exists at once and objects
    // may be made in it, but it is not live (IsLive() false, not in Scenes(), no callbacks) until
    // the frame ends (step 10). The reference stays valid while the scene exists.
    Scene& AddScene(std::unique_ptr<Scene> scene);
    // At the end of this frame or broadcast (outside both: of the next one) every live scene is
    // unloaded and `scene` goes live and active. Scenes added earlier in the same frame are dropped with the
    // live ones without ever going live; scenes added after it go live next to `scene`. An
    // UnloadScene(scene) before then drops `scene` untold and calls the switch off (the live
    // scenes stay; those added before the switch stay dropped).
    void QueueSceneActivation(std::unique_ptr<Scene> scene);
    // Unloads every live scene and makes `scene` live and active, at once (inside a frame: at its
    // end, as QueueSceneActivation). Scene changes asked by the old scenes' OnDestroy wait until
    // `scene` is live: a scene they add goes live after it.
    Scene& ReplaceScenes(std::unique_ptr<Scene> scene);
    // Unloads a live scene (inside a frame: at its end, in step 10). A scene added in the same
    // frame, or queued for activation, is dropped without ever going live.
    void UnloadScene(Scene& scene);
    Scene* GetActiveScene() const { return active_; }
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }

    void Tick(double dt);
    bool InFrame() const { return inFrame_; }

    // Broadcasts to every component of the scenes live when the broadcast begins; scene changes
    // asked from the callbacks take effect once every scene heard it.
    void SendApplicationFocus(bool hasFocus);
    void SendApplicationQuit();

    // Called every frame in phase 7 until the returned token's owner drops it.
    using FrameEndCallback = std::function<void(double deltaSeconds)>;
    std::shared_ptr<FrameEndCallback> AddFrameEndCallback(FrameEndCallback callback);

    template <typename T>
    T& GetService() {
        static_assert(std::is_base_of_v<EngineService, T>);
        auto it = serviceIndex_.find(typeid(T));
        if (it != serviceIndex_.end()) return static_cast<T&>(*services_[it->second]);
        services_.push_back(std::make_unique<T>(*this));
        serviceIndex_.emplace(typeid(T), services_.size() - 1);
        return static_cast<T&>(*services_.back());
    }
    template <typename T>
    T* FindService() const {
        auto it = serviceIndex_.find(typeid(T));
        return it == serviceIndex_.end() ? nullptr : static_cast<T*>(services_[it->second].get());
    }

    Random& GetRandom() { return random_; }
    Scheduler& GetScheduler() { return scheduler_; }

    // Clock (seconds).
    // The frame's game seconds (shortened when a backlog is dropped); the step inside FixedUpdate.
    double DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    // The frame's real seconds, as passed to Tick.
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double FixedDeltaTime() const { return fixedDeltaTime_; }
    // Seconds of game time: the fixed clock inside a physics step, else the frame clock.
    double GetTime() const { return inFixedStep_ ? fixedTime_ : time_; }
    // The frame clock, also inside a physics step: what delays are stamped and measured with.
    double FrameTime() const { return time_; }
    // The time of the last physics step; within one step behind the frame clock after a frame.
    double FixedTime() const { return fixedTime_; }
    // Real seconds: never scaled, never shortened by a dropped backlog.
    double UnscaledTime() const { return unscaledTime_; }
    uint64_t FrameCount() const { return frameCount_; }
    uint64_t PhysicsStepCount() const { return physicsSteps_; }
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    bool InFixedStep() const { return inFixedStep_; }
    // The virtual wall clock (see EngineSettings::startUtcMillis).
    std::chrono::system_clock::time_point UtcNow() const;

private:
    // Scene changes wait while this is true (see the top of the file).
    bool SceneChangesWait() const { return inFrame_ || broadcasts_ > 0 || switches_ > 0; }
    void ApplySceneChanges();
    void UnloadNow(Scene& scene);  // a live scene, at once (no-op for one that is not live)
    void Broadcast(bool quit, bool focus);

    EngineSettings settings_;
    Random random_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    std::unique_ptr<Scene> pendingActivation_;
    std::vector<uint64_t> pendingUnloads_;              // scene serials, in the order asked
    std::vector<std::unique_ptr<Scene>> pendingAdds_;   // added while changes wait, in order
    std::vector<std::unique_ptr<Scene>> droppedAdds_;   // added and dropped in one frame: never live
    std::vector<std::weak_ptr<FrameEndCallback>> frameEnd_;
    std::vector<std::unique_ptr<EngineService>> services_;
    std::unordered_map<std::type_index, size_t> serviceIndex_;

    double fixedDeltaTime_;
    double accumulator_ = 0;
    double deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, fixedTime_ = 0, unscaledTime_ = 0;
    double timeScale_ = 1;
    uint64_t frameCount_ = 0;
    uint64_t physicsSteps_ = 0;
    int64_t startUtcMillis_;
    bool inFrame_ = false;
    bool inFixedStep_ = false;
    int broadcasts_ = 0;  // focus/quit broadcasts under way
    int switches_ = 0;    // ReplaceScenes unloading the old scenes
};

// The static clock of the current engine.
struct Time {
    static float DeltaTime() { return static_cast<float>(Engine::Current().DeltaTime()); }
    static float FixedDeltaTime() { return static_cast<float>(Engine::Current().FixedDeltaTime()); }
    static float UnscaledDeltaTime() { return static_cast<float>(Engine::Current().UnscaledDeltaTime()); }
    static double GetTime() { return Engine::Current().GetTime(); }
    static double UnscaledTime() { return Engine::Current().UnscaledTime(); }
    static uint64_t FrameCount() { return Engine::Current().FrameCount(); }
    static float TimeScale() { return static_cast<float>(Engine::Current().TimeScale()); }
    static void SetTimeScale(float s) { Engine::Current().SetTimeScale(s); }
    static std::chrono::system_clock::time_point UtcNow() { return Engine::Current().UtcNow(); }
};

// Deferred destroy of an object (and its children) or a component, at the end of this frame.
void Destroy(GameObject* object, float delaySeconds = 0);
void Destroy(Component* component);
template <typename T>
void Destroy(const Ref<T>& ref, float delaySeconds = 0) {
    if (T* p = ref.Get()) {
        if constexpr (std::is_same_v<T, GameObject>)
            Destroy(p, delaySeconds);
        else
            Destroy(static_cast<Component*>(p));
    }
}

// Starts a task on the current engine; it ends silently when `token` fires. With a component's
// GetCancellationTokenOnDestroy() token it belongs to that component (see Routine.h). `name` names it
// in log lines (empty: the owning component's name, or "task").
template <typename T>
RoutineHandle RunTask(Task<T> task, CancellationToken token = {}, std::string name = {}) {
    return Engine::Current().GetScheduler().StartTask(std::move(task), std::move(token), std::move(name));
}

}  // namespace engine
