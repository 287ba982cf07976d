/*
 * Plans the level's crafting and hauling: it finds craft items, storages and units, answers
 * whether crafting needs are met, and keeps the tasks units work on. A craft task is keyed by its
 * item and a collect task by its target transform. Starting a craft task reserves the unpaid
 * resources in storages and opens a matching collect task; units then join, ask what to carry,
 * report ready, and the item's completion event removes the craft task. Objects are held through
 * engine::Ref and can vanish at any time, so readers test Get() and DropGoneTasks clears stale
 * tasks before the task queries that walk them.
 */
#include "resources/CollectAndCraftFunctions.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "foundation/FloatCompare.h"
#include "resources/AbstractSavingManager.h"
#include "resources/IResourceProducerSOData.h"
#include "resources/InventorySavingData.h"
#include "world/AbstractCraftItem.h"
#include "world/AbstractResourceProducer.h"
#include "world/AbstractStorage.h"
#include "world/AbstractUnit.h"
#include "world/ResourceCollectorAbility.h"
#include "world/StorageReserveType.h"

namespace game {

// Set in Awake and cleared in OnDestroy, so it is null outside the planner's life.
engine::Ref<CollectAndCraftFunctions> CollectAndCraftFunctions::shared;

namespace {

template <typename T>
void EraseGone(std::vector<engine::Ref<T>>& list) {
    std::erase_if(list, [](const engine::Ref<T>& r) { return r.IsNull(); });
}

// A null object would match a reference whose target is gone, so the caller must rule null out
// first, as AddResourceCollector does.
template <typename T>
bool Contains(const std::vector<engine::Ref<T>>& list, const T* object) {
    return std::any_of(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.Get() == object; });
}

// Gone references are swept out along the way, so passing null still cleans the list.
template <typename T>
void EraseObject(std::vector<engine::Ref<T>>& list, const T* object) {
    std::erase_if(list, [&](const engine::Ref<T>& r) { return r.IsNull() || r.Get() == object; });
}

// Sort key for SortResourceList. Negative infinity compares equal to itself, so several producers
// without data still order consistently.
float ProducerPriority(const engine::Ref<AbstractResourceProducer>& producer) {
    const AbstractResourceProducer* p = producer.Get();
    const std::shared_ptr<IResourceProducerSOData> data = p ? p->GetSOData() : nullptr;
    // A producer without data (or gone) goes last.
    return data ? data->GetPriority() : -std::numeric_limits<float>::infinity();
}

}  // namespace

// ---- creation --------------------------------------------------------------------------------

void CollectAndCraftFunctions::Awake() {
    shared = this;
    engine::Scene& scene = GetScene();
    // The listeners hold this reference rather than a raw this: an item may finish after the
    // planner is gone, and the callback then does nothing.
    const engine::Ref<CollectAndCraftFunctions> self(this);
    craftItemsList.clear();
    for (AbstractCraftItem* item : scene.FindObjectsOfType<AbstractCraftItem>(true)) {
        craftItemsList.emplace_back(item);
        item->OnAssemblingCompleteSendItem.Add([self](AbstractCraftItem* crafted) {
            if (CollectAndCraftFunctions* planner = self.Get()) planner->OnItemCrafted.Invoke(crafted);
        });
    }
    storagesList.clear();
    for (AbstractStorage* storage : scene.FindObjectsOfType<AbstractStorage>(true)) storagesList.emplace_back(storage);
    // Units already awake; those that wake later add themselves.
    for (AbstractUnit* unit : scene.FindObjectsOfType<AbstractUnit>(false)) AddResourceCollector(unit);
    // Reported last, once the lists are filled, so that what the start-up gate releases finds a
    // complete planner.
    ReportReadyToInitializer();
}

void CollectAndCraftFunctions::OnDestroy() {
    // Clears the pointer only while it still names this planner; one that has taken over since
    // then stays registered.
    if (shared == this) shared = nullptr;
}

std::shared_ptr<InventorySavingData> CollectAndCraftFunctions::GetInventorySavingData() {
    AbstractSavingManager* manager = GetRef<AbstractSavingManager>();
    // The contains test comes first because GetSavingData throws KeyNotFoundError for an
    // unregistered type. A level without an inventory record thus yields null instead of an
    // exception.
    if (!manager || !manager->savingDataPairs.contains(SavingDataType::Inventory)) return nullptr;
    return manager->GetSavingData<InventorySavingData>(SavingDataType::Inventory);
}

