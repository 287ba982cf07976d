#pragma once
// AudioSource: a component that plays clips through the engine's audio back end (AudioSystem).
// Play() plays `clip` (looped or once), PlayOneShot() plays another clip once on top of it,
// Stop() ends both. A clip played once ends after its length, counted in game time from the
// loop's frames (the frame clock); isPlaying() and time() read that clock too.
//
// Lifecycle: on every enable the audio system's hooks hear of the source first, then it plays
// `clip` when playOnAwake. Disabling or destroying the source stops everything it plays. Play and
// PlayOneShot on a source that is not enabled on an active object are refused (logged).
//
// Numbers: volume 0..1 (clamped; one-shot scales too); seconds of game time.

#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true;

    static void Describe(auto& f) {
        f("clip", &AudioSource::clip)("volume", &AudioSource::volume_)("mute", &AudioSource::mute_)(
            "loop", &AudioSource::loop)("playOnAwake", &AudioSource::playOnAwake);
    }

    float GetVolume() const;
    void SetVolume(float volume);
    bool GetMute() const { return mute_; }
    void SetMute(bool mute);

    // Plays `clip` from its start (a clip under way starts over); nothing without a clip.
    void Play();
    // Plays `oneShotClip` once at volume x `volumeScale`, beside whatever plays.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale = 1);
    // Ends the clip and every one-shot.
    void Stop();
    // True while the clip started by Play() plays (one-shots not counted).
    bool isPlaying() const { return main_.has_value(); }
    // Game seconds into the clip started by Play() (within the clip for a loop); 0 when stopped.
    double time() const;
    // One-shots under way.
    size_t OneShotCount() const { return oneShots_.size(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct Voice {
        AudioVoiceId id = 0;
        double startedAt = 0;  // game seconds
        double length = 0;     // seconds
        bool loop = false;
        float volumeScale = 1;
    };
    AudioSystem* System() const;  // null once the engine's services are gone
    bool RefusesToPlay(const char* what) const;
    Voice StartVoice(AudioSystem& audio, const std::shared_ptr<AudioClip>& played, bool looped,
                     float volumeScale, bool oneShot);
    // Ends the voices whose clips ran out by `now`; true while any is left.
    bool EndFinished(AudioSystem& audio, double now);
    // The back end changed: the voices' ids name nothing any more (their clocks run on).
    void ForgetVoices();

    float volume_ = 1;
    bool mute_ = false;
    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
