// Sound and music, in tests/fixtures/scenes/Sound Level.json (no saving manager: both switches
// on) and Sound Saving Level.json (the switches from the general save record), over the engine's
// silent back end and real frames: the playlist, one-shots by type, loops per owner (also when
// the owner goes without stopping its loop), the sound and music switches and the temporary
// mutes, and sources made later that take the current setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/data/AssetLoader.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "foundation/FoundationComponents.h"
#include "foundation/Initializer.h"
#include "foundation/SoundHelper.h"
#include "foundation/SoundMusic.h"
#include "resources/ResourcesComponents.h"
#include "support/FrameworkSavingManager.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

using Names = std::vector<std::string>;

EngineSettings FixtureSettings() {
    EngineSettings s;
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

// Each test calls Load itself, so a test can choose the scene and can act before the first music
// starts. The data directory is declared before the engine, so it outlives the engine when the
// fixture is torn down.
class SoundMusicTest : public ::testing::Test {
protected:
    // Loads `scene` and runs its first frame (the start step of SoundMusic).
    void Load(const std::string& scene = "Sound Level") {
        // The components are registered before the scene is loaded, since the scene file can only
        // make types that the registry knows.
        ComponentRegistry& registry = ComponentRegistry::Global();
        RegisterFoundationComponents(registry);
        RegisterResourcesComponents(registry);
        registry.Register<FrameworkSavingManager>("FrameworkSavingManager");
        // An ASSERT here would leave only this helper and let the test go on with null pointers.
        // Throwing ends the test.
        if (!SceneManager::LoadScene(scene)) throw std::runtime_error(scene + " does not load");
        level = engine.GetActiveScene();
        sound = SoundMusic::shared.Get();
        if (!sound) throw std::runtime_error("no SoundMusic");
        silent = AudioSystem::Of(engine).Silent();
        // This frame counts in the timings: game time stands at 0.02 s when Load returns, so a
        // wait of 0.5 s ends at 0.52 s.
        engine.Tick(0.02);
    }

    // The result is null both when the path names no object and when the object has no source. The
    // tests dereference it directly, so the paths have to match the scene file.
    AudioSource* Source(const std::string& path) const {
        GameObject* object = level->FindByPath(path);
        return object ? object->GetComponent<AudioSource>() : nullptr;
    }
    AudioSource* Theme() const { return Source("SoundMusic/MainTheme"); }
    AudioSource* Fountain() const { return Source("Fountain"); }
    AudioSource* Own() const { return Source("SoundMusic"); }

    // The namespace has to be written out, because a plain RunFor would find this member and not
    // the shared helper.
    void RunFor(double seconds) { testsupport::RunFor(engine, seconds); }

    // The clips of a source's voices, in start order.
    Names ClipsOf(const std::string& source) const {
        // PlaysOf matches on the name of the source's object, so objects that share a name, such
        // as several loops, are listed together.
        Names out;
        for (const AudioPlayRecord& r : silent->PlaysOf(source)) out.push_back(r.clip);
        return out;
    }

    TempDataDir data;
    Engine engine{FixtureSettings()};
    LogCapture log;
    Scene* level = nullptr;
    SoundMusic* sound = nullptr;
    SilentAudioBackend* silent = nullptr;
};

}  // namespace

TEST_F(SoundMusicTest, StoresItselfAndReportsToTheGate) {
    Load();
    EXPECT_TRUE(level->FindObjectOfType<Initializer>()->isInitializeDone);
    EXPECT_EQ(sound->audioSource.Get(), Own()) << "its own source, found at start";
    EXPECT_EQ(log.Messages(LogLevel::Error), Names{});
    engine.UnloadScene(*level);
    EXPECT_FALSE(SoundMusic::shared);
}