// ---- queries ---------------------------------------------------------------------------------

AbstractCraftItem* CollectAndCraftFunctions::GetCraftItem(ResourceType type) const {
    // The first match in list order wins when two items craft the same type; items that are gone
    // or have no data are passed over.
    for (const engine::Ref<AbstractCraftItem>& ref : craftItemsList) {
        AbstractCraftItem* item = ref.Get();
        if (!item) continue;
        const std::shared_ptr<ICraftItemSOData> data = item->GetSOData();
        if (data && data->GetCraftItemType() == type) return item;
    }
    return nullptr;
}

// A returned list is never empty: no matching storage gives nullopt, so callers test once and then
// loop.
std::optional<std::vector<engine::Ref<AbstractStorage>>> CollectAndCraftFunctions::GetStoragesWithThisResource(
    ResourceType type) const {
    std::vector<engine::Ref<AbstractStorage>> found;
    for (const engine::Ref<AbstractStorage>& ref : storagesList)
        if (AbstractStorage* storage = ref.Get(); storage && storage->CanStorageKeepThisResource(type))
            found.push_back(ref);
    if (found.empty()) return std::nullopt;
    return found;
}

// Adds up what every matching storage can give and compares the total. With storages giving 3 and
// 4, a count of 7 is met and 7.5 is not. A count of 0 is met even when no storage keeps the type.
bool CollectAndCraftFunctions::HaveStoragesThisResource(ResourceType type, float count,
                                                        AbstractCraftItem* craftItem) const {
    // The item's transform is the same target that ReserveCollectablesInStorages passes when it
    // reserves for this item.
    engine::Transform* target = craftItem ? &craftItem->GetTransform() : nullptr;
    float available = 0.0f;
    if (const auto storages = GetStoragesWithThisResource(type))
        for (const engine::Ref<AbstractStorage>& storage : *storages)
            if (AbstractStorage* s = storage.Get()) available += s->HowMuchResourcesCanBeGiven(type, target);
    return count <= available;
}

// Returns the first unmet need, otherwise the first met one, otherwise none with met set to true.
// With an item at level 3 and needs of level 2 and then level 4, the answer is the second need,
// unmet.
CollectAndCraftFunctions::ProducerNeedCondition CollectAndCraftFunctions::CheckResourceProducerNeedConditions(
    const IResourceProducerSOData& SOData) const {
    std::optional<ProducerNeedCondition> firstMet;
    for (const std::shared_ptr<ProduceResource>& entry : SOData.GetProduceResourceList()) {
        // Entries without a need, or with a need of type none, do not count as conditions at all.
        if (!entry || !entry->needResource) continue;
        const NeedResource& need = *entry->needResource;
        const ResourceType type = need.collectablesItemCount.resourceType;
        if (type == ResourceType::none) continue;
        const AbstractCraftItem* item = GetCraftItem(type);
        if (!item) {
            engine::Log::Error("CollectAndCraftFunctions: {} needs a {} of level {}, but the level has no such craft "
                               "item; the need is unmet",
                               SOData.TaggedParametersOwner(), ToString(type), need.needResourceLevel);
            // A missing craft item blocks the producer, whereas CheckCraftItemNeedConditions skips
            // a missing item.
            return {type, need.needResourceLevel, false};
        }
        if (item->level < need.needResourceLevel) return {type, need.needResourceLevel, false};
        // Only remembered, not returned: a later entry may still be unmet and takes precedence.
        if (!firstMet) firstMet = ProducerNeedCondition{type, need.needResourceLevel, true};
    }
    return firstMet.value_or(ProducerNeedCondition{ResourceType::none, 0, true});
}

