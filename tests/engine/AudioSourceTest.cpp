// Audio sources over the silent back end: clips read from asset files and rendered without clicks,
// play on awake, clips that end after their length in game frames (never the wall clock),
// one-shots beside the clip, mute and volume reaching the voices, sources that stop when disabled
// or destroyed, and the hooks that hear of every source as it is enabled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/data/AssetLoader.h"
#include "engine/data/SceneReader.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// Plays clips through audio sources and compares the records the silent back end keeps of each
// voice: start and stop time, volume, mute and loop. The fixture's scene has a looping Speaker
// that plays as soon as it is enabled and a Bell that waits for Play. Frames moves the engine
// clock, which starts at 0 for each test, so expected times are frame counts times the frame
// length. The AudioClip tests look at rendered samples instead, and one test drives the back end
// directly. The settings below point each engine at the test content directory.
EngineSettings FixtureSettings() {
    EngineSettings s;
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

class AudioSourceTest : public ::testing::Test {
protected:
    // The default member initialisers below run before this body, so the log capture is already in
    // place when the scene is read. Speaker starts playing here, at clock 0, before a test body
    // runs.
    AudioSourceTest() {
        scene = &engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/Audio.json"));
        speaker = scene->FindByPath("Speaker")->GetComponent<AudioSource>();
        bell = scene->FindByPath("Bell")->GetComponent<AudioSource>();
        // This is the back end installed at this moment; a test that replaces it has to ask the
        // audio system again.
        silent = AudioSystem::Of(engine).Silent();
    }

    void Frames(int count, double dt = 0.02) {
        for (int i = 0; i < count; ++i) engine.Tick(dt);
    }

    Engine engine{FixtureSettings()};
    LogCapture log;
    Scene* scene = nullptr;
    AudioSource* speaker = nullptr;
    AudioSource* bell = nullptr;
    SilentAudioBackend* silent = nullptr;
};

}  // namespace

TEST(AudioClip, ReadFromAnAssetFileAndRenderedWithoutClicks) {
    Engine engine(FixtureSettings());
    auto chime = AssetLoader::Current().Load<AudioClip>("audio/Chime.json");
    EXPECT_EQ(chime->GetName(), "chime");
    EXPECT_EQ(AssetLoader::Current().Load<AudioClip>("audio/Hum.json")->GetName(), "Hum")
        << "named after its file";
    ASSERT_EQ(chime->notes.size(), 3u);
    EXPECT_DOUBLE_EQ(chime->Length(), 0.5);

    const std::vector<int16_t>& samples = chime->Samples();
    ASSERT_EQ(samples.size(), static_cast<size_t>(0.5 * AudioClip::SampleRate));
    // The clip is a 0.2 s note, a 0.1 s rest and a 0.2 s note. These are the first two lengths in
    // samples, so the last note begins at index first + rest.
    const size_t first = static_cast<size_t>(0.2 * AudioClip::SampleRate);
    const size_t rest = static_cast<size_t>(0.1 * AudioClip::SampleRate);
    // The envelope: each note starts and ends at (nearly) zero, and the rest between is silent.
    EXPECT_EQ(samples.front(), 0);
    // The last sample lies one step before the note's end, so the envelope may not have reached
    // zero yet; 40 is about 0.1% of full scale.
    EXPECT_LE(std::abs(samples[first - 1]), 40);
    for (size_t i = first; i < first + rest; ++i)
        ASSERT_EQ(samples[i], 0) << "sample " << i << " of the rest";
    EXPECT_EQ(samples[first + rest], 0);
    EXPECT_LE(std::abs(samples.back()), 40);
    int peakFirst = 0, peakLast = 0;
    for (size_t i = 0; i < first; ++i) peakFirst = std::max(peakFirst, std::abs(int{samples[i]}));
    for (size_t i = first + rest; i < samples.size(); ++i)
        peakLast = std::max(peakLast, std::abs(int{samples[i]}));
    // Volume 0.5 with the 0.8 headroom factor gives a peak of about 13107. The margin of 300
    // allows for samples that miss the crest of the wave.
    EXPECT_NEAR(peakFirst, 0.5 * 0.8 * 32767, 300) << "the note's volume, with headroom";
    EXPECT_NEAR(peakLast, 0.8 * 32767, 300);
    // No jump between neighbouring samples much larger than a 990 Hz sine at full volume makes.
    int largestStep = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    // A sine of amplitude A and frequency f changes by at most A * 2 * pi * f / SampleRate from
    // one sample to the next. The factor 1.05 leaves 5% on top, while a click would be a much
    // larger jump.
    EXPECT_LE(largestStep, 1.05 * 0.8 * 32767 * 2 * std::numbers::pi * 990 / AudioClip::SampleRate);
}

