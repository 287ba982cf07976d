#pragma once
// DebugTools: sets a level up for testing instead of loading the save files. When isDebugActive
// is set, the game root (Main::OnInitializeFinished) turns saving off, marks the saved data as
// loaded and calls SetDebugData, which starts the level with the inventory amounts and resource
// ids listed here. All fields are set in the scene.
//
// The craft-item levels, spawned units, container states and storage stock of a debug start
// (and DelayStorageFill) need the world objects and come with them.

#include <string>
#include <vector>

#include "foundation/AbstractDebugTools.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/ResourceType.h"

namespace game {

class DebugTools : public AbstractDebugTools {
public:
    struct DebugInventory {
        ResourceType inventoryType = ResourceType::none;
        CollectablesItemCount collectables;
        bool isEnable = false;
        static void Describe(auto& f) {
            f("inventoryType", &DebugInventory::inventoryType)("collectables", &DebugInventory::collectables)(
                "isEnable", &DebugInventory::isEnable);
        }
    };
    struct ResourceTypeID {
        ResourceType resourceType = ResourceType::none;
        std::string id;
        bool isEnable = false;
        static void Describe(auto& f) {
            f("resourceType", &ResourceTypeID::resourceType)("id", &ResourceTypeID::id)("isEnable",
                                                                                      &ResourceTypeID::isEnable);
        }
    };

    // isDebugActive (the base's): debug start instead of saved state.
    bool turnOffAllQuests = false;  // read by the quest runtime
    std::vector<CollectablesItemCount> uniqueResourcesStorageList;  // not read by the framework
    std::vector<DebugInventory> inventoryList;
    std::vector<ResourceTypeID> resourceTypeIDsList;

    static void Describe(auto& f) {
        f("isDebugActive", &DebugTools::isDebugActive)("turnOffAllQuests", &DebugTools::turnOffAllQuests)(
            "uniqueResourcesStorageList", &DebugTools::uniqueResourcesStorageList)(
            "inventoryList", &DebugTools::inventoryList)("resourceTypeIDsList", &DebugTools::resourceTypeIDsList);
    }

    // Adds each enabled inventory entry (AddInventory) and then each enabled resource id
    // (AddResourceTypeID) to the saving manager's inventory record, in list order.
    void SetDebugData() override;
};

}  // namespace game
