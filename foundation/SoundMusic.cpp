/*
 * Plays one-shot sounds, owner-bound loops and the main theme, and keeps their mute states in line
 * with the switches. Awake publishes the instance and registers its callbacks; Start finds the
 * sources and applies the saved switches, and the music switch is also what first starts the
 * playlist. From then on the playlist feeds itself: PlayMainThemeSound starts mainThemeTimer,
 * FixedUpdate advances it, and its expiry calls PlayMainThemeSound again. Running loops live in
 * loopSoundPair until they are stopped or OwnerGone moves them to orphanLoops_, which FixedUpdate
 * empties.
 */
#include "foundation/SoundMusic.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "resources/AbstractSavingManager.h"
#include "resources/GeneralSavingData.h"

namespace game {

engine::Ref<SoundMusic> SoundMusic::shared;

void SoundMusic::Awake() {
    shared = this;
    engine::Object::AddDestroyObserver(&SoundMusic::OnObjectDestroyed);
    // Sources enabled from now on take the current sound setting (those enabled before are
    // covered by SetSoundEnable at start).
    sourceHook_ =
        engine::AudioSystem::Of(GetScene().GetEngine()).AddSourceEnabledHook([this](engine::AudioSource& s) {
            OnSourceEnabled(s);
        });
    ReportReadyToInitializer();
}

void SoundMusic::Start() {
    audioSource = GetComponent<engine::AudioSource>();
    for (engine::Transform* child : GetTransform().Children())
        if (child->GetGameObject().name == MainThemeName) {
            // The mute and the playing check use this reference, while PlayMainThemeSound plays on
            // mainThemeAudioSource, so the scene must set that field to this same source.
            mainThemeChild_ = child->GetGameObject().GetComponent<engine::AudioSource>();
            break;
        }
    mainThemeTimer.OnTimerReached.Add([this] { PlayMainThemeSound(); });

    bool soundOn = true, musicOn = true;
    if (auto* manager = GetRef<AbstractSavingManager>())
        if (auto general = manager->GetSavingData<GeneralSavingData>()) {
            soundOn = general->isSoundOn;
            musicOn = general->isMusicOn;
        }
    SetSoundEnable(soundOn);
    SetMusicEnable(musicOn);
}

void SoundMusic::FixedUpdate() {
    mainThemeTimer.TimerUpdate();
    if (orphanLoops_.empty()) return;
    for (const engine::Ref<engine::AudioSource>& loop : orphanLoops_)
        if (engine::AudioSource* source = loop.Get()) engine::Destroy(&source->GetGameObject());
    orphanLoops_.clear();
}

void SoundMusic::OnDestroy() {
    // An instance that a later Awake has replaced in shared must not clear the newer one.
    if (shared == this) {
        shared = nullptr;
        engine::Object::RemoveDestroyObserver(&SoundMusic::OnObjectDestroyed);
    }
    sourceHook_.reset();
}

void SoundMusic::PlaySound(SoundType type) {
    engine::AudioSource* source = audioSource.Get();
    // Without a source of its own, as before Start has looked for it, the request is dropped and
    // not queued.
    if (!source) return;
    for (const SoundTypeClip& entry : soundTypeClipsList)
        if (entry.type == type) {
            source->PlayOneShot(entry.audioClip, entry.volume);
            return;
        }
}

const LoopSoundTypeClip* SoundMusic::FindLoopClip(SoundType type) const {
    for (const LoopSoundTypeClip& entry : loopSoundTypeClipsList)
        if (entry.type == type) return &entry;
    return nullptr;
}

// The type picks the clip for a start, but the map is keyed by owner alone. With loop A running,
// starting B for the same owner changes nothing, and stopping B ends A. The clip lookup comes
// first, so a stop with a type missing from the list leaves the loop running.
void SoundMusic::PlayStopLoopSound(SoundType type, bool play, engine::Object* owner) {
    const LoopSoundTypeClip* entry = FindLoopClip(type);
    if (!entry) return;
    if (!owner) {
        engine::Log::Warning(
            "PlayStopLoopSound({}) without an owner refused: pass the object the loop belongs to",
            ToString(type));
        return;
    }
    const engine::Handle key = owner->GetHandle();
    auto it = loopSoundPair.find(key);
    if (it != loopSoundPair.end() && !it->second) {
        loopSoundPair.erase(it);  // its object was destroyed by someone else: no loop left
        it = loopSoundPair.end();
    }
    if (play) {
        if (it != loopSoundPair.end()) return;
        // The loop must end with its owner; an owner already told destroyed gets none.
        if (!engine::Object::WatchDestruction(key)) return;
        engine::GameObject* copy = loopSoundPrefab.Instantiate(GetTransform());
        engine::AudioSource* source = copy ? copy->GetComponent<engine::AudioSource>() : nullptr;
        if (!source) {
            engine::Log::Error("SoundMusic: loopSoundPrefab '{}' made no audio source: give it one",
                               loopSoundPrefab.File());
            if (copy) engine::Destroy(copy);
            return;
        }
        source->clip = entry->audioClip;
        source->SetVolume(entry->volume);
        source->loop = true;
        SetSoundMute(*source, SoundsMuted());
        source->Play();
        loopSoundPair.emplace(key, source);
        return;
    }
    if (it == loopSoundPair.end()) return;
    if (engine::AudioSource* source = it->second.Get()) {
        source->Stop();
        // The entry below goes at once while the object lingers, so the same owner can start a new
        // loop, on a fresh copy, within the delay.
        engine::Destroy(&source->GetGameObject(), LoopDestroyDelay);
    }
    loopSoundPair.erase(it);
}

// Static, so it reaches the instance through shared. It is told of objects that own no loop too;
// OwnerGone ignores handles it does not find.
void SoundMusic::OnObjectDestroyed(engine::Handle handle) {
    if (SoundMusic* system = shared.Get()) system->OwnerGone(handle);
}

void SoundMusic::OwnerGone(engine::Handle handle) {
    // Told inside a destroy step (or a destructor): stop the sound now, leave the object's end to
    // the next physics step, where the scene may be changed.
    auto it = loopSoundPair.find(handle);
    if (it == loopSoundPair.end()) return;
    if (engine::AudioSource* source = it->second.Get()) {
        source->Stop();
        orphanLoops_.push_back(it->second);
    }
    loopSoundPair.erase(it);
}

void SoundMusic::PlayLoopAudioSource(SoundType type, engine::AudioSource* source) {
    const LoopSoundTypeClip* entry = FindLoopClip(type);
    if (!entry || !source || source->isPlaying()) return;
    source->clip = entry->audioClip;
    source->SetVolume(entry->volume);
    source->loop = true;
    // Only ever adds a mute: with sound on, a mute the caller set on its source is kept. The
    // source gets no entry in loopSoundPair, so stopping it is up to the caller.
    if (source->GetName() != MainThemeName && SoundsMuted()) SetSoundMute(*source, true);
    source->Play();
}

void SoundMusic::PlayMainThemeSound() {
    if (mainThemeSoundsList.empty()) return;
    engine::AudioSource* source = mainThemeAudioSource.Get();
    if (!source) return;
    // The index and the list are public and may have changed since the last call, so the range is
    // checked before use. With three entries the order is 0, 1, 2, 0.
    if (mainThemeIndex < 0 || mainThemeIndex >= static_cast<int>(mainThemeSoundsList.size()))
        mainThemeIndex = 0;
    const SoundTypeClip& entry = mainThemeSoundsList[static_cast<size_t>(mainThemeIndex)];
    source->clip = entry.audioClip;
    source->SetVolume(entry.volume);
    source->Play();
    if (!source->loop) {
        const float seconds = entry.audioClip ? static_cast<float>(entry.audioClip->Length()) : 0.0f;
        // A 3 s clip at a 0.02 s step gives 150 steps. A null clip gives 0, which expires at the
        // next TimerUpdate, so the playlist moves on instead of stopping there.
        mainThemeTimer.StartTimer(seconds, 1, true);
    }
    mainThemeIndex = (mainThemeIndex + 1) % static_cast<int>(mainThemeSoundsList.size());
}

engine::AudioSource* SoundMusic::MainThemeSource() const {
    return mainThemeChild_.Get();
}

std::vector<engine::AudioSource*> SoundMusic::SoundSources() const {
    std::vector<engine::AudioSource*> out;
    for (const auto& scene : GetScene().GetEngine().Scenes())
        for (engine::AudioSource* source : scene->Registry<engine::AudioSource>())
            if (source->GetName() != MainThemeName) out.push_back(source);
    return out;
}

void SoundMusic::SetSoundMute(engine::AudioSource& source, bool mute) {
    source.SetMute(mute);
    if (mute)
        mutedBySwitch_.emplace(&source);
    else
        mutedBySwitch_.erase(engine::Ref<engine::AudioSource>(&source));
}

void SoundMusic::OnSourceEnabled(engine::AudioSource& source) {
    if (source.GetName() == MainThemeName) return;
    if (SoundsMuted())
        SetSoundMute(source, true);
    else if (mutedBySwitch_.contains(engine::Ref<engine::AudioSource>(&source)))
        SetSoundMute(source, false);
}

void SoundMusic::SetSoundEnable(bool b) {
    soundOn_ = b;
    // Destroyed sources do not take themselves out of the set, so it would keep growing without
    // this.
    std::erase_if(mutedBySwitch_, [](const engine::Ref<engine::AudioSource>& r) { return !r; });
    for (engine::AudioSource* source : SoundSources()) SetSoundMute(*source, !b);
}

void SoundMusic::SetMusicEnable(bool b) {
    // Changes at once, ahead of the delayed mute, so TemporaryMuteMusic already follows the new
    // setting during the wait.
    musicOn_ = b;
    StartCoroutine(MusicRoutine(b));
}

engine::Routine SoundMusic::MusicRoutine(bool b) {
    co_await engine::WaitForSeconds{MusicSwitchDelay};
    if (temporaryMuteMusic) co_await engine::WaitUntil{[this] { return !temporaryMuteMusic; }};
    // Looked up after the waits, since a pointer taken before them could outlive its source.
    engine::AudioSource* theme = MainThemeSource();
    if (!theme) co_return;
    theme->SetMute(!b);
    // Runs with music off as well: the theme then plays muted, and the playlist keeps advancing.
    if (!theme->isPlaying()) PlayMainThemeSound();
}

void SoundMusic::TemporaryMuteSound(bool b) {
    if (!soundOn_) return;
    // Kept as a flag besides the mutes set below, because OnSourceEnabled and new loops ask
    // SoundsMuted.
    temporarySoundMute_ = b;
    std::erase_if(mutedBySwitch_, [](const engine::Ref<engine::AudioSource>& r) { return !r; });
    for (engine::AudioSource* source : SoundSources()) SetSoundMute(*source, b);
}

void SoundMusic::TemporaryMuteMusic(bool b) {
    if (!musicOn_) return;
    if (engine::AudioSource* theme = MainThemeSource()) theme->SetMute(b);
    temporaryMuteMusic = b;
}

}  // namespace game