TEST(AudioClip, NumbersOutOfRangeAreClamped) {
    // Each note is frequency, seconds, volume. The limit applies to the clip as a whole, so the
    // one-second note in front does not add to it.
    auto endless = AudioClip::Melody("endless", {{440, 1, 1}, {440, 1e9f, 1}});
    EXPECT_DOUBLE_EQ(endless->Length(), AudioClip::MaxSeconds) << "capped";
    auto odd = AudioClip::Melody("odd", {{50000, 0.01f, 7}, {440, -3, 1}, {-5, 0.01f, 1}});
    // The two 0.01 s notes give 220 samples each and the one of -3 s gives none: 220 + 0 + 220.
    EXPECT_EQ(odd->SampleCount(), 440u) << "a negative length counts as none";
    const auto& samples = odd->Samples();
    ASSERT_EQ(samples.size(), 440u);
    for (int16_t sample : samples)
        ASSERT_LE(std::abs(int{sample}), 0.8 * 32767 + 1) << "volume 7 counts as 1";
    // The middle note adds no samples, so the third one starts at index 220.
    for (size_t i = 220; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << "a negative frequency is a rest";
}

TEST_F(AudioSourceTest, PlaysOnAwakeWithItsSettings) {
    ASSERT_NE(silent, nullptr) << "headless: the silent back end";
    EXPECT_TRUE(speaker->isPlaying());
    EXPECT_FALSE(bell->isPlaying()) << "playOnAwake false";
    ASSERT_EQ(silent->Plays().size(), 1u);
    const AudioPlayRecord& hum = silent->Plays()[0];
    EXPECT_EQ(hum.clip, "Hum");
    EXPECT_EQ(hum.source, "Speaker");
    EXPECT_FLOAT_EQ(hum.volume, 0.6f);
    EXPECT_TRUE(hum.loop);
    EXPECT_FALSE(hum.mute);
    EXPECT_FALSE(hum.oneShot);
    // No frame has run yet: the source started while the scene was being added.
    EXPECT_DOUBLE_EQ(hum.startTime, 0);
    EXPECT_TRUE(hum.IsPlaying());

    Frames(50);  // a loop plays on past its 0.3 s
    EXPECT_TRUE(speaker->isPlaying());
    // 50 frames of 0.02 s make 1.0 s, which is three whole passes of 0.3 s and 0.1 s into the
    // fourth.
    EXPECT_NEAR(speaker->time(), std::fmod(1.0, 0.3), 1e-6) << "time within the looped clip";
    EXPECT_EQ(log.Messages(LogLevel::Warning), std::vector<std::string>{});
}

TEST_F(AudioSourceTest, AClipPlayedOnceEndsAfterItsLengthInGameTime) {
    struct Case {
        double dt;          // frame seconds
        double timeScale;   // game seconds per real second
        int framesPlaying;  // frames after Play at whose end it still plays
        double stopTime;    // game seconds from Play to the frame that found it done
    };
    // The chime lasts 0.5 s and its end is noticed by a frame. At 0.02 s the 25th frame finds it
    // done, so it plays for 24; at time scale 0.5 each frame counts 0.01 s, so it plays for 49.
    // With 0.03 s, 16 frames reach 0.48 and the 17th finds it over at 0.51, which is the recorded
    // stop time.
    const Case cases[] = {{0.02, 1, 24, 0.5}, {0.1, 1, 4, 0.5}, {0.02, 0.5, 49, 0.5}, {0.03, 1, 16, 0.51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << ", time scale " << c.timeScale);
        engine.SetTimeScale(c.timeScale);
        // The clock keeps running from case to case, so times are measured from here.
        const double start = engine.FrameTime();
        bell->Play();
        for (int i = 0; i < c.framesPlaying; ++i) {
            engine.Tick(c.dt);
            ASSERT_TRUE(bell->isPlaying()) << "frame " << i + 1;
        }
        engine.Tick(c.dt);
        EXPECT_FALSE(bell->isPlaying());
        // The back end keeps the voices of earlier cases too; the last record is the one this case
        // started.
        const AudioPlayRecord last = silent->PlaysOf("Bell").back();
        EXPECT_EQ(last.clip, "chime");
        EXPECT_DOUBLE_EQ(last.startTime, start);
        EXPECT_NEAR(last.stopTime - last.startTime, c.stopTime, 1e-9);
    }
}

TEST_F(AudioSourceTest, PlayAgainStartsOverAndStopEndsEverything) {
    bell->Play();
    Frames(5);
    bell->Play();
    std::vector<AudioPlayRecord> plays = silent->PlaysOf("Bell");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NEAR(plays[0].stopTime, 0.1, 1e-9) << "the first ended where the second began";
    EXPECT_TRUE(plays[1].IsPlaying());
    EXPECT_DOUBLE_EQ(bell->time(), 0);

    // Gives the bell a second voice beside its clip, so that Stop has to end both.
    bell->PlayOneShot(AudioClip::Tone("blip", 1000, 0.04f), 0.5f);
    // Speaker's loop would otherwise go on and keep the list of playing voices from being empty.
    speaker->Stop();
    bell->Stop();
    EXPECT_FALSE(bell->isPlaying());
    EXPECT_EQ(bell->OneShotCount(), 0u);
    EXPECT_TRUE(silent->Playing().empty());
}

TEST_F(AudioSourceTest, OneShotsPlayOnceBesideTheClipAtTheirScale) {
    speaker->PlayOneShot(AudioClip::Tone("blip", 1000, 0.04f), 0.5f);
    speaker->PlayOneShot(AudioClip::Tone("blop", 500, 0.1f), 2);
    const std::vector<AudioPlayRecord> plays = silent->PlaysOf("Speaker");
    ASSERT_EQ(plays.size(), 3u);
    // Record 0 is the hum that began with the scene, so the two one-shots are records 1 and 2.
    EXPECT_TRUE(plays[1].oneShot);
    EXPECT_FALSE(plays[1].loop);
    EXPECT_FLOAT_EQ(plays[1].volume, 0.3f) << "the source's 0.6 x 0.5";
    EXPECT_FLOAT_EQ(plays[2].volume, 0.6f) << "a scale above 1 counts as 1";
    EXPECT_EQ(speaker->OneShotCount(), 2u);
    // Two frames reach 0.04 s, the end of the blip; three more reach 0.1 s, the end of the blop.
    Frames(2);
    EXPECT_EQ(speaker->OneShotCount(), 1u);
    Frames(3);
    EXPECT_EQ(speaker->OneShotCount(), 0u);
    EXPECT_TRUE(speaker->isPlaying()) << "the looped clip plays on";
    EXPECT_NEAR(silent->PlaysOf("Speaker")[2].stopTime, 0.1, 1e-9);
}

TEST_F(AudioSourceTest, MuteAndVolumeReachThePlayingVoices) {
    speaker->PlayOneShot(AudioClip::Tone("blip", 1000, 1), 0.5f);
    speaker->SetMute(true);
    speaker->SetVolume(2);
    // The volume is clamped to 1. The looped clip then plays at 1 and the one-shot at 1 x 0.5, as
    // it keeps its own scale.
    EXPECT_FLOAT_EQ(speaker->GetVolume(), 1);
    for (const AudioPlayRecord& r : silent->PlaysOf("Speaker")) EXPECT_TRUE(r.mutedNow) << r.clip;
    EXPECT_FLOAT_EQ(silent->PlaysOf("Speaker")[0].volumeNow, 1);
    EXPECT_FLOAT_EQ(silent->PlaysOf("Speaker")[1].volumeNow, 0.5f);
    bell->Play();
    EXPECT_FALSE(silent->PlaysOf("Bell")[0].mute) << "another source keeps its own mute";
}

TEST_F(AudioSourceTest, ADisabledOrDestroyedSourceStops) {
    bell->Play();
    bell->SetEnabled(false);
    EXPECT_FALSE(bell->isPlaying());
    // No frame has run since Play, so a stop time of 0 shows that disabling ends the voice at once
    // and not in the next frame.
    EXPECT_DOUBLE_EQ(silent->PlaysOf("Bell")[0].stopTime, 0);
    bell->Play();
    EXPECT_EQ(silent->PlaysOf("Bell").size(), 1u) << "a disabled source plays nothing";
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{
                  "AudioSource on 'Bell' is not enabled on an active object: Play refused; enable it first"});

    Frames(3);
    // Destroy only marks the object; it goes during the next frame. Three frames bring the clock
    // to 0.06, and the stop is recorded in the fourth, at 0.08.
    Destroy(scene->FindByPath("Speaker"));
    engine.Tick(0.02);
    EXPECT_EQ(scene->FindByPath("Speaker"), nullptr);
    EXPECT_NEAR(silent->PlaysOf("Speaker")[0].stopTime, 0.08, 1e-9) << "stopped in the destroy step";
    EXPECT_TRUE(silent->Playing().empty());

    scene->FindByPath("Bell")->SetActive(false);
    bell->SetEnabled(true);
    EXPECT_TRUE(silent->Playing().empty()) << "inactive object";
}

