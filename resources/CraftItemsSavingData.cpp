#include "resources/CraftItemsSavingData.h"

#include "resources/CollectAndCraftFunctions.h"
#include "world/AbstractCraftItem.h"

namespace game {

CraftItemsSavingData::~CraftItemsSavingData() {
    // Its listener goes with it: the planner may outlive the record.
    if (CollectAndCraftFunctions* planner = followedPlanner.Get()) planner->OnItemCrafted.Remove(craftedListener);
}

void CraftItemsSavingData::LoadData() {
    CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get();
    if (!planner) return;  // nothing crafts in a level without a planner
    if (followedPlanner.Get() == planner) return;  // loading again must not save every craft twice
    if (CollectAndCraftFunctions* previous = followedPlanner.Get()) previous->OnItemCrafted.Remove(craftedListener);
    std::weak_ptr<AbstractSavingData> weak = weak_from_this();
    craftedListener = planner->OnItemCrafted.Add([weak](AbstractCraftItem* item) {
        auto self = std::static_pointer_cast<CraftItemsSavingData>(weak.lock());
        if (self && item) self->SaveCraftItemState(*item);
    });
    followedPlanner = planner;
}

void CraftItemsSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    if (collectParams)
        if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get())
            for (const engine::Ref<AbstractCraftItem>& ref : planner->craftItemsList)
                if (AbstractCraftItem* item = ref.Get()) AddDataToPair(*item);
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
    return data;
}

}  // namespace game