// Collects the conditions for the next level in a fixed order (other items, stored resources,
// inventory), then picks one to report. The order decides which unmet condition the caller sees
// first.
CollectAndCraftFunctions::CraftItemNeedCondition CollectAndCraftFunctions::CheckCraftItemNeedConditions(
    AbstractCraftItem& craftItem) {
    std::vector<CraftItemNeedCondition> conditions;
    const std::shared_ptr<ICraftItemSOData> data = craftItem.GetSOData();
    if (data) {
        const int next = craftItem.level + 1;
        // 1. Other items' levels.
        for (const NeedOtherResource& need : data->GetNeedOtherResourceList()) {
            // Keeps only needs meant for exactly the next level. For an item at level 2, next is
            // 3, so a need for level 3 passes while those for levels 2 and 4 are skipped.
            if (craftItem.level >= need.forCraftLevel || next != need.forCraftLevel) continue;
            const AbstractCraftItem* other = GetCraftItem(need.needResource);
            // A need that is already satisfied adds nothing, so every craftItem condition in the
            // list is an unmet one.
            if (!other || other->level >= need.needResourceLevel) continue;
            conditions.push_back({need.needResource, static_cast<float>(need.needResourceLevel), false,
                                  NeedConditionType::craftItem});
        }
        // 2. Resources in storages.
        for (const CollectablesItemCount& price :
             craftItem.GetCraftPrices1(next, data->GetIPricesFromNeedResourceList(), false))
            conditions.push_back({price.resourceType, price.count,
                                  HaveStoragesThisResource(price.resourceType, price.count, &craftItem),
                                  NeedConditionType::collectableResource});
        // 3. Inventory amounts.
        const auto inventoryPrices =
            craftItem.GetCraftPrices(next, data->GetIPricesFromNeedInventoryResourceList(), true);
        // The inventory record is looked up only when there is an inventory price to check against
        // it.
        if (!inventoryPrices.empty()) {
            const std::shared_ptr<InventorySavingData> inventory = GetInventorySavingData();
            for (const auto& [price, entry] : inventoryPrices) {
                // Kept in a local because inventoryType points into this vector.
                const std::vector<OtherParameter> other = entry->GetOtherParameters();
                // The first extra parameter selects the inventory. If it is absent or holds
                // another type, the amount counts as 0, so any positive price is unmet; a missing
                // inventory record has the same effect.
                const ResourceType* inventoryType = other.empty() ? nullptr : std::get_if<ResourceType>(&other[0]);
                const float have = inventory && inventoryType
                                       ? inventory->GetInventoryCount(*inventoryType, price.resourceType)
                                       : 0.0f;
                conditions.push_back(
                    {price.resourceType, price.count, have >= price.count, NeedConditionType::inventory});
            }
        }
    }
    // The first unmet condition wins. When all are met the first one is returned as met, and an
    // item with no conditions gets type none, also met.
    for (const CraftItemNeedCondition& c : conditions)
        if (!c.met) return c;
    if (!conditions.empty()) return conditions.front();
    return {ResourceType::none, 0, true, NeedConditionType::none};
}

// ---- producers and units ---------------------------------------------------------------------

void CollectAndCraftFunctions::AddResourceProducerToList(ResourceType type, AbstractResourceProducer* producer) {
    // Nothing filters duplicates here: the same pair added twice takes two entries, and
    // RemoveResourceProducerFromList erases one per call.
    activeResourceProducersList.emplace_back(type, engine::Ref<AbstractResourceProducer>(producer));
    SortResourceList();
}

void CollectAndCraftFunctions::RemoveResourceProducerFromList(ResourceType type, AbstractResourceProducer* producer) {
    auto it = std::find_if(activeResourceProducersList.begin(), activeResourceProducersList.end(),
                           [&](const auto& pair) { return pair.first == type && pair.second.Get() == producer; });
    if (it != activeResourceProducersList.end()) activeResourceProducersList.erase(it);
}

// Highest priority first. The sort is stable, so equal priorities keep their earlier order:
// priorities 1, 5, 5 become 5, 5, 1 with the two fives unswapped.
void CollectAndCraftFunctions::SortResourceList() {
    std::erase_if(activeResourceProducersList, [](const auto& pair) { return pair.second.IsNull(); });
    std::stable_sort(activeResourceProducersList.begin(), activeResourceProducersList.end(),
                     [](const auto& a, const auto& b) {
                         return ProducerPriority(a.second) > ProducerPriority(b.second);
                     });
}

