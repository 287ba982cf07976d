/*
 * Chooses a level from the save data and loads it in the background while a bar fills. Start
 * settles the scene index and launches LoadRoutine, which waits for the first Update to set
 * canLoad and then starts the load with activation held back. Update turns the load's progress
 * into bar movement and releases the activation once the bar is full.
 */
#include "foundation/SceneLoader.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"

namespace game {

std::string SceneLoader::SaveFileForKey(const std::string& key) {
    if (key.empty()) return std::string(engine::SaveFiles::DefaultFile);
    // The key "abc" gives "SaveFile_abc.es3".
    std::string file = "SaveFile_" + key + ".es3";
    // The key comes from a file a player can edit: it must not lead out of the data directory.
    if (!engine::SaveFiles::IsSafeFileName(file)) {
        engine::Log::Error(
            "SceneLoader: the snapshot key '{}' does not make a safe file name; loading the default save",
            engine::PrintableText(key));
        return std::string(engine::SaveFiles::DefaultFile);
    }
    return file;
}

void SceneLoader::Start() {
    // Two reads in sequence: the first yields the snapshot key, which decides the file the scene
    // index is read from. A missing key or index falls back to the default file or to scene 0.
    const std::string key =
        engine::SaveFiles::Load<std::string>(CustomSavingDataKey, std::string(), CustomSavingDataFile);
    sceneIndex = engine::SaveFiles::Load<int>(SceneIndexKey, 0, SaveFileForKey(key));
    // (An empty list is reported once, by the load itself.)
    if (!scenesList.empty() && (sceneIndex < 0 || static_cast<size_t>(sceneIndex) >= scenesList.size())) {
        engine::Log::Error("SceneLoader: saved scene index {} is outside the scene list of {}; loading scene 0",
                           sceneIndex, scenesList.size());
        sceneIndex = 0;
    }
    if (engine::Transform* icon = barIconTr.Get()) {
        const glm::vec3 p = icon->GetLocalPosition();
        icon->SetLocalPosition({rangeXPosBarIcon.x, p.y, 0.0f});
    }
    StartCoroutine(LoadRoutine());
}

engine::Routine SceneLoader::LoadRoutine() {
    co_await engine::WaitUntil{[this] { return canLoad; }};
    // Ending here leaves operation null, so progress stays 0 and the bar does not move.
    if (scenesList.empty()) {
        loadError_ = "the scene list is empty; nothing to load";
        engine::Log::Error("SceneLoader: the scene list is empty; nothing to load (name the levels in its scenesList)");
        co_return;
    }
    operation = engine::SceneManager::LoadSceneAsync(scenesList[static_cast<size_t>(sceneIndex)]);
    // Without this the level could take over before the bar has filled.
    operation->allowSceneActivation = false;
}

void SceneLoader::Update() {
    canLoad = true;
    // The test for an empty loadError_ keeps the first error text and avoids rebuilding it every
    // frame.
    if (operation && operation->failed && loadError_.empty())
        loadError_ = fmt::format("the level '{}' could not be loaded: {}", operation->sceneName, operation->error);
    // A load progress of 0.45 gives 0.5, and 0.9 gives 1.
    if (operation) progress = operation->progress / 0.9f;
    if (progress > barProgress) {
        // The bar gains the frame time in seconds, so 0.02 s adds 0.02. The clamp ends on exactly
        // 1.0f, which the equality test below relies on.
        barProgress = std::clamp(barProgress + engine::Time::DeltaTime(), 0.0f, 1.0f);
        if (ProgressBarUI* bar = progressBarUI.Get()) bar->SetValue(barProgress * 100);
        if (engine::Transform* icon = barIconTr.Get()) {
            const glm::vec3 p = icon->GetLocalPosition();
            // Linear between the two ends: with a range of -200 to 200, a barProgress of 0.25 puts
            // the icon at -100.
            icon->SetLocalPosition(
                {rangeXPosBarIcon.x + barProgress * (rangeXPosBarIcon.y - rangeXPosBarIcon.x), p.y, p.z});
        }
        if (barProgress == 1.0f && operation) operation->allowSceneActivation = true;
    }
}

}  // namespace game
