// Routines and tasks on the real loop: waits, nesting, stopping with the owner, cancellation.
#include <gtest/gtest.h>

#include <array>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Note stamps an entry with the current frame, and 0 means before the first Tick. The routines
// write on both sides of their waits, so the journal shows which step ran in which frame.
struct Host : Component {
    Journal* journal = nullptr;
    void Note(const std::string& s) { journal->push_back(s + "@" + std::to_string(Time::FrameCount())); }

    Routine Seconds(float s) {
        Note("begin");
        co_await WaitForSeconds{s};
        Note("after");
    }
    Routine Frames() {
        Note("f0");
        co_await NextFrame{};
        Note("f1");
        co_await NextFrame{};
        Note("f2");
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame{};
        Note("eof");
        co_await WaitForEndOfFrame{};
        Note("eof2");
    }
    Routine Child() {
        Note("child-begin");
        co_await NextFrame{};
        Note("child-end");
    }
    Routine Parent() {
        Note("parent-begin");
        // The child's first step runs inside this await, and the parent goes on in the same frame
        // in which the child ends; nesting itself costs no frame.
        co_await Child();
        Note("parent-end");
    }
    Routine Failing() {
        // The wait makes the exception leave from a resumed step inside the loop, not from the
        // StartCoroutine call.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
    Routine Catching() {
        try {
            co_await Failing();
        } catch (const std::exception& e) {
            Note(std::string("caught ") + e.what());
        }
    }
    // Set by the tests between frames. The conditions capture this and not the value, so each
    // check reads the current state.
    bool flag = false;
    Routine Until() {
        co_await WaitUntil{[this] { return flag; }};
        Note("until");
    }
    // A condition whose captures do not fit in std::function's inner buffer: it lives on the heap.
    Routine UntilWithLargeCapture() {
        // The rest of the array is zero-filled. Only the first character is tested, so the
        // condition follows flag as long as the captured copy is intact.
        const std::array<char, 64> label{'x'};
        co_await WaitUntil{[this, label] { return flag && label[0] == 'x'; }};
        Note("until-large");
    }
    Routine Forever() {
        for (;;) {
            // Written before the wait, so the start itself gives one entry and each frame one
            // more: three entries after two frames.
            Note("tick");
            co_await NextFrame{};
        }
    }
};

struct Fixture {
    Journal journal;  // outlives the engine
    Engine engine;
    Host* host;
    Fixture() {
        host = engine.CreateScene("S").CreateGameObject("Host")->AddComponent<Host>();
        host->journal = &journal;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Tick(0.02);
    }
};

}  // namespace

TEST(Routine, RunsAtOnceUpToItsFirstWaitThenResumesPerFrame) {
    Fixture f;
    f.host->StartCoroutine(f.host->Frames());
    // No Tick has run yet: StartCoroutine itself carries the routine to its first wait.
    EXPECT_EQ(f.journal, (Journal{"f0@0"}));
    f.Frames(3);
    EXPECT_EQ(f.journal, (Journal{"f0@0", "f1@1", "f2@2"}));
    EXPECT_EQ(f.engine.GetScheduler().RunningCount(), 0u);
}

TEST(Routine, WaitForSecondsCountsScaledTime) {
    // Started before the first frame; frame 1 lasts 0 s, then frames of `frameTime`.
    struct Case {
        float seconds;
        double frameTime;
        double timeScale;
        const char* expectedAfter;
    };
    const Case cases[] = {
        {0.1f, 0.02, 1.0, "after@6"},  // frames 2..6 reach 0.1 s exactly
        {0.1f, 1.0 / 60, 1.0, "after@7"},
        {0.0f, 0.02, 1.0, "after@1"},   // never in the frame it was set, but the next one
        {0.1f, 0.02, 0.5, "after@11"},  // half speed
        {0.1f, 0.5, 1.0, "after@2"},    // one long frame
    };
    for (const Case& c : cases) {
        Fixture f;
        f.engine.SetTimeScale(c.timeScale);
        f.host->StartCoroutine(f.host->Seconds(c.seconds));
        // Frame 1 takes no time, so a wait of 0.1 s makes no progress in it. At 1/60 s per frame
        // six more frames are needed, which gives frame 7; at half speed each 0.02 s frame counts
        // 0.01 s, ten are needed, and the wait ends in frame 11.
        f.engine.Tick(0);
        // Stops as soon as the second entry is there. The limit of 20 keeps a wait that never ends
        // from hanging the test, and the slowest case needs only 10.
        for (int i = 0; i < 20 && f.journal.size() < 2; ++i) f.engine.Tick(c.frameTime);
        ASSERT_EQ(f.journal.size(), 2u) << c.seconds << " s at " << c.frameTime;
        EXPECT_EQ(f.journal[1], c.expectedAfter)
            << c.seconds << " s at frame time " << c.frameTime << " scale " << c.timeScale;
    }
}

