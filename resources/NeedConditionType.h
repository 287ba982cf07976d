#pragma once
// NeedConditionType: what kind of condition a craft item's next level waits for: another item's
// level, resources in storages, or an inventory amount (none: nothing is needed).

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class NeedConditionType { none = 0, craftItem = 1, collectableResource = 2, inventory = 3 };

inline constexpr std::pair<NeedConditionType, std::string_view> kNeedConditionTypeNames[] = {
    {NeedConditionType::none, "none"},
    {NeedConditionType::craftItem, "craftItem"},
    {NeedConditionType::collectableResource, "collectableResource"},
    {NeedConditionType::inventory, "inventory"},
};

constexpr std::string_view ToString(NeedConditionType type) { return EnumName(kNeedConditionTypeNames, type); }

}  // namespace game