TEST_F(SoundMusicTest, ThePlaylistPlaysInTurnOnANonLoopingSource) {
    Load();
    RunFor(0.4);
    EXPECT_EQ(ClipsOf("MainTheme"), Names{}) << "the music switch waits 0.5 s";
    // The count is taken after the scene has settled, so the walks of loading and starting do not
    // enter the comparison.
    const uint64_t walks = level->SceneWalkCount();
    RunFor(1.6);
    EXPECT_EQ(level->SceneWalkCount(), walks)
        << "the playlist's frames never search the scene";  // 2 s in: 0.3 + 0.5 + 0.2 + 0.3 s of playlist
                                                            // after the wait, and the next begun
    const std::vector<AudioPlayRecord> plays = silent->PlaysOf("MainTheme");
    // After Load 2 s have passed. The wait takes 0.5 s and the first four entries 0.3, 0.5, 0.2
    // and 0.3 s, so the fifth begins at 1.8 s and is still playing.
    ASSERT_EQ(ClipsOf("MainTheme"), (Names{"theme0", "theme1", "theme2", "theme0", "theme1"}));
    EXPECT_NEAR(plays[0].startTime, 0.52, 1e-6) << "0.5 s after the start step of the first frame";
    // The volumes belong to the list entries, so the fourth play takes 0.5 again as the list wraps
    // round.
    const float volumes[] = {0.5f, 0.6f, 0.7f, 0.5f, 0.6f};
    for (size_t i = 0; i < plays.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_FLOAT_EQ(plays[i].volume, volumes[i]);
        EXPECT_FALSE(plays[i].loop);
        // The last play has no follower and has not stopped yet, so it has no end to compare.
        if (i + 1 < plays.size()) {
            EXPECT_NEAR(plays[i].stopTime, plays[i + 1].startTime, 1e-6)
                << "the next begins as this one ends";
            // The expected length is read from the clip's own file. The index wraps as the
            // playlist does, so play 3 is compared with Theme0.
            EXPECT_NEAR(plays[i].stopTime - plays[i].startTime,
                        AssetLoader::Current()
                            .Load<AudioClip>("audio/Theme" + std::to_string(i % 3) + ".json")
                            ->Length(),
                        1e-6);
        }
    }
    // The index already names the entry to play next. The fifth play is theme1, entry 1, so it
    // stands at 2.
    EXPECT_EQ(sound->mainThemeIndex, 2);
}

TEST_F(SoundMusicTest, ALoopingThemeSourcePlaysOneEntryWithoutTheTimer) {
    Load();
    // The flag is set during the 0.5 s wait, before the first entry starts. The playlist must then
    // leave the source to repeat and not arm its timer.
    Theme()->loop = true;
    // This is many times the 0.3 s of the first entry, so a playlist that still moved on would
    // have started others.
    RunFor(3);
    EXPECT_EQ(ClipsOf("MainTheme"), Names{"theme0"});
    EXPECT_TRUE(Theme()->isPlaying());
    EXPECT_FALSE(sound->mainThemeTimer.isTimerActive());
    // Starting theme0 moved the index on to 1, and with no timer running nothing moves it further.
    EXPECT_EQ(sound->mainThemeIndex, 1);
}

