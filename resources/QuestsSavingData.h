#pragma once
// QuestsSavingData: the state of every quest, keyed by its full quest tag. Saved under
// "QuestsSavingData" in the default file with the base's deferred save.
//
// AddQuestDatas (every quest of a quest system added as never started) needs the quest data and
// their block parts, and comes with the quest runtime.

#include <string>
#include <string_view>

#include "resources/AbstractSavingData.h"
#include "resources/QuestProgressType.h"
#include "resources/SaveForm.h"

namespace game {

class QuestsSavingData : public DescribedSavingData<QuestsSavingData> {
public:
    static constexpr std::string_view TypeName = "QuestsSavingData";

    OrderedMap<std::string, QuestProgressType> questPair;  // full quest tag -> state

    static void Describe(auto& f) { f("questPair", &QuestsSavingData::questPair); }

    // Sets (or adds) the state; when `save`, the base's deferred save.
    void ChangeQuestState(const std::string& fullTag, QuestProgressType type, bool save);
    // True when no stored state differs from none.
    bool IsDataEmpty() override;
    void ResetData(bool /*flag*/) override { questPair.clear(); }
};

}  // namespace game
