#pragma once
// SceneLoader: the loading scene's loader. It picks the saved level (the snapshot named in
// "CustomSavingData.es3", else the default save file) and loads it behind the progress bar. The
// bar never runs ahead of the load and takes at least one second of frame time to fill; the
// level is activated when the bar is full.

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

    void Start() override;
    void Update() override;

private:
    engine::Routine LoadRoutine();
};

}  // namespace game
