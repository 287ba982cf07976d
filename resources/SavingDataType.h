/*
 * Ties record kinds to fixed numbers and to text names, which ToString finds by handing the table
 * to EnumName.
 */
#pragma once
// SavingDataType: the keys of the saving manager's records. Saved by number.

#include <string_view>

#include "foundation/EnumNames.h"

namespace game {

enum class SavingDataType {
    // Keep existing numbers as they are: renumbering would make the number in an older save mean
    // another record.
    None = 0,
    General = 1,
    CraftItems = 2,
    Inventory = 3,
    ResourceProducers = 4,
    Quests = 5,
    Containers = 6,
    Units = 7,
    Tutorial = 8,
    BusinessImprovement = 9,
};

// A new enumerator needs its own row here, since nothing ties the table's length to the enum.
inline constexpr std::pair<SavingDataType, std::string_view> kSavingDataTypeNames[] = {
    {SavingDataType::None, "None"},
    {SavingDataType::General, "General"},
    {SavingDataType::CraftItems, "CraftItems"},
    {SavingDataType::Inventory, "Inventory"},
    {SavingDataType::ResourceProducers, "ResourceProducers"},
    {SavingDataType::Quests, "Quests"},
    {SavingDataType::Containers, "Containers"},
    {SavingDataType::Units, "Units"},
    {SavingDataType::Tutorial, "Tutorial"},
    {SavingDataType::BusinessImprovement, "BusinessImprovement"},
};

constexpr std::string_view ToString(SavingDataType type) { return EnumName(kSavingDataTypeNames, type); }

}  // namespace game