TEST(Routine, EndOfFrameWaitsResumeInTheFrameTheyWereSet) {
    Fixture f;
    f.engine.Tick(0.02);
    f.host->StartCoroutine(f.host->EndOfFrame());  // set outside a frame: the next frame's end
    f.Frames(2);
    EXPECT_EQ(f.journal, (Journal{"eof@2", "eof2@3"})) << "a wait set in the end phase waits a frame";
}

TEST(Routine, NestedRoutinesRunInlineAndPassExceptionsUp) {
    Fixture f;
    f.host->StartCoroutine(f.host->Parent());
    EXPECT_EQ(f.journal, (Journal{"parent-begin@0", "child-begin@0"}));
    f.Frames(1);
    EXPECT_EQ(f.journal, (Journal{"parent-begin@0", "child-begin@0", "child-end@1", "parent-end@1"}));

    f.journal.clear();
    f.host->StartCoroutine(f.host->Catching());
    f.Frames(1);
    EXPECT_EQ(f.journal, (Journal{"caught boom@2"}));
}

TEST(Routine, AnUncaughtExceptionIsLoggedWithTheObjectName) {
    Fixture f;
    LogCapture log;
    f.host->StartCoroutine(f.host->Failing());
    // The throw comes in the first of these frames; the second shows that the loop still runs
    // after it.
    f.Frames(2);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Host: routine raised: boom"));
    EXPECT_EQ(f.engine.GetScheduler().RunningCount(), 0u);
}

TEST(Routine, WaitUntilChecksOncePerFrame) {
    Fixture f;
    f.host->StartCoroutine(f.host->Until());
    f.Frames(3);
    EXPECT_TRUE(f.journal.empty());
    // Three checks have failed by now. The next one is in frame 4, and the routine resumes in that
    // same frame.
    f.host->flag = true;
    f.Frames(1);
    EXPECT_EQ(f.journal, (Journal{"until@4"}));
}

TEST(Routine, ABracedWaitUntilWithALargeConditionIsFreedOnce) {
    Fixture f;
    f.host->StartCoroutine(f.host->UntilWithLargeCapture());
    // Two checks fail before the flag is set, so the condition and its heap-held captures must
    // survive repeated calls and still be intact for the third.
    f.Frames(2);
    f.host->flag = true;
    f.Frames(1);
    EXPECT_EQ(f.journal, (Journal{"until-large@3"}));
}

TEST(Routine, StopsWhenTheOwnerIsDisabledDeactivatedOrDestroyed) {
    enum class How { Disable, Deactivate, Destroy, StopOne, StopAll };
    for (How how : {How::Disable, How::Deactivate, How::Destroy, How::StopOne, How::StopAll}) {
        Fixture f;
        RoutineHandle h = f.host->StartCoroutine(f.host->Forever());
        f.Frames(2);
        ASSERT_EQ(f.journal.size(), 3u);
        switch (how) {
            case How::Disable: f.host->SetEnabled(false); break;
            case How::Deactivate: f.host->GetGameObject().SetActive(false); break;
            // Deferred, unlike the other cases: the routine ticks once more in frame 3 before the
            // object goes, which is the fourth entry.
            case How::Destroy: Destroy(&f.host->GetGameObject()); break;
            case How::StopOne: f.host->StopCoroutine(h); break;
            case How::StopAll: f.host->StopAllCoroutines(); break;
        }
        f.Frames(3);
        const size_t expected = how == How::Destroy ? 4u : 3u;  // a destroyed object lives out its frame
        EXPECT_EQ(f.journal.size(), expected) << "case " << static_cast<int>(how);
        EXPECT_FALSE(f.engine.GetScheduler().IsRunning(h));
        // Only these two cases leave a host that can be switched on again. After Destroy the
        // pointer dangles and must not be touched.
        if (how == How::Disable || how == How::Deactivate) {
            // Both switches are turned on whichever was off, so the component is fully active
            // again and only the stop itself keeps the routine from running.
            f.host->SetEnabled(true);
            f.host->GetGameObject().SetActive(true);
            f.Frames(2);
            EXPECT_EQ(f.journal.size(), 3u) << "a stopped routine does not come back";
        }
    }
}

