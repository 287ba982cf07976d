// A WaitUntil condition may end the very routine that waits on it (by deactivating its object,
// disabling its component or stopping routines) and may start others: the waiting frame stays
// whole until the condition returns, the ended routine never resumes, and routines the condition
// started keep their own waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// How a condition ends its own routine.
enum class Ending { DeactivatesItsObject, DisablesItsComponent, StopsAllRoutines, StopsItsOwnHandle };

const char* Describe(Ending ending) {
    switch (ending) {
        case Ending::DeactivatesItsObject:
            return "deactivates its object";
        case Ending::DisablesItsComponent:
            return "disables its component";
        case Ending::StopsAllRoutines:
            return "stops all routines of its component";
        case Ending::StopsItsOwnHandle:
            return "stops its own handle";
    }
    return "?";
}

struct Waiter : Component {
    Ending ending = Ending::DeactivatesItsObject;
    bool armed = false;
    bool answer = false;  // what the condition returns after ending its routine
    RoutineHandle handle;
    int checks = 0;
    int seen = 0;
    std::string seenText;
    bool resumed = false;

    void End() {
        switch (ending) {
            case Ending::DeactivatesItsObject:
                GetGameObject().SetActive(false);
                break;
            case Ending::DisablesItsComponent:
                SetEnabled(false);
                break;
            case Ending::StopsAllRoutines:
                StopAllCoroutines();
                break;
            case Ending::StopsItsOwnHandle:
                StopCoroutine(handle);
                break;
        }
    }
    Routine Run() {
        int count = 7;
        std::string text(64, 'x');  // a frame local with memory of its own
        co_await WaitUntil{[this, &count, &text] {
            ++checks;
            if (!armed) return false;
            End();
            // The frame must still be whole here: the condition reads what it captured.
            seen = count;
            seenText = text;
            return answer;
        }};
        resumed = true;
    }
};

}  // namespace

TEST(WaitCondition, AConditionThatEndsItsOwnRoutineStillReadsItsFrameAndTheRoutineNeverResumes) {
    for (Ending ending : {Ending::DeactivatesItsObject, Ending::DisablesItsComponent, Ending::StopsAllRoutines,
                          Ending::StopsItsOwnHandle}) {
        for (bool answer : {false, true}) {
            SCOPED_TRACE(std::string("the condition ") + Describe(ending) + ", then answers " +
                         (answer ? "true" : "false"));
            Engine engine;
            auto* w = engine.CreateScene("S").CreateGameObject("Waiter")->AddComponent<Waiter>();
            w->ending = ending;
            w->answer = answer;
            w->handle = w->StartCoroutine(w->Run());
            ASSERT_TRUE(w->handle);
            engine.Tick(0.02);
            engine.Tick(0.02);
            ASSERT_EQ(w->checks, 2);
            w->armed = true;
            engine.Tick(0.02);
            EXPECT_EQ(w->checks, 3);
            EXPECT_EQ(w->seen, 7) << "the condition read its captured local";
            EXPECT_EQ(w->seenText, std::string(64, 'x'));
            EXPECT_FALSE(w->resumed) << "an ended routine resumed";
            EXPECT_FALSE(engine.GetScheduler().IsRunning(w->handle));
            EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
            for (int i = 0; i < 3; ++i) engine.Tick(0.02);
            EXPECT_EQ(w->checks, 3) << "the condition of an ended routine is checked again";
            EXPECT_FALSE(w->resumed);
        }
    }
}

namespace {

// Its first routine waits on a condition that, once armed, stops it and starts a second routine
// (which waits ten seconds), and then answers true or throws.
struct Restarter : Component {
    std::vector<std::string>* journal = nullptr;
    bool armed = false;
    bool throwAfterRestart = false;
    RoutineHandle first, second;

    Routine Second() {
        journal->push_back("second starts");
        co_await WaitForSeconds{10.0f};
        journal->push_back("second after 10 s @" + std::to_string(Time::FrameCount()));
    }
    Routine First() {
        co_await WaitUntil{[this] {
            if (!armed) return false;
            armed = false;
            StopCoroutine(first);
            second = StartCoroutine(Second());
            if (throwAfterRestart) throw std::runtime_error("after the restart");
            return true;
        }};
        journal->push_back("first resumed");
    }
};

}  // namespace

TEST(WaitCondition, ARoutineStartedByAConditionKeepsItsOwnWait) {
    for (bool throwAfterRestart : {false, true}) {
        SCOPED_TRACE(throwAfterRestart ? "the condition throws after the restart" : "the condition answers true");
        std::vector<std::string> journal;
        Engine engine;
        LogCapture log;
        auto* r = engine.CreateScene("S").CreateGameObject("Kiosk")->AddComponent<Restarter>();
        r->journal = &journal;
        r->throwAfterRestart = throwAfterRestart;
        r->first = r->StartCoroutine(r->First());
        engine.Tick(0.02);
        r->armed = true;
        engine.Tick(0.02);
        const uint64_t restartFrame = Time::FrameCount();
        EXPECT_EQ(journal, (std::vector<std::string>{"second starts"})) << "the second routine skipped its wait";
        EXPECT_FALSE(engine.GetScheduler().IsRunning(r->first));
        EXPECT_TRUE(engine.GetScheduler().IsRunning(r->second)) << "the second routine was ended with the first";
        EXPECT_EQ(log.HasPart(LogLevel::Error, "Kiosk: wait condition raised: after the restart"), throwAfterRestart);

        // Ten seconds of 0.02 s frames, and a few more: the second routine resumes once.
        for (int i = 0; i < 520; ++i) engine.Tick(0.02);
        const auto resumed = std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
            return line.rfind("second after 10 s", 0) == 0;
        });
        EXPECT_EQ(resumed, 1) << "the second routine resumed " << resumed << " times";
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "first resumed"), 0);
        ASSERT_EQ(journal.size(), 2u);
        const uint64_t at = std::stoull(journal[1].substr(journal[1].find('@') + 1));
        EXPECT_GE(at, restartFrame + 499) << "resumed before ten seconds had passed";
        EXPECT_LE(at, restartFrame + 501);
        EXPECT_EQ(engine.GetScheduler().RunningCount(), 0u);
    }
}
