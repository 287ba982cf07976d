// Timers in both modes on the real physics steps, and one-shot listener lists.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "foundation/Timer.h"
#include "foundation/UnsubscribingDelegate.h"

using namespace engine;
using namespace game;

namespace {

// Owns a timer and advances it once per physics step, as the game's objects do.
struct TimerHost : Component {
    // Counts its own updates instead of reading a clock, so a test can predict the exact step at
    // which it expires.
    Timer timer{TimerMode::counterFixedUpdate};
    int updates = 0;
    // Holds the value of updates at the latest expiry; -1 means the timer has not expired yet.
    int expiredAt = -1;
    int expiries = 0;
    void FixedUpdate() override {
        // Counted before the timer is advanced, because the listener runs inside TimerUpdate and
        // reads this number: an expiry on the first step is recorded as 1, not 0.
        ++updates;
        timer.TimerUpdate();
    }
};

struct Fixture {
    // Declared before the engine because members are initialised in declaration order and the
    // engine is built from these settings; the host in turn needs the engine.
    EngineSettings settings = [] {
        EngineSettings s;
        s.startUtcMillis = 1'700'000'000'000;
        return s;
    }();
    Engine engine{settings};
    TimerHost* host = engine.CreateScene("S").CreateGameObject("T")->AddComponent<TimerHost>();
    Fixture() {
        // The listener keeps the fixture's address, so a fixture has to stay where it was
        // constructed.
        host->timer.OnTimerReached.Add([this] {
            host->expiredAt = host->updates;
            ++host->expiries;
        });
    }
    // Each tick of 0.02 s is one physics step, so 50 steps make one second; the expected numbers
    // in the tests rest on this.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Tick(0.02);
    }
};

}  // namespace

// The number of updates is duration / 0.02 / count, rounded up and at least one: 10 s is 500
// steps, and at count 2 that takes 250 updates. The cases 0.7 and 2.3 guard the rounding: as
// floats both lie slightly below their decimal value, so plain truncation would give 34 and 114
// steps.
TEST(Timer, CounterModeExpiresAfterDurationOverStepTimesCount) {
    struct Case {
        const char* what;
        float duration;
        int count;
        int expectedUpdate;
    };
    const Case cases[] = {
        {"500 steps at count 2", 10.0f, 2, 250},
        {"50 steps at count 1", 1.0f, 1, 50},
        {"shorter than one step", 0.01f, 1, 1},
        {"count larger than the steps left", 0.1f, 7, 1},
        {"0.7 s is 35 steps, not 34", 0.7f, 1, 35},
        {"2.3 s is 115 steps", 2.3f, 1, 115},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host->timer.StartTimer(c.duration, c.count, true);
        // Stops one step short of the expiry. Where one update is expected this runs no step at
        // all, and the two checks below see the timer as it was just started.
        f.Steps(c.expectedUpdate - 1);
        EXPECT_EQ(f.host->expiries, 0) << c.what;
        EXPECT_TRUE(f.host->timer.isTimerActive()) << c.what;
        f.Steps(1);
        EXPECT_EQ(f.host->expiredAt, c.expectedUpdate) << c.what;
        EXPECT_TRUE(f.host->timer.isTimerDone());
        EXPECT_FALSE(f.host->timer.isTimerActive());
        f.Steps(5);
        EXPECT_EQ(f.host->expiries, 1) << c.what << ": no loop, no second expiry";
    }
}

// The last argument of StartTimer decides whether the counter is loaded afresh (true) or goes on
// from where it stood (false).
TEST(Timer, StartingAgainWithoutResetKeepsTheRemainingCounter) {
    Fixture f;
    Timer& t = f.host->timer;
    t.StartTimer(1.0f, 1, true);  // 50 steps
    f.Steps(20);
    t.StartTimer(1.0f, 1, false);
    // 50 steps minus the 20 already taken.
    EXPECT_EQ(t.timerCounter, 30);
    t.CancelTimer();
    f.Steps(5);
    EXPECT_EQ(t.timerCounter, 30) << "a cancelled timer does not count";
    t.StartTimer(1.0f, 1, false);
    f.Steps(30);
    // 20 steps, 5 while cancelled and the remaining 30: the host counts its updates even when the
    // timer stands still.
    EXPECT_EQ(f.host->expiredAt, 55);
    // Unlike a start without reset, this loads the full duration again, 1 s or 50 steps.
    t.RestartTimer(1);
    EXPECT_EQ(t.timerCounter, 50);
}

