#pragma once
// SilentAudioBackend: the headless back end: plays nothing and records every voice (what, from
// which object, how loud, looped, muted, one-shot, game time of start and stop), for tests and
// the terminal. Limits: it keeps the last MaxRecords voices (a long headless run plays without
// end); main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// One voice as the silent back end saw it.
struct AudioPlayRecord {
    AudioVoiceId id = 0;
    std::string clip;    // the clip's name
    std::string source;  // the source object's name
    float volume = 1;    // at the start
    bool loop = false;
    bool mute = false;  // at the start
    bool oneShot = false;
    double startTime = 0;   // game seconds
    double stopTime = -1;   // game seconds; -1 while it plays
    bool mutedNow = false;  // the mute it has now (at its stop once stopped)
    float volumeNow = 1;

    bool IsPlaying() const { return stopTime < 0; }
};

class SilentAudioBackend final : public AudioBackend {
public:
    static constexpr size_t MaxRecords = 4096;

    AudioVoiceId Start(const AudioVoice& voice) override;
    void Stop(AudioVoiceId voice, double time) override;
    void SetMute(AudioVoiceId voice, bool mute) override;
    void SetVolume(AudioVoiceId voice, float volume) override;

    // Every kept voice, in start order.
    const std::deque<AudioPlayRecord>& Plays() const { return plays_; }
    // The kept voices of one source object, in start order.
    std::vector<AudioPlayRecord> PlaysOf(std::string_view source) const;
    // The voices playing now.
    std::vector<AudioPlayRecord> Playing() const;
    // Voices started since the back end was made (not capped).
    uint64_t StartCount() const { return nextId_ - 1; }
    void Clear() { plays_.clear(); }

private:
    AudioPlayRecord* Find(AudioVoiceId voice);

    std::deque<AudioPlayRecord> plays_;
    AudioVoiceId nextId_ = 1;
};

}  // namespace engine
