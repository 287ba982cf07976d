#pragma once
// StorageReserveType: which reservation a storage query counts: room reserved by collectors on
// their way to fill the storage, stock reserved by takers, or none. Numbered as saved.

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class StorageReserveType { fill = 0, take = 1, none = 2 };

inline constexpr std::pair<StorageReserveType, std::string_view> kStorageReserveTypeNames[] = {
    {StorageReserveType::fill, "fill"},
    {StorageReserveType::take, "take"},
    {StorageReserveType::none, "none"},
};

constexpr std::string_view ToString(StorageReserveType type) { return EnumName(kStorageReserveTypeNames, type); }

}  // namespace game
