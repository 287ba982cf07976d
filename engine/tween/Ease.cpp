/*
 * Maps a tween's linear progress to eased progress and gives printable names for the curve and
 * loop enums. All three functions are stateless switches over an enum with a fallback after the
 * switch, so a value outside the enum gives "?" or plain linear progress. TweenManager passes its
 * progress through EaseValue before a value or a sequence's time is set.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // overshoot of the Back curves (about 10 %)

}  // namespace

std::string_view EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
    }
    return "?";
}

std::string_view LoopTypeName(LoopType type) {
    switch (type) {
        case LoopType::Restart:
            return "Restart";
        case LoopType::Yoyo:
            return "Yoyo";
    }
    return "?";
}

// The Out curves are the In curves mirrored through `u`: OutQuad at 0.25 has u = 0.75 and gives 1
// - 0.5625 = 0.4375. Only the input is clamped; InBack at 0.5 gives about -0.088, so callers must
// accept results outside 0..1.
float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1 - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - u * u;
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * kPi)) / 2;
        case Ease::InBack:
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack:
            return 1 - u * u * ((kBack + 1) * u - kBack);
        case Ease::InOutBack: {
            // The larger factor makes up for each half being scaled by 1/2: at t = 0.25 the curve
            // dips to about -0.1.
            const float k = kBack * 1.525f;
            if (t < 0.5f) return (2 * t) * (2 * t) * ((k + 1) * 2 * t - k) / 2;
            const float v = 2 * t - 2;
            return (v * v * ((k + 1) * v + k) + 2) / 2;
        }
    }
    return t;
}

}  // namespace engine
