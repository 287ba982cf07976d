#pragma once
// Initializer: the start-up gate of the level scene. Every shared system reports to it from its
// creation step; when the number of distinct reporters equals the number of configured system
// references, the gate marks initialisation done and calls OnInitializeFinished on every MainRefs
// component of an active object, inside the creation step of the last reporter. It fires once.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/core/Ref.h"
#include "foundation/MainRefs.h"

namespace game {

class Initializer : public engine::Component {
public:
    std::vector<engine::Ref<MainRefs>> systemRefs;  // set in the scene; only the count binds
    std::vector<engine::Ref<MainRefs>> sharedObjectsReadyList;
    bool isInitializeDone = false;

    static void Describe(auto& f) { f("systemRefs", &Initializer::systemRefs); }

    void AddReadySharedObject(MainRefs* obj);
    void Start() override;

    // The scene's active gate (the scene contract requires exactly one), or null.
    static Initializer* FindActive(engine::Scene& scene);

private:
    void LogReadyObjects() const;
};

}  // namespace game
