#pragma once
// NewCraftItemsSavingData: the park's craft-item record: per craft-item ID its level and sublevel.
// Saved under "NewCraftItemsSavingData" in the default file; registered as the CraftItems record.
//
// It follows the planner like the framework's craft-item record: LoadData subscribes
// SaveCraftItemState to the planner's OnItemCrafted (once per planner), so every finished level
// is written at once. It restores nothing by itself: each service asks for its state in its start
// step (GetCraftItemState), and items that keep the craft-item base's start step are given theirs
// there (ICraftItemStateRecord).

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "foundation/Action.h"
#include "resources/AbstractSavingData.h"
#include "resources/PlannerCraftedListener.h"
#include "resources/SaveForm.h"
#include "world/ICraftItemStateRecord.h"

namespace game {

class AbstractCraftItem;

class NewCraftItemsSavingData : public DescribedSavingData<NewCraftItemsSavingData>,
                                public ICraftItemStateRecord {
public:
    static constexpr std::string_view TypeName = "NewCraftItemsSavingData";

    struct CraftItemData {
        static constexpr std::string_view TypeName = "CraftItemData";
        int level = 0;
        int sublevel = 0;  // 0 for items without sublevels
        std::string id;
        std::string name;  // the item's object name

        bool operator==(const CraftItemData&) const = default;
        static void Describe(auto& f) {
            f("level", &CraftItemData::level)("sublevel", &CraftItemData::sublevel)("id", &CraftItemData::id)(
                "name", &CraftItemData::name);
        }
    };

    OrderedMap<std::string, CraftItemData> pairs;  // by craft-item ID

    static void Describe(auto& f) { f("pairs", &NewCraftItemsSavingData::pairs); }


    // Subscribes SaveCraftItemState to the planner's OnItemCrafted; nothing more when already
    // subscribed to that planner; nothing without a planner.
    void LoadData() override;
    // Nothing while saving is off; with collectParams AddDataToPair for every item of the
    // planner's craftItemsList, in order; writes at once when isSave.
    void SaveData(bool collectParams, bool isSave) override;
    // The item's level, sublevel (when it has sublevels), ID and object name under its ID,
    // replacing an older entry.
    void AddDataToPair(AbstractCraftItem& craftItem);
    // AddDataToPair, then SaveData(false, true).
    void SaveCraftItemState(AbstractCraftItem& craftItem);
    // None when the item's ID is not stored; else sets the item's level and, when it has
    // sublevels, its sublevel to the stored ones, and answers the entry.
    std::optional<CraftItemData> GetCraftItemState(AbstractCraftItem& craftItem) const;
    // GetCraftItemState for the craft-item base's start step (items without a start of their own).
    bool RestoreCraftItemState(AbstractCraftItem& craftItem) override {
        return GetCraftItemState(craftItem).has_value();
    }
    bool IsDataEmpty() override { return pairs.empty(); }
    void ResetData(bool /*flag*/) override { pairs.clear(); }

private:
    PlannerCraftedListener craftedListener;  // not saved
};

}  // namespace game