TEST(Routine, CannotStartOnAnInactiveObject) {
    Fixture f;
    LogCapture log;
    f.host->GetGameObject().SetActive(false);
    // Calling Frames() only creates the routine. Its first step belongs to StartCoroutine, which
    // refuses here, so not even "f0" is written and the returned handle tests false.
    EXPECT_FALSE(f.host->StartCoroutine(f.host->Frames()));
    EXPECT_TRUE(f.journal.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(Routine, ARoutineMayStopItself) {
    struct SelfStopper : Component {
        int steps = 0;
        Routine Run() {
            for (;;) {
                ++steps;
                // The start makes steps 1 and frame 1 makes it 2. The coroutine is still executing
                // when it is stopped, so its state must last until it suspends at the wait below.
                // Without the stop, four frames would bring steps to 5.
                if (steps == 2) SetEnabled(false);  // stops this very routine mid-step
                co_await NextFrame{};
            }
        }
    };
    Engine engine;
    auto* s = engine.CreateScene("S").CreateGameObject("S")->AddComponent<SelfStopper>();
    s->StartCoroutine(s->Run());
    for (int i = 0; i < 4; ++i) engine.Tick(0.02);
    EXPECT_EQ(s->steps, 2);
    EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
}

// ---- tasks -----------------------------------------------------------------------------------

namespace {

struct Worker : Component {
    Journal* journal = nullptr;
    Task<int> Compute(int x) {
        // Two ticks of 0.02 s cover this delay. The result then goes to the awaiting task, which
        // turns 21 into 42.
        co_await Delay(0.04f);
        co_return x * 2;
    }
    Task<> Sequence() {
        journal->push_back("start");
        int v = co_await Compute(21);
        journal->push_back("got " + std::to_string(v));
        co_await NextFrame{};
        journal->push_back("end");
    }
    Task<> ThrowsCancelled() {
        co_await NextFrame{};
        // Passes while the owner is alive, so in the test below it is the explicit throw that ends
        // the task.
        GetCancellationTokenOnDestroy().ThrowIfCancellationRequested();
        throw OperationCanceledException();
    }
};

}  // namespace

TEST(Task, AwaitsChildrenForTheirResults) {
    Journal journal;
    Engine engine;
    auto* w = engine.CreateScene("S").CreateGameObject("W")->AddComponent<Worker>();
    w->journal = &journal;
    RunTask(w->Sequence(), w->GetCancellationTokenOnDestroy());
    for (int i = 0; i < 4; ++i) engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"start", "got 42", "end"}));
}

TEST(Task, EndsSilentlyWhenItsOwnerIsDestroyed) {
    Journal journal;
    Engine engine;
    LogCapture log;
    auto* w = engine.CreateScene("S").CreateGameObject("W")->AddComponent<Worker>();
    w->journal = &journal;
    RoutineHandle h = RunTask(w->Sequence(), w->GetCancellationTokenOnDestroy());
    // RunTask has already run the task up to its first wait, so "start" is in the journal. The
    // cancelled token must keep everything after it from running, without an error in the log.
    Destroy(&w->GetGameObject());
    for (int i = 0; i < 5; ++i) engine.Tick(0.02);
    EXPECT_EQ(journal, (Journal{"start"}));
    EXPECT_FALSE(engine.GetScheduler().IsRunning(h));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(Task, OperationCanceledIsSilentOtherErrorsAreLogged) {
    Journal journal;
    Engine engine;
    LogCapture log;
    auto* w = engine.CreateScene("S").CreateGameObject("W")->AddComponent<Worker>();
    w->journal = &journal;
    // The empty token cannot be cancelled, so the silence has to come from the type of the
    // exception.
    RunTask(w->ThrowsCancelled(), {}, "cancelled");
    // The lambda object is gone once this statement ends, while the task still waits for a frame.
    // That works because it captures nothing.
    RunTask([]() -> Task<> {
        co_await NextFrame{};
        throw std::runtime_error("bad number");
    }(), {}, "failing");
    for (int i = 0; i < 3; ++i) engine.Tick(0.02);
    EXPECT_EQ(log.Messages(LogLevel::Error), (std::vector<std::string>{"failing: routine raised: bad number"}));
}

TEST(Task, ATokenCancelledBeforeTheFirstStepRunsNothing) {
    Engine engine;
    CancellationSource source;
    source.Cancel();
    bool ran = false;
    // The flag is passed as a parameter because parameters are copied into the coroutine, whereas
    // captures would stay in the temporary lambda.
    RunTask([](bool* flag) -> Task<> {
        *flag = true;
        co_return;
    }(&ran), source.Token());
    // No Tick is needed: without the cancellation the body would have run inside RunTask.
    EXPECT_FALSE(ran);
}
