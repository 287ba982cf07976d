#pragma once
// CraftItemsSavingData: the framework's craft-item record: per craft-item ID its level, collected
// resources, whether assembling is under way and the craft timer's remaining seconds. Saved under
// "CraftItemsSavingData" in the default file; writes at once when asked.
//
// Collecting the items' states (SaveData with collectParams, AddDataToPair, SaveCraftItemState),
// restoring them (GetCraftItemState) and following the planner's crafted items (LoadData) need
// the craft items and the planner, and come with them.

#include <string>
#include <string_view>
#include <vector>

#include "resources/AbstractSavingData.h"
#include "resources/CollectablesItemCount.h"
#include "resources/SaveForm.h"

namespace game {

class CraftItemsSavingData : public DescribedSavingData<CraftItemsSavingData> {
public:
    static constexpr std::string_view TypeName = "CraftItemsSavingData";

    struct CraftItemData {
        static constexpr std::string_view TypeName = "CraftItemData";
        int level = 0;
        std::vector<CollectablesItemCount> collectedList;
        bool isInImproveProgress = false;
        std::string id;
        std::string name;          // the item's object name
        float remainSeconds = 0;   // the craft timer's remaining seconds, >= 0

        bool operator==(const CraftItemData&) const = default;
        static void Describe(auto& f) {
            f("level", &CraftItemData::level)("collectedList", &CraftItemData::collectedList)(
                "isInImproveProgress", &CraftItemData::isInImproveProgress)("id", &CraftItemData::id)(
                "name", &CraftItemData::name)("remainSeconds", &CraftItemData::remainSeconds);
        }
    };

    OrderedMap<std::string, CraftItemData> pairs;  // by craft-item ID

    static void Describe(auto& f) { f("pairs", &CraftItemsSavingData::pairs); }

    // Nothing while saving is off; writes at once when isSave.
    void SaveData(bool collectParams, bool isSave) override;
    // True when it holds entries (the sense the craft-item record has always had; nothing asks).
    bool IsDataEmpty() override { return !pairs.empty(); }
    void ResetData(bool /*flag*/) override { pairs.clear(); }
};

}  // namespace game
