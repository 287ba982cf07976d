#pragma once
// SoundMusic: the level's sound and music system (a shared system: stores itself in `shared` and
// reports to the start-up gate in its creation step). It plays one-shot sounds by SoundType on its
// own audio source, looped sounds for owner objects (copies of loopSoundPrefab under itself), the
// main-theme playlist on its child "MainTheme" (advanced by mainThemeTimer, counted in physics
// steps), and applies the sound and music switches of the general save record (isSoundOn,
// isMusicOn; both on when the level has no saving manager or record).
//
// The switches: sound off mutes every enabled audio source but "MainTheme"; music off mutes
// "MainTheme" only, 0.5 s after it is asked (and not while the music is muted for a while).
// Sources enabled later, and loops started later, take the current setting (and a temporary
// sound mute under way): a source muted by the switch while it was disabled is unmuted when it
// comes back with sound on.
//
// Loops are kept by the owner's handle, never its address: a loop whose owner is destroyed
// without stopping it stops in the owner's destroy step, and its object goes at the next physics
// step. One loop per owner.
//
// Lifetime: the start step replaces MainRefs::Start, so it gets no PostStart or DelayStart. The
// playlist listener, the routine and the source hook end with this component.

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"
#include "foundation/MainRefs.h"
#include "foundation/SoundType.h"
#include "foundation/SoundTypeClip.h"
#include "foundation/Timer.h"

namespace game {

class SoundMusic : public MainRefs {
public:
    static constexpr std::string_view MainThemeName = "MainTheme";
    static constexpr float MusicSwitchDelay = 0.5f;  // seconds before the music switch applies
    static constexpr float LoopDestroyDelay = 0.1f;  // seconds between a loop's stop and its object's end

    static engine::Ref<SoundMusic> shared;  // the level's instance; null when there is none

    std::vector<SoundTypeClip> mainThemeSoundsList;  // the playlist, in order
    std::vector<SoundTypeClip> soundTypeClipsList;
    std::vector<LoopSoundTypeClip> loopSoundTypeClipsList;
    engine::Ref<engine::AudioSource> mainThemeAudioSource;  // the "MainTheme" child's source
    engine::TemplateRef loopSoundPrefab;                    // an object with an audio source
    engine::Ref<engine::AudioSource> audioSource;           // its own, found at start
    int mainThemeIndex = 0;                                 // the next playlist entry
    Timer mainThemeTimer{TimerMode::counterFixedUpdate, false, false};
    bool temporaryMuteMusic = false;
    // Owner's handle -> its looping source.
    std::unordered_map<engine::Handle, engine::Ref<engine::AudioSource>> loopSoundPair;

    static void Describe(auto& f) {
        f("mainThemeSoundsList", &SoundMusic::mainThemeSoundsList)(
            "soundTypeClipsList", &SoundMusic::soundTypeClipsList)("loopSoundTypeClipsList",
                                                                   &SoundMusic::loopSoundTypeClipsList)(
            "mainThemeAudioSource", &SoundMusic::mainThemeAudioSource)("loopSoundPrefab",
                                                                       &SoundMusic::loopSoundPrefab);
    }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // The first clip of `type`, once on the own source at its volume; nothing when none.
    void PlaySound(SoundType type);
    // Starts (play) or stops the loop of `type` for `owner`; nothing without a loop clip of that
    // type, when starting for an owner that has one, or when stopping for one that has none. A
    // stopped loop's object goes 0.1 s later.
    void PlayStopLoopSound(SoundType type, bool play, engine::Object* owner);
    // Plays the loop clip of `type` looped on `source` unless it is playing already.
    void PlayLoopAudioSource(SoundType type, engine::AudioSource* source);
    // The next playlist entry on mainThemeAudioSource; on a source that does not loop, the timer
    // plays the one after when this one ends.
    void PlayMainThemeSound();
    // Mutes (false) or unmutes every enabled audio source but "MainTheme".
    void SetSoundEnable(bool b);
    // After 0.5 s (and once a temporary music mute ended): mutes or unmutes "MainTheme", and starts
    // the playlist when it is not playing.
    void SetMusicEnable(bool b);
    // Only with sound on: mute state `b` on every enabled source but "MainTheme".
    void TemporaryMuteSound(bool b);
    // Only with music on: mute state `b` on "MainTheme", and temporaryMuteMusic = b.
    void TemporaryMuteMusic(bool b);

    // The switches as last set (from the save record at start).
    bool IsSoundOn() const { return soundOn_; }
    bool IsMusicOn() const { return musicOn_; }

private:
    engine::Routine MusicRoutine(bool b);
    engine::AudioSource* MainThemeSource() const;
    // Every enabled audio source of the live scenes but "MainTheme".
    std::vector<engine::AudioSource*> SoundSources() const;
    // The mute a sound source takes now.
    bool SoundsMuted() const { return !soundOn_ || temporarySoundMute_; }
    // Sets a sound source's mute for the switches, and remembers whom they muted.
    void SetSoundMute(engine::AudioSource& source, bool mute);
    // A source being enabled takes the current setting.
    void OnSourceEnabled(engine::AudioSource& source);
    const LoopSoundTypeClip* FindLoopClip(SoundType type) const;
    static void OnObjectDestroyed(engine::Handle handle);
    void OwnerGone(engine::Handle handle);

    engine::Ref<engine::AudioSource> mainThemeChild_;  // the source of the child "MainTheme"
    bool soundOn_ = true;
    bool musicOn_ = true;
    bool temporarySoundMute_ = false;
    std::shared_ptr<engine::AudioSystem::SourceEnabledHook> sourceHook_;
    std::vector<engine::Ref<engine::AudioSource>>
        orphanLoops_;  // loops whose owner went: destroyed next step
    // Sources the switches muted (dead ones dropped at each switch): unmuted when enabled with
    // sound on again, whereas a mute of their own is left alone.
    std::unordered_set<engine::Ref<engine::AudioSource>> mutedBySwitch_;
};

}  // namespace game
