#pragma once
// TutorialSavingData: whether the scripted tutorial is done. Saved under "TutorialSavingData" in
// the default file with the base's deferred save (0.5 s after the last request); the saving
// manager's focus-loss and quit saves leave it out.

#include <string_view>

#include "resources/AbstractSavingData.h"

namespace game {

class TutorialSavingData : public DescribedSavingData<TutorialSavingData> {
public:
    static constexpr std::string_view TypeName = "TutorialSavingData";

    bool isTutorialComplete = false;

    static void Describe(auto& f) { f("isTutorialComplete", &TutorialSavingData::isTutorialComplete); }

    // Marks the tutorial done and asks for the base's deferred save.
    void SetTutorialComplete();
    // Back to a tutorial not done (a reset starts the game over).
    void ResetData(bool /*flag*/) override { isTutorialComplete = false; }
};

}  // namespace game
