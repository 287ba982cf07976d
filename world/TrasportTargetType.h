#pragma once
// TrasportTargetType: where a transport is bound (saved by number).

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class TrasportTargetType { none = 0, expedition = 1 };

inline constexpr std::pair<TrasportTargetType, std::string_view> kTrasportTargetTypeNames[] = {
    {TrasportTargetType::none, "none"},
    {TrasportTargetType::expedition, "expedition"},
};

constexpr std::string_view ToString(TrasportTargetType type) {
    return EnumName(kTrasportTargetTypeNames, type);
}

}  // namespace game
