#include "foundation/SoundHelper.h"

#include "foundation/SoundMusic.h"

namespace game {

void SoundHelper::OnPointerClick() {
    // No button component exists to ask whether it is interactable: the rule for an object
    // without a button applies.
    if (SoundMusic* sound = GetRef<SoundMusic>()) sound->PlaySound(soundType);
}

}  // namespace game
