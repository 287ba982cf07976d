// SceneManager: scenes by name from tests/fixtures/scenes/, at once and over frames, through the real loop.

#include <gtest/gtest.h>

#include <functional>

#include "SceneTestComponents.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

using namespace engine;
using namespace scenetest;

namespace {

// Counts its frames; journals waking and destruction.
class Ticker : public Component {
public:
    // Read from the scene file through Describe and put before each journal entry, so "loader"
    // gives "loader.Awake".
    std::string label;
    int updates = 0;
    static void Describe(Fields<Ticker>& f) { f("label", &Ticker::label); }
    void Awake() override { Journal().push_back(label + ".Awake"); }
    void Update() override { ++updates; }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
};

// Asks for another scene in its first Update and notes the active scene right after asking.
class Switcher : public Component {
public:
    std::string next;
    bool asked = false;
    static void Describe(Fields<Switcher>& f) { f("next", &Switcher::next); }
    void Update() override {
        // Update runs each frame but the request must be made once, or every further frame would
        // ask again.
        if (asked) return;
        asked = true;
        const bool ok = SceneManager::LoadScene(next);
        // LoadScene has only queued the change at this point, so the name is still that of the old
        // scene: "asked:Switch" means the call succeeded while "Switch" was active.
        Journal().push_back(std::string(ok ? "asked:" : "refused:") + SceneManager::GetActiveSceneName());
    }
    void OnDestroy() override { Journal().push_back("switcher.OnDestroy"); }
};

// "a" comes before "b" in the journal.
bool Before(const std::string& a, const std::string& b) {
    const auto& j = Journal();
    const auto ia = std::find(j.begin(), j.end(), a);
    const auto ib = std::find(j.begin(), j.end(), b);
    // Both ends are tested first, because a missing "b" gives end(), which would otherwise compare
    // as later than "a". With repeated entries the first of each counts.
    return ia != j.end() && ib != j.end() && ia < ib;
}

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The component types must be registered before a test loads a scene whose file names
        // them.
        RegisterTestComponents();
        ComponentRegistry::Global().Register<Ticker>("Ticker");
        ComponentRegistry::Global().Register<Switcher>("Switcher");
        // The journal is shared by all tests of the program, so entries left by an earlier one
        // must go.
        Journal().clear();
    }

    // The path must lead to an object with a Ticker in the active scene, as no step is checked for
    // null. The reference lasts only as long as that scene.
    const Ticker& TickerAt(std::string_view path) const {
        return *engine.GetActiveScene()->FindByPath(path)->GetComponent<Ticker>();
    }

    // Must stay above the manager, which is fetched from it: members are initialised in the order
    // of their declaration.
    Engine engine{FixtureSettings()};
    SceneManager& manager = engine.GetService<SceneManager>();
};

TEST_F(SceneManagerTest, LoadSceneOutsideAFrameReplacesTheLiveScenesAtOnce) {
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "");
    ASSERT_TRUE(SceneManager::LoadScene("Loading Scene")) << "a name with a space";
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
    // Awake has already run although no Tick was made, so the load is complete when LoadScene
    // returns.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loader.Awake"}));

    ASSERT_TRUE(SceneManager::LoadScene("Park"));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Park");
    // The old scene is destroyed before the new one wakes, so the two are never awake together.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loader.Awake", "loader.OnDestroy", "park.Awake"}));
    EXPECT_EQ(engine.Scenes().size(), 1u);
    const Scene& park = *engine.GetActiveScene();
    // The target must be the very object found at that path in this scene, not merely one that
    // looks like it.
    EXPECT_EQ(park.FindByPath("World/Gate")->GetComponent<Mover>()->target.Get(),
              park.FindByPath("World/KioskB/Queue/Spot"));
}

TEST_F(SceneManagerTest, LoadSceneInsideAFrameReplacesTheLiveScenesAtItsEnd) {
    ASSERT_TRUE(SceneManager::LoadScene("Switch"));
    // Drops what loading "Switch" may have journaled, so that the exact list below covers one
    // frame only.
    Journal().clear();
    engine.Tick(0.02);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"asked:Switch", "switcher.OnDestroy", "park.Awake"}))
        << "the old scene runs to the end of the frame; the new one is not live before";
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Park");
}

TEST_F(SceneManagerTest, FailedLoadSceneLeavesTheLiveSceneRunning) {
    ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("Missing"));
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "LoadScene: cannot load scene 'Missing': scenes/Missing.json: cannot open file"));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
    engine.Tick(0.02);
    // One Tick gives one update, so the failed load neither stopped the scene nor ran a frame of
    // its own.
    EXPECT_EQ(TickerAt("Loader").updates, 1);
}

