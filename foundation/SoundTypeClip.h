#pragma once
// SoundTypeClip: a sound's clip and volume, as SoundMusic's lists hold them (set in the scene);
// LoopSoundTypeClip: the same for sounds that loop until stopped.

#include <memory>

#include "engine/audio/AudioClip.h"
#include "foundation/SoundType.h"

namespace game {

struct SoundTypeClip {
    SoundType type = SoundType::none;
    std::shared_ptr<engine::AudioClip> audioClip;  // {"asset": "audio/....json"}; null: silent
    float volume = 1;                              // 0..1

    static void Describe(auto& f) {
        f("type", &SoundTypeClip::type)("audioClip", &SoundTypeClip::audioClip)("volume",
                                                                                &SoundTypeClip::volume);
    }
};

struct LoopSoundTypeClip {
    SoundType type = SoundType::none;
    std::shared_ptr<engine::AudioClip> audioClip;
    float volume = 1;  // 0..1

    static void Describe(auto& f) {
        f("type", &LoopSoundTypeClip::type)("audioClip", &LoopSoundTypeClip::audioClip)(
            "volume", &LoopSoundTypeClip::volume);
    }
};

}  // namespace game