TEST(Timer, LoopingRestartsWithCountOne) {
    Fixture f;
    Timer& t = f.host->timer;
    t.loop = true;
    t.StartTimer(0.1f, 5, true);  // 5 steps at count 5: expires at once
    f.Steps(1);
    EXPECT_EQ(f.host->expiries, 1);
    EXPECT_TRUE(t.isTimerActive());
    EXPECT_EQ(t.count, 1);
    // At count 1 the second round needs all five steps. Had the count of 5 been kept, the timer
    // would have expired on every one of them.
    f.Steps(5);
    EXPECT_EQ(f.host->expiries, 2);
}

TEST(Timer, DropAllAfterExpiryRemovesEveryListenerEvenThoseAddedDuringTheCall) {
    Fixture g;
    Timer& u = g.host->timer;
    u.unsubscribeAllActions = true;
    int late = 0;
    // Joins the fixture's own listener, and adds a third one while the list is being called.
    u.OnTimerReached.Add([&] { u.OnTimerReached.Add([&] { ++late; }); });
    u.StartTimer(0.04f, 1, true);
    g.Steps(2);
    EXPECT_EQ(g.host->expiries, 1);
    EXPECT_TRUE(u.OnTimerReached.Empty()) << "also the listener added during the call is dropped";
    // The timer still runs out after its two steps, but with an empty list there is nobody to
    // call, so both counters keep their values.
    u.StartTimer(0.04f, 1, true);
    g.Steps(2);
    EXPECT_EQ(g.host->expiries, 1);
    EXPECT_EQ(late, 0);
}

TEST(Timer, PauseStopAndNormalisedTimes) {
    Fixture f;
    Timer& t = f.host->timer;
    t.StartTimer(1.0f, 1, true);
    // 10 of 50 steps: 0.2 s have passed and 40 steps, 0.8 s, remain.
    f.Steps(10);
    EXPECT_FLOAT_EQ(t.GetRemainSeconds(), 0.8f);
    EXPECT_NEAR(t.GetTimeNormalized(), 0.2f, 1e-4);
    EXPECT_NEAR(t.GetRemainTimeNormalized(), 0.8f, 1e-4);
    t.PauseTimer();
    f.Steps(10);
    EXPECT_FLOAT_EQ(t.GetRemainSeconds(), 0.8f);
    // Stopping also empties the listener list and sets the duration to -1, so a stopped timer
    // needs its listeners added again.
    t.StopTimer();
    EXPECT_TRUE(t.IsTimerPaused()) << "stopping keeps the pause flag";
    EXPECT_TRUE(t.OnTimerReached.Empty());
    EXPECT_EQ(t.duration, -1);

    Timer zero;
    zero.StartTimer(0.0f, 1, true);
    EXPECT_EQ(zero.GetTimeNormalized(), 1.0f) << "no division by a zero duration";
    EXPECT_EQ(zero.GetRemainTimeNormalized(), 0.0f);
}

// This timer belongs to no host, so the test updates it by hand after each tick. The tick moves
// the clock and the update compares against it: 24 ticks are 0.48 s, the 25th reaches 0.5 s.
TEST(Timer, DateTimeModeFollowsTheVirtualClock) {
    Fixture f;
    Timer t(TimerMode::dateTime);
    int expired = 0;
    t.OnTimerReached.Add([&] { ++expired; });
    t.StartTimer(0.5f, 1, true);
    EXPECT_FLOAT_EQ(t.GetRemainSeconds(), 1.0f) << "rounded up";
    for (int i = 0; i < 24; ++i) {
        f.engine.Tick(0.02);
        t.TimerUpdate();
    }
    EXPECT_EQ(expired, 0);
    f.engine.Tick(0.02);
    t.TimerUpdate();
    EXPECT_EQ(expired, 1);
}

TEST(Timer, DateTimeModeStartedWithoutAStartTimeCountsFromNow) {
    struct Case {
        const char* what;
        int startedStepsAgo;  // an earlier start with an explicit start time; -1: none
        int expiresAfterSteps;
    };
    // In the second case the timer was started 20 steps earlier, so of the 50 steps in one second
    // only 30 are left.
    const Case cases[] = {
        {"no start time yet: from now", -1, 50},
        {"a start time set earlier is kept", 20, 30},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Steps(50);  // the virtual clock is one second past its start
        Timer t(TimerMode::dateTime);
        int expired = 0;
        t.OnTimerReached.Add([&] { ++expired; });
        if (c.startedStepsAgo >= 0) {
            t.StartTimer(5.0f, f.engine.UtcNow(), 1, true);
            f.Steps(c.startedStepsAgo);
        }
        // Read before the second start, since that call may set the start time itself.
        const Timer::Clock::time_point expectedStart =
            c.startedStepsAgo >= 0 ? t.startTime : f.engine.UtcNow();
        t.StartTimer(1.0f, true);
        EXPECT_EQ(t.startTime, expectedStart) << c.what;
        // An update before the clock moves again: a timer measuring from an unset start time would
        // already be over here.
        t.TimerUpdate();
        EXPECT_EQ(expired, 0) << c.what << ": not expired on its first update";
        for (int i = 1; i < c.expiresAfterSteps; ++i) {
            f.engine.Tick(0.02);
            t.TimerUpdate();
        }
        EXPECT_EQ(expired, 0) << c.what;
        f.engine.Tick(0.02);
        t.TimerUpdate();
        EXPECT_EQ(expired, 1) << c.what << ": expired one second after its start";
    }
}

