#pragma once
// AbilityType: what a unit can do; the key of a unit's ability table.

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class AbilityType { none = 0, movement = 1, collect = 2, openContainer = 3, EmployyerWork = 4 };

inline constexpr std::pair<AbilityType, std::string_view> kAbilityTypeNames[] = {
    {AbilityType::none, "none"},
    {AbilityType::movement, "movement"},
    {AbilityType::collect, "collect"},
    {AbilityType::openContainer, "openContainer"},
    {AbilityType::EmployyerWork, "EmployyerWork"},
};

constexpr std::string_view ToString(AbilityType type) { return EnumName(kAbilityTypeNames, type); }

}  // namespace game