TEST_F(SceneManagerTest, AsyncLoadHeldAtNineTenthsActivatesAtTheEndOfTheFrameItIsAllowed) {
    ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
    manager.SetObjectsPerFrame(4);  // Park has 15 objects: four frames of building
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Park");
    // Set before the first Tick, so the load has no chance to activate.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress, 0.0f);

    std::vector<float> progress;
    // Twelve frames are more than the load needs: one reads, four build and the other seven show
    // it being held.
    for (int frame = 0; frame < 12; ++frame) {
        engine.Tick(0.02);
        progress.push_back(op->progress);
    }
    EXPECT_FLOAT_EQ(progress[0], 0.1f) << "the first frame reads and parses";
    // An exact comparison of floats, so the load must set precisely 0.9f and not reach it by
    // adding up steps.
    const auto built = std::find(progress.begin(), progress.end(), 0.9f);
    ASSERT_NE(built, progress.end()) << "progress never reached 0.9";
    // Fifteen objects at four a frame are built as 4, 4, 4 and 3. With the reading frame at index
    // 0, the last building frame is index 4.
    EXPECT_EQ(built - progress.begin(), 4) << "one frame to read, four to build under the budget";
    // Compares indices 1 to 3, each with the one before it. The step to 0.9 itself is not
    // compared.
    for (auto p = progress.begin() + 1; p != built; ++p) EXPECT_GT(*p, *(p - 1)) << "progress rises while building";
    for (auto p = built; p != progress.end(); ++p) EXPECT_FLOAT_EQ(*p, 0.9f) << "held at 0.9";
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
    EXPECT_EQ(TickerAt("Loader").updates, 12) << "the current scene keeps running";
    EXPECT_FALSE(Journaled("park.Awake")) << "nothing of the held scene is live";

    // Setting the flag changes nothing by itself; the next Tick acts on it at its end.
    op->allowSceneActivation = true;
    engine.Tick(0.02);
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Park");
    EXPECT_TRUE(Before("loader.OnDestroy", "park.Awake"));
    EXPECT_EQ(engine.Scenes().size(), 1u);
    EXPECT_NE(engine.GetActiveScene()->FindByPath("World/KioskA/Sign/Board"), nullptr);
}

TEST_F(SceneManagerTest, AsyncLoadNotHeldActivatesInTheFrameItIsBuilt) {
    ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
    manager.SetObjectsPerFrame(4);
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Park");
    int frames = 0;
    // The limit ends the loop if the load never finishes, so the test fails on the count instead
    // of hanging.
    while (!op->isDone && frames < 20) {
        engine.Tick(0.02);
        ++frames;
    }
    // Activation costs no frame of its own: 1 + 4 = 5, the same frame in which the held load above
    // first reaches 0.9.
    EXPECT_EQ(frames, 5) << "one frame to read, four to build, activation at the end of the last";
    EXPECT_FALSE(op->failed);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Park");
}

TEST_F(SceneManagerTest, AsyncLoadsRunOneAtATimeInTheOrderAsked) {
    ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
    std::shared_ptr<AsyncOperation> park = SceneManager::LoadSceneAsync("Park");
    std::shared_ptr<AsyncOperation> next = SceneManager::LoadSceneAsync("Switch");
    park->allowSceneActivation = false;
    for (int i = 0; i < 5; ++i) engine.Tick(0.02);
    EXPECT_FLOAT_EQ(park->progress, 0.9f);
    // Exactly zero means that not even the reading of the second file has begun, since that alone
    // would give 0.1.
    EXPECT_EQ(next->progress, 0.0f) << "a held load holds the ones after it";
    park->allowSceneActivation = true;
    engine.Tick(0.02);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Park");
    EXPECT_FALSE(next->isDone);
    // The loop must stop in the frame that activates "Switch". Its Switcher asks for "Park" in its
    // first Update, so one more Tick would change the active scene and fail the last check.
    for (int i = 0; i < 5 && !next->isDone; ++i) engine.Tick(0.02);
    EXPECT_TRUE(next->isDone);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Switch");
}