// Awake adds the units it finds and units waking later add themselves, so a unit may arrive twice;
// the Contains test keeps it listed once.
void CollectAndCraftFunctions::AddResourceCollector(AbstractUnit* unit) {
    EraseGone(resourceCollectorsList);
    if (!unit || Contains(resourceCollectorsList, unit)) return;
    resourceCollectorsList.emplace_back(unit);
}

// Takes the unit out of every craft and collect task too. A craft task that loses a worker this
// way can be offered again by CanICraftAnything.
void CollectAndCraftFunctions::RemoveResourceCollector(AbstractUnit* unit) {
    EraseObject(resourceCollectorsList, unit);
    for (auto it = craftDatas.begin(); it != craftDatas.end(); ++it) {
        // Both lists must lose the unit together, since CheckAllUnitsReadyToCraft compares their
        // sizes.
        EraseObject(it.value().unitsList, unit);
        EraseObject(it.value().readyUnitsList, unit);
    }
    for (auto it = collectDatas.begin(); it != collectDatas.end(); ++it) EraseObject(it.value().unitList, unit);
}

// ---- tasks -----------------------------------------------------------------------------------

void CollectAndCraftFunctions::DropGoneTasks() {
    // Erasing yields the next iterator, so the loop steps forward only when it keeps an entry.
    for (auto it = craftDatas.begin(); it != craftDatas.end();)
        it = it->first.IsNull() ? craftDatas.erase(it) : std::next(it);
    for (auto it = collectDatas.begin(); it != collectDatas.end();)
        it = it->first.IsNull() ? collectDatas.erase(it) : std::next(it);
    for (auto it = craftDatas.begin(); it != craftDatas.end(); ++it) {
        // Gone units are removed from the surviving tasks, or they would still count as workers.
        EraseGone(it.value().unitsList);
        EraseGone(it.value().readyUnitsList);
    }
    for (auto it = collectDatas.begin(); it != collectDatas.end(); ++it) EraseGone(it.value().unitList);
}

// The pointer leads into the task map, so use it at once and do not hold it while tasks are added
// or removed. The const_cast only builds the lookup key; nothing is changed through it.
CraftData* CollectAndCraftFunctions::GetCraftData(const AbstractCraftItem& craftItem) {
    auto it = craftDatas.find(engine::Ref<AbstractCraftItem>(const_cast<AbstractCraftItem*>(&craftItem)));
    return it == craftDatas.end() ? nullptr : &it.value();
}

CollectData* CollectAndCraftFunctions::GetCollectData(const engine::Transform& target) {
    auto it = collectDatas.find(engine::Ref<engine::Transform>(const_cast<engine::Transform*>(&target)));
    return it == collectDatas.end() ? nullptr : &it.value();
}

// Opens the task for the item's next level: works out what is unpaid, reserves it, opens a collect
// task, then stores the craft task and hooks its end to the item's completion event.
void CollectAndCraftFunctions::AddNewCraftTask(AbstractCraftItem& craftItem) {
    const engine::Ref<AbstractCraftItem> key(&craftItem);
    // A second call for the same item must stop here, or its resources would be reserved and
    // requested twice.
    if (craftDatas.contains(key)) return;
    // 1. The next level's resource prices, less what the item already has.
    std::vector<CollectablesItemCount> kept;
    if (const std::shared_ptr<ICraftItemSOData> data = craftItem.GetSOData()) {
        for (CollectablesItemCount price :
             craftItem.GetCraftPrices1(craftItem.level + 1, data->GetIPricesFromNeedResourceList(), false)) {
            const float full = price.count;
            // With a price of 10 and 4 already collected, 6 remain; with 12 collected the
            // difference of -2 is raised to 0 and the entry is dropped. The upper bound is kept at
            // 0 or more because std::clamp requires it not to lie below the lower bound.
            price.count = std::clamp(full - craftItem.GetAlreadyCollectedResource(price.resourceType), 0.0f,
                                     std::max(full, 0.0f));
            if (price.count > 0) kept.push_back(price);
        }
    }
    // 2. What is still unpaid is reserved in storages and fetched for the item.
    engine::Transform* target = &craftItem.GetTransform();
    // With everything paid there is nothing to fetch, yet the craft task is still created below so
    // that units can join it.
    if (!kept.empty()) {
        ReserveCollectablesInStorages(kept, target);
        // The collect task gets its own copy of the list. WhatResourceToCollect draws on that copy
        // and WhatResourceToCollectForCraft on the one in the craft task; neither changes the
        // other.
        AddNewCollectTask(target, kept);
    }
    // 3. The task lives until the item's next completion.
    craftDatas.insert({key, CraftData{key, {}, {}, kept}});
    craftItem.isInImproveProgress = true;
    const engine::Ref<CollectAndCraftFunctions> self(this);
    craftItem.OnAssemblingCompleteUnsubscribe.AddListener(
        [self, key] {
            // Only the craft task is erased here. The collect task ends separately, once
            // WhatResourceToCollect has used it up or its target is gone.
            if (CollectAndCraftFunctions* planner = self.Get()) planner->craftDatas.erase(key);
        },
        true, this);
    // Called last, so whatever it triggers already finds the task, the reservations and the
    // progress flag in place.
    craftItem.OnItemChosenForAssembly();
}

