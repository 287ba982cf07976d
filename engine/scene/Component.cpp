/*
 * Connects a component to its surroundings: transform, scene and name come from the game object,
 * while coroutine calls go on to the engine's scheduler, reached through the scene. Enabling
 * notifies the scene only when the component's state allows it, and cancellation on destruction
 * rests on a source created on demand.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() {
    // Tokens handed out earlier may still be held elsewhere; their source is cancelled before it
    // is freed.
    if (destroySource_) destroySource_->Cancel();
    // Left only by a component freed without its destroy step, or while one of its own coroutines
    // runs: those end now, or as soon as their step returns, and no longer name this component.
    if (!coroutines_.empty()) coroutines_.front()->scheduler->Orphan(*this);
}

Transform& Component::GetTransform() const { return gameObject_->GetTransform(); }
Scene& Component::GetScene() const { return gameObject_->GetScene(); }
const std::string& Component::GetName() const { return gameObject_->name; }

bool Component::CanRunRoutines() const {
    return enabled_ && !destroyed_ && !gameObject_->dying_ && gameObject_->ActiveInHierarchy() &&
           gameObject_->GetScene().IsLive();
}

// The flag is stored even when the scene is not told, as before the component has awoken or under
// an inactive object; setting the same value again does nothing.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Scene& scene = GetScene();
    if (!scene.IsLive() || !awoken_ || destroyed_ || !gameObject_->ActiveInHierarchy()) return;
    if (enabled)
        scene.EnableComponent(*this);
    else
        scene.DisableComponent(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // CanRunRoutines would refuse this case too; testing it first gives a dying object its own
    // message. Either refusal returns an empty handle.
    if (gameObject_->dying_) {
        Log::Error("Coroutine couldn't be started because the game object '{}' is being destroyed; start it on a "
                   "live object",
                   GetName());
        return {};
    }
    if (!CanRunRoutines()) {
        Log::Error("Coroutine couldn't be started because the game object '{}' is inactive or the component is "
                   "disabled",
                   GetName());
        return {};
    }
    return GetScene().GetEngine().GetScheduler().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) { GetScene().GetEngine().GetScheduler().Stop(handle); }

void Component::StopAllCoroutines() { GetScene().GetEngine().GetScheduler().StopAll(*this); }

Scheduler& Component::SchedulerOfEngine() const { return GetScene().GetEngine().GetScheduler(); }

CancellationToken Component::GetCancellationTokenOnDestroy() {
    // Created on the first request and shared by later ones. If the component is already
    // destroyed, the new source is cancelled at once, so a late caller does not wait for an event
    // that has passed.
    if (!destroySource_) {
        destroySource_ = std::make_unique<CancellationSource>(GetHandle());
        if (destroyed_) destroySource_->Cancel();
    }
    return destroySource_->Token();
}

}  // namespace engine
