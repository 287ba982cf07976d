// When routines resume and in which order, with many of them: waits set in a frame never resume in
// that frame, routines due in the same phase resume in start order whatever they wait for, and
// stopping one component's routines leaves every other routine as it was.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Stamps the text with the frame in which it is called, so an entry shows when the routine resumed
// and not when it was started.
std::string At(const std::string& what) { return what + "@" + std::to_string(Time::FrameCount()); }

// Each routine writes its label when it gets past its wait, which makes the journal a record of
// resume order. Labels are taken by value because the coroutine outlives the call that created it;
// a reference to a caller's temporary would dangle after the first wait.
struct Runner : Component {
    Journal* journal = nullptr;

    Routine Seconds(std::string label, float s) {
        co_await WaitForSeconds{s};
        journal->push_back(At(label));
    }
    Routine Frames(std::string label, int n) {
        // Each pass costs one frame: with n = 2, started before the first frame, the label is
        // written in frame 2. With n = 0 it would be written at once, inside the start call.
        for (int i = 0; i < n; ++i) co_await NextFrame{};
        journal->push_back(At(label));
    }
    Routine Until(std::string label, uint64_t frame) {
        co_await WaitUntil{[frame] { return Time::FrameCount() >= frame; }};
        journal->push_back(At(label));
    }
    Routine EndOfFrame(std::string label) {
        co_await WaitForEndOfFrame{};
        journal->push_back(At(label));
    }
    Routine Forever(std::string label) {
        // Has no end of its own, so it stays in the scheduler's running count until something
        // stops it.
        for (;;) {
            co_await NextFrame{};
            journal->push_back(At(label));
        }
    }
};

struct Fixture {
    // Comes before the engine so that it is destroyed after it; the runners hold pointers to it.
    Journal journal;
    Engine engine;
    Scene& scene = engine.CreateScene("S");
    Runner* Add(const std::string& name) {
        auto* r = scene.CreateGameObject(name)->AddComponent<Runner>();
        r->journal = &journal;
        return r;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Tick(0.02);
    }
};

}  // namespace

TEST(RoutineOrder, RoutinesDueInOnePhaseResumeInStartOrderWhateverTheyWaitFor) {
    Fixture f;
    Runner* a = f.Add("A");
    Runner* b = f.Add("B");
    // All of these are due in frame 2 (time 0.04); the later ones are due earlier by the clock.
    a->StartCoroutine(a->Seconds("seconds 0.04", 0.04f));
    // The starts alternate between the two components, so resuming component by component would
    // give a different order from the expected one.
    b->StartCoroutine(b->Frames("two frames", 2));
    a->StartCoroutine(a->Until("until frame 2", 2));
    b->StartCoroutine(b->Seconds("seconds 0.03", 0.03f));
    // Frame 1 ends its wait too early, at 0.02 s, and frame 2 at 0.04 s is the first to reach
    // 0.021. It shares that frame with the 0.03 and 0.04 waits, and sorting by due time would
    // wrongly put it ahead of them.
    a->StartCoroutine(a->Seconds("seconds 0.021", 0.021f));
    b->StartCoroutine(b->Seconds("seconds 0", 0.0f));  // due in frame 1
    f.Frames(3);
    EXPECT_EQ(f.journal, (Journal{"seconds 0@1", "seconds 0.04@2", "two frames@2", "until frame 2@2",
                                  "seconds 0.03@2", "seconds 0.021@2"}));
}

TEST(RoutineOrder, TimedWaitsResumeInTheFirstFrameTheirTimeIsReached) {
    // 60 routines on 3 components with waits of 0.01 + 0.02 k s: due in frame k + 1, in start order.
    Fixture f;
    Runner* runners[] = {f.Add("R0"), f.Add("R1"), f.Add("R2")};
    Journal expected;
    // Indexed by frame number. Frames 1 to 11 are used, and entry 0 stays empty.
    std::vector<Journal> perFrame(12);
    for (int i = 0; i < 60; ++i) {
        // Since 7 and 11 share no factor, k runs through 0 to 10 in a scattered order, and
        // routines started one after another fall due in different frames.
        const int k = (i * 7) % 11;
        const std::string label = "r" + std::to_string(i);
        Runner* r = runners[i % 3];
        // The waits end midway between two frames, so rounding cannot shift them. For i = 2, k is
        // 3 and the wait is 0.07 s: frame 3 is at 0.06, frame 4 at 0.08, so "r2@4" is expected.
        r->StartCoroutine(r->Seconds(label, 0.01f + 0.02f * static_cast<float>(k)));
        perFrame[static_cast<size_t>(k + 1)].push_back(label + "@" + std::to_string(k + 1));
    }
    // Within a frame the labels were added in start order, so joining the lists frame by frame
    // gives the complete expected journal.
    for (const Journal& frame : perFrame) expected.insert(expected.end(), frame.begin(), frame.end());
    f.Frames(12);
    EXPECT_EQ(f.journal, expected);
}

