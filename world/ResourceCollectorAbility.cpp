/*
 * Works out what the unit carries and how much more fits, from backpackList and the shared
 * planner's backpack item. Capacity is looked up again on each call, so a changed backpack level
 * shows in the next answer. A state request is answered to the asking observer alone.
 */
#include "world/ResourceCollectorAbility.h"

#include <algorithm>

#include "foundation/FloatCompare.h"
#include "resources/CollectAndCraftFunctions.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractUnit.h"

namespace game {

ResourceCollectorAbility::ResourceCollectorAbility(AbstractUnit* owner) : AbstractUnitAbility(owner) {
    SetAbilityType();
}

float ResourceCollectorAbility::GetCarriedCount(ResourceType type) const {
    for (const CollectablesItemCount& c : backpackList)
        if (c.resourceType == type) return c.count;
    return 0.0f;
}

void ResourceCollectorAbility::GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) {
    if (data.empty()) return;
    // The pointer form of any_cast yields null on a wrong type, so a request that doesn't start
    // with a ResourceType is ignored without an exception.
    const ResourceType* type = std::any_cast<ResourceType>(&data[0]);
    if (!type) return;
    // The cast fixes the type stored in the data: a reader must ask for IObjectObservable*, as
    // any_cast matches exact types only.
    observer.OnObjectObservableChanged(
        {CollectablesItemCount(*type, GetCarriedCount(*type)), static_cast<IObjectObservable*>(this)});
}

engine::Transform& ResourceCollectorAbility::GetObjectObservableTransform() { return GetUnit()->GetTransform(); }

float ResourceCollectorAbility::GetBackpackCapacity(ResourceType /*type*/) {
    CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get();
    AbstractCraftItem* backpack = planner ? planner->GetCraftItem(ResourceType::backpack) : nullptr;
    if (!backpack) return 0.0f;
    const std::shared_ptr<ICraftItemSOData> data = backpack->GetSOData();
    if (!data) return 0.0f;
    // A capacity of 5 at level 3 gives 15; level 0 gives 0.
    return data->GetValueByTag<float>("capacity") * static_cast<float>(backpack->level);
}

float ResourceCollectorAbility::GetBackpackFreeSpace(ResourceType type) {
    const float capacity = GetBackpackCapacity(type);
    float carried = 0.0f;
    for (const CollectablesItemCount& c : backpackList) carried += c.count;
    float free = capacity - carried;
    // Carrying 12 with a capacity of 10 gives -2, which becomes 0.
    if (Approximately(free, 0.0f) || free < 0) free = 0.0f;
    return std::min(free, capacity);
}

}  // namespace game
