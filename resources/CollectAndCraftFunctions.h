#pragma once
// CollectAndCraftFunctions: the level's shared planner for crafting. It knows every craft item,
// storage and live unit of the level, answers whether an item's next level can be paid (other
// items' levels, resources in storages, the inventory), turns an upgrade into a craft task with
// take reservations in storages and a collect task, hands collectors what to fetch, and reports
// finished crafts through OnItemCrafted (the craft-item record saves them).
//
// A shared system: stores itself in `shared` and reports to the start-up gate in its creation
// step, after it has found the level's items, storages and units; `shared` is cleared when it is
// destroyed.
//
// Lists: the items and storages are those of the scene at creation (inactive ones included).
// The unit list is the list of every live character: the active units at creation, then units
// add themselves when they come alive (AddResourceCollector, from AbstractUnit's creation step)
// and leave when they go (RemoveResourceCollector, from its destroy step); a unit that is gone
// never stays in the list or in a task's unit lists.
//
// Tolerant where the scene is incomplete (each logged where it is a configuration fault):
// - GetStoragesWithThisResource answers none when no storage keeps a type; every caller here
//   reads none as no storage: nothing can be given or reserved.
// - CheckResourceProducerNeedConditions with a need whose craft item does not exist counts the
//   need as unmet (logged as an error).
// - GetCraftTime without a unit that has a collect ability skips the collector's adjustment.
// - AddNewCollectTask for a target that has a task already merges the entries into it.
//
// Tasks: a craft task lives from AddNewCraftTask until its item completes assembling; a collect
// task from its creation until its last entry is taken. Tasks are kept in creation order.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/Action.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/MainRefs.h"
#include "foundation/RefKey.h"
#include "foundation/ResourceType.h"
#include "resources/CraftData.h"
#include "resources/NeedConditionType.h"

namespace game {

class AbstractCraftItem;
class AbstractResourceProducer;
class AbstractStorage;
class AbstractUnit;
class IResourceProducerSOData;
class InventorySavingData;
class ResourceCollectorAbility;

class CollectAndCraftFunctions : public MainRefs {
public:
    static constexpr std::string_view TypeName = "CollectAndCraftFunctions";

    // The answer of CheckResourceProducerNeedConditions: the needed item type, the level it must
    // have, and whether it has it.
    struct ProducerNeedCondition {
        ResourceType type = ResourceType::none;
        int level = 0;
        bool met = true;
        bool operator==(const ProducerNeedCondition&) const = default;
    };
    // The answer of CheckCraftItemNeedConditions: what is needed (an item type with the level it
    // must have, or a resource with its amount), whether it is there, and of which kind.
    struct CraftItemNeedCondition {
        ResourceType type = ResourceType::none;
        float count = 0;
        bool met = true;
        NeedConditionType conditionType = NeedConditionType::none;
        bool operator==(const CraftItemNeedCondition&) const = default;
    };
    // A listener of a craft task's completion; empty: the default (the unit goes idle).
    using CraftCompleteListener = std::function<void()>;

    static engine::Ref<CollectAndCraftFunctions> shared;  // the level's instance; null when none

    std::vector<engine::Ref<AbstractStorage>> storagesList;      // scene search order
    std::vector<engine::Ref<AbstractCraftItem>> craftItemsList;  // scene search order
    // Kept sorted by the producer data's priority, highest first (ties keep their order).
    std::vector<std::pair<ResourceType, engine::Ref<AbstractResourceProducer>>> activeResourceProducersList;
    float priceMultiplier = 1;  // applied by craft items to their prices; set in the scene
    std::vector<engine::Ref<AbstractUnit>> resourceCollectorsList;  // every live unit
    int speedMultiplayer = 1;  // divisor of craft times (> 0; other values leave times as they are)
    RefMap<AbstractCraftItem, CraftData> craftDatas;      // one craft task per item
    RefMap<engine::Transform, CollectData> collectDatas;  // one collect task per target
    Action<AbstractCraftItem*> OnItemCrafted;             // any item finished assembling
    // Calls `visit` for every live item of craftItemsList, in list order.
    void ForEachCraftItem(const std::function<void(AbstractCraftItem&)>& visit) const;

    static void Describe(auto& f) {
        f("priceMultiplier", &CollectAndCraftFunctions::priceMultiplier)(
            "speedMultiplayer", &CollectAndCraftFunctions::speedMultiplayer);
    }

    void Awake() override;
    void OnDestroy() override;

    // The inventory record (the saving manager's record under Inventory); null without one.
    std::shared_ptr<InventorySavingData> GetInventorySavingData();

