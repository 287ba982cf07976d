#pragma once
// AbstractCraftItem: the framework's base of a world object that is built and improved level by
// level (a service, a storage, a tool station). Its level shows as the direct child named
// "Level " + the level; a level is gained by assembling (a fixed-step timer with a speed count)
// or directly by AssemblingComplete; deliveries of collectors are counted in the collected list;
// the prices of a level come from the data asset with a per-level coefficient. Observers hear of
// resource changes; every completed level is published as AssemblingCompleteEvnt.
//
// Start step (replaces MainRefs::Start, so craft items get no PostStart or DelayStart): unless the
// game root's debug tools are active, the item's saved state is restored from the framework's
// craft-item record (CraftItemsSavingData under SavingDataType::CraftItems): its level, collected
// list and in-progress flag, and an assembly that was under way resumes for its remaining
// seconds. A game's own record under CraftItems that is an ICraftItemStateRecord restores what
// it keeps instead (the park's levels and sublevels); any other class there restores nothing
// (a warning says so). Then the level child is shown and AssemblingComplete becomes the timer's
// one listener, whatever the record.
//
// Completion order (AssemblingComplete): the running craft timer stopped (a direct completion
// ends the assembly under way, so the timer cannot complete it again), ImproveLevel,
// isInImproveProgress = false, ClearInventoryRequaredResources (prices of the new level),
// OnAssemblingCompleteProcedure,
// OnAssemblingComplete, OnAssemblingCompleteSendItem, OnAssemblingCompleteUnsubscribe,
// AssemblingCompleteEvnt.
//
// Level prices (GetCraftPrices): for each entry, in list order, the amount is its count when its
// FromLevel < forLevel (else 0), times c(1) x ... x c(forLevel) where c(1) is 1 and c(k) for k > 1
// the craft parameters' coef, each replaced by the first override for that level when there is
// one (so an override for level 1 scales even the first step), times the planner's
// priceMultiplier (1 without a planner), rounded up. The short list (isFullPricesList false)
// leaves out entries of type none and amounts of 0. An asset without craft parameters prices
// with coefficient 1.
//
// Levels from children: GetLevelsCount is the number of the last direct child whose name contains
// "Level" (second space-separated piece, a decimal integer; a child whose piece is no integer is
// passed over), 0 when none: children Level 0, Level 1, Level 3 give 3; Level 2, Level 1 give 1.
//
// Observers get [CollectablesItemCount (type, collected count), IObjectObservable* (this item)].

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/scene/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"
#include "foundation/Action.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/IIDExtention.h"
#include "foundation/MainRefs.h"
#include "foundation/Observables.h"
#include "foundation/Timer.h"
#include "foundation/UnsubscribingDelegate.h"
#include "resources/ICraftItemPrices.h"
#include "resources/ICraftItemSOData.h"
#include "resources/IScriptableObjectData.h"
#include "world/IResourceReciever.h"

namespace game {

class AbstractUnit;
class InventorySavingData;

class AbstractCraftItem : public MainRefs,
                          public IIDExtention,
                          public ISODataHandler,
                          public IObjectObservable,
                          public IResourceReciever {
public:
    static constexpr std::string_view TypeName = "AbstractCraftItem";

    // A price of a level: the amount for that level, and the entry it was computed from.
    using CraftPrice = std::pair<CollectablesItemCount, std::shared_ptr<ICraftItemPrices>>;
    using PriceList = std::vector<std::shared_ptr<ICraftItemPrices>>;

    int level = 0;   // 0: not built
    std::string id;  // key of the item in save records
    // Resources delivered for the assembly under way, one entry per type.
    std::vector<CollectablesItemCount> collectedList;
    Action<> OnAssemblingStart;
    Action<> OnAssemblingComplete;
    Action<AbstractCraftItem*> OnAssemblingStartSendItem;
    Action<AbstractCraftItem*> OnAssemblingCompleteSendItem;
    Action<ResourceType, float> OnResourceCountChanged;  // (type, new collected count)
    Action<ResourceType, float> OnReceiveResource;       // (type, delivered amount)
    // What collectors are carrying towards the item, per type (>= 0).
    tsl::ordered_map<ResourceType, float> inProcessCollectingResourcePair;
    bool isInImproveProgress = false;  // from StartAssembling (or being chosen) to AssemblingComplete
    Action<AbstractCraftItem*> OnCraftItemChosenForAssembly;
    // The assembling timer: counter mode, listeners kept after expiry, no loop.
    Timer craftTimer{TimerMode::counterFixedUpdate, false, false};
    engine::Ref<engine::GameObject> ghostItem;  // preview shown while unbuilt
    UnsubscribingDelegate OnAssemblingCompleteUnsubscribe;  // listeners of the next completion
    ObservableChanged OnObjectObservableChanged;
    engine::Ref<engine::GameObject> upgradeIndicatorScene;  // kept by the upgrade button

    static void Describe(auto& f) { f("level", &AbstractCraftItem::level)("id", &AbstractCraftItem::id); }

    // ---- virtual operations, in slot order --------------------------------------------------

    void Start() override;

    // IIDExtention.
    void SetID(std::string newId) override { id = std::move(newId); }
    std::string GetID() const override { return id; }
    engine::GameObject& GetGameObject() const override { return Component::GetGameObject(); }
    IIDExtention& GetObject() override { return *this; }

    // ISODataHandler: GetSOData<T>() casts GetSOData() (InvalidCastError for another class).
    using ISODataHandler::GetSOData;
    std::shared_ptr<IScriptableObjectData> GetScriptableObjectData() const override { return GetSOData(); }

    // IObjectObservable. A state request carries [ResourceType]; the answer comes at once.
    void AddObjectObserver(IObjectObserver& observer) override { OnObjectObservableChanged.Add(observer); }
    void RemoveObjectObserver(IObjectObserver& observer) override { OnObjectObservableChanged.Remove(observer); }
    void GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) override;
    engine::Transform& GetObjectObservableTransform() override { return GetTransform(); }