TEST_F(AudioSourceTest, EnablingAgainPlaysOnAwakeAgain) {
    GameObject* object = scene->FindByPath("Speaker");
    object->SetActive(false);
    Frames(2);
    object->SetActive(true);
    const std::vector<AudioPlayRecord> plays = silent->PlaysOf("Speaker");
    // Activating the object again starts a new voice from the beginning; the first record stays
    // stopped at 0, and the second starts after two frames, at 0.04.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NEAR(plays[0].stopTime, 0, 1e-9);
    EXPECT_NEAR(plays[1].startTime, 0.04, 1e-9);
}

TEST_F(AudioSourceTest, HooksHearEverySourceBeforeItPlaysOnAwakeWhileTheyLive) {
    std::vector<std::string> heard;
    // The returned handle keeps the hook registered, so it must be held for as long as the hook
    // should run. Sources enabled earlier, such as Speaker, are not reported.
    auto hook = AudioSystem::Of(engine).AddSourceEnabledHook([&](AudioSource& source) {
        heard.push_back(source.GetName());
        source.SetMute(true);
    });
    GameObject* made = scene->CreateGameObject("Late");
    auto* late = made->AddComponent<AudioSource>();  // no clip yet: nothing plays
    late->clip = AudioClip::Tone("late", 300, 1);
    late->SetEnabled(false);
    // AddComponent already enabled the source once, without a clip. This second enabling is the
    // one that plays, which is why the hook has heard two by now but only one voice exists.
    late->SetEnabled(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"Late", "Late"}));
    ASSERT_EQ(silent->PlaysOf("Late").size(), 1u);
    EXPECT_TRUE(silent->PlaysOf("Late")[0].mute) << "the hook ran before the play on awake";

    hook.reset();
    late->SetEnabled(false);
    // The mute set by the hook stays on the source, so it is cleared by hand. Were the hook still
    // running, it would mute the source again before the play.
    late->SetMute(false);
    late->SetEnabled(true);
    EXPECT_EQ(heard.size(), 2u) << "a dropped hook hears nothing";
    EXPECT_FALSE(silent->PlaysOf("Late")[1].mute);
}

