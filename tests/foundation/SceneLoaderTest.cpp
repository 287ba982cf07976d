// The loading scene: which level it picks from the save files, and the bar's pace, through the
// real scene files, save files and loop.
#include <gtest/gtest.h>

#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "foundation/FoundationComponents.h"
#include "foundation/SceneLoader.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;

namespace {

// The data directory is declared before the engine, so it exists before the engine starts and is
// removed only after the engine has been destroyed. The components are registered in the
// constructor body, ahead of the scene load in Start.
struct LoaderFixture {
    testsupport::TempDataDir data;
    Engine engine{[] {
        EngineSettings s;
        s.contentDir = std::string(PARK_TEST_FIXTURES) + "/loader";
        return s;
    }()};
    LogCapture log;
    LoaderFixture() { RegisterFoundationComponents(ComponentRegistry::Global()); }
    // Write the save files before calling this, since the loader works from what is on disk. The
    // result is null if the scene holds no loader. EXPECT is used because ASSERT does not compile
    // in a function that returns a value.
    SceneLoader* Start(const char* loadingScene = "Loading Scene") {
        EXPECT_TRUE(SceneManager::LoadScene(loadingScene));
        return engine.GetActiveScene()->FindObjectOfType<SceneLoader>();
    }
    // Runs frames until the level is live; the number of frames it took.
    int RunUntilLoaded(const char* level, int maxFrames = 400) {
        // Counting starts at 1, so success is a positive number and -1 means the level never came.
        // Callers therefore check for greater than 0. The default limit of 400 frames is 8 s of
        // game time.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            engine.Tick(0.02);
            if (SceneManager::GetActiveSceneName() == level) return frame;
        }
        return -1;
    }
};

}  // namespace

TEST(SceneLoader, PicksTheLevelFromTheSaveFiles) {
    // The value -1 means that no index is written, so it cannot also stand for a saved index of
    // -1. The negative row uses -7 for that reason.
    struct Case {
        const char* what;
        const char* customKey;        // "customSavingDataKey" in CustomSavingData.es3, null: absent
        int defaultIndex;             // "sceneIndex" in the default file, -1: absent
        int snapshotIndex;            // "sceneIndex" in SaveFile_<key>.es3, -1: absent
        const char* expectedLevel;
        const char* expectedError;    // part of a logged error, null: none
    };
    const Case cases[] = {
        {"nothing saved: the first scene", nullptr, -1, -1, "Level A", nullptr},
        {"the default file's index", nullptr, 1, -1, "Level B", nullptr},
        {"an empty key reads the default file", "", 1, -1, "Level B", nullptr},
        {"a snapshot key reads its own file", "slot1", 0, 1, "Level B", nullptr},
        {"a snapshot without an index: 0", "slot1", 1, -1, "Level A", nullptr},
        {"an index past the list: logged, 0", nullptr, 5, -1, "Level A", "saved scene index 5 is outside"},
        {"a negative index: logged, 0", nullptr, -7, -1, "Level A", "saved scene index -7 is outside"},
        {"a key that leaves the data directory", "../../evil", 1, -1, "Level B", "does not make a safe file name"},
    };
    for (const Case& c : cases) {
        // A new fixture for each row gives it its own data directory and log, so the saves and
        // errors of one row cannot reach the next.
        LoaderFixture f;
        // An empty key is not null, so it is still written. That keeps the row with an empty key
        // apart from the rows with no key at all.
        if (c.customKey) SaveFiles::Save("customSavingDataKey", std::string(c.customKey), "CustomSavingData.es3");
        if (c.defaultIndex != -1) SaveFiles::Save("sceneIndex", c.defaultIndex);
        // A row with a snapshot index must also have a key, because the file name is built from
        // it: slot1 gives SaveFile_slot1.es3. In the slot1 rows the default file holds the other
        // index, so reading the wrong file would load the wrong level.
        if (c.snapshotIndex != -1)
            SaveFiles::Save("sceneIndex", c.snapshotIndex, std::string("SaveFile_") + c.customKey + ".es3");
        f.Start();
        EXPECT_GT(f.RunUntilLoaded(c.expectedLevel), 0) << c.what;
        if (c.expectedError)
            EXPECT_TRUE(f.log.HasPart(LogLevel::Error, c.expectedError)) << c.what;
        else
            EXPECT_EQ(f.log.Count(LogLevel::Error), 0u) << c.what;
    }
}

