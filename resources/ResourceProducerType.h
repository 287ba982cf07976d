#pragma once
// ResourceProducerType: how a saved resource producer comes back: `onScene` producers are part of
// the level and are found by ID, `loot` producers (an opened container's loot) are made again;
// `none` cannot be restored. Saved by number.

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class ResourceProducerType { none = 0, onScene = 1, loot = 2 };

inline constexpr std::pair<ResourceProducerType, std::string_view> kResourceProducerTypeNames[] = {
    {ResourceProducerType::none, "none"},
    {ResourceProducerType::onScene, "onScene"},
    {ResourceProducerType::loot, "loot"},
};

constexpr std::string_view ToString(ResourceProducerType type) { return EnumName(kResourceProducerTypeNames, type); }

}  // namespace game
