#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

Engine* g_current = nullptr;

// Frame times are sums of doubles; a step due within this margin counts as due.
constexpr double kStepEpsilon = 1e-9;

}  // namespace

Engine::Engine(EngineSettings settings)
    : settings_(std::move(settings)), random_(settings_.seed), fixedDeltaTime_(settings_.fixedDeltaTime) {
    if (g_current) throw std::logic_error("only one engine may exist at a time");
    if (!(fixedDeltaTime_ > 0)) fixedDeltaTime_ = 0.02;
    if (settings_.maxFixedStepsPerFrame < 1) settings_.maxFixedStepsPerFrame = 1;
    startUtcMillis_ = settings_.startUtcMillis != 0
                          ? settings_.startUtcMillis
                          : std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    g_current = this;
}

Engine::~Engine() {
    // Coroutine frames go first, while every component their locals may touch is still whole,
    // and see their owners' destroy tokens fired, as in a destroy step; then scenes that never
    // went live, without callbacks.
    for (const auto& s : scenes_) s->CancelDestroyTokens();
    for (const auto& s : pendingAdds_) s->CancelDestroyTokens();
    for (const auto& s : droppedAdds_) s->CancelDestroyTokens();
    if (pendingActivation_) pendingActivation_->CancelDestroyTokens();
    scheduler_.Clear();
    pendingActivation_.reset();
    pendingAdds_.clear();
    droppedAdds_.clear();
    // Unload in reverse order of loading, each object getting OnDisable and OnDestroy.
    while (!scenes_.empty()) {
        std::unique_ptr<Scene> scene = std::move(scenes_.back());
        scenes_.pop_back();
        if (active_ == scene.get()) active_ = nullptr;
        scene.reset();
    }
    while (!services_.empty()) services_.pop_back();
    serviceIndex_.clear();
    scheduler_.Clear();  // what the scenes' last callbacks started
    g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) {
        std::fputs("engine::Engine::Current(): no engine exists\n", stderr);
        std::abort();
    }
    return *g_current;
}

Engine* Engine::TryCurrent() { return g_current; }

void Engine::SetFixedDeltaTime(double seconds) {
    if (seconds > 0) fixedDeltaTime_ = seconds;
}

Scene& Engine::CreateScene(std::string name) { return AddScene(NewScene(std::move(name))); }

std::unique_ptr<Scene> Engine::NewScene(std::string name) { return std::make_unique<Scene>(*this, std::move(name)); }

Scene& Engine::AddScene(std::unique_ptr<Scene> scene) {
    Scene& s = *scene;
    if (SceneChangesWait()) {  // the live scenes are being walked: live once the walk is over
        pendingAdds_.push_back(std::move(scene));
        return s;
    }
    scenes_.push_back(std::move(scene));
    if (!active_) active_ = &s;
    Log::Info("Scene '{}' is live ({} objects)", s.GetName(), s.ObjectCount());
    s.GoLive();
    return s;
}

void Engine::QueueSceneActivation(std::unique_ptr<Scene> scene) {
    if (SceneChangesWait()) {
        // The switch unloads every live scene: those added before it would go with them.
        for (auto& added : pendingAdds_) droppedAdds_.push_back(std::move(added));
        pendingAdds_.clear();
        if (pendingActivation_) droppedAdds_.push_back(std::move(pendingActivation_));
    }
    pendingActivation_ = std::move(scene);
}

Scene& Engine::ReplaceScenes(std::unique_ptr<Scene> scene) {
    if (SceneChangesWait()) {  // the live scenes are being walked: switch once that is over
        Scene& queued = *scene;
        QueueSceneActivation(std::move(scene));
        return queued;
    }
    // Unloading the old scenes walks them: what their OnDestroy asks for (a scene added, an
    // unload, another switch) waits until `scene` is live, so only the old scenes go.
    ++switches_;
    while (!scenes_.empty()) UnloadNow(*scenes_.back());
    --switches_;
    active_ = nullptr;
    Scene& live = AddScene(std::move(scene));  // the only live scene: the active one
    if (!SceneChangesWait()) ApplySceneChanges();
    return live;
}

void Engine::UnloadScene(Scene& scene) {
    if (pendingActivation_.get() == &scene) {  // never live: dropped untold, and the switch is off
        droppedAdds_.push_back(std::move(pendingActivation_));
        return;
    }
    if (SceneChangesWait()) {  // the live scenes are being walked: unload once that is over
        auto added = std::find_if(pendingAdds_.begin(), pendingAdds_.end(),
                                  [&](const auto& s) { return s.get() == &scene; });
        if (added != pendingAdds_.end()) {  // never live: dropped at the end, untold
            droppedAdds_.push_back(std::move(*added));
            pendingAdds_.erase(added);
            return;
        }
        // By serial: before the walk ends, an OnDestroy may unload this scene and make another
        // one in its memory.
        pendingUnloads_.push_back(scene.serial_);
        return;
    }
    UnloadNow(scene);
}