TEST_F(SoundMusicTest, PlaySoundPlaysTheFirstClipOfItsTypeOnce) {
    Load();
    struct Case {
        SoundType type;
        Names clips;  // what the own source played
        float volume;
    };
    const Case cases[] = {
        {SoundType::clickBtn, {"click"}, 0.7f},  // the first of two entries
        {SoundType::getCoins, {"coins"}, 1},
        {SoundType::craftFinished, {}, 0},  // an entry without a clip
        {SoundType::chopWood, {}, 0},       // no entry
        {SoundType::none, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        // Clearing the record lets each row look at entry 0 without counting the plays of earlier
        // rows.
        silent->Clear();
        sound->PlaySound(c.type);
        EXPECT_EQ(ClipsOf("SoundMusic"), c.clips);
        // A row that expects no clip has no record to read, so the checks below must be skipped.
        if (c.clips.empty()) continue;
        const AudioPlayRecord played = silent->PlaysOf("SoundMusic")[0];
        EXPECT_TRUE(played.oneShot);
        EXPECT_FLOAT_EQ(played.volume, c.volume);
    }
    EXPECT_EQ(log.Messages(LogLevel::Error), Names{});

    silent->Clear();
    // The helper plays through the shared SoundMusic, so its clip appears on that source and not
    // on the button's object.
    auto* helper = level->CreateGameObject("ShopButton")->AddComponent<SoundHelper>();
    helper->soundType = SoundType::getCoins;
    helper->OnPointerClick();
    EXPECT_EQ(ClipsOf("SoundMusic"), Names{"coins"}) << "a click on an object without a button plays";
}

TEST_F(SoundMusicTest, OneLoopPerOwnerAndAStopEndsItsObjectAfterATenthOfASecond) {
    Load();
    GameObject* cart = level->CreateGameObject("Cart");
    sound->PlayStopLoopSound(SoundType::cartLaunch, true, cart);
    sound->PlayStopLoopSound(SoundType::cartLaunch, true, cart);  // a second loop for the same owner: nothing
    sound->PlayStopLoopSound(SoundType::chopWood, true, cart);    // no loop clip of that type: nothing
    ASSERT_EQ(sound->loopSoundPair.size(), 1u);
    ASSERT_EQ(ClipsOf("LoopSound"), Names{"rattle"});
    // This is a copy taken at the start. The later checks ask the back end again, because the copy
    // would not show that the voice has stopped.
    const AudioPlayRecord loop = silent->PlaysOf("LoopSound")[0];
    EXPECT_TRUE(loop.loop);
    EXPECT_FLOAT_EQ(loop.volume, 0.4f);
    GameObject* loopObject = level->FindByPath("SoundMusic/LoopSound");
    ASSERT_NE(loopObject, nullptr) << "made under SoundMusic";
    // The object is destroyed further down, so its lifetime is followed through a Ref and the raw
    // pointer is not used again.
    Ref<GameObject> loopRef(loopObject);

    // The loop must still sound after a full second, which shows that nothing ends it on its own.
    RunFor(1);
    EXPECT_TRUE(silent->PlaysOf("LoopSound")[0].IsPlaying()) << "it loops";
    sound->PlayStopLoopSound(SoundType::cartLaunch, false,
                             level->CreateGameObject("Other"));  // no loop: nothing
    EXPECT_TRUE(silent->PlaysOf("LoopSound")[0].IsPlaying());

    // The time is noted before the call, and no frame runs in between, so the stop time has to
    // equal it exactly.
    const double stopAt = engine.FrameTime();
    sound->PlayStopLoopSound(SoundType::cartLaunch, false, cart);
    EXPECT_TRUE(sound->loopSoundPair.empty());
    EXPECT_DOUBLE_EQ(silent->PlaysOf("LoopSound")[0].stopTime, stopAt) << "silent at once";
    // The two runs lie on either side of the 0.1 s delay: after 0.08 s the object must still
    // exist, after 0.12 s it must be gone.
    RunFor(0.08);
    EXPECT_TRUE(loopRef) << "the object stays for 0.1 s";
    RunFor(0.04);
    EXPECT_FALSE(loopRef);

    // The pair was removed at once when the loop stopped, so the owner is free again without
    // waiting for the old object to go.
    sound->PlayStopLoopSound(SoundType::cartLaunch, true, cart);
    EXPECT_EQ(sound->loopSoundPair.size(), 1u) << "a stopped owner may loop again";
}

TEST_F(SoundMusicTest, ALoopEndsWithItsOwnerAndANewObjectNeverInheritsIt) {
    Load();
    GameObject* cart = level->CreateGameObject("Cart");
    auto* wheel = cart->AddComponent<SoundHelper>();  // a component may own a loop too
    sound->PlayStopLoopSound(SoundType::cartLaunch, true, cart);
    // The cart and its component count as two owners although they belong to the same object, so
    // both get a loop.
    sound->PlayStopLoopSound(SoundType::cartLaunch, true, wheel);
    ASSERT_EQ(silent->PlaysOf("LoopSound").size(), 2u);
    // The loop objects are collected now because their owner and their entries in loopSoundPair
    // will be gone when they have to be checked.
    std::vector<Ref<GameObject>> loops;
    for (Transform* child : level->FindByPath("SoundMusic")->GetTransform().Children())
        if (child->GetGameObject().name == "LoopSound") loops.emplace_back(&child->GetGameObject());
    ASSERT_EQ(loops.size(), 2u);

    RunFor(0.2);
    Destroy(cart);  // never stopped
    // The destruction takes effect within this frame, so the frame time read after it is the time
    // at which both voices must have stopped.
    engine.Tick(0.02);
    const double destroyedAt = engine.FrameTime();
    for (const AudioPlayRecord& r : silent->PlaysOf("LoopSound"))
        EXPECT_DOUBLE_EQ(r.stopTime, destroyedAt) << "stopped in the owner's destroy step";
    EXPECT_TRUE(sound->loopSoundPair.empty());
    engine.Tick(0.02);
    for (const Ref<GameObject>& loop : loops) EXPECT_FALSE(loop) << "its object went at the next step";

    // Objects made now may take the old ones' memory: each still starts a loop of its own.
    for (int i = 0; i < 4; ++i) {
        // Each of the four rounds adds two owners, an object and its component, which makes eight
        // loops. If an owner were mistaken for a destroyed one, its loop would be refused and the
        // count would fall short.
        GameObject* next = level->CreateGameObject("Cart");
        sound->PlayStopLoopSound(SoundType::cartLaunch, true, next);
        sound->PlayStopLoopSound(SoundType::cartLaunch, true, next->AddComponent<SoundHelper>());
    }
    EXPECT_EQ(sound->loopSoundPair.size(), 8u);
    size_t loopsPlaying = 0;
    // The theme and the fountain may be playing as well, so only voices from objects named
    // LoopSound are added, each as 1.
    for (const AudioPlayRecord& r : silent->Playing()) loopsPlaying += r.source == "LoopSound";
    EXPECT_EQ(loopsPlaying, 8u);
    EXPECT_EQ(log.Messages(LogLevel::Error), Names{});
}

TEST_F(SoundMusicTest, PlayLoopAudioSourceLoopsAGivenSourceUnlessItPlays) {
    Load();
    AudioSource* fountain = Fountain();
    // The fountain has been playing since the scene started, so its one record comes from the
    // scene and this call must not add another.
    sound->PlayLoopAudioSource(SoundType::cartLaunch, fountain);
    EXPECT_EQ(ClipsOf("Fountain"), Names{"rattle"}) << "it plays already: untouched";
    fountain->Stop();
    // With the flag cleared, the loop seen at the end can only have been set by
    // PlayLoopAudioSource.
    fountain->loop = false;
    sound->PlayLoopAudioSource(SoundType::chopWood, fountain);
    sound->PlayLoopAudioSource(SoundType::cartLaunch, nullptr);
    EXPECT_EQ(ClipsOf("Fountain").size(), 1u) << "no loop clip of that type, no source: nothing";
    sound->PlayLoopAudioSource(SoundType::cartLaunch, fountain);
    ASSERT_EQ(ClipsOf("Fountain").size(), 2u);
    EXPECT_TRUE(silent->PlaysOf("Fountain")[1].loop);
    EXPECT_FLOAT_EQ(silent->PlaysOf("Fountain")[1].volume, 0.4f);
}

TEST(SoundMusicSwitches, ReadFromTheGeneralSaveRecord) {
    struct Case {
        bool soundOn, musicOn;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.soundOn << ", music " << c.musicOn);
        // The fixture class is not used here, because every row needs its own directory with the
        // save record written before its engine loads the scene.
        TempDataDir data;
        WriteFileBytes(
            SaveFiles::FilePath(SaveFiles::DefaultFile),
            nlohmann::json{{"GeneralSavingData", {{"isSoundOn", c.soundOn}, {"isMusicOn", c.musicOn}}}}
                .dump());
        Engine engine{FixtureSettings()};
        LogCapture log;
        ComponentRegistry& registry = ComponentRegistry::Global();
        RegisterFoundationComponents(registry);
        RegisterResourcesComponents(registry);
        registry.Register<FrameworkSavingManager>("FrameworkSavingManager");
        ASSERT_TRUE(SceneManager::LoadScene("Sound Saving Level"));
        Scene* scene = engine.GetActiveScene();
        engine.Tick(0.02);
        SoundMusic* music = SoundMusic::shared.Get();
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->IsSoundOn(), c.soundOn);
        EXPECT_EQ(music->IsMusicOn(), c.musicOn);
        // The path must exist and hold a source, since both results are dereferenced unchecked.
        auto mute = [&](const std::string& path) {
            return scene->FindByPath(path)->GetComponent<AudioSource>()->GetMute();
        };
        EXPECT_EQ(mute("Fountain"), !c.soundOn);
        EXPECT_EQ(mute("SoundMusic"), !c.soundOn);
        EXPECT_FALSE(mute("SoundMusic/MainTheme")) << "the sound switch leaves the music alone";
        // Load time counts from the first frame above, so 0.48 s stops just short of the 0.5 s
        // wait and the next 0.04 s carries it past.
        RunFor(engine, 0.48);
        EXPECT_FALSE(mute("SoundMusic/MainTheme")) << "not before the 0.5 s wait";
        RunFor(engine, 0.04);
        EXPECT_EQ(mute("SoundMusic/MainTheme"), !c.musicOn);
        EXPECT_EQ(mute("Fountain"), !c.soundOn) << "the music switch leaves the sounds alone";
        SilentAudioBackend* silent = AudioSystem::Of(engine).Silent();
        ASSERT_EQ(silent->PlaysOf("MainTheme").size(), 1u) << "the playlist starts either way";
        // The voice itself carries the mute. A playlist started with music off runs silently, so
        // it is already in step when music is turned on.
        EXPECT_EQ(silent->PlaysOf("MainTheme")[0].mute, !c.musicOn);
        EXPECT_EQ(log.Messages(LogLevel::Error), Names{});
    }
}

