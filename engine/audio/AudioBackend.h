#pragma once
// AudioBackend: what audio sources talk to: voices started, stopped, muted and turned up or
// down. The engine owns one (AudioSystem, engine/audio/AudioSystem.h); headless it is the
// SilentAudioBackend, which plays nothing and records what would play; a window mode puts a real
// output in its place. Sources keep their own clocks (game time), so a back end never decides
// when a clip ends: it is told.
// Limits: main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

// A voice's id; 0 is none. Unique for the back end's life.
using AudioVoiceId = uint64_t;

// What a source asks to play.
struct AudioVoice {
    std::shared_ptr<const AudioClip> clip;  // not null
    std::string sourceName;                 // the source's object
    float volume = 1;                       // 0..1, the source's volume times a one-shot's scale
    bool loop = false;
    bool mute = false;
    bool oneShot = false;
    double time = 0;  // game seconds (the frame clock) at the start
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual AudioVoiceId Start(const AudioVoice& voice) = 0;
    // `time`: game seconds at the stop. An unknown (or 0) or stopped voice is ignored, here and below.
    virtual void Stop(AudioVoiceId voice, double time) = 0;
    virtual void SetMute(AudioVoiceId voice, bool mute) = 0;
    virtual void SetVolume(AudioVoiceId voice, float volume) = 0;

protected:
    AudioBackend() = default;
    AudioBackend(const AudioBackend&) = default;
    AudioBackend& operator=(const AudioBackend&) = default;
};

}  // namespace engine