// Spreads each amount over the storages in list order. For 10 units with storages able to give 4
// and 8, the first reserves 4 and the second 6. An amount the storages cannot cover stays
// unreserved, and the caller is not told.
void CollectAndCraftFunctions::ReserveCollectablesInStorages(const std::vector<CollectablesItemCount>& collectables,
                                                             engine::Transform* target) {
    for (const CollectablesItemCount& entry : collectables) {
        float remaining = entry.count;
        const auto storages = GetStoragesWithThisResource(entry.resourceType);
        if (!storages) continue;  // no storage keeps it: nothing can be reserved
        for (const engine::Ref<AbstractStorage>& ref : *storages) {
            AbstractStorage* storage = ref.Get();
            if (!storage) continue;
            const float canGive = storage->HowMuchResourcesCanBeGiven(entry.resourceType, target);
            // A negative answer from the storage counts as 0, which also keeps the clamp bounds in
            // order.
            const float amount = std::clamp(remaining, 0.0f, std::max(canGive, 0.0f));
            storage->ReserveResource(entry.resourceType, amount, StorageReserveType::take, target);
            remaining -= amount;
            // Compared approximately because repeated float subtraction can leave a tiny remainder
            // instead of exactly 0.
            if (Approximately(remaining, 0.0f)) break;
        }
    }
}

void CollectAndCraftFunctions::AddNewCollectTask(engine::Transform* target,
                                                 const std::vector<CollectablesItemCount>& collectables) {
    const engine::Ref<engine::Transform> key(target);
    auto it = collectDatas.find(key);
    if (it == collectDatas.end()) {
        collectDatas.insert({key, CollectData{key, {}, collectables}});
        return;
    }
    // A target keeps one task: what is asked again adds to it.
    std::vector<CollectablesItemCount>& existing = it.value().collectables;
    for (const CollectablesItemCount& entry : collectables) {
        auto same = std::find_if(existing.begin(), existing.end(), [&](const CollectablesItemCount& c) {
            return c.resourceType == entry.resourceType;
        });
        // Amounts of one type are merged: an entry of 3 asked again for 2 becomes 5. A type not
        // yet listed is appended.
        if (same != existing.end())
            same->count += entry.count;
        else
            existing.push_back(entry);
    }
}

// The base time grows linearly with the item's level, is then adjusted by a collector and divided
// by the speed factor. With craftTime 10, levelIncrement 0.5 and level 2 it is 10 + 0.5 * 2 * 10 =
// 20; if no collector changes it, a factor of 4 gives 5.
float CollectAndCraftFunctions::GetCraftTime(AbstractCraftItem& craftItem) const {
    const std::shared_ptr<ICraftItemSOData> data = craftItem.GetSOData();
    std::shared_ptr<CraftParameters> params = data ? data->GetCraftParams() : nullptr;
    const CraftParameters defaults;
    // Refers to either params or defaults without copying, so both must stay alive as locals until
    // the end of the method.
    const CraftParameters& p = params ? *params : defaults;
    float time = p.craftTime + p.levelIncrement * static_cast<float>(craftItem.level) * p.craftTime;
    for (const engine::Ref<AbstractUnit>& ref : resourceCollectorsList) {
        const AbstractUnit* unit = ref.Get();
        if (!unit) continue;
        // Only the first listed unit with the collect ability adjusts the time; further collectors
        // do not stack.
        if (auto collector = unit->FindUnitAbility<ResourceCollectorAbility>(AbilityType::collect)) {
            time = collector->GetCraftTime(time);
            break;
        }
    }
    // A factor of 0 or less leaves the time as it is, which also avoids dividing by zero.
    if (speedMultiplayer > 0) time /= static_cast<float>(speedMultiplayer);
    return time;
}

