#pragma once
// AbstractStorage: the framework's craft item that keeps resources. Its collected list is its
// stock; its capacity per type is the resourceTypeList entry's count times its level (an unbuilt
// storage holds nothing); collectors reserve room to fill it ("fill") or stock to take from it
// ("take", per taker: the taker's target transform) before they walk there. Its level upgrade is
// paid out of its own stock.
//
// Stock-change announcement (after a take or a receive): the observers get
// [CollectablesItemCount (type, new stock), IObjectObservable* (this storage)],
// StorageChangedResourcesEvnt is published with the type, the new stock and the storage, and
// UpdateVisualStorageResourceCount(type, new stock) is called.
//
// Reservations of takers that are gone are left out of every sum and dropped: nobody will take
// them, and they would hold the stock for ever.

#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "foundation/RefKey.h"
#include "world/AbstractCraftItem.h"
#include "world/StorageReserveType.h"

namespace game {

class ResourceCollectorAbility;

class AbstractStorage : public AbstractCraftItem {
public:
    static constexpr std::string_view TypeName = "AbstractStorage";

    // The types kept, each with its capacity per level; set in the scene.
    std::vector<CollectablesItemCount> resourceTypeList;
    // Room reserved by collectors on their way to deliver, per type.
    tsl::ordered_map<ResourceType, float> reservedResourceFillPair;
    // Stock reserved per taker (its target transform), one entry per type.
    RefMap<engine::Transform, std::vector<CollectablesItemCount>> reservedResourceTakePair;

    static void Describe(auto& f) {
        AbstractCraftItem::Describe(f);
        f("resourceTypeList", &AbstractStorage::resourceTypeList);
    }

    // Craft item overrides: the receive announces the new stock; the upgrade is paid from stock.
    void ReceiveResource(ResourceType resourceType, float count, bool reduceInCollectingResource) override;
    // Runs after the level rose: each price of the new level (short list of the asset's needs)
    // leaves the stock of its type (not below 0; a type without stock is passed over), then
    // OnResourceCountChanged, the observers and StorageChangedResourcesEvnt hear of it. The
    // collected list is not cleared.
    void OnAssemblingCompleteProcedure() override;

    // ---- own virtual operations, in slot order -----------------------------------------------

    virtual bool CanStorageKeepThisResource(ResourceType type) const;
    // 0 when unbuilt or without capacity for the type; else capacity - stock - reserved, in
    // [0, capacity]. `reserveType` chooses the reservation counted (none: no reservation).
    virtual float GetStorageFreeSpace(ResourceType type, StorageReserveType reserveType);
    // stock - reserved, in [0, stock].
    virtual float GetStorageFillingSpace(ResourceType type, StorageReserveType reserveType);
    virtual void UpdateVisualStorageResourceCount(ResourceType /*type*/, float /*count*/) {}
    // Spends from stock (never below 0), then announces the new stock.
    virtual void TakeStorageResource(ResourceType type, float count);
    // The entry's capacity times the level; 0 without an entry.
    virtual float GetStorageCapacity(ResourceType type) const;
    // take: the taker's entry of the type grows by `count`; fill: the type's fill reservation
    // grows; none: nothing.
    virtual void ReserveResource(ResourceType type, float count, StorageReserveType reserveType,
                                 engine::Transform* target);
    // The reservation shrinks by `count`, never below 0; nothing when there is none.
    virtual void ReleaseReservedResources(ResourceType type, float count, StorageReserveType reserveType,
                                          engine::Transform* target);
    // What `target` may take: its own take reservation when positive (never more than the stock),
    // else the stock that no taker has reserved.
    virtual float HowMuchResourcesCanBeGiven(ResourceType type, engine::Transform* target);
    // The transform a collector works for: its craft item's, else its collect-task item, else its
    // unit's; null without an ability.
    virtual engine::Transform* GetTargetFromAbility(ResourceCollectorAbility* ability);

    // The stock (the collected list).
    std::vector<CollectablesItemCount>& GetItemsList() { return collectedList; }

    // The amount of `type` reserved by `reserveType` (take: every live taker's, summed).
    float ReservedAmount(ResourceType type, StorageReserveType reserveType);

protected:
    // The stock-change announcement for `type`.
    void AnnounceStock(ResourceType type);

private:
    void DropGoneTakers();
};

}  // namespace game
