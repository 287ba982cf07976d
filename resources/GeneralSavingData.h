#pragma once
// GeneralSavingData: the player's general settings (sound and music). Saved under
// "GeneralSavingData" in the default file; read by sound and music.

#include <string_view>

#include "resources/AbstractSavingData.h"

namespace game {

class GeneralSavingData : public DescribedSavingData<GeneralSavingData> {
public:
    static constexpr std::string_view TypeName = "GeneralSavingData";

    bool isSoundOn = true;
    bool isMusicOn = true;

    static void Describe(auto& f) {
        f("isSoundOn", &GeneralSavingData::isSoundOn)("isMusicOn", &GeneralSavingData::isMusicOn);
    }

    // Writes at once when isSave and saving is on.
    void SaveData(bool collectParams, bool isSave) override;
    // Nothing: the settings survive a reset.
    void ResetData(bool /*flag*/) override {}
};

}  // namespace game