TEST(RoutineOrder, WaitsSetInAFrameNeverResumeInThatFrame) {
    struct Starter : Component {
        Runner* runner = nullptr;
        bool armed = false;
        void Update() override {
            if (!armed) return;
            // Disarmed before the starts, so that Update does this in one frame only and later
            // frames add no further routines.
            armed = false;
            runner->StartCoroutine(runner->Seconds("seconds 0 from Update", 0));
            runner->StartCoroutine(runner->Frames("next frame from Update", 1));
            // The condition already holds when the wait is set, and the routine must still wait
            // for the next frame's check.
            runner->StartCoroutine(runner->Until("until from Update", 0));
            runner->StartCoroutine(runner->EndOfFrame("end of frame from Update"));
        }
    };
    struct Chainer : Component {
        Runner* runner = nullptr;
        Journal* journal = nullptr;
        Routine Chain() {
            co_await NextFrame{};
            journal->push_back(At("chain"));
            // Started, and waits set, inside the routine phase: none of them runs again in it.
            runner->StartCoroutine(runner->Seconds("seconds 0 from a routine", 0));
            runner->StartCoroutine(runner->Frames("next frame from a routine", 1));
            runner->StartCoroutine(runner->EndOfFrame("end of frame from a routine"));
            // Set in the routine phase of frame 4, so it ends in frame 5. The end-of-frame wait
            // after it is set before the end phase of frame 5 and therefore resumes in that same
            // frame.
            co_await WaitForSeconds{0};
            journal->push_back(At("chain after seconds 0"));
            co_await WaitForEndOfFrame{};
            journal->push_back(At("chain at end of frame"));
            co_await WaitForEndOfFrame{};  // set in the end phase: the next frame's end
            journal->push_back(At("chain at the next end of frame"));
        }
    };
    Fixture f;
    Runner* runner = f.Add("Runner");
    auto* starter = f.scene.CreateGameObject("Starter")->AddComponent<Starter>();
    starter->runner = runner;
    f.Frames(1);  // Start
    starter->armed = true;
    f.Frames(2);
    // The end-of-frame wait was started last but comes first: its phase is still ahead in frame 2,
    // while the other three have to wait for frame 3.
    EXPECT_EQ(f.journal, (Journal{"end of frame from Update@2", "seconds 0 from Update@3", "next frame from Update@3",
                                  "until from Update@3"}));

    f.journal.clear();
    auto* chainer = f.scene.CreateGameObject("Chainer")->AddComponent<Chainer>();
    chainer->runner = runner;
    chainer->journal = &f.journal;
    chainer->StartCoroutine(chainer->Chain());
    f.Frames(3);
    // The chain started first, so it resumes first in frame 5.
    EXPECT_EQ(f.journal, (Journal{"chain@4", "end of frame from a routine@4", "chain after seconds 0@5",
                                  "seconds 0 from a routine@5", "next frame from a routine@5",
                                  "chain at end of frame@5", "chain at the next end of frame@6"}));
}

TEST(RoutineOrder, StoppingOneComponentsRoutinesLeavesTheOthersInOrder) {
    enum class How { DestroyObject, DestroyComponent, Disable, StopAllCoroutines };
    for (How how : {How::DestroyObject, How::DestroyComponent, How::Disable, How::StopAllCoroutines}) {
        SCOPED_TRACE(static_cast<int>(how));
        Fixture f;
        std::vector<Runner*> runners;
        for (int i = 0; i < 6; ++i) runners.push_back(f.Add("N" + std::to_string(i)));
        // Round by round, so the two routines of one component are six starts apart. Removing a
        // component then takes entries from the middle of the list in two places, where a mistake
        // in closing the gaps would disturb the order.
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < runners.size(); ++i)
                runners[i]->StartCoroutine(runners[i]->Forever("n" + std::to_string(i) + "." + std::to_string(round)));
        f.Frames(1);
        f.journal.clear();
        for (size_t i : {1u, 4u}) {
            Runner* r = runners[i];
            switch (how) {
                case How::DestroyObject: Destroy(&r->GetGameObject()); break;
                case How::DestroyComponent: Destroy(static_cast<Component*>(r)); break;
                case How::Disable: r->SetEnabled(false); break;
                case How::StopAllCoroutines: r->StopAllCoroutines(); break;
            }
        }
        // A destroyed object or component still lives through the frame that follows the call, so
        // its routines resume once more in frame 2. Disabling and StopAllCoroutines take effect at
        // once. That makes 12 + 8 entries in the deferred cases and 8 + 8 in the others.
        const bool deferred = how == How::DestroyObject || how == How::DestroyComponent;
        f.Frames(2);
        Journal expected;
        for (int frame = 2; frame <= 3; ++frame)
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < 6; ++i)
                    if ((i != 1 && i != 4) || (deferred && frame == 2))
                        expected.push_back("n" + std::to_string(i) + "." + std::to_string(round) + "@" +
                                           std::to_string(frame));
        EXPECT_EQ(f.journal, expected);
        // Four untouched runners with two routines each.
        EXPECT_EQ(f.engine.GetScheduler().RunningCount(), 8u);
    }
}

