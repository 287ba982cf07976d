// The default content's sound and music: the park level's SoundMusic reports to the gate, its
// playlist and one-shot clips come from content/assets/audio/, and its loop template makes loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "foundation/Initializer.h"
#include "foundation/SoundMusic.h"
#include "park/GameContent.h"
#include "support/DefaultPark.h"

using namespace engine;
using namespace game;

TEST(SoundMusicContent, TheParkPlaysItsThemeAndItsSounds) {
    testsupport::DefaultPark defaultPark;
    // Everything below needs the loaded level, so a failed load ends the test here.
    ASSERT_TRUE(defaultPark.Load("Park", 0));
    Engine& engine = defaultPark.engine;
    LogCapture& log = defaultPark.log;
    engine.Tick(0.02);
    ASSERT_TRUE(SoundMusic::shared);
    SoundMusic& sound = *SoundMusic::shared;
    EXPECT_TRUE(engine.GetActiveScene()->FindObjectOfType<Initializer>()->isInitializeDone);
    ASSERT_EQ(sound.mainThemeSoundsList.size(), 3u);

    double playlistSeconds = 0;
    for (const SoundTypeClip& entry : sound.mainThemeSoundsList) {
        ASSERT_TRUE(entry.audioClip);
        // The bounds also matter for the run below. Under 20 s each, three clips need at most 3050
        // frames, and over 2 s each, the repeated first clip cannot end within the extra second.
        EXPECT_GT(entry.audioClip->Length(), 2) << entry.audioClip->GetName();
        EXPECT_LT(entry.audioClip->Length(), 20) << "short: " << entry.audioClip->GetName();
        playlistSeconds += entry.audioClip->Length();
    }
    // The extra second covers the wait before the music begins and still leaves time for the
    // fourth play to start, so the list is seen to wrap round to mainTheme0.
    for (int i = 0; i < static_cast<int>((playlistSeconds + 1) / 0.02); ++i) engine.Tick(0.02);
    SilentAudioBackend* silent = AudioSystem::Of(engine).Silent();
    std::vector<std::string> theme;
    for (const AudioPlayRecord& r : silent->PlaysOf("MainTheme")) theme.push_back(r.clip);
    EXPECT_EQ(theme, (std::vector<std::string>{"mainTheme0", "mainTheme1", "mainTheme2", "mainTheme0"}));

    // The playlist run is dropped from the record, so the checks below see only voices started
    // from here on.
    silent->Clear();
    for (SoundType type : {SoundType::clickBtn, SoundType::getCoins, SoundType::craftFinished})
        sound.PlaySound(type);
    std::vector<std::string> sounds;
    // One-shot sounds play on the source of the SoundMusic object itself, which is why they are
    // looked up under that name.
    for (const AudioPlayRecord& r : silent->PlaysOf("SoundMusic")) sounds.push_back(r.clip);
    EXPECT_EQ(sounds, (std::vector<std::string>{"clickBtn", "getCoins", "craftFinished"}));

    GameObject* bus = engine.GetActiveScene()->CreateGameObject("Bus");
    // The bus is the owner of the loop. The voice itself belongs to a separate object called
    // LoopSound.
    sound.PlayStopLoopSound(SoundType::cartLaunch, true, bus);
    ASSERT_EQ(silent->PlaysOf("LoopSound").size(), 1u);
    EXPECT_TRUE(silent->PlaysOf("LoopSound")[0].loop);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
