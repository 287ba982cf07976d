#include "park/NewCraftItemsSavingData.h"

#include "resources/CollectAndCraftFunctions.h"
#include "world/AbstractCraftItem.h"
#include "world/ICraftItemSublevel.h"

namespace game {

NewCraftItemsSavingData::~NewCraftItemsSavingData() {
    // Its listener goes with it: the planner may outlive the record.
    if (CollectAndCraftFunctions* planner = followedPlanner.Get()) planner->OnItemCrafted.Remove(craftedListener);
}

void NewCraftItemsSavingData::LoadData() {
    CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get();
    if (!planner) return;                          // nothing crafts in a level without a planner
    if (followedPlanner.Get() == planner) return;  // loading again must not save every craft twice
    if (CollectAndCraftFunctions* previous = followedPlanner.Get())
        previous->OnItemCrafted.Remove(craftedListener);
    std::weak_ptr<AbstractSavingData> weak = weak_from_this();
    craftedListener = planner->OnItemCrafted.Add([weak](AbstractCraftItem* item) {
        auto self = std::static_pointer_cast<NewCraftItemsSavingData>(weak.lock());
        if (self && item) self->SaveCraftItemState(*item);
    });
    followedPlanner = planner;
}

void NewCraftItemsSavingData::SaveData(bool collectParams, bool isSave) {
    if (SavingIsOff()) return;
    if (collectParams)
        if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get())
            for (const engine::Ref<AbstractCraftItem>& ref : planner->craftItemsList)
                if (AbstractCraftItem* item = ref.Get()) AddDataToPair(*item);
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
    SaveData(false, true);
}

std::optional<NewCraftItemsSavingData::CraftItemData> NewCraftItemsSavingData::GetCraftItemState(
    AbstractCraftItem& craftItem) const {
    auto it = pairs.find(craftItem.GetID());
    if (it == pairs.end()) return std::nullopt;
    const CraftItemData& data = it->second;
    craftItem.level = data.level;
    if (auto* sublevels = dynamic_cast<ICraftItemSublevel*>(&craftItem))
        sublevels->SetSublevel(data.sublevel);
    return data;
}

}  // namespace game
