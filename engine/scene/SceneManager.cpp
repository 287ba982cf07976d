/*
 * Turns scene names into live scenes, either in one blocking call or through a queue that moves
 * one step at each frame end. Both ways check the name, read through the engine's SceneReader and
 * hand the built scene to the engine, which makes the swap. A queued load shares its
 * AsyncOperation with the caller, who reads the progress there and may hold back activation.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

// Progress figures of the load phases (see the header).
constexpr float kReadProgress = 0.1f;
constexpr float kBuiltProgress = 0.9f;

}  // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    frameEnd_ = engine_.AddFrameEndCallback([this](double) { OnFrameEnd(); });
}

SceneManager::~SceneManager() = default;

std::string SceneManager::ScenePath(std::string_view name) { return fmt::format("scenes/{}.json", name); }

// The name becomes part of a file path, so separators and parent steps are refused. The two dots
// are looked for anywhere: "Level..1" is refused, "Level.1" passes.
bool SceneManager::IsValidName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool SceneManager::Load(std::string_view name) {
    if (!IsValidName(name)) {
        Log::Error("LoadScene: '{}' is not a scene name", name);
        return false;
    }
    std::unique_ptr<Scene> scene;
    try {
        scene = engine_.GetService<SceneReader>().ReadScene(ScenePath(name), std::string(name));
    } catch (const SceneLoadError& e) {
        Log::Error("LoadScene: cannot load scene '{}': {}", name, e.what());
        return false;
    }
    // Inside a frame the swap is only queued, so a true result there does not yet mean that the
    // new scene is active.
    if (engine_.InFrame())
        engine_.QueueSceneActivation(std::move(scene));
    else
        engine_.ReplaceScenes(std::move(scene));
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = std::string(name);
    PendingLoad load{op, nullptr, nullptr};
    if (!IsValidName(name)) {
        Fail(load, fmt::format("'{}' is not a scene name", name));
        return op;
    }
    loads_.push_back(std::move(load));
    return op;
}

std::string SceneManager::ActiveSceneName() const {
    const Scene* scene = engine_.GetActiveScene();
    return scene ? scene->GetName() : std::string();
}

void SceneManager::OnFrameEnd() {
    if (loads_.empty()) return;
    // Only the front load moves, one step a frame; once it is popped, the next one starts at the
    // following frame end.
    if (Advance(loads_.front())) loads_.pop_front();
}

// The two pointers tell the stage: both null means not read yet, build set means building, scene
// set means built and waiting.
bool SceneManager::Advance(PendingLoad& load) {
    AsyncOperation& op = *load.op;
    try {
        // Read and parse: a frame of its own.
        if (!load.build && !load.scene) {
            load.build = engine_.GetService<SceneReader>().BeginScene(ScenePath(op.sceneName), op.sceneName);
            op.progress = kReadProgress;
            Log::Debug("LoadSceneAsync '{}': read", op.sceneName);
            return false;
        }
        // Build under the frame's budget; the frame that builds the last objects also resolves.
        if (load.build) {
            const bool built = load.build->Step(objectsPerFrame_);
            // Maps the build's 0..1 onto 0.1..0.9: half built gives 0.1 + 0.8 * 0.5 = 0.5.
            op.progress = kReadProgress + (kBuiltProgress - kReadProgress) * load.build->Progress();
            Log::Debug("LoadSceneAsync '{}': {:.0f}% built", op.sceneName, load.build->Progress() * 100);
            if (!built) {
                // Caps unfinished work at 0.89, even if Progress() already rounds to 1.
                op.progress = std::min(op.progress, kBuiltProgress - 0.01f);
                return false;
            }
            load.scene = load.build->Finish();
            load.build.reset();
            op.progress = kBuiltProgress;
        }
    } catch (const SceneLoadError& e) {
        Fail(load, e.what());
        return true;
    }
    // Held until allowed; then live at the end of this frame.
    if (!op.allowSceneActivation) return false;
    // Moving the scene out leaves both pointers null, the mark of an unread load, so the entry
    // must be popped now or the file would be read again.
    engine_.QueueSceneActivation(std::move(load.scene));
    op.progress = 1.0f;
    op.isDone = true;
    return true;
}

void SceneManager::Fail(PendingLoad& load, const std::string& error) {
    AsyncOperation& op = *load.op;
    load.build.reset();
    load.scene.reset();
    op.failed = true;
    op.isDone = true;
    op.error = error;
    Log::Error("LoadSceneAsync: cannot load scene '{}': {}", op.sceneName, error);
}

bool SceneManager::LoadScene(std::string_view name) { return Engine::Current().GetService<SceneManager>().Load(name); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    return Engine::Current().GetService<SceneManager>().LoadAsync(name);
}

std::string SceneManager::GetActiveSceneName() { return Engine::Current().GetService<SceneManager>().ActiveSceneName(); }

}  // namespace engine
