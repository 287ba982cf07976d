/*
 * Keeps one entry per craft item ID with its level, sublevel and name. LoadData applies nothing to
 * the items; it only starts following the crafted listener, and each item reported there is
 * recorded and saved. Stored state reaches an item when GetCraftItemState is called for it.
 */
#include "park/NewCraftItemsSavingData.h"

#include "resources/PlannerCraftedListener.h"
#include "world/AbstractCraftItem.h"
#include "world/ICraftItemSublevel.h"

namespace game {


void NewCraftItemsSavingData::LoadData() {
    // The callback holds the record weakly, so it neither keeps it alive nor runs on a destroyed
    // one.
    std::weak_ptr<AbstractSavingData> weak = weak_from_this();
    craftedListener.Follow([weak](AbstractCraftItem& item) {
        if (auto self = std::static_pointer_cast<NewCraftItemsSavingData>(weak.lock())) self->SaveCraftItemState(item);
    });
}

void NewCraftItemsSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    // Entries are not cleared first, so items the planner does not list keep their saved state.
    if (collectParams) ForEachPlannerCraftItem([this](AbstractCraftItem& item) { AddDataToPair(item); });
    if (isSave) SaveDataObject();
}

void NewCraftItemsSavingData::AddDataToPair(AbstractCraftItem& craftItem) {
    CraftItemData data;
    data.id = craftItem.GetID();
    data.level = craftItem.level;
    if (auto* sublevels = dynamic_cast<ICraftItemSublevel*>(&craftItem))
        data.sublevel = sublevels->GetSublevel();
    data.name = craftItem.GetName();
    pairs.insert_or_assign(data.id, std::move(data));
}

void NewCraftItemsSavingData::SaveCraftItemState(AbstractCraftItem& craftItem) {
    AddDataToPair(craftItem);
    // Collects nothing more: the other entries are written as they stand. While saving is off the
    // entry is still updated, but not written.
    SaveData(false, true);
}

std::optional<NewCraftItemsSavingData::CraftItemData> NewCraftItemsSavingData::GetCraftItemState(
    AbstractCraftItem& craftItem) const {
    auto it = pairs.find(craftItem.GetID());
    // An item without an entry is left unchanged.
    if (it == pairs.end()) return std::nullopt;
    const CraftItemData& data = it->second;
    craftItem.level = data.level;
    if (auto* sublevels = dynamic_cast<ICraftItemSublevel*>(&craftItem))
        sublevels->SetSublevel(data.sublevel);
    return data;
}

}  // namespace game
