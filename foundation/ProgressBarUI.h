#pragma once
// ProgressBarUI: a bar widget (loading bar, health and timer bars). SetValue fills the bar's
// images to value / maxValue and writes the value as text. It can follow a Timer: every physics
// step the bar shows the timer's elapsed share, and on expiry it runs what Init asked for.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UI.h"
#include "foundation/MainRefs.h"
#include "foundation/Timer.h"

namespace game {

class ProgressBarUI : public MainRefs {
public:
    engine::Ref<engine::Image> bar;       // sliced fill image, optional
    engine::Ref<engine::Image> barImage;  // optional
    engine::Ref<engine::Text> countText;  // optional
    bool isUsePercent = false;
    float maxValue = 100;
    int roundTo = 0;  // decimals of the text

    static void Describe(auto& f) {
        f("bar", &ProgressBarUI::bar)("barImage", &ProgressBarUI::barImage)("countText", &ProgressBarUI::countText)(
            "isUsePercent", &ProgressBarUI::isUsePercent)("maxValue", &ProgressBarUI::maxValue)(
            "roundTo", &ProgressBarUI::roundTo);
    }

    float GetValue() const { return value_; }
    void SetValue(float value);
    void SetText(float value);
    // The text SetText writes for `value` (rounded to roundTo decimals, halves to even).
    std::string FormatValue(float value) const;

    // Follows `timer`; on expiry destroys this bar's object (flag 2) or asks the interface root to
    // destroy the icon of `target` (flag 1; a missing target is an error at once). Other flags add
    // no expiry action.
    void Init(Timer& timer, int destroyFlag, engine::Transform* target);
    // Follows `timer`; on expiry invokes `action`.
    void Init(Timer& timer, std::function<void()> action);

    void FixedUpdate() override;

    // How the interface root destroys the icon over a target; set by the interface root.
    static std::function<void(engine::Transform& target)> destroyIconHandler;

private:
    void Follow(Timer& timer, std::function<void()> onExpiry);

    float value_ = 0;
    Timer* timer_ = nullptr;
    std::weak_ptr<void> timerAlive_;  // timer_ is used only while this holds
};

}  // namespace game