TEST(SilentAudioBackend, KeepsTheLastVoicesOnly) {
    SilentAudioBackend silent;
    AudioVoice voice;
    voice.clip = AudioClip::Tone("t", 440, 1);
    for (size_t i = 0; i < SilentAudioBackend::MaxRecords + 10; ++i) {
        // The start time doubles as the voice's index, so the check below can tell which records
        // were kept: voices 0 to 9 are dropped and the oldest one left starts at 10.
        voice.time = static_cast<double>(i);
        silent.Stop(silent.Start(voice), voice.time + 0.5);
    }
    EXPECT_EQ(silent.Plays().size(), SilentAudioBackend::MaxRecords);
    // The count of starts goes on past the limit, while the list of records does not.
    EXPECT_EQ(silent.StartCount(), SilentAudioBackend::MaxRecords + 10);
    EXPECT_DOUBLE_EQ(silent.Plays().front().startTime, 10);
    silent.Stop(1, 99);  // dropped long ago: ignored
    silent.SetMute(silent.Plays().back().id, true);
    EXPECT_FALSE(silent.Plays().back().mutedNow) << "a stopped voice keeps its mute";
}

TEST_F(AudioSourceTest, ANewBackEndNeverHearsTheOldOnesVoices) {
    ASSERT_TRUE(speaker->isPlaying());
    // Speaker still holds a voice number from the old back end here, which the calls below must
    // not apply to the new one.
    AudioSystem::Of(engine).SetBackend(std::make_unique<SilentAudioBackend>());
    SilentAudioBackend* fresh = AudioSystem::Of(engine).Silent();
    ASSERT_NE(fresh, silent);
    bell->Play();  // the fresh back end's first voice: the same number the speaker's had
    speaker->SetMute(true);
    speaker->Stop();
    // Exactly one record also shows that the change of back end does not start Speaker's loop
    // again on the new one.
    ASSERT_EQ(fresh->Plays().size(), 1u);
    EXPECT_EQ(fresh->Plays()[0].source, "Bell");
    EXPECT_TRUE(fresh->Plays()[0].IsPlaying()) << "the speaker's stop reached no voice of the new back end";
    EXPECT_FALSE(fresh->Plays()[0].mutedNow);
}
