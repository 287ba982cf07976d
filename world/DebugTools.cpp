/*
 * Copies the enabled debug entries into the inventory record obtained through the saving manager.
 * Without that record nothing is applied, and an error is logged only if either list has entries.
 */
#include "world/DebugTools.h"

#include "engine/core/Log.h"
#include "resources/AbstractSavingManager.h"
#include "resources/InventorySavingData.h"

namespace game {

void DebugTools::SetDebugData() {
    AbstractSavingManager* manager = GetRef<AbstractSavingManager>();
    std::shared_ptr<InventorySavingData> inventory = manager ? manager->GetSavingData<InventorySavingData>() : nullptr;
    if (!inventory) {
        // Disabled entries count here too, since only the list sizes are checked.
        if (!inventoryList.empty() || !resourceTypeIDsList.empty())
            engine::Log::Error("DebugTools: no inventory record to give the debug inventory and resource ids to");
        return;
    }
    for (const DebugInventory& entry : inventoryList)
        if (entry.isEnable) inventory->AddInventory(entry.inventoryType, entry.collectables);
    for (const ResourceTypeID& entry : resourceTypeIDsList)
        if (entry.isEnable) inventory->AddResourceTypeID(entry.resourceType, entry.id);
}

}  // namespace game
