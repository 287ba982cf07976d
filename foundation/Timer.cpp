/*
 * Counts a duration down, either in physics steps through timerCounter or by the engine's clock
 * against endTime, and calls the listeners when nothing is left. The StartTimer overloads that
 * take a count end in the two-argument one, which fills the fields of both modes. TimerUpdate then
 * refreshes the remaining time and ends the run through Expire. The read-outs use the values it
 * left, so they stand still between updates.
 */
#include "foundation/Timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"

namespace game {

Timer::Timer(TimerMode mode, bool unsubscribeActionsAfterFinish, bool loopTimer)
    : timerMode(mode), loop(loopTimer), unsubscribeAllActions(unsubscribeActionsAfterFinish) {
    OnTimerReached.SetOwnerName("Timer");
}

double Timer::StepSeconds() { return engine::Engine::Current().FixedDeltaTime(); }

Timer::Clock::time_point Timer::Now() { return engine::Engine::Current().UtcNow(); }

void Timer::StartTimer(float newDuration, bool isResetTimerCounter) {
    // Never given a start time: from now, not from the epoch (which would expire at once).
    if (startTime == Clock::time_point{}) startTime = Now();
    duration = newDuration;
    // Measured from startTime, not from now: 10 s with a start 4 s in the past leaves a span of 6
    // s. The step counter below does not look at the start time.
    endTime = startTime + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(newDuration));
    span = std::chrono::duration_cast<Span>(endTime - Now());
    active_ = true;
    if (timerCounter == 0 || isResetTimerCounter)
        // In single precision, as durations are floats: 0.7 s / 0.02 s is 35 steps, where the
        // double quotient of the float 0.7 (34.99999...) would truncate to 34.
        timerCounter = static_cast<int>(newDuration / static_cast<float>(StepSeconds()));
    done_ = false;
}

void Timer::StartTimer(float newDuration, int newCount, bool resetTimerCounter) {
    StartTimer(newDuration, Now(), newCount, resetTimerCounter);
}

void Timer::StartTimer(float newDuration, Clock::time_point start, int newCount, bool resetTimerCounter) {
    startTime = start;
    StartTimer(newDuration, resetTimerCounter);
    count = newCount;
}

void Timer::StopTimer() {
    OnTimerReached.Clear();
    active_ = false;
    timerCounter = 0;
    duration = -1;
}

void Timer::CancelTimer() {
    active_ = false;
    done_ = false;
}

void Timer::RestartTimer(int newCount) {
    if (duration == -1) return;
    timerCounter = 0;
    StartTimer(duration, newCount, true);
}

void Timer::TimerUpdate() {
    if (!active_ || paused_) return;
    if (timerMode == TimerMode::counterFixedUpdate) {
        if (timerCounter > 0) {
            timerCounter = std::max(0, timerCounter - count);
            // Keeps span in step with the counter for the normalized read-outs: 40 steps of 0.02 s
            // give 800 ms.
            span = Span(static_cast<int64_t>(StepSeconds() * timerCounter * 1000.0));
        }
        if (GetRemainSeconds() > 0) return;
        Expire();
        // Drops every listener, also those added during the call, as this mode promises.
        if (unsubscribeAllActions) OnTimerReached.Clear();
        // A listener that called StopTimer has set duration to -1, which ends the loop here.
        if (loop && duration != -1) {
            timerCounter = 0;
            StartTimer(duration, 1, true);
        }
        return;
    }
    span = std::chrono::duration_cast<Span>(endTime - Now());
    if (GetRemainSeconds() > 0) return;
    Expire();
}

void Timer::Expire() {
    // Both flags change before the call because a listener may start this timer again, as
    // SoundMusic's playlist does. Clearing active_ afterwards would cancel that new run.
    active_ = false;
    done_ = true;
    // The listeners present now are called; the list itself stays (see unsubscribeAllActions).
    OnTimerReached.Invoke();
}

float Timer::GetRemainSeconds() const {
    double seconds;
    if (timerMode == TimerMode::dateTime) {
        // Rounded up to whole seconds: 1200 ms reads as 2 and 1 ms still as 1, so the timer
        // expires only when no whole millisecond is left.
        seconds = std::ceil(static_cast<double>(span.count()) / 1000.0);
    } else {
        seconds = timerCounter * StepSeconds();
    }
    return static_cast<float>(std::max(0.0, seconds));
}

float Timer::GetTimeNormalized() const {
    if (!(duration > 0)) return 1.0f;
    return (duration - static_cast<float>(span.count()) / 1000.0f) / duration;
}

float Timer::GetRemainTimeNormalized() const {
    if (!(duration > 0)) return 0.0f;
    return (static_cast<float>(span.count()) / 1000.0f) / duration;
}

// For 90061 s, three parts give "01:01:01" with the full day dropped, two give "1501:01" and one
// gives "90061".
std::string Timer::GetRemainUsualTime(int parametersCount) const {
    const int64_t totalSeconds = std::max<int64_t>(0, span.count() / 1000);
    const int64_t hours = totalSeconds / 3600 % 24;  // hours of the day
    const int64_t totalHours = totalSeconds / 3600;
    const int64_t minutes = totalSeconds / 60 % 60;
    const int64_t seconds = totalSeconds % 60;
    switch (parametersCount) {
        case 3: return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
        case 2: return fmt::format("{:02}:{:02}", totalHours * 60 + minutes, seconds);
        case 1: return fmt::format("{:02}", (totalHours * 60 + minutes) * 60 + seconds);
        default: return {};
    }
}

}  // namespace game
