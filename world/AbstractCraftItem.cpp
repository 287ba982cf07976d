/*
 * Carries a buildable item through its life: restoring its saved state, counting deliveries,
 * timing an assembly, raising the level and pricing it. The field level ties these together, since
 * it picks the child to show and the prices to pay. An assembly runs from StartAssembling through
 * craftTimer, stepped in FixedUpdate, to AssemblingComplete, which Start hooks to the timer.
 * Deliveries fill collectedList and can lower the amounts noted as being carried. Each procedure
 * hook for subclasses runs before the listeners of the same step, so listeners see its results.
 */
#include "world/AbstractCraftItem.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "foundation/AbstractDebugTools.h"
#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "foundation/FloatCompare.h"
#include "foundation/Main.h"
#include "resources/AbstractSavingManager.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/CraftItemsSavingData.h"
#include "resources/InventorySavingData.h"
#include "world/ICraftItemStateRecord.h"
#include "world/IToolItem.h"

namespace game {
namespace {

constexpr std::string_view kLevelPart = "Level";

// The word may stand anywhere in the name, in this exact case, so "Old Level 2" is a level child
// too. LevelNumberOf finds no number in that name, because its second piece is "Level".
bool IsLevelChild(const engine::Transform& child) {
    return child.GetGameObject().name.find(kLevelPart) != std::string::npos;
}

}  // namespace

// The number must follow the first space directly: "Level 3" and "Level 3 big" give 3, while
// "Level3", "Level 3a" and a name with two spaces before the number give none.
std::optional<int> LevelNumberOf(std::string_view childName) {
    const size_t space = childName.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view piece = childName.substr(space + 1);
    piece = piece.substr(0, piece.find(' '));
    int number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // from_chars stops quietly at the first character that does not fit, so the end check is what
    // rejects "3a". A number too large for int comes back as an error and gives none as well.
    if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
    return number;
}

// ---- start step ------------------------------------------------------------------------------

void AbstractCraftItem::Start() {
    // Restoring comes first because it can change level, which SetItemLevel shows next. The
    // remaining seconds are held until the timer has its listener, or the resumed assembly could
    // expire with nothing to complete it.
    const std::optional<float> resumeSeconds = RestoreSavedState();
    SetItemLevel(level);
    // Without the clearing, a second Start would add the listener again and one expiry would raise
    // the level twice.
    craftTimer.OnTimerReached.Clear();
    craftTimer.OnTimerReached.Add([this] { AssemblingComplete(); });
    // The record keeps the timer's remaining seconds so that an assembly under way goes on.
    if (resumeSeconds) StartAssembling(*resumeSeconds, 1);
}

std::optional<float> AbstractCraftItem::RestoreSavedState() {
    Main* root = GetRef<Main>();
    const AbstractDebugTools* tools = root ? root->debugTools.Get() : nullptr;
    if (tools && tools->isDebugActive) return std::nullopt;
    AbstractSavingManager* manager = GetRef<AbstractSavingManager>();
    if (!manager) return std::nullopt;
    auto it = manager->savingDataPairs.find(SavingDataType::CraftItems);
    if (it == manager->savingDataPairs.end() || !it->second) {
        engine::Log::Warning("{}: the saving manager keeps no craft-item record; the item's state is not restored",
                             GetName());
        return std::nullopt;
    }
    // The cast gives null for a record of another class, which leads to the fallbacks below
    // instead of reading it as the wrong type.
    auto record = std::dynamic_pointer_cast<CraftItemsSavingData>(it->second);
    if (!record) {
        // A game's own craft-item record (the park's levels and sublevels) restores what it keeps.
        if (auto* own = dynamic_cast<ICraftItemStateRecord*>(it->second.get())) {
            // The record works on the item directly. Returning none afterwards keeps Start from
            // resuming the timer on its behalf.
            own->RestoreCraftItemState(*this);
            return std::nullopt;
        }
        engine::Log::Warning("{}: the record under CraftItems is a {}, not a CraftItemsSavingData; the item's state is "
                             "not restored",
                             GetName(), it->second->GetTypeName());
        return std::nullopt;
    }
    const std::optional<CraftItemsSavingData::CraftItemData> state = record->GetCraftItemState(*this);
    // The negated comparison turns away a NaN remainder along with zero and negative ones, so
    // StartAssembling never gets such a time from here.
    if (!state || !state->isInImproveProgress || !(state->remainSeconds > 0)) return std::nullopt;
    return state->remainSeconds;
}

// ---- observers -------------------------------------------------------------------------------

ObservableData AbstractCraftItem::ObservableState(ResourceType type) {
    return {CollectablesItemCount(type, GetAlreadyCollectedResource(type)), static_cast<IObjectObservable*>(this)};
}

void AbstractCraftItem::GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) {
    if (data.empty()) return;
    // The pointer form of any_cast gives null for another type instead of throwing, so a request
    // that does not start with a ResourceType goes unanswered.
    const ResourceType* type = std::any_cast<ResourceType>(&data[0]);
    if (!type) return;
    observer.OnObjectObservableChanged(ObservableState(*type));
}

