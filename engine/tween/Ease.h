#pragma once
// Ease: the curves that shape a tween's progress, and how a tween loops.

#include <cstdint>
#include <string_view>

namespace engine {

// Curves over progress 0..1 (0 at 0, 1 at 1). The Back curves overshoot (about 10 %) first or last.
enum class Ease : uint8_t {
    Linear = 0,
    InQuad = 1,
    OutQuad = 2,
    InOutQuad = 3,
    InCubic = 4,
    OutCubic = 5,
    InOutCubic = 6,
    InSine = 7,
    OutSine = 8,
    InOutSine = 9,
    InBack = 10,
    OutBack = 11,
    InOutBack = 12,
};
std::string_view EaseName(Ease ease);

// The curve's value at `t` (clamped to 0..1).
float EaseValue(Ease ease, float t);

// How a tween's passes follow each other: each from the start, or back and forth.
enum class LoopType : uint8_t { Restart = 0, Yoyo = 1 };
std::string_view LoopTypeName(LoopType type);

}  // namespace engine
