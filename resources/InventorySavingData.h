#pragma once
// InventorySavingData: the player's inventory: resource counts grouped by an inventory type, and
// a list of resource-type IDs (named unlock tokens). The park's money is the entry (inventory
// type Money, resource Money). Saved under "InventorySavingData" in the default file; every
// change is announced to the observers with [CollectablesItemCount copy, this record].
//
// Counts changed by AddInventory and RemoveInventory are rounded to the nearest integer, halves
// to the even neighbour, as single-precision numbers (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), and then
// set to 0 when 0 or less; ChangeInventory stores the given count as it is. An amount that is not
// a finite number changes nothing (logged): it would make the count unsaveable.
//
// Entries are shared objects: the list returned by GetListByInventoryType holds the stored
// entries, so changing one changes the inventory (without notification). The records handed to
// AddInventory and ChangeInventory are copied, never stored: a caller's record (often a data
// asset's price) stays its own.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CollectablesItemCount.h"
#include "foundation/Observables.h"
#include "foundation/ResourceType.h"
#include "resources/AbstractSavingData.h"

namespace game {

class InventorySavingData : public DescribedSavingData<InventorySavingData>, public IObjectObservable {
public:
    static constexpr std::string_view TypeName = "InventorySavingData";

    using Entry = std::shared_ptr<CollectablesItemCount>;

    std::vector<std::pair<ResourceType, Entry>> inventoryList;            // (inventory type, entry)
    std::vector<std::pair<ResourceType, std::string>> resourceTypeIDsList;  // duplicates allowed
    ObservableChanged OnObjectObservableChanged;                           // not saved

    static void Describe(auto& f) {
        f("inventoryList", &InventorySavingData::inventoryList)("resourceTypeIDsList",
                                                                &InventorySavingData::resourceTypeIDsList);
    }

    // The count of the first entry of (inventoryType, type); 0 when there is none.
    float GetInventoryCount(ResourceType inventoryType, ResourceType type) const;
    void AddInventory(ResourceType inventoryType, const CollectablesItemCount& collectables);
    void ChangeInventory(ResourceType inventoryType, const CollectablesItemCount& collectables);
    // Nothing happens (and nobody is told) when there is no entry.
    void RemoveInventory(ResourceType inventoryType, const CollectablesItemCount& collectables);
    // The stored entries of that inventory type, in list order.
    std::vector<Entry> GetListByInventoryType(ResourceType inventoryType) const;

    void AddResourceTypeID(ResourceType type, std::string id);
    std::vector<std::string> GetResourceTypeIDs(ResourceType type) const;
    bool CheckResourceTypeID(ResourceType type, std::string_view id) const;
    // Removes the first pair with that ID (any type); nothing when none matches.
    void RemoveResourceTypeID(std::string_view id);
    // Removes the first pair with both equal; nothing when none matches.
    void RemoveResourceTypeID(ResourceType type, std::string_view id);

    // IObjectObservable. `data` of a state request holds [inventory type, resource type].
    void AddObjectObserver(IObjectObserver& observer) override;
    void RemoveObjectObserver(IObjectObserver& observer) override;
    void GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) override;
    // Raises NotImplementedError: the inventory has no place in the world.
    engine::Transform& GetObjectObservableTransform() override;

    // Writes at once when isSave and saving is on; never defers.
    void SaveData(bool collectParams, bool isSave) override;
    bool IsDataEmpty() override { return inventoryList.empty() && resourceTypeIDsList.empty(); }
    // Empties both lists; observers are not told.
    void ResetData(bool flag) override;

    // The rounding of AddInventory and RemoveInventory: half to even as a float, then floor at 0.
    static float RoundCount(float value);

private:
    Entry Find(ResourceType inventoryType, ResourceType type) const;
    void Notify(const CollectablesItemCount& entry);
};

}  // namespace game