// ---- deliveries ------------------------------------------------------------------------------

void AbstractCraftItem::ReceiveResource(ResourceType resourceType, float count, bool reduceInCollectingResource) {
    // The first positive delivery removes the preview. Resetting the reference makes later
    // deliveries skip this step.
    if (count > 0 && ghostItem) {
        engine::Destroy(ghostItem);
        ghostItem.Reset();
    }
    auto entry = std::find_if(collectedList.begin(), collectedList.end(),
                              [&](const CollectablesItemCount& c) { return c.resourceType == resourceType; });
    // The new count is kept as a value because the hook and listeners below may change
    // collectedList, which would leave the iterator dangling.
    float newCount;
    if (entry != collectedList.end()) {
        entry->count += count;
        newCount = entry->count;
    } else {
        collectedList.emplace_back(resourceType, count);
        newCount = count;
    }
    // With 3 collected and 5 carried, a delivery of 2 leaves 5 collected and 3 carried; the
    // listeners then get the delivered 2 and the new count 5. A delivery larger than the carried
    // amount brings that to 0, not below.
    if (reduceInCollectingResource) {
        auto carried = inProcessCollectingResourcePair.find(resourceType);
        if (carried != inProcessCollectingResourcePair.end())
            carried.value() = std::max(0.0f, carried->second - count);
    }
    OnReceiveResourceProcedure(resourceType, count);
    OnReceiveResource.Invoke(resourceType, count);
    OnResourceCountChanged.Invoke(resourceType, newCount);
}

void AbstractCraftItem::OnReceiveResourceProcedure(ResourceType resourceType, float /*count*/) {
    OnObjectObservableChanged.Invoke(ObservableState(resourceType));
}

float AbstractCraftItem::GetInProcessCollectingResourceCount(ResourceType type) const {
    auto it = inProcessCollectingResourcePair.find(type);
    return it == inProcessCollectingResourcePair.end() ? 0.0f : it->second;
}

void AbstractCraftItem::AddInProcessCollectingResourceCount(ResourceType type, float count) {
    // Indexing creates a missing entry at 0, so the first amount of a type needs no separate case.
    // The other two methods use find and add no entries.
    inProcessCollectingResourcePair[type] += count;
}

void AbstractCraftItem::RemoveInProcessCollectingResourceCount(ResourceType type, float count) {
    auto it = inProcessCollectingResourcePair.find(type);
    if (it == inProcessCollectingResourcePair.end()) return;
    // Iterators of this map give only const access to the mapped value through ->, so writing goes
    // through value().
    it.value() = std::max(0.0f, it->second - count);
}

float AbstractCraftItem::GetAlreadyCollectedResource(ResourceType type) const {
    for (const CollectablesItemCount& c : collectedList)
        if (c.resourceType == type) return c.count;
    return 0.0f;
}

void AbstractCraftItem::SpendResource(ResourceType type, float count) {
    auto entry = std::find_if(collectedList.begin(), collectedList.end(),
                              [&](const CollectablesItemCount& c) { return c.resourceType == type; });
    if (entry == collectedList.end()) return;
    entry->count -= count;
    // A rounding leftover close to 0 is snapped to exactly 0. The entry stays in the list, so a
    // type that was once delivered keeps its place there.
    if (Approximately(entry->count, 0.0f) || entry->count < 0) entry->count = 0;
    OnResourceCountChanged.Invoke(type, entry->count);
}

// ---- levels ----------------------------------------------------------------------------------

void AbstractCraftItem::ImproveLevel() {
    // The field is raised here because SetItemLevel only switches children and does not store the
    // level it is given.
    level += 1;
    SetItemLevel(level);
}

