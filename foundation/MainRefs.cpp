/*
 * Starts the two coroutines that deliver the end-of-frame and the delayed hook, and passes a
 * system's readiness on to the scene's gate.
 */
#include "foundation/MainRefs.h"

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "foundation/Initializer.h"

namespace game {

void MainRefs::Start() {
    StartCoroutine(PostStartRoutine());
    StartCoroutine(DelayStartRoutine());
}

engine::Routine MainRefs::PostStartRoutine() {
    co_await engine::WaitForEndOfFrame{};
    PostStart();
}

engine::Routine MainRefs::DelayStartRoutine() {
    co_await engine::WaitForSeconds{0.1f};
    DelayStart();
}

void MainRefs::ReportReadyToInitializer() {
    Initializer* gate = Initializer::FindActive(GetScene());
    if (!gate) {
        engine::Log::Error("No active Initializer in scene '{}': {} cannot report ready", GetScene().GetName(),
                           engine::TypeNameOfObject(*this));
        return;
    }
    // This may run the OnInitializeFinished hooks before it returns, so a caller must have its own
    // state ready first.
    gate->AddReadySharedObject(this);
}

}  // namespace game