TEST(Timer, RemainingTimeTexts) {
    Fixture f;
    Timer t(TimerMode::dateTime);
    struct Case {
        float seconds;
        int parts;
        const char* expected;
    };
    // 3725 s is 1 h, 2 min and 5 s. With two parts the hour is folded into the minutes (62), with
    // one part everything is seconds, padded to two digits. Part counts other than 1 to 3 give an
    // empty text.
    const Case cases[] = {
        {3725, 3, "01:02:05"}, {3725, 2, "62:05"}, {3725, 1, "3725"}, {65, 2, "01:05"}, {5, 1, "05"},
        {36000, 3, "10:00:00"}, {5, 4, ""}, {5, 0, ""},
    };
    for (const Case& c : cases) {
        t.StartTimer(c.seconds, 1, true);
        EXPECT_EQ(t.GetRemainUsualTime(c.parts), c.expected) << c.seconds << " s in " << c.parts << " parts";
    }
}

// The throwing listener sits between the fixture's and a later one, so the test shows that neither
// neighbour is affected.
TEST(Timer, AFailingListenerIsLoggedAndTheOthersRun) {
    Fixture f;
    LogCapture log;
    f.host->timer.OnTimerReached.Add([] { throw std::runtime_error("listener failed"); });
    int after = 0;
    f.host->timer.OnTimerReached.Add([&] { ++after; });
    f.host->timer.StartTimer(0.02f, 1, true);
    f.Steps(1);
    EXPECT_EQ(f.host->expiries, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Timer: listener raised: listener failed"));
}

TEST(UnsubscribingDelegate, OneShotsGoAfterTheirFirstCallOthersStay) {
    UnsubscribingDelegate d;
    std::vector<std::string> calls;
    d.AddListener([&] { calls.push_back("keep"); }, false);
    d.AddListener([&] { calls.push_back("once"); }, true);
    d.Invoke();
    d.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"keep", "once", "keep"}));
    EXPECT_EQ(d.Count(), 1u);
}

TEST(UnsubscribingDelegate, AOneShotAddedDuringInvokeWaitsForTheNextCall) {
    // The planner re-arms its listener from inside the call; it must not be lost.
    UnsubscribingDelegate d;
    int rearmed = 0;
    // Both listeners are one-shots: the outer one leaves after the first call, the inner one after
    // the second.
    d.AddListener([&] { d.AddListener([&] { ++rearmed; }, true); }, true);
    d.Invoke();
    EXPECT_EQ(rearmed, 0);
    EXPECT_EQ(d.Count(), 1u);
    d.Invoke();
    EXPECT_EQ(rearmed, 1);
    EXPECT_EQ(d.Count(), 0u);
}

TEST(UnsubscribingDelegate, RemovingDuringInvokeSkipsTheRemovedListener) {
    UnsubscribingDelegate d;
    int second = 0;
    ListenerId secondId = 0;
    // Only its address is used, as an identity for the listener; the value is never read.
    int target;
    // Captures the id by reference, because the second listener gets its id only after this one
    // has been added.
    d.AddListener([&] { d.RemoveListener(secondId); }, false, &target);
    secondId = d.AddListener([&] { ++second; }, true);
    d.Invoke();
    EXPECT_EQ(second, 0);
    ASSERT_EQ(d.GetListeners().size(), 1u);
    EXPECT_EQ(d.GetListeners()[0].target, &target);
}

// Followers hold a weak pointer to the timer's token and see it expire when that timer is
// destroyed. The token therefore must not be shared by copying or replaced by assignment.
TEST(Timer, ACopyIsANewTimerForItsFollowers) {
    auto original = std::make_unique<Timer>();
    std::weak_ptr<void> followed = original->LifetimeToken();
    Timer copy(*original);
    EXPECT_NE(copy.LifetimeToken().lock(), followed.lock()) << "the copy has a token of its own";
    Timer assigned;
    std::weak_ptr<void> assignedToken = assigned.LifetimeToken();
    assigned = *original;
    EXPECT_FALSE(assignedToken.expired()) << "assigning keeps the target's followers";
    original.reset();
    EXPECT_TRUE(followed.expired());
    EXPECT_FALSE(copy.LifetimeToken().expired());
}
