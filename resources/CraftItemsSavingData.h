#pragma once
// CraftItemsSavingData: the framework's craft-item record: per craft-item ID its level, collected
// resources, whether assembling is under way and the craft timer's remaining seconds. Saved under
// "CraftItemsSavingData" in the default file; writes at once when asked.
//
// It follows the planner: LoadData subscribes SaveCraftItemState to the planner's OnItemCrafted
// (once however often the record loads), so every finished level is written at once. SaveData
// with collectParams first takes the state of every item of the planner's list. Craft items
// restore themselves from it in their start step (GetCraftItemState).
//
// An entry follows the item's own collected list: every write of the record (default file or
// snapshot) takes the list as the item holds it then, so deliveries after AddDataToPair are
// saved; an item that is gone keeps the list it had last. A restore gives the item a copy of the
// stored list, and the entry follows the item from then on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/Action.h"
#include "foundation/CollectablesItemCount.h"
#include "resources/AbstractSavingData.h"
#include "resources/PlannerCraftedListener.h"
#include "resources/SaveForm.h"

namespace game {

class AbstractCraftItem;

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


    // Subscribes SaveCraftItemState to the planner's OnItemCrafted; nothing more when already
    // subscribed to that planner; nothing without a planner.
    void LoadData() override;
    // Nothing while saving is off; with collectParams AddDataToPair for every item of the
    // planner's craftItemsList, in order; writes at once when isSave.
    void SaveData(bool collectParams, bool isSave) override;
    // The item's state under its ID (replacing an older entry): level, collected list,
    // in-progress flag, ID, object name and the craft timer's remaining seconds.
    void AddDataToPair(AbstractCraftItem& craftItem);
    // AddDataToPair, then SaveData(false, true).
    void SaveCraftItemState(AbstractCraftItem& craftItem);
    // None when the item's ID is not stored; else gives the item the stored collected list,
    // in-progress flag and level, and answers the entry. The entry follows the item from then on.
    std::optional<CraftItemData> GetCraftItemState(AbstractCraftItem& craftItem);
    // True when it holds entries (the sense the craft-item record has always had; nothing asks).
    bool IsDataEmpty() override { return !pairs.empty(); }
    void ResetData(bool /*flag*/) override {
        pairs.clear();
        items.clear();
    }
    // Both take every entry's collected list from its item first.
    bool SaveDataObject() override;
    bool SaveDataObject(const std::string& key) override;

private:
    // The entries' collected lists as their items hold them now.
    void TakeCollectedLists();

    OrderedMap<std::string, engine::Ref<AbstractCraftItem>> items;  // the item of each entry; not saved
    PlannerCraftedListener craftedListener;  // not saved
};

}  // namespace game