TEST_F(SoundMusicTest, WithoutASaveRecordBothSwitchesAreOnAndTheyChangeLater) {
    Load();
    EXPECT_TRUE(sound->IsSoundOn());
    EXPECT_TRUE(sound->IsMusicOn());
    // This lets the first music switch finish its wait, so that the changes below are the only
    // ones pending.
    RunFor(0.6);
    EXPECT_FALSE(Fountain()->GetMute());
    EXPECT_FALSE(Theme()->GetMute());

    sound->SetSoundEnable(false);
    EXPECT_TRUE(Fountain()->GetMute());
    EXPECT_TRUE(Own()->GetMute());
    EXPECT_FALSE(Theme()->GetMute());
    // Muting the source is not enough: the voice that is already playing must fall silent too.
    EXPECT_TRUE(silent->PlaysOf("Fountain")[0].mutedNow) << "the playing voice is muted";

    sound->SetMusicEnable(false);
    // The run of 0.46 s stays inside the wait and the further 0.06 s ends it, at 0.52 s after the
    // call.
    RunFor(0.46);
    EXPECT_FALSE(Theme()->GetMute()) << "the music switch waits 0.5 s";
    RunFor(0.06);
    EXPECT_TRUE(Theme()->GetMute());

    sound->SetSoundEnable(true);
    sound->SetMusicEnable(true);
    // The sound switch acts at once, so it is checked before any frame runs, while the music needs
    // another 0.52 s.
    EXPECT_FALSE(Fountain()->GetMute());
    RunFor(0.52);
    EXPECT_FALSE(Theme()->GetMute());
    EXPECT_EQ(silent->PlaysOf("MainTheme").front().clip, "theme0") << "the playlist went on meanwhile";
}

