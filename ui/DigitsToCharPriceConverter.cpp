#include "ui/DigitsToCharPriceConverter.h"

#include <fmt/format.h>

#include <cfenv>
#include <cmath>

namespace game {
namespace {

struct Scale {
    float threshold;  // single precision: 1e12f lies slightly below the exact power
    double divisor;
    bool singlePrecision;
    const char* suffix;
};

// Largest first.
constexpr Scale kScales[] = {
    {1e24f, 1e24, false, "AD"}, {1e21f, 1e21, false, "AC"}, {1e18f, 1e18, false, "AB"},
    {1e15f, 1e15, false, "AA"}, {1e12f, 1e12, false, "T"},  {1e9f, 1e9, false, "B"},
    {1e6f, 1e6, true, "M"},     {1e3f, 1e3, true, "K"},
};

}  // namespace

std::string DigitsToCharPriceConverter::Convert(float value, bool availableFree) {
    if (value == 0.0f && availableFree) return "FREE";
    double scaled = value;
    const char* suffix = "";
    for (const Scale& scale : kScales) {
        if (!(value >= scale.threshold)) continue;
        scaled = scale.singlePrecision ? static_cast<double>(value / static_cast<float>(scale.divisor))
                                       : static_cast<double>(value) / scale.divisor;
        suffix = scale.suffix;
        break;
    }
    // Halves to even: nearbyint follows the rounding mode, which must be the default one here.
    const int previousMode = std::fegetround();
    if (previousMode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(scaled * 10.0) / 10.0;
    if (previousMode != FE_TONEAREST) std::fesetround(previousMode);
    // fmt's "{}" is the shortest round-trip form and never follows the locale.
    return fmt::format("{}{}", rounded, suffix);
}

}  // namespace game