// Hiding goes by IsLevelChild but showing needs the exact name. If no child is called "Level 4",
// setting level 4 leaves every level child hidden.
void AbstractCraftItem::SetItemLevel(int newLevel) {
    const engine::Transform& self = GetTransform();
    for (engine::Transform* child : self.Children())
        if (IsLevelChild(*child)) child->GetGameObject().SetActive(false);
    if (engine::Transform* shown = GetLevelTransform(newLevel)) shown->GetGameObject().SetActive(true);
}

bool AbstractCraftItem::IsIStorageItem() const { return dynamic_cast<const IToolItem*>(this) != nullptr; }

int AbstractCraftItem::GetLevelsCount() const {
    int count = 0;
    for (const engine::Transform* child : GetTransform().Children()) {
        if (!IsLevelChild(*child)) continue;
        if (std::optional<int> number = LevelNumberOf(child->GetGameObject().name)) count = *number;
    }
    return count;
}

engine::Transform* AbstractCraftItem::GetCurrentLevelTransform() const {
    for (engine::Transform* child : GetTransform().Children()) {
        if (!IsLevelChild(*child)) continue;
        // An empty optional never equals an int, so children without a number are passed over.
        // Matching by number also accepts "Level 2 big" for level 2, which GetLevelTransform does
        // not find.
        if (LevelNumberOf(child->GetGameObject().name) == level) return child;
    }
    return nullptr;
}

engine::Transform* AbstractCraftItem::GetLevelTransform(int forLevel) const {
    const std::string name = fmt::format("Level {}", forLevel);
    for (engine::Transform* child : GetTransform().Children())
        if (child->GetGameObject().name == name) return child;
    return nullptr;
}

void AbstractCraftItem::CreateGhost(const engine::TemplateRef& ghostTemplate) {
    if (ghostTemplate.IsEmpty() || level > 0) return;
    engine::InstantiateSettings settings;
    settings.position = GetTransform().GetPosition();
    engine::GameObject* ghost = ghostTemplate.Instantiate(GetScene(), nullptr, settings);
    if (ghost) ghostItem = ghost;
}

// ---- assembling ------------------------------------------------------------------------------

void AbstractCraftItem::StartAssembling(float time, int count) {
    // The flag is set before the hook and the events, so whoever is told of the start already sees
    // the item as in progress.
    isInImproveProgress = true;
    craftTimer.StartTimer(time, count, true);
    OnAssemblingStartProcedure();
    OnAssemblingStart.Invoke();
    OnAssemblingStartSendItem.Invoke(this);
}

// Neither the progress flag nor the start events are touched here. Speed gained through
// IncreaseAssemblingCount is lost, as the timer starts over with count 1.
void AbstractCraftItem::ChangeAssemblingTime(float time) { craftTimer.StartTimer(time, 1, true); }

void AbstractCraftItem::IncreaseAssemblingCount() { craftTimer.count += 1; }

void AbstractCraftItem::AssemblingComplete() {
    // A completion made directly (not by the timer) ends the assembly under way, or the timer
    // would complete it a second time. The timer's listener stays for the next assembly.
    if (craftTimer.isTimerActive()) {
        craftTimer.CancelTimer();
        craftTimer.timerCounter = 0;
    }
    // The level must rise before anything is paid: ClearInventoryRequaredResources reads the
    // field, so going from 1 to 2 charges the prices of level 2. The flag falls before the
    // listeners run, which lets one of them start the next assembly without having its flag
    // cleared here.
    ImproveLevel();
    isInImproveProgress = false;
    ClearInventoryRequaredResources();
    OnAssemblingCompleteProcedure();
    OnAssemblingComplete.Invoke();
    OnAssemblingCompleteSendItem.Invoke(this);
    OnAssemblingCompleteUnsubscribe.Invoke();
    AssemblingCompleteEvnt completed;
    completed.craftItem = this;
    const std::shared_ptr<ICraftItemSOData> data = GetSOData();
    // An item without a data asset is still published, with type none.
    completed.type = data ? data->GetCraftItemType() : ResourceType::none;
    EventBus::Publish(completed);
}

void AbstractCraftItem::OnAssemblingCompleteProcedure() {
    if (collectedList.empty()) return;
    // The type is copied out because clearing the list destroys the entry it comes from.
    const ResourceType first = collectedList.front().resourceType;
    collectedList.clear();
    OnResourceCountChanged.Invoke(first, 0.0f);
}