TEST_F(SoundMusicTest, TemporaryMutesOnlyWhenTheSwitchIsOn) {
    Load();
    RunFor(0.6);
    struct Case {
        bool soundOn, musicOn;
    };
    // The rows share one SoundMusic and follow one another, so each also tests the change from the
    // switches of the row before.
    const Case cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.soundOn << ", music " << c.musicOn);
        sound->SetSoundEnable(c.soundOn);
        sound->SetMusicEnable(c.musicOn);
        // The music switch takes effect only after its 0.5 s wait, and the temporary mutes below
        // have to start from a settled state.
        RunFor(0.52);
        // If the starting state is wrong, the mute checks below would mean nothing, so the test
        // stops here.
        ASSERT_EQ(Fountain()->GetMute(), !c.soundOn);
        ASSERT_EQ(Theme()->GetMute(), !c.musicOn);

        sound->TemporaryMuteSound(true);
        EXPECT_TRUE(Fountain()->GetMute());
        EXPECT_EQ(Theme()->GetMute(), !c.musicOn) << "the sound mute leaves the music alone";
        sound->TemporaryMuteSound(false);
        EXPECT_EQ(Fountain()->GetMute(), !c.soundOn) << "with sound off, the end of a mute unmutes nothing";

        sound->TemporaryMuteMusic(true);
        EXPECT_TRUE(Theme()->GetMute());
        // The flag is set only when music is on. With music off the theme is muted already, and a
        // flag would let the end of the temporary mute turn it on.
        EXPECT_EQ(sound->temporaryMuteMusic, c.musicOn);
        EXPECT_EQ(Fountain()->GetMute(), !c.soundOn) << "the music mute leaves the sounds alone";
        sound->TemporaryMuteMusic(false);
        EXPECT_EQ(Theme()->GetMute(), !c.musicOn);
        EXPECT_FALSE(sound->temporaryMuteMusic);
    }
}

