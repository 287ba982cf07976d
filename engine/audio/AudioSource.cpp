/*
 * Keeps what one source plays as voices, at most one main voice plus a list of one-shots, each
 * with its back-end id, start time and length. Starting a voice also registers the source with
 * AudioSystem, whose frame-end pass calls EndFinished until nothing is left. The frame clock, not
 * the back end, decides when a clip is over.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// Frame times are sums of steps: a clip of 0.5 s ends at the frame whose clock reads 0.5 give or
// take rounding.
constexpr double kTimeSlack = 1e-9;

float ClampVolume(float v) {
    // std::clamp would hand a NaN back unchanged, so non-finite input becomes silence; infinity
    // gives 0 as well, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

AudioSystem* AudioSource::System() const {
    return GetScene().GetEngine().FindService<AudioSystem>();
}

float AudioSource::GetVolume() const {
    // Describe exposes volume_ itself, so a value can arrive without passing SetVolume; hence the
    // clamp on reading.
    return ClampVolume(volume_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = ClampVolume(volume);
    AudioSystem* audio = System();
    if (!audio) return;
    if (main_) audio->Backend().SetVolume(main_->id, volume_);
    // Each one-shot keeps its own scale: source volume 0.5 with scale 0.5 gives 0.25.
    for (const Voice& v : oneShots_) audio->Backend().SetVolume(v.id, ClampVolume(volume_ * v.volumeScale));
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    AudioSystem* audio = System();
    if (!audio) return;
    if (main_) audio->Backend().SetMute(main_->id, mute_);
    for (const Voice& v : oneShots_) audio->Backend().SetMute(v.id, mute_);
}

bool AudioSource::RefusesToPlay(const char* what) const {
    if (IsActiveAndEnabled()) return false;
    Log::Warning("AudioSource on '{}' is not enabled on an active object: {} refused; enable it first",
                 GetName(), what);
    return true;
}

AudioSource::Voice AudioSource::StartVoice(AudioSystem& audio, const std::shared_ptr<AudioClip>& played,
                                           bool looped, float volumeScale, bool oneShot) {
    Voice voice;
    voice.startedAt = audio.Now();
    voice.length = played->Length();
    voice.loop = looped;
    voice.volumeScale = volumeScale;
    AudioVoice asked;
    asked.clip = played;
    asked.sourceName = GetName();
    asked.volume = ClampVolume(GetVolume() * volumeScale);
    asked.loop = looped;
    asked.mute = mute_;
    asked.oneShot = oneShot;
    asked.time = voice.startedAt;
    voice.id = audio.Backend().Start(asked);
    // Puts the source on the system's playing list; without it EndFinished would not be called for
    // this voice.
    audio.SourceStartedVoice(*this);
    return voice;
}

void AudioSource::Play() {
    if (!clip || RefusesToPlay("Play")) return;
    AudioSystem& audio = AudioSystem::Of(GetScene().GetEngine());
    // The old id is lost once main_ is overwritten, so its voice must be stopped first.
    if (main_) audio.Backend().Stop(main_->id, audio.Now());
    main_ = StartVoice(audio, clip, loop, 1, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
    if (!oneShotClip || RefusesToPlay("PlayOneShot")) return;
    AudioSystem& audio = AudioSystem::Of(GetScene().GetEngine());
    oneShots_.push_back(StartVoice(audio, oneShotClip, false, ClampVolume(volumeScale), true));
}

void AudioSource::Stop() {
    AudioSystem* audio = System();
    if (audio) {
        const double now = audio->Now();
        if (main_) audio->Backend().Stop(main_->id, now);
        for (const Voice& v : oneShots_) audio->Backend().Stop(v.id, now);
    }
    // Cleared even when the service is gone, so isPlaying() turns false either way.
    main_.reset();
    oneShots_.clear();
}

double AudioSource::time() const {
    if (!main_) return 0;
    AudioSystem* audio = System();
    if (!audio) return 0;
    const double elapsed = std::max(0.0, audio->Now() - main_->startedAt);
    // A 2 s loop reads 1 when 5 s have elapsed. The length test avoids fmod by zero, which gives
    // NaN.
    if (main_->loop) return main_->length > 0 ? std::fmod(elapsed, main_->length) : 0;
    return std::min(elapsed, main_->length);
}

bool AudioSource::EndFinished(AudioSystem& audio, double now) {
    auto finished = [&](const Voice& v) { return !v.loop && now - v.startedAt >= v.length - kTimeSlack; };
    if (main_ && finished(*main_)) {
        audio.Backend().Stop(main_->id, now);
        main_.reset();
    }
    std::erase_if(oneShots_, [&](const Voice& v) {
        if (!finished(v)) return false;
        audio.Backend().Stop(v.id, now);
        return true;
    });
    // False takes the source off the playing list; its next voice puts it back.
    return main_ || !oneShots_.empty();
}

void AudioSource::ForgetVoices() {
    // startedAt and length stay, so EndFinished still ends these voices on time.
    if (main_) main_->id = 0;
    for (Voice& v : oneShots_) v.id = 0;
}

void AudioSource::OnEnable() {
    AudioSystem& audio = AudioSystem::Of(GetScene().GetEngine());
    const Ref<AudioSource> alive(this);
    audio.SourceEnabled(*this);
    // A hook may have destroyed or disabled the source, so alive is tested before any member is
    // touched.
    if (alive && IsActiveAndEnabled() && playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
