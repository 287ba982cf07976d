#pragma once
// Timer: a countdown owned by the component that uses it; the owner calls TimerUpdate (once per
// physics step in counterFixedUpdate mode). Expiry calls the OnTimerReached listeners. The wall
// clock of dateTime mode is the engine's virtual clock (Time::UtcNow), so runs repeat exactly.
//
// Dropping listeners after expiry and looping work in the counter mode only; a looping restart
// sets the step count back to 1.

#include <chrono>
#include <memory>
#include <string>

#include "foundation/Action.h"

namespace game {

enum class TimerMode { dateTime = 0, counterFixedUpdate = 1 };

class Timer {
public:
    using Clock = std::chrono::system_clock;
    using Span = std::chrono::milliseconds;

    Timer(TimerMode mode = TimerMode::counterFixedUpdate, bool unsubscribeActionsAfterFinish = false,
          bool loop = false);
    // Reads expired once this timer is gone, so objects that follow it never touch a dead timer.
    // A copy is a new timer with a token of its own; assigning keeps the target's token.
    std::weak_ptr<void> LifetimeToken() const { return lifetime_.token; }

    float duration = -1;  // seconds; -1 when not started
    Clock::time_point startTime{};
    Clock::time_point endTime{};
    Span span{0};  // remaining time
    Action<> OnTimerReached;
    TimerMode timerMode;
    int timerCounter = 0;  // remaining physics steps
    bool loop;
    bool unsubscribeAllActions;
    int count = 1;  // steps consumed per update (a speed multiplier)

    bool isTimerActive() const { return active_; }
    bool isTimerDone() const { return done_; }

    // Keeps the start time of an earlier start; takes the virtual clock's now when none was set.
    void StartTimer(float duration, bool isResetTimerCounter);
    void StartTimer(float duration, int count, bool resetTimerCounter);
    void StartTimer(float duration, Clock::time_point startTime, int count, bool resetTimerCounter);
    // Drops all listeners, inactive, counter 0, duration -1 (done and paused flags unchanged).
    void StopTimer();
    void PauseTimer() { paused_ = true; }
    void ResumeTimer() { paused_ = false; }
    bool IsTimerPaused() const { return paused_; }
    // Inactive and not done; listeners, counter and duration kept, so a later start without reset
    // continues the remaining counter.
    void CancelTimer();
    void RestartTimer(int count);

    void TimerUpdate();

    // Seconds left, >= 0.
    float GetRemainSeconds() const;
    // Elapsed share of the duration (1 when the duration is not positive).
    float GetTimeNormalized() const;
    // Remaining share of the duration, not clamped (0 when the duration is not positive).
    float GetRemainTimeNormalized() const;
    // "hh:mm:ss" (3), "mm:ss" (2), "ss" (1); any other count gives "".
    std::string GetRemainUsualTime(int parametersCount) const;

private:
    static double StepSeconds();
    static Clock::time_point Now();
    void Expire();

    bool active_ = false;
    bool done_ = false;
    bool paused_ = false;
    struct Lifetime {
        std::shared_ptr<int> token = std::make_shared<int>(0);
        Lifetime() = default;
        Lifetime(const Lifetime&) {}
        Lifetime& operator=(const Lifetime&) { return *this; }
    };
    Lifetime lifetime_;
};

}  // namespace game
