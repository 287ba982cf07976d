#pragma once
// Approximately: the engine's approximate equality of two floats, used wherever a count is
// "zero within float tolerance": the difference is below the larger of 1e-6 times the larger
// magnitude and 8 times the smallest positive (denormal) float.

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

inline bool Approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

}  // namespace game
