#pragma once
// Main: the level scene's game root. It starts the saving manager when the start-up gate fires,
// aligns the camera on targets, runs delayed actions for other components, answers navigation
// and terrain queries, looks up children by name, ends the level, and clears the event bus when
// the level scene goes away.

#include <glm/glm.hpp>

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Ref.h"
#include "foundation/AbstractDebugTools.h"
#include "foundation/Action.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/MainRefs.h"

namespace game {

class ILevelSaving;

class Main : public MainRefs {
public:
    static engine::Ref<Main> shared;  // the level's instance; null when there is none

    engine::Ref<engine::Camera> mainCamera;  // carries the drag and pinch gesture components
    Action<int> OnSceneLevelComlete;         // kept for the scene; nothing raises it
    float speedMultiplayer = 1;              // kept for the scene; nothing reads it
    // One-shot listeners of the end of the next camera alignment; add before aligning.
    Action<> OnCameraEndAlign;
    engine::Ref<AbstractDebugTools> debugTools;  // its isDebugActive selects the debug start-up

    struct AlignTargetData {
        float speed = 0;  // 0: no alignment in progress
        glm::vec3 target{0.0f};
        bool dragPinchDisabled = false;
    };
    AlignTargetData alignTargetData;
    glm::vec3 camPos{0.0f};  // camera position at the previous frame's check

    static void Describe(auto& f) {
        f("mainCamera", &Main::mainCamera)("speedMultiplayer", &Main::speedMultiplayer)("debugTools",
                                                                                      &Main::debugTools);
    }

    // The scene's saving manager (inactive objects included), or null.
    ILevelSaving* savingManager();

    void Awake() override;
    // Starts the saving manager: Init, then LoadData; in debug mode saving off, the data marked
    // as loaded and the debug start state instead of the load.
    void OnInitializeFinished() override;
    void Update() override;
    void OnDestroy() override;

    // Camera.
    void AlignCameraOnTarget(glm::vec3 targetPos, bool touchCameraInclude, bool onEndActionEnable, float speed,
                             float offsetZ);
    // One step of the camera towards looking at `targetPos`; its height never changes.
    static void AlignCameraOnTargetLerp(engine::Transform& camTr, glm::vec3 targetPos, float lerpTime);
    void OnEndAlignCamera();
    void SwitchTouchCamera(bool enabled);

    // Delayed actions asked for by `owner` (seconds of scaled time, >= 0). They run as routines of
    // Main, so the level's end stops them all, with the waits of the ownerless forms below; each
    // call is skipped, and the rest of a sequence dropped, once the owner is destroyed or can no
    // longer run routines (disabled, object inactive), checked before the call. The condition of
    // InvokeWaitUntil is asked only while the owner may call: otherwise the wait ends uncalled.
    engine::RoutineHandle Invoke(engine::Component& owner, std::function<void()> action, float delay);
    engine::RoutineHandle InvokeWaitUntil(engine::Component& owner, std::function<void()> action,
                                          std::function<bool()> func);
    engine::RoutineHandle InvokeDelayedActions(engine::Component& owner,
                                               std::vector<std::pair<std::function<void()>, float>> actions,
                                               float delay);
    // Delayed actions that belong to the level itself (or whose action checks its own target, as a
    // weak pointer): they end only with Main. A component passes itself to the forms above.
    engine::RoutineHandle Invoke(std::function<void()> action, float delay);
    engine::RoutineHandle InvokeWaitUntil(std::function<void()> action, std::function<bool()> func);
    engine::RoutineHandle InvokeDelayedActions(std::vector<std::pair<std::function<void()>, float>> actions,
                                               float delay);
    // The routines themselves, for components that run them on their own (stopped with them).
    static engine::Routine ActionCoroutine(std::function<void()> action, float delay);
    static engine::Routine ActionCoroutine(std::function<void()> action, std::function<bool()> func);
    static engine::Routine ActionCoroutine(std::vector<std::pair<std::function<void()>, float>> actions,
                                           float delay);

    // Scene.
    static int GetSceneIndex();
    static std::string GetSceneName();
    engine::GameObject* GetWorldGO() const;
    // Saves (pending deferred saves included), turns saving off and loads "Loading Scene".
    void EndLevel();

    // Navigation and terrain.
    // The point of layer 12 (terrain) under `pos`, or the zero point.
    static glm::vec3 GetPositionOverTerrain(glm::vec3 pos);
    // A free point on the navigation mesh on a circle around `target` for the unit `unitTr`:
    // points reachable and not behind obstacles, not claimed by other enabled units (the scene's
    // registry of IAgentCirclePoint), nearest to the unit.
    // The zero point when there is none or when radius or curveLength is not positive.
    glm::vec3 GetAgentCirclePosition(engine::Transform& target, float radius, engine::Transform& unitTr,
                                     float pointFindAccuracy, float curveLength) const;
    static bool IsPointBehindObstacle(glm::vec3 centerPoint, glm::vec3 circlePoint, float radius,
                                      const engine::Transform& obj);

    // The first T on `obj` or its descendants (depth first; inactive ones when includeInactive)
    // whose object name equals `name` (findFlag 0) or contains it (findFlag 1); else null.
    template <typename T>
    static T* GetTransformChild(const engine::Transform& obj, std::string_view name, bool includeInactive,
                                int findFlag) {
        if (findFlag != 0 && findFlag != 1) return nullptr;
        for (T* c : obj.GetGameObject().GetComponentsInChildren<T>(includeInactive)) {
            const std::string& n = c->GetGameObject().name;
            if (findFlag == 0 ? n == name : n.find(name) != std::string::npos) return c;
        }
        return nullptr;
    }

    // The count records of a list of needs (std::vector of std::shared_ptr<NeedResource>, null
    // entries skipped, or of NeedResource), in order; anything else gives an empty list.
    static std::vector<CollectablesItemCount> ConvertDataToCollectablesItemCountList(const std::any& data);

private:
    template <typename F>
    void ForEachGesture(F&& f) const;
};

}  // namespace game
