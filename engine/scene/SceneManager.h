#pragma once
// SceneManager: loads scenes by name from <contentDir>/scenes/<name>.json ("Loading Scene" ->
// scenes/Loading Scene.json), at once or over several frames with held activation. An engine
// service: Engine::GetService<SceneManager>(); the static functions use the current engine.
//
// An asynchronous load, driven from the loop's frame-end phase (Engine.h, phase 7):
//   frame 1      read and parse the file (and the templates it names)     progress 0.1
//   frames 2..n  build at most objectsPerFrame objects per frame           progress up to 0.9
//   then         resolve the references, run the scene-built hooks         progress 0.9
//   once allowSceneActivation is true: the scene replaces the live scenes at the end of that
//   frame (phase 10); progress becomes 1 and isDone true.
// The scene being built is not live: none of its components gets a callback before it
// replaces the live scenes. Loads run one at a time, in the order asked; a load held at 0.9
// holds the ones after it. A failed load logs the error once, leaves the live scenes running
// and ends done and failed, never activating; its error text stays on the AsyncOperation, where
// a loading screen reads it and an app without a screen stops with it.
//
// Limits: main thread only. A scene name is one file name (no '/', '\\' or "..").

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Engine.h"
#include "engine/data/SceneReader.h"

namespace engine {

// The state of one asynchronous scene load, shared by the manager and the caller. The manager
// writes progress, isDone, failed and error; the caller may set allowSceneActivation.
struct AsyncOperation {
    std::string sceneName;
    float progress = 0;                // 0..1; stops at 0.9 while activation is held
    bool allowSceneActivation = true;  // false: the built scene waits at 0.9
    bool isDone = false;               // the scene is live, or the load failed
    bool failed = false;
    std::string error;                 // why it failed ("scenes/Park.json: does not parse: ...")
};

class SceneManager final : public EngineService {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;

    // The scene file of a scene name, relative to the content folder.
    static std::string ScenePath(std::string_view name);

    // Builds the scene at once. Outside a frame it replaces the live scenes at once; inside a
    // frame at the end of it. False when it cannot be built (logged; the live scenes stay).
    bool Load(std::string_view name);
    // Starts an asynchronous load (see above).
    std::shared_ptr<AsyncOperation> LoadAsync(std::string_view name);
    // The active scene's name, "" when there is none.
    std::string ActiveSceneName() const;

    // Objects built per frame by an asynchronous load, >= 1.
    void SetObjectsPerFrame(size_t count) { objectsPerFrame_ = count < 1 ? 1 : count; }
    size_t ObjectsPerFrame() const { return objectsPerFrame_; }

    // The same on the current engine.
    static bool LoadScene(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static std::string GetActiveSceneName();

private:
    struct PendingLoad {
        std::shared_ptr<AsyncOperation> op;
        std::unique_ptr<SceneBuild> build;  // null until the file is read
        std::unique_ptr<Scene> scene;       // built, waiting for activation
    };

    void OnFrameEnd();
    // One frame of the oldest load; true when it is finished (activated or failed).
    bool Advance(PendingLoad& load);
    void Fail(PendingLoad& load, const std::string& error);
    static bool IsValidName(std::string_view name);

    Engine& engine_;
    std::deque<PendingLoad> loads_;
    size_t objectsPerFrame_ = 64;
    std::shared_ptr<Engine::FrameEndCallback> frameEnd_;  // the subscription
};

}  // namespace engine
