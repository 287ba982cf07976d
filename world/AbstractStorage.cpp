/*
 * Turns a craft item into a store whose collectedList is its lasting stock, with capacity growing
 * by level. Deliveries, takes and upgrade payments change the stock and announce the new amount to
 * observers and on the event bus. Reservations are kept apart from the stock: takes per target
 * transform, fills as one sum per type. They move no resources and only lower what the space and
 * stock queries answer. Reserving and releasing must therefore be paired by the caller, with the
 * same target for a take.
 */
#include "world/AbstractStorage.h"

#include <algorithm>

#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "foundation/FloatCompare.h"
#include "world/AbstractUnit.h"
#include "world/ResourceCollectorAbility.h"

namespace game {

// The stock is read after the change and sent as an absolute amount, not a difference. Call this
// only once collectedList is up to date.
void AbstractStorage::AnnounceStock(ResourceType type) {
    const float stock = GetAlreadyCollectedResource(type);
    OnObjectObservableChanged.Invoke({CollectablesItemCount(type, stock), static_cast<IObjectObservable*>(this)});
    StorageChangedResourcesEvnt changed;
    changed.type = type;
    changed.count = stock;
    changed.storageSender = this;
    EventBus::Publish(changed);
    UpdateVisualStorageResourceCount(type, stock);
}

void AbstractStorage::ReceiveResource(ResourceType resourceType, float count, bool reduceInCollectingResource) {
    // The base adds the delivery to collectedList first; announcing before that would send the old
    // stock.
    AbstractCraftItem::ReceiveResource(resourceType, count, reduceInCollectingResource);
    AnnounceStock(resourceType);
}

// Taking leaves reservations as they are, so a taker that had reserved the amount must also
// release it. Otherwise it keeps lowering what others can get.
void AbstractStorage::TakeStorageResource(ResourceType type, float count) {
    SpendResource(type, count);
    AnnounceStock(type);
}

// The base version, which empties the list, is deliberately not called: a storage pays the price
// and keeps the rest. With 30 in stock and a price of 23, 7 remain. The level has already risen,
// so these are the prices of the level just reached, and without a data asset nothing is paid.
void AbstractStorage::OnAssemblingCompleteProcedure() {
    const std::shared_ptr<ICraftItemSOData> data = GetSOData();
    if (!data) return;
    for (const CollectablesItemCount& price : GetCraftPrices1(level, data->GetIPricesFromNeedResourceList(), false)) {
        auto entry = std::find_if(collectedList.begin(), collectedList.end(), [&](const CollectablesItemCount& c) {
            return c.resourceType == price.resourceType;
        });
        if (entry == collectedList.end()) continue;  // nothing of it in stock to pay with
        entry->count -= price.count;
        if (Approximately(entry->count, 0.0f) || entry->count < 0) entry->count = 0;
        // The amount is copied before the listeners run, since one of them could change
        // collectedList and invalidate the entry.
        const float stock = entry->count;
        OnResourceCountChanged.Invoke(price.resourceType, stock);
        OnObjectObservableChanged.Invoke(
            {CollectablesItemCount(price.resourceType, stock), static_cast<IObjectObservable*>(this)});
        StorageChangedResourcesEvnt changed;
        changed.type = price.resourceType;
        changed.count = stock;
        changed.storageSender = this;
        EventBus::Publish(changed);
    }
}

// Only the type is checked, not the level. An unbuilt storage can answer true here while its
// capacity is still 0.
bool AbstractStorage::CanStorageKeepThisResource(ResourceType type) const {
    return std::any_of(resourceTypeList.begin(), resourceTypeList.end(),
                       [&](const CollectablesItemCount& c) { return c.resourceType == type; });
}

float AbstractStorage::GetStorageCapacity(ResourceType type) const {
    // The listed count is the capacity per level: 50 at level 3 gives 150, and level 0 gives 0.
    for (const CollectablesItemCount& c : resourceTypeList)
        if (c.resourceType == type) return c.count * static_cast<float>(level);
    return 0.0f;
}

// A taker destroyed before releasing would otherwise hold its share for good. erase returns the
// next position, so the iterator advances only when nothing was removed.
void AbstractStorage::DropGoneTakers() {
    for (auto it = reservedResourceTakePair.begin(); it != reservedResourceTakePair.end();) {
        if (it->first.IsNull())
            it = reservedResourceTakePair.erase(it);
        else
            ++it;
    }
}

float AbstractStorage::ReservedAmount(ResourceType type, StorageReserveType reserveType) {
    switch (reserveType) {
        case StorageReserveType::take: {
            // Pruning before summing is why this method, and the space queries built on it, cannot
            // be const.
            DropGoneTakers();
            float sum = 0.0f;
            for (const auto& [taker, list] : reservedResourceTakePair)
                for (const CollectablesItemCount& c : list)
                    if (c.resourceType == type) sum += c.count;
            return sum;
        }
        case StorageReserveType::fill: {
            auto it = reservedResourceFillPair.find(type);
            return it == reservedResourceFillPair.end() ? 0.0f : it->second;
        }
        case StorageReserveType::none: return 0.0f;
    }
    return 0.0f;
}

float AbstractStorage::GetStorageFreeSpace(ResourceType type, StorageReserveType reserveType) {
    const float capacity = GetStorageCapacity(type);
    if (!IsEnable() || capacity == 0.0f) return 0.0f;
    // With capacity 100, stock 60 and 25 reserved for filling, 15 is free. Passing none ignores
    // reservations and gives 40.
    const float free = capacity - GetAlreadyCollectedResource(type) - ReservedAmount(type, reserveType);
    // The upper bound is kept at 0 or more because clamp requires its low bound not to exceed its
    // high one.
    return std::clamp(free, 0.0f, std::max(capacity, 0.0f));
}

float AbstractStorage::GetStorageFillingSpace(ResourceType type, StorageReserveType reserveType) {
    const float stock = GetAlreadyCollectedResource(type);
    // With 60 in stock and 25 reserved for taking, 35 remains. Reservations larger than the stock
    // give 0.
    const float filling = stock - ReservedAmount(type, reserveType);
    return std::clamp(filling, 0.0f, std::max(stock, 0.0f));
}

// Amounts add up without being compared with stock or space; the queries above do the limiting.
// The target matters only for take, where it is the key that a later release must repeat.
void AbstractStorage::ReserveResource(ResourceType type, float count, StorageReserveType reserveType,
                                      engine::Transform* target) {
    switch (reserveType) {
        case StorageReserveType::take: {
            std::vector<CollectablesItemCount>& list = reservedResourceTakePair[engine::Ref<engine::Transform>(target)];
            auto entry = std::find_if(list.begin(), list.end(),
                                      [&](const CollectablesItemCount& c) { return c.resourceType == type; });
            if (entry != list.end())
                entry->count += count;
            else
                list.emplace_back(type, count);
            return;
        }
        case StorageReserveType::fill: reservedResourceFillPair[type] += count; return;
        case StorageReserveType::none: return;
    }
}

void AbstractStorage::ReleaseReservedResources(ResourceType type, float count, StorageReserveType reserveType,
                                               engine::Transform* target) {
    switch (reserveType) {
        case StorageReserveType::take: {
            auto it = reservedResourceTakePair.find(engine::Ref<engine::Transform>(target));
            if (it == reservedResourceTakePair.end()) return;
            for (CollectablesItemCount& c : it.value())
                if (c.resourceType == type) {
                    // The entry stays in the list at 0 after a full release, which is why
                    // HowMuchResourcesCanBeGiven also asks for a count above 0.
                    c.count = std::max(0.0f, c.count - count);
                    if (Approximately(c.count, 0.0f)) c.count = 0;
                    return;
                }
            return;
        }
        case StorageReserveType::fill: {
            auto it = reservedResourceFillPair.find(type);
            if (it != reservedResourceFillPair.end()) it.value() = std::max(0.0f, it->second - count);
            return;
        }
        case StorageReserveType::none: return;
    }
}

// A target with a reservation gets that amount, limited by the stock; others share what is
// unreserved. With 60 in stock and 25 reserved by one target, that target gets 25 and another is
// offered 35.
float AbstractStorage::HowMuchResourcesCanBeGiven(ResourceType type, engine::Transform* target) {
    if (target) {
        auto it = reservedResourceTakePair.find(engine::Ref<engine::Transform>(target));
        if (it != reservedResourceTakePair.end())
            for (const CollectablesItemCount& c : it->second)
                // A reservation can outlive the stock it was made on (a take or an upgrade since).
                if (c.resourceType == type && c.count > 0)
                    return std::min(c.count, std::max(GetAlreadyCollectedResource(type), 0.0f));
    }
    return GetStorageFillingSpace(type, StorageReserveType::take);
}

// The order sets the priority: craft item, then task item, then the unit itself. The answer
// follows the ability's current state, so if used as a reservation key it must be the same
// transform when releasing.
engine::Transform* AbstractStorage::GetTargetFromAbility(ResourceCollectorAbility* ability) {
    if (!ability) return nullptr;
    if (AbstractCraftItem* item = ability->craftItem.Get()) return &item->GetTransform();
    if (engine::Transform* taskItem = ability->collectTaskItem.Get()) return taskItem;
    AbstractUnit* unit = ability->GetUnit();
    return unit ? &unit->GetTransform() : nullptr;
}

}  // namespace game