std::shared_ptr<InventorySavingData> AbstractCraftItem::Inventory() {
    AbstractSavingManager* manager = GetRef<AbstractSavingManager>();
    if (!manager || !manager->savingDataPairs.contains(SavingDataType::Inventory)) return nullptr;
    return manager->GetSavingData<InventorySavingData>(SavingDataType::Inventory);
}

void AbstractCraftItem::ClearInventoryRequaredResources() {
    const std::shared_ptr<ICraftItemSOData> data = GetSOData();
    if (!data) return;
    // The full list keeps entries of type none and amount 0, so it is empty only when the asset
    // lists no usable entry. The warning below therefore needs at least one entry, not necessarily
    // an inventory price.
    const std::vector<CraftPrice> prices = GetCraftPrices(level, data->GetIPricesFromNeedInventoryResourceList(), true);
    if (prices.empty()) return;
    const std::shared_ptr<InventorySavingData> inventory = Inventory();
    if (!inventory) {
        engine::Log::Warning("{}: no inventory record to pay the level's inventory prices from", GetName());
        return;
    }
    for (const auto& [price, entry] : prices) {
        const std::vector<OtherParameter> other = entry->GetOtherParameters();
        // The first extra parameter names the inventory to pay from, while price carries the
        // resource and amount. get_if gives null when the parameter holds another type, and the
        // entry is skipped.
        const ResourceType* inventoryType = other.empty() ? nullptr : std::get_if<ResourceType>(&other[0]);
        if (!inventoryType) continue;  // not an inventory price
        inventory->RemoveInventory(*inventoryType, price);
    }
}

void AbstractCraftItem::OnItemChosenForAssembly() { OnCraftItemChosenForAssembly.Invoke(this); }

// ---- prices ----------------------------------------------------------------------------------

std::vector<AbstractCraftItem::CraftPrice> AbstractCraftItem::GetCraftPrices(int forLevel, const PriceList& list,
                                                                            bool isFullPricesList) {
    std::vector<CraftPrice> prices;
    std::shared_ptr<CraftParameters> params;
    // Parameters are fetched only when there is something to scale. For level 0 or below the loop
    // over levels does not run, and they would go unused.
    if (!list.empty() && forLevel > 0) {
        const std::shared_ptr<ICraftItemSOData> data = GetSOData();
        if (data) params = data->GetCraftParams();
    }
    const CollectAndCraftFunctions* planner = GetRef<CollectAndCraftFunctions>();
    const float multiplier = planner ? planner->priceMultiplier : 1.0f;
    for (const std::shared_ptr<ICraftItemPrices>& entry : list) {
        if (!entry) continue;
        const CollectablesItemCount base = entry->CollectablesItemCount();
        // An entry with FromLevel 2 first costs something at level 3. Its amount is still
        // multiplied from level 1 on, not from the level where it starts to count.
        float amount = entry->FromLevel() < forLevel ? base.count : 0.0f;
        float coef = 1.0f;
        // A count of 10 with coef 1.5 at level 3 goes 10, 15, 22.5 and is rounded up to 23. An
        // override of 2 for level 2 makes it 10, 20, 30: the override lasts one step, since coef
        // is set afresh on the next.
        for (int i = 0; i < forLevel; ++i) {
            if (params) {
                if (i > 0) coef = params->coef;
                for (const CraftParameters::CoefOverride& o : params->coefOverridesList)
                    if (o.forLevel == i + 1) {
                        coef = o.coef;
                        break;
                    }
            }
            amount *= coef;
        }
        // Rounding comes once, after all factors, so fractions are not rounded up again at every
        // level.
        amount = std::ceil(amount * multiplier);
        if (amount == 0.0f) amount = 0.0f;  // no negative zero in prices
        if (!isFullPricesList && (base.resourceType == ResourceType::none || amount == 0.0f)) continue;
        // The entry travels with its amount so that a caller can read its other parameters, as
        // ClearInventoryRequaredResources does.
        prices.emplace_back(CollectablesItemCount(base.resourceType, amount), entry);
    }
    return prices;
}

std::vector<CollectablesItemCount> AbstractCraftItem::GetCraftPrices1(int forLevel, const PriceList& list,
                                                                      bool isFullPricesList) {
    std::vector<CollectablesItemCount> amounts;
    // Going through the virtual GetCraftPrices means a subclass that overrides the pricing changes
    // this result too.
    for (const CraftPrice& price : GetCraftPrices(forLevel, list, isFullPricesList)) amounts.push_back(price.first);
    return amounts;
}

}  // namespace game
