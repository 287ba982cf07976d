#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() {
    if (destroySource_) destroySource_->Cancel();
}

Transform& Component::GetTransform() const { return gameObject_->GetTransform(); }
Scene& Component::GetScene() const { return gameObject_->GetScene(); }
const std::string& Component::GetName() const { return gameObject_->name; }

bool Component::CanRunRoutines() const {
    return enabled_ && !destroyed_ && gameObject_->ActiveInHierarchy() && gameObject_->GetScene().IsLive();
}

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

CancellationToken Component::GetCancellationTokenOnDestroy() {
    if (!destroySource_) {
        destroySource_ = std::make_unique<CancellationSource>();
        if (destroyed_) destroySource_->Cancel();
    }
    return destroySource_->Token();
}

}  // namespace engine
