/*
 * Binds a staff member to a service from either end: SetGoodsManager starts from the goods manager
 * and BindService from the craft item, and both reach the rest through the service's
 * ServiceRefsProvider. After BindService alone, the first GetGoodsManager call completes the
 * binding by way of SetGoodsManager, which also assigns the working index.
 */
#include "park/EmployyerWorkAbility.h"

#include <algorithm>

#include "park/Employyer.h"
#include "park/ServiceRefsProvider.h"
#include "resources/CollectAndCraftFunctions.h"

namespace game {

void EmployyerWorkAbility::SetGoodsManager(GoodsManager* manager) {
    if (manager) {
        int index = 0;
        if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get())
            for (const engine::Ref<AbstractUnit>& ref : planner->resourceCollectorsList) {
                auto* staff = dynamic_cast<Employyer*>(ref.Get());
                // Skips its own unit, so binding again to the same manager does not count its old
                // index.
                if (!staff || staff == GetUnit()) continue;
                auto other = staff->FindUnitAbility<EmployyerWorkAbility>(AbilityType::EmployyerWork);
                // Compares the stored reference, so staff bound only by BindService do not count
                // yet. Others with indexes 0 and 2 give 3: gaps are not filled.
                if (other && other->goodsManager.Get() == manager)
                    index = std::max(index, other->workingIndex + 1);
            }
        workingIndex = index;
    }
    // Stored for null too, which unbinds; the working index then keeps its last value.
    goodsManager = manager;
    if (!manager) return;
    if (auto* provider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*manager, true)) {
        unitPlace = provider->unitPlace;
        craftItem = provider->craftItem;
        if (AbstractCraftItem* item = craftItem.Get()) serviceID = item->GetID();
    }
}

GoodsManager* EmployyerWorkAbility::GetGoodsManager() {
    if (GoodsManager* bound = goodsManager.Get()) return bound;
    AbstractCraftItem* service = craftItem.Get();
    if (!service) return nullptr;
    auto* provider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*service, true);
    if (!provider || !provider->goodsManager) return nullptr;
    SetGoodsManager(provider->goodsManager.Get());
    return goodsManager.Get();
}

QueueUnitPlace* EmployyerWorkAbility::GetUnitPlace() const {
    return unitPlace.Get();
}

AbstractCraftItem* EmployyerWorkAbility::GetCraftItem() const {
    return craftItem.Get();
}

void EmployyerWorkAbility::BindService(AbstractCraftItem& service) {
    craftItem = &service;
    serviceID = service.GetID();
    if (auto* provider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(service, true))
        unitPlace = provider->unitPlace;
}

}  // namespace game