// Returns the first task still short of workers: an item that wants 2 units is returned with 1
// joined and skipped with 2. An item without data wants 0 and is never returned.
AbstractCraftItem* CollectAndCraftFunctions::CanICraftAnything() {
    DropGoneTasks();
    for (const auto& [key, task] : craftDatas) {
        // Used below without a null test because DropGoneTasks has just removed every task whose
        // item is gone.
        AbstractCraftItem* item = key.Get();
        const std::shared_ptr<ICraftItemSOData> data = item->GetSOData();
        const int units = data ? data->GetUnitsCount() : 0;
        if (static_cast<int>(task.unitsList.size()) < units) return item;
    }
    return nullptr;
}

void CollectAndCraftFunctions::AddUnitToCraftTask(AbstractCraftItem& craftItem, AbstractUnit& unit,
                                                  CraftCompleteListener OnCraftComplete) {
    CraftData* task = GetCraftData(craftItem);
    if (!task) {
        engine::Log::Warning("CollectAndCraftFunctions: {} cannot join the craft task of {}: it has none",
                             unit.GetName(), craftItem.GetName());
        return;
    }
    // Joining twice must not list the unit twice, as the list's size is the worker count.
    if (!Contains(task->unitsList, &unit)) task->unitsList.emplace_back(&unit);
    // A listener from the caller replaces the default one below, so the caller then decides what
    // the unit does after the craft.
    if (OnCraftComplete) {
        craftItem.OnAssemblingCompleteUnsubscribe.AddListener(std::move(OnCraftComplete), false, &unit);
        return;
    }
    // The unit may be gone by the time the item completes, so the default listener looks it up
    // again before making it idle.
    const engine::Ref<AbstractUnit> unitRef(&unit);
    craftItem.OnAssemblingCompleteUnsubscribe.AddListener(
        [unitRef] {
            if (AbstractUnit* u = unitRef.Get()) u->SetActionTypeForced(UnitActionType::idler);
        },
        true, &unit);
}

// Does not check that the unit has joined the task. Call AddUnitToCraftTask first, or the size
// comparison in CheckAllUnitsReadyToCraft loses its meaning.
void CollectAndCraftFunctions::AddUnitToCraftReadyList(AbstractCraftItem& craftItem, AbstractUnit& unit) {
    CraftData* task = GetCraftData(craftItem);
    if (!task) return;
    if (!Contains(task->readyUnitsList, &unit)) task->readyUnitsList.emplace_back(&unit);
}

bool CollectAndCraftFunctions::CheckAllUnitsReadyToCraft(AbstractCraftItem& craftItem) {
    // Clears gone units first; one left in a single list would skew the comparison.
    DropGoneTasks();
    const CraftData* task = GetCraftData(craftItem);
    // Compares sizes, not members, which works because each list holds a unit at most once. A task
    // with no units at all also counts as ready.
    return task && task->readyUnitsList.size() == task->unitsList.size();
}

void CollectAndCraftFunctions::RemoveUnitFromCraftTaskLists(AbstractCraftItem& craftItem, AbstractUnit& unit) {
    CraftData* task = GetCraftData(craftItem);
    if (!task) return;
    EraseObject(task->unitsList, &unit);
    EraseObject(task->readyUnitsList, &unit);
}

// Offers as much of the first entry as the backpack can hold. With 10 wanted and room for 4 the
// answer is 4, and a take leaves 6 in the entry; without isTakeTask the entry is untouched, so the
// call is a mere preview.
CollectablesItemCount CollectAndCraftFunctions::TakeFirstEntry(std::vector<CollectablesItemCount>& entries,
                                                               ResourceCollectorAbility& ability, bool isTakeTask) {
    if (entries.empty()) return {};
    CollectablesItemCount& first = entries.front();
    const float free = ability.GetBackpackFreeSpace(first.resourceType);
    // Built as a separate value before the entry can be erased, since first refers into the vector
    // and dangles after that.
    const CollectablesItemCount answer(first.resourceType, std::clamp(first.count, 0.0f, std::max(free, 0.0f)));
    if (isTakeTask) {
        first.count -= answer.count;
        if (Approximately(first.count, 0.0f)) entries.erase(entries.begin());
    }
    return answer;
}

