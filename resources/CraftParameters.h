#pragma once
// CraftParameters: how a craft item's level prices grow and how long a level takes.

#include <vector>

namespace game {

struct CraftParameters {
    // A coefficient of its own for one level step.
    struct CoefOverride {
        int forLevel = 0;
        float coef = 0;

        bool operator==(const CoefOverride&) const = default;
        static void Describe(auto& f) { f("forLevel", &CoefOverride::forLevel)("coef", &CoefOverride::coef); }
    };

    float coef = 1;                               // price coefficient per level step
    std::vector<CoefOverride> coefOverridesList;  // design data; the code never adds to it
    float craftTime = 1;                          // seconds
    float levelIncrement = 0;

    bool operator==(const CraftParameters&) const = default;
    static void Describe(auto& f) {
        f("coef", &CraftParameters::coef)("coefOverridesList", &CraftParameters::coefOverridesList)(
            "craftTime", &CraftParameters::craftTime)("levelIncrement", &CraftParameters::levelIncrement);
    }
};

}  // namespace game
