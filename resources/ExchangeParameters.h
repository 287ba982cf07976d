#pragma once
// ExchangeParameters: a recipe that turns input resources into units of another.

#include <vector>

#include "foundation/ResourceType.h"

namespace game {

struct ExchangeParameters {
    // One input of the recipe.
    struct FromType {
        ResourceType type = ResourceType::none;
        float needCountToUnit = 0;  // input needed per output unit

        bool operator==(const FromType&) const = default;
        static void Describe(auto& f) { f("type", &FromType::type)("needCountToUnit", &FromType::needCountToUnit); }
    };

    std::vector<FromType> fromTypes;
    ResourceType toType = ResourceType::none;
    float exchangeTime = 0;  // seconds per output unit

    bool operator==(const ExchangeParameters&) const = default;
    static void Describe(auto& f) {
        f("fromTypes", &ExchangeParameters::fromTypes)("toType", &ExchangeParameters::toType)(
            "exchangeTime", &ExchangeParameters::exchangeTime);
    }
};

}  // namespace game