CollectablesItemCount CollectAndCraftFunctions::WhatResourceToCollectForCraft(
    AbstractCraftItem& craftItem, ResourceCollectorAbility& resourceCollectorAbility, bool isTakeTask) {
    CraftData* task = GetCraftData(craftItem);
    if (!task) return {};
    return TakeFirstEntry(task->collectables, resourceCollectorAbility, isTakeTask);
}

// Like WhatResourceToCollectForCraft, but for any target, and it also ends the task once a take
// leaves no positive amount.
CollectablesItemCount CollectAndCraftFunctions::WhatResourceToCollect(
    engine::Transform* target, ResourceCollectorAbility& resourceCollectorAbility, bool isTakeTask) {
    if (!target) return {};
    auto it = collectDatas.find(engine::Ref<engine::Transform>(target));
    if (it == collectDatas.end()) return {};
    std::vector<CollectablesItemCount>& entries = it.value().collectables;
    const CollectablesItemCount answer = TakeFirstEntry(entries, resourceCollectorAbility, isTakeTask);
    if (isTakeTask && std::none_of(entries.begin(), entries.end(), [](const CollectablesItemCount& c) {
            return c.count > 0;
        }))
        collectDatas.erase(it);
    return answer;
}

// Puts the amount at the back of the list, behind what is already waiting. If the craft task has
// ended meanwhile, the amount is dropped.
void CollectAndCraftFunctions::ReturnResourcesToCollectForCraft(AbstractCraftItem& craftItem,
                                                                const CollectablesItemCount& collectables) {
    if (CraftData* task = GetCraftData(craftItem)) task->collectables.push_back(collectables);
}

// Unlike the craft variant, this opens a new task when there is none, because the take that
// emptied the list has already erased the old one.
void CollectAndCraftFunctions::ReturnResourcesToCollect(engine::Transform* target,
                                                        const CollectablesItemCount& collectables) {
    if (!target) return;
    const engine::Ref<engine::Transform> key(target);
    auto it = collectDatas.find(key);
    if (it != collectDatas.end())
        it.value().collectables.push_back(collectables);
    else
        collectDatas.insert({key, CollectData{key, {}, {collectables}}});
}

// The key is read without a further test, since DropGoneTasks has removed tasks whose target is
// gone.
engine::Transform* CollectAndCraftFunctions::CanICollectAnything() {
    DropGoneTasks();
    return collectDatas.empty() ? nullptr : collectDatas.begin()->first.Get();
}

// Fills storages in list order and returns the amount they took. With 10 to return and free space
// of 4 and 3, the result is 7, and the other 3 are left to the caller.
float CollectAndCraftFunctions::ReturnResourceToStorages(ResourceType type, float count) {
    const auto storages = GetStoragesWithThisResource(type);
    if (!storages) return 0.0f;  // no storage keeps it
    float remaining = count;
    for (const engine::Ref<AbstractStorage>& ref : *storages) {
        AbstractStorage* storage = ref.Get();
        if (!storage) continue;
        // A negative free space counts as 0, so an overfull storage receives nothing and the clamp
        // bounds stay valid.
        const float space = std::max(storage->GetStorageFreeSpace(type, StorageReserveType::none), 0.0f);
        const float amount = std::clamp(remaining, 0.0f, space);
        // Not a delivery a collector announced: nobody's carried amount shrinks.
        storage->ReceiveResource(type, amount, false);
        remaining -= amount;
        if (Approximately(remaining, 0.0f)) break;
    }
    return count - remaining;
}

// The callback runs while the list is being walked, so it must not add or remove craft items.
void CollectAndCraftFunctions::ForEachCraftItem(const std::function<void(AbstractCraftItem&)>& visit) const {
    for (const engine::Ref<AbstractCraftItem>& ref : craftItemsList)
        if (AbstractCraftItem* item = ref.Get()) visit(*item);
}

}  // namespace game