void Engine::UnloadNow(Scene& scene) {
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() != &scene) continue;
        std::unique_ptr<Scene> owned = std::move(*it);
        scenes_.erase(it);
        if (active_ == &scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
        owned.reset();
        return;
    }
}

void Engine::ApplySceneChanges() {
    // Callbacks run from here (OnDestroy of unloaded scenes, Awake of new ones) change scenes at
    // once: nothing walks the live scenes now.
    droppedAdds_.clear();
    auto unloads = std::move(pendingUnloads_);
    pendingUnloads_.clear();
    for (uint64_t serial : unloads) {  // a no-op for a scene that is gone already
        auto it =
            std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s->serial_ == serial; });
        if (it != scenes_.end()) UnloadNow(**it);
    }
    if (pendingActivation_) ReplaceScenes(std::move(pendingActivation_));
    auto adds = std::move(pendingAdds_);
    pendingAdds_.clear();
    for (auto& s : adds) AddScene(std::move(s));
}

std::shared_ptr<Engine::FrameEndCallback> Engine::AddFrameEndCallback(FrameEndCallback callback) {
    auto owned = std::make_shared<FrameEndCallback>(std::move(callback));
    frameEnd_.push_back(owned);
    return owned;
}

std::chrono::system_clock::time_point Engine::UtcNow() const {
    const auto millis = startUtcMillis_ + static_cast<int64_t>(std::llround(unscaledTime_ * 1000.0));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
}

void Engine::SendApplicationFocus(bool hasFocus) { Broadcast(false, hasFocus); }

void Engine::SendApplicationQuit() { Broadcast(true, false); }

void Engine::Broadcast(bool quit, bool focus) {
    ++broadcasts_;
    for (size_t i = 0; i < scenes_.size(); ++i) scenes_[i]->Broadcast(quit, focus);
    --broadcasts_;
    if (!SceneChangesWait()) ApplySceneChanges();
}

void Engine::Tick(double dt) {
    if (!(dt >= 0)) dt = 0;
    inFrame_ = true;
    // Scene changes wait for the end of the frame, so this list holds through steps 2-9.
    std::vector<Scene*> scenes;
    scenes.reserve(scenes_.size());
    for (auto& s : scenes_) scenes.push_back(s.get());

    // 1. clock; a backlog past the cap on steps is dropped from the frame's delta too
    ++frameCount_;
    unscaledDeltaTime_ = dt;
    deltaTime_ = dt * timeScale_;
    const double step = fixedDeltaTime_;
    double left = accumulator_ + deltaTime_;  // what the steps of this frame leave over
    int steps = 0;
    while (left + kStepEpsilon >= step && steps < settings_.maxFixedStepsPerFrame) {
        left -= step;
        ++steps;
    }
    if (left + kStepEpsilon >= step) {  // capped: drop the backlog rather than spiral into longer frames
        deltaTime_ -= left;
        left = 0;
    }
    accumulator_ = left < 0 ? 0 : left;
    time_ += deltaTime_;
    unscaledTime_ += dt;
    scheduler_.SetClock(frameCount_, time_);

    // 2. Start
    for (Scene* s : scenes) s->RunStarts();

    // 3. physics steps
    for (int i = 0; i < steps; ++i) {
        fixedTime_ += step;
        ++physicsSteps_;
        inFixedStep_ = true;
        for (Scene* s : scenes) s->RunFixedUpdate();
        // the physics world of each scene: trigger enter, stay and exit
        for (Scene* s : scenes) s->GetPhysicsWorld().Step();
        inFixedStep_ = false;
    }

    // 4. Update
    for (Scene* s : scenes) s->RunUpdate();

    // 5. routines and tasks
    scheduler_.RunFramePhase();

    // 6. LateUpdate
    for (Scene* s : scenes) s->RunLateUpdate();

    // 7. frame-end callbacks
    for (size_t i = 0; i < frameEnd_.size(); ++i) {
        if (auto cb = frameEnd_[i].lock()) Guarded("engine", "frame-end callback", [&] { (*cb)(deltaTime_); });
    }
    std::erase_if(frameEnd_, [](const auto& w) { return w.expired(); });

    // 8. end of frame
    scheduler_.RunEndOfFramePhase();

    // 9. destroy step
    for (Scene* s : scenes) s->RunDestroys(time_);

    inFrame_ = false;

    // 10. scene unloads, the switch, scenes added during the frame
    ApplySceneChanges();
}

void Destroy(GameObject* object, float delaySeconds) {
    if (object) object->GetScene().Destroy(*object, delaySeconds);
}

void Destroy(Component* component) {
    if (component) component->GetScene().Destroy(*component);
}

}  // namespace engine