TEST_F(SoundMusicTest, TheMusicSwitchWaitsForATemporaryMuteToEnd) {
    Load();
    RunFor(0.6);
    sound->TemporaryMuteMusic(true);
    // The switch is asked for while the mute is active, so its 0.5 s wait runs out during the next
    // second and must still not unmute the theme.
    sound->SetMusicEnable(true);
    RunFor(1);
    EXPECT_TRUE(Theme()->GetMute()) << "still muted for a while";
    sound->TemporaryMuteMusic(false);
    // The end of the mute acts at once, before any frame. The frame after it lets the pending
    // switch run, which must leave the music on.
    EXPECT_FALSE(Theme()->GetMute());
    RunFor(0.02);
    EXPECT_FALSE(Theme()->GetMute()) << "the waiting switch applied: music on";
}

TEST_F(SoundMusicTest, SourcesAndLoopsStartedLaterTakeTheCurrentSetting) {
    Load();
    sound->SetSoundEnable(false);
    GameObject* bird = level->CreateGameObject("Bird");
    auto* song = bird->AddComponent<AudioSource>();
    song->clip = AudioClip::Tone("tweet", 2000, 0.2f);
    // The clip was given after the component was added, so the source is turned off and on again
    // to make it play on awake with that clip.
    song->SetEnabled(false);
    song->SetEnabled(true);  // plays on awake
    ASSERT_EQ(ClipsOf("Bird"), Names{"tweet"});
    EXPECT_TRUE(silent->PlaysOf("Bird")[0].mute) << "a source enabled with sound off";

    sound->PlayStopLoopSound(SoundType::cartLaunch, true, bird);
    ASSERT_EQ(silent->PlaysOf("LoopSound").size(), 1u);
    EXPECT_TRUE(silent->PlaysOf("LoopSound")[0].mute) << "a loop started with sound off";

    auto* engineSound = level->CreateGameObject("Engine")->AddComponent<AudioSource>();
    // Clearing the mute by hand means that the muted voice below has to come from
    // PlayLoopAudioSource and not from the moment the source was added.
    engineSound->SetMute(false);
    sound->PlayLoopAudioSource(SoundType::cartLaunch, engineSound);
    EXPECT_TRUE(silent->PlaysOf("Engine")[0].mute) << "a given source looped with sound off";

    // This source is a new root object and not the scene's theme. Its name alone keeps the sound
    // switch from muting it.
    auto* theme = level->CreateGameObject("MainTheme")->AddComponent<AudioSource>();
    EXPECT_FALSE(theme->GetMute()) << "the sound switch never mutes MainTheme";

    sound->SetSoundEnable(true);
    sound->TemporaryMuteSound(true);
    // Sound is switched on here, so only the temporary mute can be the reason for the new source
    // being muted.
    auto* late = level->CreateGameObject("Late")->AddComponent<AudioSource>();
    EXPECT_TRUE(late->GetMute()) << "a source enabled during a temporary mute";
    sound->TemporaryMuteSound(false);
    EXPECT_FALSE(late->GetMute());
    EXPECT_FALSE(level->CreateGameObject("Later")->AddComponent<AudioSource>()->GetMute());

    // Away while the switch changes back: it comes back with the current setting, and a mute of
    // a source's own stays.
    auto* own = level->CreateGameObject("Own")->AddComponent<AudioSource>();
    // The source is taken out of use before its mute is set, so the mute is its own and not one
    // that the sound switch gave it.
    own->SetEnabled(false);
    own->SetMute(true);
    // At this point late is enabled and takes the mute of the switch, while own is disabled and
    // out of its reach.
    sound->SetSoundEnable(false);
    late->SetEnabled(false);
    // Sound returns while late is disabled, so it misses the unmute. Enabling it has to lift the
    // mute that the switch left behind, yet keep the one that own was given directly.
    sound->SetSoundEnable(true);
    late->SetEnabled(true);
    own->SetEnabled(true);
    EXPECT_FALSE(late->GetMute()) << "muted by the switch while away";
    EXPECT_TRUE(own->GetMute()) << "its own mute";
}
