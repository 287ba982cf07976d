/*
 * Keeps two maps under the same craft-item ID: pairs holds the values that are saved, items refers
 * to the live objects they came from. State enters through AddDataToPair and goes back through
 * GetCraftItemState. Both register the item, so the SaveDataObject overrides can refresh its list
 * just before the base writes.
 */
#include "resources/CraftItemsSavingData.h"

#include "resources/PlannerCraftedListener.h"
#include "world/AbstractCraftItem.h"

namespace game {


void CraftItemsSavingData::LoadData() {
    // The callback holds a weak pointer, so the subscription does not keep the record alive and
    // does nothing once it is gone. The record must be owned by a shared_ptr, or weak is empty
    // from the start.
    std::weak_ptr<AbstractSavingData> weak = weak_from_this();
    craftedListener.Follow([weak](AbstractCraftItem& item) {
        if (auto self = std::static_pointer_cast<CraftItemsSavingData>(weak.lock())) self->SaveCraftItemState(item);
    });
}

void CraftItemsSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    if (collectParams) ForEachPlannerCraftItem([this](AbstractCraftItem& item) { AddDataToPair(item); });
    if (isSave) SaveDataObject();
}

void CraftItemsSavingData::AddDataToPair(AbstractCraftItem& craftItem) {
    CraftItemData data;
    data.collectedList = craftItem.GetCollectedList();
    data.id = craftItem.GetID();
    data.isInImproveProgress = craftItem.isInImproveProgress;
    data.level = craftItem.level;
    data.name = craftItem.GetName();
    data.remainSeconds = craftItem.craftTimer.GetRemainSeconds();
    items.insert_or_assign(data.id, engine::Ref<AbstractCraftItem>(&craftItem));
    pairs.insert_or_assign(data.id, std::move(data));
}

void CraftItemsSavingData::TakeCollectedLists() {
    for (const auto& [id, ref] : items) {
        AbstractCraftItem* item = ref.Get();
        auto entry = pairs.find(id);
        // Refreshes the list alone; level, flag and seconds stay as AddDataToPair last took them.
        if (item && entry != pairs.end()) entry.value().collectedList = item->GetCollectedList();
    }
}

bool CraftItemsSavingData::SaveDataObject() {
    TakeCollectedLists();
    return AbstractSavingData::SaveDataObject();
}

bool CraftItemsSavingData::SaveDataObject(const std::string& key) {
    TakeCollectedLists();
    return AbstractSavingData::SaveDataObject(key);
}

void CraftItemsSavingData::SaveCraftItemState(AbstractCraftItem& craftItem) {
    AddDataToPair(craftItem);
    // False, because the one changed item was just collected and the planner's list need not be
    // walked.
    SaveData(false, true);
}

std::optional<CraftItemsSavingData::CraftItemData> CraftItemsSavingData::GetCraftItemState(
    AbstractCraftItem& craftItem) {
    auto it = pairs.find(craftItem.GetID());
    if (it == pairs.end()) return std::nullopt;
    items.insert_or_assign(craftItem.GetID(), engine::Ref<AbstractCraftItem>(&craftItem));
    const CraftItemData& data = it->second;
    craftItem.SetCollectedList(data.collectedList);
    craftItem.isInImproveProgress = data.isInImproveProgress;
    craftItem.level = data.level;
    // Name and remaining seconds are not applied to the item; the caller finds them in this copy.
    return data;
}

}  // namespace game