// The key comes from a file a player can edit: a newline in it must not forge a log line.
TEST(SceneLoader, AKeyThatMakesNoFileNameIsRefusedAndLoggedInAPrintableForm) {
    struct Case {
        const char* key;
        const char* logged;  // as it stands in the error
    };
    const Case cases[] = {
        {"\n[info] Saved", "the snapshot key '\\n[info] Saved' does not make a safe file name"},
        {"../\n[info] Saved", "the snapshot key '../\\n[info] Saved' does not make a safe file name"},
        {"\x1b[2J", "the snapshot key '\\x1b[2J' does not make a safe file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        LoaderFixture f;
        SaveFiles::Save("customSavingDataKey", std::string(c.key), "CustomSavingData.es3");
        // Index 1 is Level B, while the fallback for a missing index is 0, Level A. Reaching Level
        // B therefore shows that the default file was really read after the key was refused.
        SaveFiles::Save("sceneIndex", 1);
        f.Start();
        EXPECT_GT(f.RunUntilLoaded("Level B"), 0) << "the default save is loaded";
        EXPECT_TRUE(f.log.HasPart(LogLevel::Error, c.logged));
        // Every captured entry is searched, whatever its level, so a raw newline or escape
        // character in an info line would fail too.
        for (const LogEntry& e : f.log.Entries())
            EXPECT_EQ(e.message.find_first_of("\n\x1b"), std::string::npos) << "a raw key in: " << e.message;
    }
}

TEST(SceneLoader, TheBarNeverRunsAheadOfTheLoadAndTakesAtLeastASecond) {
    LoaderFixture f;
    SaveFiles::Save("sceneIndex", 1);  // Level B: many objects
    // Two objects a frame spread the many objects of Level B over many frames, so the load, and
    // not only the one-second minimum, holds the bar back.
    f.engine.GetService<SceneManager>().SetObjectsPerFrame(2);
    SceneLoader* loader = f.Start();
    // The loader goes away with the loading scene when the level takes over. This reference ends
    // the loop then, so the raw loader and icon pointers are read only while their scene lives.
    Ref<SceneLoader> alive(loader);
    Transform* icon = loader->barIconTr.Get();
    f.engine.Tick(0.02);  // Start: the icon goes to the empty end
    EXPECT_FLOAT_EQ(icon->GetLocalPosition().x, -100);
    EXPECT_FLOAT_EQ(icon->GetLocalPosition().y, 7) << "y kept";
    EXPECT_FLOAT_EQ(icon->GetLocalPosition().z, 0) << "z set to 0";

    // The frame that ran Start has already been counted.
    int frames = 1;
    float slowest = 1;
    while (alive && frames < 400) {
        // A progress of 0.9 counts as the whole load, the rest being activation, so 0.45 is a
        // share of 0.5. Before the operation exists the share is 0, which holds the bar at 0 as
        // well.
        const float loadShare = loader->operation ? loader->operation->progress / 0.9f : 0.0f;
        EXPECT_LE(loader->barProgress, std::max(loadShare, 0.0f) + 1e-5f) << "frame " << frames;
        // The icon runs from -100 to 100, so a bar progress of 0.25 puts it at -100 + 50 = -50.
        EXPECT_NEAR(icon->GetLocalPosition().x, -100 + loader->barProgress * 200, 1e-3);
        slowest = std::min(slowest, loadShare);
        f.engine.Tick(0.02);
        ++frames;
    }
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Level B");
    // One Start frame plus 50 frames of 0.02 s makes 51.
    EXPECT_GE(frames, 51) << "a full bar needs one second of frame time";
    EXPECT_LT(slowest, 0.5f) << "the load itself took a while, so the bar had to wait for it";
}

TEST(SceneLoader, TheBarShowsTheShareAsPercentAndIsFullWhenTheLevelActivates) {
    LoaderFixture f;
    SceneLoader* loader = f.Start();
    auto* bar = loader->progressBarUI.Get();
    Text* count = bar->countText.Get();
    Image* fill = bar->bar.Get();
    f.engine.Tick(0.02);
    // After the Start frame, 25 frames are half a second, and a bar that takes at least a second
    // should be near one half. The bounds of 0.3 and 0.7 leave room for a few frames either way.
    for (int i = 0; i < 25; ++i) f.engine.Tick(0.02);
    EXPECT_GT(fill->fillAmount, 0.3f);
    EXPECT_LT(fill->fillAmount, 0.7f);
    // The nearbyint call rounds halves to the even neighbour by default, the same way the bar
    // writes its text, so a value such as 42.5 cannot make the two disagree.
    EXPECT_EQ(count->text, fmt::format("{}%", std::nearbyint(bar->GetValue()))) << "whole percent";
    // The loop below runs until this reference turns false, which happens when the loading scene
    // is gone.
    Ref<Image> fillRef(fill);
    float lastFill = 0;
    std::string lastText;
    // Read late in each frame, before the loading scene goes.
    auto watch = f.engine.AddFrameEndCallback([&](double) {
        // Once the image is gone, fill and count dangle, so the callback leaves early. The two
        // locals then keep the values of the last frame in which the bar existed.
        if (!fillRef) return;
        lastFill = fill->fillAmount;
        lastText = count->text;
    });
    while (fillRef) f.engine.Tick(0.02);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Level A");
    EXPECT_FLOAT_EQ(lastFill, 1.0f) << "the level goes live in the frame the bar fills";
    EXPECT_EQ(lastText, "100%");
}

TEST(SceneLoader, ALevelThatCannotLoadLeavesItsErrorOnTheLoaderAndTheBarShort) {
    struct Case {
        const char* what;
        const char* loadingScene;
        std::vector<std::string> errorParts;  // in the loader's error text
        const char* logged;                   // the one error logged
    };
    const Case cases[] = {
        {"the level's file does not parse", "Loading Broken Level",
         {"Broken Level", "scenes/Broken Level.json: does not parse"},
         "LoadSceneAsync: cannot load scene 'Broken Level'"},
        {"the scene list is empty", "Loading Nothing", {"the scene list is empty"},
         "SceneLoader: the scene list is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderFixture f;
        SceneLoader* loader = f.Start(c.loadingScene);
        // The loader is dereferenced from here on, so a missing one has to end the test.
        ASSERT_NE(loader, nullptr);
        // Loading the scene alone must not report a failure. The failed state may appear only once
        // frames run.
        EXPECT_FALSE(loader->HasFailed());
        EXPECT_EQ(loader->GetLoadError(), "");
        int frames = 0;
        // The limit of 100 frames keeps a loader that never fails from hanging the test. The
        // assertion after the loop tells the two endings apart.
        while (!loader->HasFailed() && frames < 100) {
            f.engine.Tick(0.02);
            ++frames;
        }
        ASSERT_TRUE(loader->HasFailed()) << "still loading after " << frames << " frames";
        EXPECT_LE(frames, 3) << "the failure shows as soon as the load ends";
        for (const std::string& part : c.errorParts)
            EXPECT_NE(loader->GetLoadError().find(part), std::string::npos) << loader->GetLoadError();
        // Another 100 frames are 2 s, twice the time a full bar needs, so a bar that ran on time
        // alone would have filled by now. They also give a repeated error the chance to show in
        // the count below.
        for (int i = 0; i < 100; ++i) f.engine.Tick(0.02);
        EXPECT_EQ(SceneManager::GetActiveSceneName(), c.loadingScene) << "nothing replaced the loading scene";
        EXPECT_LT(loader->barProgress, 1.0f) << "the bar never fills for a level that is not there";
        EXPECT_EQ(f.log.Count(LogLevel::Error), 1u) << "logged once, not once a frame";
        EXPECT_TRUE(f.log.HasPart(LogLevel::Error, c.logged));
        EXPECT_TRUE(loader->HasFailed()) << "the failed state stays readable";
    }
}