    // The first item whose data asset's item type is `type`; null when none.
    AbstractCraftItem* GetCraftItem(ResourceType type) const;
    // The storages that can keep `type`, in list order; none (not an empty list) when none can.
    std::optional<std::vector<engine::Ref<AbstractStorage>>> GetStoragesWithThisResource(ResourceType type) const;
    // `count` is at most what the storages keeping `type` can give to the item's transform
    // (to anyone when craftItem is null).
    bool HaveStoragesThisResource(ResourceType type, float count, AbstractCraftItem* craftItem) const;
    // The first unmet need of the producer data's entries (needs of type none skipped), else the
    // first met one, else (none, 0, true).
    ProducerNeedCondition CheckResourceProducerNeedConditions(const IResourceProducerSOData& SOData) const;
    // What the item's next level waits for: other items' levels, then resource prices (in
    // storages), then inventory prices; the first unmet condition, else the first, else
    // (none, 0, true, none).
    CraftItemNeedCondition CheckCraftItemNeedConditions(AbstractCraftItem& craftItem);

    void AddResourceProducerToList(ResourceType type, AbstractResourceProducer* producer);
    // Removes the first pair with that producer and type.
    void RemoveResourceProducerFromList(ResourceType type, AbstractResourceProducer* producer);
    // Highest priority first, ties in their order; producers that are gone are dropped.
    void SortResourceList();

    // A unit joins the unit list (once). Called by units when they come alive.
    void AddResourceCollector(AbstractUnit* unit);
    // A unit leaves the unit list and every task's unit lists. Called by units when they go.
    void RemoveResourceCollector(AbstractUnit* unit);

    // See the algorithm in the .cpp: the next level's unpaid prices become a craft task with take
    // reservations in storages and a collect task for the item. Nothing when the item has a task.
    void AddNewCraftTask(AbstractCraftItem& craftItem);
    // Reserves each entry's count for taking by `target`, storage by storage in list order.
    void ReserveCollectablesInStorages(const std::vector<CollectablesItemCount>& collectables,
                                       engine::Transform* target);
    // A collect task for `target` with copies of the entries, in order; merged into the target's
    // task when it has one (counts of a type already there add up; new types are appended).
    void AddNewCollectTask(engine::Transform* target, const std::vector<CollectablesItemCount>& collectables);
    // (craftTime + levelIncrement x level x craftTime), through the first collect ability's
    // GetCraftTime, divided by speedMultiplayer. Seconds.
    float GetCraftTime(AbstractCraftItem& craftItem) const;
    // The item of the first craft task with fewer units than its data's GetUnitsCount; null when none.
    AbstractCraftItem* CanICraftAnything();
    // The unit joins the item's craft task; `OnCraftComplete` hears every completion of the item
    // from now on; without one, the unit is forced idle at the next completion.
    void AddUnitToCraftTask(AbstractCraftItem& craftItem, AbstractUnit& unit,
                            CraftCompleteListener OnCraftComplete = {});
    void AddUnitToCraftReadyList(AbstractCraftItem& craftItem, AbstractUnit& unit);
    // Every unit of the task is ready (false without a task).
    bool CheckAllUnitsReadyToCraft(AbstractCraftItem& craftItem);
    void RemoveUnitFromCraftTaskLists(AbstractCraftItem& craftItem, AbstractUnit& unit);
    // What to fetch next for the craft task / the target's collect task: the first entry's type
    // and its count clamped to the collector's free backpack space; (none, 0) without a task or
    // entries. With isTakeTask the answer leaves the task (see the .cpp).
    CollectablesItemCount WhatResourceToCollectForCraft(AbstractCraftItem& craftItem,
                                                        ResourceCollectorAbility& resourceCollectorAbility,
                                                        bool isTakeTask);
    CollectablesItemCount WhatResourceToCollect(engine::Transform* target,
                                                ResourceCollectorAbility& resourceCollectorAbility, bool isTakeTask);
    // Gives back what a collector could not bring: appended to the task (the collect task is
    // created when there is none; nothing without a craft task).
    void ReturnResourcesToCollectForCraft(AbstractCraftItem& craftItem, const CollectablesItemCount& collectables);
    void ReturnResourcesToCollect(engine::Transform* target, const CollectablesItemCount& collectables);
    // The target of the first collect task; null when none.
    engine::Transform* CanICollectAnything();
    // Puts `count` of `type` into the storages that can keep it, in list order, each taking up to
    // its free space (no reservation counted), until nothing is left; answers what they took.
    // What no storage can take is left to the caller.
    float ReturnResourceToStorages(ResourceType type, float count);

    // The craft task of the item, null when none (for readers; the task belongs to the planner).
    CraftData* GetCraftData(const AbstractCraftItem& craftItem);
    CollectData* GetCollectData(const engine::Transform& target);

private:
    CollectablesItemCount TakeFirstEntry(std::vector<CollectablesItemCount>& entries,
                                         ResourceCollectorAbility& ability, bool isTakeTask);
    void DropGoneTasks();
};

}  // namespace game
