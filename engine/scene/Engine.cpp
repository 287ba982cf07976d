#include "engine/scene/Engine.h"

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
    // Coroutine frames go first, while every component their locals may touch is still whole.
    scheduler_.Clear();
    pendingActivation_.reset();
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
    scenes_.push_back(std::move(scene));
    if (!active_) active_ = &s;
    Log::Info("Scene '{}' is live ({} objects)", s.GetName(), s.ObjectCount());
    s.GoLive();
    return s;
}

void Engine::QueueSceneActivation(std::unique_ptr<Scene> scene) { pendingActivation_ = std::move(scene); }

Scene& Engine::ReplaceScenes(std::unique_ptr<Scene> scene) {
    if (inFrame_) {  // the frame walks the live scenes: switch once it is over
        Scene& queued = *scene;
        QueueSceneActivation(std::move(scene));
        return queued;
    }
    while (!scenes_.empty()) UnloadScene(*scenes_.back());
    active_ = nullptr;
    return AddScene(std::move(scene));
}

void Engine::UnloadScene(Scene& scene) {
    if (inFrame_) {  // the frame walks the live scenes: unload once it is over
        pendingUnloads_.emplace_back(&scene);
        return;
    }
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() != &scene) continue;
        std::unique_ptr<Scene> owned = std::move(*it);
        scenes_.erase(it);
        if (active_ == &scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
        owned.reset();
        return;
    }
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

void Engine::SendApplicationFocus(bool hasFocus) {
    std::vector<Scene*> scenes;
    for (auto& s : scenes_) scenes.push_back(s.get());
    for (Scene* s : scenes) s->Broadcast(false, hasFocus);
}

void Engine::SendApplicationQuit() {
    std::vector<Scene*> scenes;
    for (auto& s : scenes_) scenes.push_back(s.get());
    for (Scene* s : scenes) s->Broadcast(true, false);
}

void Engine::Tick(double dt) {
    if (!(dt >= 0)) dt = 0;
    inFrame_ = true;
    std::vector<Scene*> scenes;
    scenes.reserve(scenes_.size());
    for (auto& s : scenes_) scenes.push_back(s.get());

    // 1. clock
    ++frameCount_;
    unscaledDeltaTime_ = dt;
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;
    unscaledTime_ += dt;
    scheduler_.SetClock(frameCount_, time_);

    // 2. Start
    for (Scene* s : scenes) s->RunStarts();

    // 3. physics steps
    accumulator_ += deltaTime_;
    int steps = 0;
    while (accumulator_ + kStepEpsilon >= fixedDeltaTime_ && steps < settings_.maxFixedStepsPerFrame) {
        accumulator_ -= fixedDeltaTime_;
        fixedTime_ += fixedDeltaTime_;
        ++physicsSteps_;
        ++steps;
        inFixedStep_ = true;
        for (Scene* s : scenes) s->RunFixedUpdate();
        // the physics world of each scene: trigger enter, stay and exit
        for (Scene* s : scenes) s->GetPhysicsWorld().Step();
        inFixedStep_ = false;
    }
    // Capped: drop the backlog rather than spiral into ever longer frames.
    if (accumulator_ + kStepEpsilon >= fixedDeltaTime_) accumulator_ = 0;
    if (accumulator_ < 0) accumulator_ = 0;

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
    for (auto& s : scenes_) s->RunDestroys(time_);

    inFrame_ = false;

    // 10. scene unloads and switch
    auto unloads = std::move(pendingUnloads_);
    pendingUnloads_.clear();
    for (Scene* s : unloads) UnloadScene(*s);  // a no-op for a scene that is gone already
    if (pendingActivation_) ReplaceScenes(std::move(pendingActivation_));
}

void Destroy(GameObject* object, float delaySeconds) {
    if (object) object->GetScene().Destroy(*object, delaySeconds);
}

void Destroy(Component* component) {
    if (component) component->GetScene().Destroy(*component);
}

}  // namespace engine