TEST_F(SceneManagerTest, FailedAsyncLoadLogsEndsFailedAndLeavesTheCurrentSceneRunning) {
    struct Case {
        const char* name;
        const char* error;  // part of the operation's error and of the logged line
    };
    const Case cases[] = {
        {"Missing", "scenes/Missing.json: cannot open file"},
        {"Broken Park",  // fails after several frames of building, on its last reference
         "scenes/Broken Park.json: objects[0].children[3].components[0].target: no object at 'World/KioskC'"},
        {"../scenes/Park", "'../scenes/Park' is not a scene name"},
    };
    manager.SetObjectsPerFrame(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so the Loader's counter starts at zero and must be 10 after
        // the ten frames below.
        ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
        Journal().clear();
        LogCapture log;
        std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(c.name);
        for (int frame = 0; frame < 10; ++frame) engine.Tick(0.02);

        EXPECT_TRUE(op->isDone);
        EXPECT_TRUE(op->failed);
        // A failed operation is done but never reports full progress, so isDone alone does not
        // mean success.
        EXPECT_LT(op->progress, 1.0f);
        EXPECT_NE(op->error.find(c.error), std::string::npos) << op->error;
        EXPECT_TRUE(log.HasPart(LogLevel::Error, fmt::format("LoadSceneAsync: cannot load scene '{}': {}", c.name, c.error)))
            << (log.Entries().empty() ? "nothing logged" : log.Entries().back().message);
        EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
        EXPECT_EQ(engine.Scenes().size(), 1u);
        EXPECT_EQ(TickerAt("Loader").updates, 10) << "the current scene kept running";
        EXPECT_FALSE(Journaled("broken.Awake")) << "nothing of the failed scene went live";
    }
}

TEST_F(SceneManagerTest, ASceneBuiltHookThatThrowsAnythingFailsTheLoadOnce) {
    struct Case {
        const char* what;
        bool async;
        // A function rather than a stored exception, so that a case can throw any type, including
        // a plain int that no handler for std::exception would catch.
        std::function<void()> raise;
        const char* error;
    };
    const Case cases[] = {
        {"std exception, at once", false, [] { throw std::runtime_error("no gate"); },
         "a scene-built hook raised: no gate"},
        {"int, at once", false, [] { throw 7; }, "a scene-built hook raised an unknown exception"},
        {"std exception, over frames", true, [] { throw std::runtime_error("no gate"); },
         "a scene-built hook raised: no gate"},
        {"int, over frames", true, [] { throw 7; }, "a scene-built hook raised an unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the hook is added, or the hook would fail this load too. It also relies
        // on the hook of the previous case being gone, which ends with its handle at the close of
        // each iteration.
        ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
        int calls = 0;
        auto hook = engine.GetService<SceneReader>().AddSceneBuiltHook([&](Scene&) {
            ++calls;
            c.raise();
        });
        LogCapture log;
        // An escaping exception is turned into a failure of this case, so the remaining cases
        // still run.
        try {
            if (c.async) {
                std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Park");
                for (int frame = 0; frame < 10; ++frame) engine.Tick(0.02);
                EXPECT_TRUE(op->isDone);
                EXPECT_TRUE(op->failed);
                EXPECT_NE(op->error.find(c.error), std::string::npos) << op->error;
            } else {
                EXPECT_FALSE(SceneManager::LoadScene("Park"));
                // Gives the engine a frame in which a second attempt would show up in the count of
                // calls. The other branch has its ten frames for that.
                engine.Tick(0.02);
            }
        } catch (...) {
            ADD_FAILURE() << "the hook's exception escaped the scene manager";
        }
        EXPECT_EQ(calls, 1) << "a failed build is not tried again";
        EXPECT_TRUE(log.HasPart(LogLevel::Error, c.error))
            << (log.Entries().empty() ? "nothing logged" : log.Entries().back().message);
        // Exactly one error, so the failure is not logged again by another layer on its way out.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_EQ(SceneManager::GetActiveSceneName(), "Loading Scene");
        EXPECT_EQ(engine.Scenes().size(), 1u);
    }
}

}  // namespace

namespace {

// Uses no fixture, because the engine has to end inside the test while the journal can still be
// read.
TEST(SceneManagerShutdown, EngineEndsWithAHeldLoadWithoutWakingIt) {
    RegisterTestComponents();
    ComponentRegistry::Global().Register<Ticker>("Ticker");
    Journal().clear();
    {
        Engine engine(FixtureSettings());
        ASSERT_TRUE(SceneManager::LoadScene("Loading Scene"));
        std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Park");
        op->allowSceneActivation = false;
        for (int i = 0; i < 3; ++i) engine.Tick(0.02);
    }
    // Read after the block has destroyed the engine. The live scene gets its OnDestroy, while no
    // "park" entry appears at all, neither Awake nor OnDestroy.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"loader.Awake", "loader.OnDestroy"}))
        << "the held scene is dropped with the engine and never gets a callback";
}

}  // namespace