    // IResourceReciever: see the delivery steps in the .cpp.
    void ReceiveResource(ResourceType resourceType, float count, bool reduceInCollectingResource) override;

    void FixedUpdate() override { craftTimer.TimerUpdate(); }
    // level += 1, then SetItemLevel(level).
    virtual void ImproveLevel();
    // Hides every direct child whose name contains "Level", then shows "Level <level>" when it
    // exists. The field `level` is not changed.
    virtual void SetItemLevel(int newLevel);
    // Built: level > 0.
    virtual bool IsEnable() const { return level > 0; }
    // The item is a tool station (implements IToolItem).
    virtual bool IsIStorageItem() const;
    // Only while unbuilt (level <= 0) and when a template is named: makes it at the item's
    // position and keeps it as ghostItem.
    virtual void CreateGhost(const engine::TemplateRef& ghostTemplate);
    // Starts the timer for `time` seconds at `count` counter steps per physics step.
    virtual void StartAssembling(float time, int count);
    // Restarts the timer with a new duration, speed count 1.
    virtual void ChangeAssemblingTime(float time);
    // One counter step per physics step faster.
    virtual void IncreaseAssemblingCount();
    virtual void AssemblingComplete();
    virtual void OnAssemblingStartProcedure() {}
    // Base: empties the collected list and raises OnResourceCountChanged(first type, 0).
    virtual void OnAssemblingCompleteProcedure();
    // Pays the inventory prices of the current level from the inventories they name.
    virtual void ClearInventoryRequaredResources();
    // Tells the observers the collected count of the type.
    virtual void OnReceiveResourceProcedure(ResourceType resourceType, float count);
    virtual float GetInProcessCollectingResourceCount(ResourceType type) const;
    virtual void AddInProcessCollectingResourceCount(ResourceType type, float count);
    // Subtracts when the type is carried; the result is at least 0.
    virtual void RemoveInProcessCollectingResourceCount(ResourceType type, float count);
    // The collected count of the type, 0 when absent.
    virtual float GetAlreadyCollectedResource(ResourceType type) const;
    // Raises OnCraftItemChosenForAssembly(this).
    virtual void OnItemChosenForAssembly();
    virtual void CollectorReachedItem(AbstractUnit* /*unit*/) {}
    // Reduces the collected entry of the type (an absent type does nothing); never below 0.
    virtual void SpendResource(ResourceType type, float count);
    virtual std::vector<CollectablesItemCount>& GetCollectedList() { return collectedList; }
    virtual void SetCollectedList(std::vector<CollectablesItemCount> list) { collectedList = std::move(list); }
    virtual int GetLevelsCount() const;
    // The first "Level" child whose number equals `level`; null when none.
    virtual engine::Transform* GetCurrentLevelTransform() const;
    // The first direct child named "Level <level>"; null when none.
    virtual engine::Transform* GetLevelTransform(int forLevel) const;
    // The item's data asset; null when it has none.
    virtual std::shared_ptr<ICraftItemSOData> GetSOData() const = 0;
    virtual std::vector<CraftPrice> GetCraftPrices(int forLevel, const PriceList& list, bool isFullPricesList);
    // The amounts of GetCraftPrices.
    virtual std::vector<CollectablesItemCount> GetCraftPrices1(int forLevel, const PriceList& list,
                                                               bool isFullPricesList);

protected:
    // The two-element notification for `type` with the collected count.
    ObservableData ObservableState(ResourceType type);
    // The inventory record of the level's saving manager; null when there is none.
    std::shared_ptr<InventorySavingData> Inventory();

private:
    // Applies the craft-item record's state of this item (not in debug mode); answers the
    // remaining seconds of an assembly that was under way, none otherwise.
    std::optional<float> RestoreSavedState();
};

// The number a level child's name carries ("Level 3" -> 3): its second space-separated piece as a
// decimal integer; none when the name has no such piece.
std::optional<int> LevelNumberOf(std::string_view childName);

}  // namespace game
