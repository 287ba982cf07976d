/*
 * Drives the bar's images and text from one number and can take that number from a Timer. Both
 * Init overloads end in Follow, which keeps the timer with its lifetime token and hooks up the
 * expiry action. From then on FixedUpdate sends the timer's normalized time through SetValue until
 * the timer is gone.
 */
#include "foundation/ProgressBarUI.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"

namespace game {

std::function<void(engine::Transform& target)> ProgressBarUI::destroyIconHandler;

namespace {

// Rounds to `decimals` places, halves to the even neighbour.
float RoundHalfEven(float value, int decimals) {
    // Negative decimals count as 0. Under the default rounding mode nearbyint sends ties to the
    // even side: 2.5 becomes 2 and 3.5 becomes 4.
    const double scale = std::pow(10.0, decimals < 0 ? 0 : decimals);
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

}  // namespace

void ProgressBarUI::SetValue(float value) {
    value_ = value;
    // A value of 25 with maxValue 100 fills 0.25; a maxValue of 0 gives an empty bar instead of a
    // division by zero.
    const float fill = maxValue != 0 ? value / maxValue : 0;
    if (auto* b = bar.Get()) b->SetFillAmount(fill);
    if (auto* b = barImage.Get()) b->SetFillAmount(fill);
    SetText(value);
}

std::string ProgressBarUI::FormatValue(float value) const {
    const float r = RoundHalfEven(value, roundTo);
    // Rounding comes before scaling: with maxValue 50 and roundTo 0, 12.4 becomes 12 and is shown
    // as 24%.
    if (isUsePercent) return fmt::format("{}%", maxValue != 100 ? r * 100 / maxValue : r);
    return fmt::format("{}", r);
}

void ProgressBarUI::SetText(float value) {
    if (auto* t = countText.Get()) t->text = FormatValue(value);
}

void ProgressBarUI::Follow(Timer& timer, std::function<void()> onExpiry) {
    timer_ = &timer;
    timerAlive_ = timer.LifetimeToken();
    if (!onExpiry) return;
    // The bar may die before the timer: the listener checks it first.
    timer.OnTimerReached.Add([self = engine::Ref<ProgressBarUI>(this), onExpiry = std::move(onExpiry)] {
        if (self) onExpiry();
    });
}

void ProgressBarUI::Init(Timer& timer, int destroyFlag, engine::Transform* target) {
    switch (destroyFlag) {
        case 2:
            // The raw this is reached only after Follow's listener has found the bar still alive.
            Follow(timer, [this] { engine::Destroy(&GetGameObject()); });
            break;
        case 1: {
            if (!target) {
                engine::Log::Error("ProgressBarUI {}: no target whose icon to destroy", GetName());
                Follow(timer, nullptr);
                break;
            }
            // Held as a Ref because the target may be destroyed before the timer expires; the
            // action then does nothing.
            engine::Ref<engine::Transform> t(target);
            Follow(timer, [t] {
                if (t && destroyIconHandler) destroyIconHandler(*t.Get());
            });
            break;
        }
        default: Follow(timer, nullptr); break;
    }
}

void ProgressBarUI::Init(Timer& timer, std::function<void()> action) { Follow(timer, std::move(action)); }

void ProgressBarUI::FixedUpdate() {
    if (!timer_) return;
    // The token is checked before timer_ is dereferenced. Once it has expired, the bar keeps its
    // last value.
    if (timerAlive_.expired()) {
        timer_ = nullptr;
        return;
    }
    SetValue(timer_->GetTimeNormalized());
}

}  // namespace game
