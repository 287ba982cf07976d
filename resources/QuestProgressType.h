#pragma once
// QuestProgressType: the saved state of one quest, keyed by its full quest tag. Saved by number.

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

enum class QuestProgressType { none = 0, inProgress = 1, completed = 2, starting = 3 };

inline constexpr std::pair<QuestProgressType, std::string_view> kQuestProgressTypeNames[] = {
    {QuestProgressType::none, "none"},
    {QuestProgressType::inProgress, "inProgress"},
    {QuestProgressType::completed, "completed"},
    {QuestProgressType::starting, "starting"},
};

constexpr std::string_view ToString(QuestProgressType type) { return EnumName(kQuestProgressTypeNames, type); }

}  // namespace game
