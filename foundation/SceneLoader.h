#pragma once
// SceneLoader: the loading scene's loader. It picks the saved level (the snapshot named in
// "CustomSavingData.es3", else the default save file) and loads it behind the progress bar. The
// bar never runs ahead of the load and takes at least one second of frame time to fill; the
// level is activated when the bar is full.
//
// A level that cannot load (its scene file is missing or broken, or the scene list is empty)
// leaves the loader failed: HasFailed() and GetLoadError() keep the error text for as long as
// the loading scene lives, for the loading screen to show and for the headless app to stop
// with. The bar then stays where it was; the error is logged once, by the scene manager.

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/core/Ref.h"
#include "engine/scene/SceneManager.h"
#include "foundation/ProgressBarUI.h"

namespace game {

class SceneLoader : public engine::Component {
public:
    static constexpr std::string_view CustomSavingDataFile = "CustomSavingData.es3";
    static constexpr std::string_view CustomSavingDataKey = "customSavingDataKey";
    static constexpr std::string_view SceneIndexKey = "sceneIndex";

    std::vector<std::string> scenesList;
    engine::Ref<ProgressBarUI> progressBarUI;
    engine::Ref<engine::Transform> barIconTr;  // optional icon moved along the bar
    glm::vec2 rangeXPosBarIcon{0.0f};          // icon x at empty and at full
    float progress = 0;                        // load progress / 0.9, 0..1
    float barProgress = 0;                     // 0..1
    std::shared_ptr<engine::AsyncOperation> operation;
    int sceneIndex = 0;
    bool canLoad = false;

    static void Describe(auto& f) {
        f("scenesList", &SceneLoader::scenesList)("progressBarUI", &SceneLoader::progressBarUI)(
            "barIconTr", &SceneLoader::barIconTr)("rangeXPosBarIcon", &SceneLoader::rangeXPosBarIcon);
    }

    // The save file that holds the level to load: "SaveFile_" + key + ".es3" for a snapshot key,
    // the default file for none (and for a key that would not make a safe file name).
    static std::string SaveFileForKey(const std::string& key);

    // True once the level cannot load; the loader then waits for good.
    bool HasFailed() const { return !loadError_.empty(); }
    // Why, naming the level ("the level 'Park' could not be loaded: scenes/Park.json: ..."); ""
    // while the load is under way or went well.
    const std::string& GetLoadError() const { return loadError_; }

    void Start() override;
    void Update() override;

private:
    engine::Routine LoadRoutine();

    std::string loadError_;
};

}  // namespace game
