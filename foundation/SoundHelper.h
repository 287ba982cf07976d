#pragma once
// SoundHelper: plays its sound through the level's SoundMusic when its object is clicked. The
// interface layer routes pointer clicks to OnPointerClick. The engine's interface toolkit has no
// button component yet, so every object counts as one without a button: a click always plays.

#include "foundation/MainRefs.h"
#include "foundation/SoundType.h"

namespace game {

class SoundHelper : public MainRefs {
public:
    SoundType soundType = SoundType::clickBtn;

    static void Describe(auto& f) { f("soundType", &SoundHelper::soundType); }

    // Plays soundType (nothing when the level has no SoundMusic).
    void OnPointerClick();
};

}  // namespace game
