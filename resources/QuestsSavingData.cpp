/*
 * Stores quest states by tag, and counts a map that holds nothing but none values as empty.
 */
#include "resources/QuestsSavingData.h"

#include <algorithm>

namespace game {

void QuestsSavingData::ChangeQuestState(const std::string& fullTag, QuestProgressType type, bool save) {
    // Overwrites the state of a tag already present; a plain insert would keep the old one.
    questPair.insert_or_assign(fullTag, type);
    if (save) SaveData(false, true);
}

bool QuestsSavingData::IsDataEmpty() {
    return std::none_of(questPair.begin(), questPair.end(),
                        [](const auto& pair) { return pair.second != QuestProgressType::none; });
}

}  // namespace game
