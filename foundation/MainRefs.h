#pragma once
// MainRefs: the component base of the framework and the game. It gives typed access to the
// scene's shared systems through a per-component cache (GetRef) and three staged hooks on top
// of the engine's start step:
//   OnInitializeFinished  called by the start-up gate (Initializer) once every system reported
//   PostStart             at the end of the component's first frame
//   DelayStart            0.1 s (scaled) after its start step
// A subclass that replaces Start without calling MainRefs::Start gets neither staged hook.

#include <typeindex>
#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

namespace game {

class MainRefs : public engine::Component {
public:
    // The scene's instance of T (inactive objects included), cached on first find; a cached
    // instance is kept for the component's life (null once it is destroyed). A miss is answered by
    // the scene's registry of every attached T (made on the first miss, kept up to date by the
    // scene), so an absent system costs a lookup, never a search, and one that appears later is
    // found on the next call.
    template <typename T>
    T* GetRef() {
        auto it = systemsPairs.find(typeid(T));
        if (it != systemsPairs.end()) return static_cast<T*>(it->second.Get());
        T* found = GetScene().Registry<T>(engine::RegistryMembership::Attached).First();
        if (found) systemsPairs.emplace(typeid(T), engine::Ref<MainRefs>(found));
        return found;
    }

    void Start() override;
    virtual void OnInitializeFinished() {}
    virtual void DelayStart() {}
    virtual void PostStart() {}

protected:
    // For shared systems, from their creation step: report to the scene's active gate.
    void ReportReadyToInitializer();

private:
    engine::Routine PostStartRoutine();
    engine::Routine DelayStartRoutine();

    std::unordered_map<std::type_index, engine::Ref<MainRefs>> systemsPairs;
};

}  // namespace game
