// Scenes made, added, unloaded and switched while the engine walks its live scenes (inside a
// frame, or a focus broadcast): they wait for the walk to end, through the real loop.
#include <gtest/gtest.h>

#include <algorithm>

#include "LifecycleJournal.h"

using namespace engine;
using namespace lifecycletest;

namespace {

// Entries are compared whole, so "made" and "made.Awake" are different entries and a partial name
// finds nothing.
bool Has(const Journal& journal, const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

// The phase from which a component of the first live scene makes a new scene.
enum class Phase { FixedUpdate, Update, LateUpdate, OnDestroy };

}  // namespace

// The checks inside the lambda run in the middle of a frame and those below the second Tick after
// it, so each case sees the new scene on both sides of going live.
TEST(SceneChange, ASceneMadeDuringAFrameExistsAtOnceAndGoesLiveAtItsEnd) {
    struct Case {
        const char* what;
        Phase phase;
        bool built;  // AddScene of a scene built with NewScene, else CreateScene
    };
    const Case cases[] = {
        {"CreateScene from FixedUpdate", Phase::FixedUpdate, false},
        {"CreateScene from Update", Phase::Update, false},
        {"AddScene from LateUpdate", Phase::LateUpdate, true},
        {"CreateScene from OnDestroy, while the destroy step walks the scenes", Phase::OnDestroy, false},
        {"AddScene from OnDestroy", Phase::OnDestroy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        // Two live scenes, so that growing the scene list during a walk would move it.
        Scene& first = engine.CreateScene("First");
        engine.CreateScene("Second");
        // Destroy takes this handle in the two OnDestroy cases.
        Ref<GameObject> maker(first.CreateGameObject("Maker"));
        Recorder* makerRecorder = AddRecorder(maker.Get(), journal, "maker");
        // This tick takes the maker through its own first-frame callbacks, so the journal cleared
        // next starts with them out of the way.
        engine.Tick(0.02);
        journal.clear();

        // Stays null if the callback never runs, which is checked after the tick before anything
        // reads through it.
        Scene* made = nullptr;
        // Runs later, from inside Tick, and captures by reference, so all it names must outlive
        // that call. The two branches differ in order: a scene from NewScene gets its object
        // before the engine owns it, one from CreateScene after. In the first branch the pointer
        // comes from what AddScene returns, as the unique_ptr has been moved from by then.
        auto make = [&] {
            if (c.built) {
                std::unique_ptr<Scene> scene = engine.NewScene("Made");
                AddRecorder(scene->CreateGameObject("Newcomer"), journal, "newcomer");
                made = &engine.AddScene(std::move(scene));
            } else {
                made = &engine.CreateScene("Made");
                AddRecorder(made->CreateGameObject("Newcomer"), journal, "newcomer");
            }
            EXPECT_FALSE(made->IsLive()) << "not live before the frame ends";
            EXPECT_EQ(engine.Scenes().size(), 2u) << "the live scenes do not change under the frame";
            EXPECT_EQ(made->FindByPath("Newcomer") != nullptr, true) << "the scene and its objects exist at once";
            // Marks this moment in the journal. It is pushed after the newcomer is added, so an
            // Awake given during creation would stand before it and break the three-entry tail
            // checked below.
            journal.push_back("made");
        };
        switch (c.phase) {
            case Phase::FixedUpdate: makerRecorder->onFixedUpdate = Once(make); break;
            case Phase::Update: makerRecorder->onUpdate = Once(make); break;
            case Phase::LateUpdate: makerRecorder->onLateUpdate = Once(make); break;
            // Destroy is called between frames but OnDestroy waits for the destroy step of the
            // next Tick. If it ran here, the scene would be made outside a frame and the IsLive
            // check in the lambda would fail.
            case Phase::OnDestroy:
                makerRecorder->onDestroy = Once(make);
                Destroy(maker);
                break;
        }
        engine.Tick(0.02);

        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsLive());
        ASSERT_EQ(engine.Scenes().size(), 3u);
        EXPECT_EQ(engine.Scenes().back().get(), made) << "added after the live ones";
        EXPECT_EQ(engine.GetActiveScene(), &first) << "the active scene stays";
        // The size must hold before the next check, because end() - 3 on a shorter journal would
        // point before its beginning.
        ASSERT_GE(journal.size(), 3u);
        // Only the tail is compared, since what the maker itself journals before it depends on the
        // phase.
        EXPECT_EQ(Journal(journal.end() - 3, journal.end()), (Journal{"made", "newcomer.Awake", "newcomer.OnEnable"}))
            << "the new scene wakes last, once the frame is over";
        journal.clear();
        engine.Tick(0.02);
        // Start waits for the new scene's first whole frame. The exact match also shows that Once
        // kept the maker from making a second scene, which would add another "made".
        EXPECT_EQ(journal, (Journal{"newcomer.Start"}));
    }
}

// Each case asks for its changes in a single Update and is judged by the names of the live scenes,
// their order and the active one after that one Tick.
TEST(SceneChange, ChangesAskedInOneFrameApplyInTheOrderAsked) {
    // What a case asks for, from Update of the live scene "Old".
    struct Asker {
        // The cases are built before any engine exists, so their lambdas receive the engine and
        // journal of the current case through this struct instead of capturing them.
        Engine& engine;
        Journal& journal;
        // A new scene with one journaling object.
        Scene& Create(const char* name) {
            Scene& s = engine.CreateScene(name);
            // The scene's name is also the recorder's label, so the scene "made" wakes as
            // "made.Awake", the entry looked for at the end.
            AddRecorder(s.CreateGameObject("Thing"), journal, name);
            return s;
        }
    };
    struct Case {
        const char* what;
        std::function<void(Asker&)> ask;
        std::vector<std::string> liveAfter;
        std::string activeAfter;
        bool madeWoke;  // "made" ever got Awake
    };
    const Case cases[] = {
        {"added, then unloaded: it never goes live", [](Asker& a) { a.engine.UnloadScene(a.Create("made")); },
         {"Old"}, "Old", false},
        {"added, then a switch: the switch unloads it before it ever goes live",
         [](Asker& a) {
             a.Create("made");
             // The switch comes second, so it takes away both "Old" and the waiting "made", and
             // only "Next" is left.
             a.engine.ReplaceScenes(a.engine.NewScene("Next"));
         },
         {"Next"}, "Next", false},
        {"a switch, then added: it goes live next to the new scene",
         [](Asker& a) {
             // The reverse order: the switch takes away only what was there before it, so "made",
             // asked for later, survives and stands second.
             a.engine.QueueSceneActivation(a.engine.NewScene("Next"));
             a.Create("made");
         },
         {"Next", "made"}, "Next", true},
        {"the live scene unloaded, then one added: the added one becomes active",
         [](Asker& a) {
             // "Old" is still the active scene in the middle of the frame, so the pointer is valid
             // here. Its removal leaves no active scene, and "made" takes the place when it goes
             // live.
             a.engine.UnloadScene(*a.engine.GetActiveScene());
             a.Create("made");
         },
         {"made"}, "made", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Engine engine;
        Scene& old = engine.CreateScene("Old");
        Recorder* recorder = AddRecorder(old.CreateGameObject("Asker"), journal, "asker");
        Asker asker{engine, journal};
        // The lambda refers to the loop's case and asker, which both live until the Tick below has
        // returned.
        recorder->onUpdate = Once([&] { c.ask(asker); });
        engine.Tick(0.02);

        std::vector<std::string> live;
        for (const auto& s : engine.Scenes()) live.push_back(s->GetName());
        EXPECT_EQ(live, c.liveAfter);
        ASSERT_NE(engine.GetActiveScene(), nullptr);
        EXPECT_EQ(engine.GetActiveScene()->GetName(), c.activeAfter);
        // The journal is not cleared in this test, so a scene that woke briefly and was then
        // unloaded would still be caught.
        EXPECT_EQ(Has(journal, "made.Awake"), c.madeWoke);
    }
}

TEST(SceneChange, TheFirstSceneMadeDuringAFrameBecomesActiveWhenItGoesLive) {
    Engine engine;
    Scene* made = nullptr;
    auto cb = engine.AddFrameEndCallback([&](double) {
        // Keeps it to one scene however often the callback runs.
        if (made) return;
        made = &engine.CreateScene("Made");
        EXPECT_EQ(engine.GetActiveScene(), nullptr) << "not active before it is live";
    });
    engine.Tick(0.02);
    EXPECT_EQ(engine.GetActiveScene(), made);
    EXPECT_TRUE(made->IsLive());
}

// The broadcast is sent outside Tick, so here it is the broadcast itself, not a frame, that holds
// the changes back.
TEST(SceneChange, ScenesUnloadedOrMadeDuringAFocusBroadcastChangeWhenItEnds) {
    Journal journal;
    Engine engine;
    Scene& first = engine.CreateScene("First");
    Scene& second = engine.CreateScene("Second");
    Recorder* a = AddRecorder(first.CreateGameObject("A"), journal, "a");
    AddRecorder(second.CreateGameObject("B"), journal, "b");
    Scene* made = nullptr;
    // "A" is told first and unloads the scene of "B" before "B" has had its turn, yet "B" must
    // still hear the broadcast.
    a->onFocus = Once([&] {
        engine.UnloadScene(second);
        made = &engine.CreateScene("Made");
        AddRecorder(made->CreateGameObject("C"), journal, "c");
        EXPECT_FALSE(made->IsLive());
    });
    engine.Tick(0.02);
    journal.clear();

    engine.SendApplicationFocus(false);
    EXPECT_EQ(journal, (Journal{"a.Focus", "b.Focus", "b.OnDisable", "b.OnDestroy", "c.Awake", "c.OnEnable"}))
        << "every scene live when the broadcast began hears it; the changes come after";
    ASSERT_EQ(engine.Scenes().size(), 2u);
    // "Second" has left the list, so the new scene moves up to index 1.
    EXPECT_EQ(engine.Scenes()[1].get(), made);
    EXPECT_TRUE(made->IsLive());
}

TEST(SceneChange, ObjectsMadeByOnDestroyWhileASceneUnloadsAreToldAndFreedToo) {
    Journal journal;
    Engine engine;
    // Counted after the engine exists and before the scene does, so the final comparison covers
    // just what the scene brought in.
    const size_t before = Object::LiveCount();
    Scene& scene = engine.CreateScene("Level");
    Recorder* a = AddRecorder(scene.CreateGameObject("A"), journal, "a");
    // The object is added to the very scene that is being torn down, while its teardown is under
    // way.
    a->onDestroy = Once([&] { AddRecorder(scene.CreateGameObject("Late"), journal, "late"); });
    engine.Tick(0.02);
    journal.clear();

    // No frame is running, so the unload is complete when the call returns and no Tick is needed
    // before the checks.
    engine.UnloadScene(scene);
    EXPECT_EQ(journal, (Journal{"a.OnDisable", "a.OnDestroy", "late.Awake", "late.OnEnable", "late.OnDisable",
                                "late.OnDestroy"}))
        << "an object made while its scene goes is destroyed as the others, not dropped untold";
    EXPECT_EQ(Object::LiveCount(), before);
}
