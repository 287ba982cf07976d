/*
 * Collects the reports of the shared systems and, when their count reaches the configured one,
 * sets the done flag and calls OnInitializeFinished on the active MainRefs components. Start is
 * only a check: if the gate is still closed by then, it logs an error and the systems that did
 * arrive.
 */
#include "foundation/Initializer.h"

#include <algorithm>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/TypeName.h"

namespace game {
namespace {

// "Name (Class)", the way an object is written in log lines.
std::string ObjectText(const engine::Component& c) {
    return c.GetName() + " (" + engine::TypeNameOfObject(c) + ")";
}

}  // namespace

Initializer* Initializer::FindActive(engine::Scene& scene) { return scene.FindObjectOfType<Initializer>(false); }

void Initializer::AddReadySharedObject(MainRefs* obj) {
    if (!obj) return;
    const bool repeated = std::any_of(sharedObjectsReadyList.begin(), sharedObjectsReadyList.end(),
                                      [&](const engine::Ref<MainRefs>& r) { return r.Get() == obj; });
    if (repeated) {
        // Counting it again could open the gate while a system is still missing.
        engine::Log::Warning("Object reported twice, counted once: {}", ObjectText(*obj));
        return;
    }
    if (isInitializeDone) {
        engine::Log::Error("Object arrived after initialization: {}", ObjectText(*obj));
        LogReadyObjects();
    }
    // Late arrivals are added as well, so the sizes stop matching: with three references
    // configured, the third report opens the gate and a fourth makes 4 against 3 and returns.
    sharedObjectsReadyList.emplace_back(obj);
    if (sharedObjectsReadyList.size() != systemRefs.size()) return;
    isInitializeDone = true;
    engine::Log::Info("Start-up gate open: {} shared systems ready", sharedObjectsReadyList.size());
    for (MainRefs* refs : GetScene().FindObjectsOfType<MainRefs>(false)) {
        engine::Ref<MainRefs> alive(refs);
        // Each hook has its own guard, so one that throws is logged and the remaining components
        // still get their call.
        engine::Guarded(refs->GetName(), "OnInitializeFinished", [&] {
            if (alive) refs->OnInitializeFinished();
        });
    }
}

void Initializer::Start() {
    if (isInitializeDone) return;
    engine::Log::Error("Not all shared objects initialized");
    LogReadyObjects();
}

void Initializer::LogReadyObjects() const {
    engine::Log::Info("Already initialized objects:");
    for (const engine::Ref<MainRefs>& r : sharedObjectsReadyList)
        if (MainRefs* m = r.Get()) engine::Log::Info("{}", engine::TypeNameOfObject(*m));
}

}  // namespace game
