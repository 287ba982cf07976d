/*
 * Holds resource counts and unlock IDs in two flat lists that are searched from the front. The
 * count changes share one path: find or create the entry, alter it in place, then Notify the
 * observers with the new total. The ID list changes without any notification, and writing to disk
 * is a separate step through SaveData.
 */
#include "resources/InventorySavingData.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "foundation/Errors.h"

namespace game {
namespace {

bool Finite(const CollectablesItemCount& c, std::string_view operation) {
    if (std::isfinite(c.count)) return true;
    engine::Log::Error("InventorySavingData: {} of {} with the count {} refused; the inventory is unchanged",
                       operation, ToString(c.resourceType), c.count);
    return false;
}

}  // namespace

float InventorySavingData::RoundCount(float value) {
    // nearbyint rounds in the current mode, which is to-nearest with ties to even.
    const float rounded = std::nearbyint(value);
    // The comparison also catches negative zero: -0.3 rounds to -0.0 and comes back as plain 0.
    return rounded <= 0.0f ? 0.0f : rounded;
}

// Answers the first match and skips null entries. The result shares ownership with the list, so
// the callers that write to its count change the stored inventory.
InventorySavingData::Entry InventorySavingData::Find(ResourceType inventoryType, ResourceType type) const {
    for (const auto& [inventory, entry] : inventoryList)
        if (inventory == inventoryType && entry && entry->resourceType == type) return entry;
    return nullptr;
}

float InventorySavingData::GetInventoryCount(ResourceType inventoryType, ResourceType type) const {
    const Entry entry = Find(inventoryType, type);
    return entry ? entry->count : 0.0f;
}

void InventorySavingData::AddInventory(ResourceType inventoryType, const CollectablesItemCount& collectables) {
    // Checked before the lookup, so a refused amount neither creates an entry nor notifies anyone.
    if (!Finite(collectables, "AddInventory")) return;
    Entry entry = Find(inventoryType, collectables.resourceType);
    if (entry) {
        entry->count += collectables.count;
    } else {
        entry = std::make_shared<CollectablesItemCount>(collectables);
        inventoryList.emplace_back(inventoryType, entry);
    }
    // The sum is rounded, not the amount, and a new entry is rounded too. Adding 0.4 to 2 gives
    // 2.4 and stores 2, so small fractions never build up over repeated calls.
    entry->count = RoundCount(entry->count);
    Notify(*entry);
}

void InventorySavingData::ChangeInventory(ResourceType inventoryType, const CollectablesItemCount& collectables) {
    if (!Finite(collectables, "ChangeInventory")) return;
    Entry entry = Find(inventoryType, collectables.resourceType);
    if (entry) {
        // Fractions and negative counts stay as given until the next add or remove: a stored 2.5
        // plus 1 is 3.5, which then becomes 4.
        entry->count = collectables.count;
    } else {
        entry = std::make_shared<CollectablesItemCount>(collectables);
        inventoryList.emplace_back(inventoryType, entry);
    }
    Notify(*entry);
}

void InventorySavingData::RemoveInventory(ResourceType inventoryType, const CollectablesItemCount& collectables) {
    // The lookup comes first here, so a non-finite amount for a missing entry returns without a
    // log line.
    Entry entry = Find(inventoryType, collectables.resourceType);
    if (!entry) return;
    if (!Finite(collectables, "RemoveInventory")) return;
    // Removing 5 from 3 gives -2, stored as 0. The entry stays in the list at 0, and observers are
    // told even if the count did not change.
    entry->count = RoundCount(entry->count - collectables.count);
    Notify(*entry);
}

std::vector<InventorySavingData::Entry> InventorySavingData::GetListByInventoryType(ResourceType inventoryType) const {
    std::vector<Entry> out;
    // Null entries are passed on, unlike in Find, so a caller has to test each one.
    for (const auto& [inventory, entry] : inventoryList)
        if (inventory == inventoryType) out.push_back(entry);
    return out;
}

void InventorySavingData::AddResourceTypeID(ResourceType type, std::string id) {
    resourceTypeIDsList.emplace_back(type, std::move(id));
}

std::vector<std::string> InventorySavingData::GetResourceTypeIDs(ResourceType type) const {
    std::vector<std::string> out;
    for (const auto& [t, id] : resourceTypeIDsList)
        if (t == type) out.push_back(id);
    return out;
}

bool InventorySavingData::CheckResourceTypeID(ResourceType type, std::string_view id) const {
    return std::any_of(resourceTypeIDsList.begin(), resourceTypeIDsList.end(),
                       [&](const auto& pair) { return pair.first == type && pair.second == id; });
}

// One pair goes per call: an ID added twice still passes CheckResourceTypeID after the first
// removal.
void InventorySavingData::RemoveResourceTypeID(std::string_view id) {
    auto it = std::find_if(resourceTypeIDsList.begin(), resourceTypeIDsList.end(),
                           [&](const auto& pair) { return pair.second == id; });
    if (it != resourceTypeIDsList.end()) resourceTypeIDsList.erase(it);
}

void InventorySavingData::RemoveResourceTypeID(ResourceType type, std::string_view id) {
    auto it = std::find_if(resourceTypeIDsList.begin(), resourceTypeIDsList.end(),
                           [&](const auto& pair) { return pair.first == type && pair.second == id; });
    if (it != resourceTypeIDsList.end()) resourceTypeIDsList.erase(it);
}

void InventorySavingData::AddObjectObserver(IObjectObserver& observer) { OnObjectObservableChanged.Add(observer); }

void InventorySavingData::RemoveObjectObserver(IObjectObserver& observer) {
    OnObjectObservableChanged.Remove(observer);
}

void InventorySavingData::GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) {
    // The pointer form of any_cast gives null for a wrong type instead of throwing, so short and
    // mistyped requests both end in the error below.
    const ResourceType* inventoryType = data.size() > 0 ? std::any_cast<ResourceType>(&data[0]) : nullptr;
    const ResourceType* type = data.size() > 1 ? std::any_cast<ResourceType>(&data[1]) : nullptr;
    if (!inventoryType || !type) {
        engine::Log::Error("InventorySavingData: a state request needs [inventory type, resource type]");
        return;
    }
    // A missing entry is reported with count 0, so a valid request gets an answer either way.
    const CollectablesItemCount state(*type, GetInventoryCount(*inventoryType, *type));
    observer.OnObjectObservableChanged({state, static_cast<IObjectObservable*>(this)});
}

engine::Transform& InventorySavingData::GetObjectObservableTransform() {
    throw NotImplementedError("InventorySavingData has no transform: the inventory has no place in the world");
}

void InventorySavingData::Notify(const CollectablesItemCount& entry) {
    // The cast fixes the type under which the sender is stored; a receiver must ask any_cast for
    // exactly IObjectObservable*.
    OnObjectObservableChanged.Invoke({entry, static_cast<IObjectObservable*>(this)});
}

void InventorySavingData::SaveData(bool /*collectParams*/, bool isSave) {
    if (isSave && !SavingIsOff()) SaveDataObject();
}

void InventorySavingData::ResetData(bool /*flag*/) {
    // Only the saved lists are emptied; observers stay subscribed.
    inventoryList.clear();
    resourceTypeIDsList.clear();
}

}  // namespace game