TEST(RoutineOrder, ARoutineStoppedOrDisabledEarlierInThePhaseDoesNotResume) {
    struct Stopper : Component {
        Runner* victim = nullptr;
        RoutineHandle handle;
        bool disable = false;
        Routine Run() {
            co_await NextFrame{};
            if (disable)
                victim->SetEnabled(false);
            else
                victim->StopCoroutine(handle);
        }
    };
    for (bool disable : {false, true}) {
        Fixture f;
        auto* stopper = f.scene.CreateGameObject("Stopper")->AddComponent<Stopper>();
        Runner* victim = f.Add("Victim");
        stopper->victim = victim;
        stopper->disable = disable;
        // Started before the victim, and both are due in frame 1, so by start order the stopper
        // acts first, when the victim is already due in the phase being run.
        stopper->StartCoroutine(stopper->Run());
        // The handle is stored after the stopper has started, which is early enough: Run reads it
        // only after its first wait.
        stopper->handle = victim->StartCoroutine(victim->Frames("victim", 1));
        f.Frames(3);
        EXPECT_TRUE(f.journal.empty()) << (disable ? "disabled" : "stopped") << " before its turn in the phase";
        EXPECT_EQ(f.engine.GetScheduler().RunningCount(), 0u);
    }
}

TEST(RoutineOrder, AHandleOfAnEndedRoutineNeverStopsALaterOne) {
    Fixture f;
    Runner* r = f.Add("R");
    RoutineHandle first = r->StartCoroutine(r->Frames("first", 1));
    f.Frames(1);
    ASSERT_FALSE(f.engine.GetScheduler().IsRunning(first));
    // Many starts and ends, so that the scheduler reuses what it can.
    for (int i = 0; i < 20; ++i) {
        // Each of these is stopped before a frame runs, so none writes to the journal, yet each
        // takes and gives back whatever the scheduler keeps for a routine.
        RoutineHandle h = r->StartCoroutine(r->Frames("churn", 1));
        r->StopCoroutine(h);
    }
    RoutineHandle second = r->StartCoroutine(r->Forever("second"));
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The handle is out of date by now. Even if second occupies the place that first once had, the
    // call must leave it running.
    r->StopCoroutine(first);
    EXPECT_FALSE(f.engine.GetScheduler().IsRunning(first));
    EXPECT_TRUE(f.engine.GetScheduler().IsRunning(second));
    f.Frames(1);
    EXPECT_EQ(f.journal, (Journal{"first@1", "second@2"}));
}

TEST(RoutineOrder, AWaitConditionMayStopItsOwnRoutine) {
    // The condition disables its component (which stops the routine waiting on it) and then still
    // reads what it captured.
    struct Quitter : Component {
        bool done = false;
        int checks = 0;
        Routine Run() {
            co_await WaitUntil{[this] {
                ++checks;
                SetEnabled(false);
                // Runs after the routine has been stopped, and reaches done through the captured
                // pointer. The scheduler must therefore keep the condition alive until the call
                // returns.
                return done;
            }};
            done = true;
        }
    };
    Engine engine;
    auto* q = engine.CreateScene("S").CreateGameObject("Q")->AddComponent<Quitter>();
    RoutineHandle h = q->StartCoroutine(q->Run());
    for (int i = 0; i < 3; ++i) engine.Tick(0.02);
    // One check in three frames: the stopped routine is not polled again, and done stays false
    // because the code after the wait never runs.
    EXPECT_EQ(q->checks, 1);
    EXPECT_FALSE(q->done);
    EXPECT_FALSE(engine.GetScheduler().IsRunning(h));
    EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
}
