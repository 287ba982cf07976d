#pragma once
// ResourceCollectorAbility: a unit's ability to collect (AbilityType collect): a backpack of
// carried resources, tools, the producer being worked, the craft item or collect task it works
// for and the storage it reserved room in. Observers get
// [CollectablesItemCount (type, carried count), IObjectObservable* (this ability)].
//
// So far: its fields, the observers, the backpack's capacity and free space and the craft-time
// hook. Taking from producers, receiving, unloading, the tools and the animation phases come with
// the units.

#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/scene/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/scene/Routine.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/Observables.h"
#include "world/AbstractUnitAbility.h"

namespace game {

class AbstractCraftItem;
class AbstractResourceProducer;
class AbstractStorage;

class ResourceCollectorAbility : public AbstractUnitAbility, public IObjectObservable {
public:
    static constexpr std::string_view TypeName = "ResourceCollectorAbility";

    // The storage reserved for filling, the type and the amount reserved there.
    using ReservedCollectables = std::tuple<engine::Ref<AbstractStorage>, ResourceType, float>;

    engine::Ref<AbstractResourceProducer> resourceProducer;  // the producer worked now
    std::optional<CollectablesItemCount> requiredItemCount;  // still to take; none: nothing asked
    std::vector<CollectablesItemCount> backpackList;
    tsl::ordered_map<ResourceType, engine::Ref<engine::GameObject>> toolsGOPairs;  // one tool per type
    engine::Ref<AbstractCraftItem> craftItem;             // the craft task's item
    engine::Ref<engine::Transform> collectTaskItem;       // the collecting task's target
    std::optional<ReservedCollectables> reservedCollectables;
    int animPhaseValue = -1;
    ObservableChanged OnObjectObservableChanged;
    engine::RoutineHandle waitAnimPhaseValueCoroutine;

    explicit ResourceCollectorAbility(AbstractUnit* owner);

    void SetAbilityType() override { abilityType = AbilityType::collect; }

    // IObjectObservable. A state request carries [ResourceType]; the answer is the carried count
    // (0 for a type the backpack does not hold).
    void AddObjectObserver(IObjectObserver& observer) override { OnObjectObservableChanged.Add(observer); }
    void RemoveObjectObserver(IObjectObserver& observer) override { OnObjectObservableChanged.Remove(observer); }
    void GetObjectObservableState(IObjectObserver& observer, const ObservableData& data) override;
    // The unit's transform (the unit must be alive).
    engine::Transform& GetObjectObservableTransform() override;

    // The planner's backpack item (type backpack): its asset's tagged "capacity" (a float; a
    // missing tag raises TaggedParameterError) times its level; 0 without a planner or a backpack
    // item. The type is not used.
    virtual float GetBackpackCapacity(ResourceType type);
    // Capacity minus everything carried, in [0, capacity]; zero within float tolerance is 0.
    virtual float GetBackpackFreeSpace(ResourceType type);
    // The time an assembly of this collector takes for `baseTime` seconds: `baseTime`.
    virtual float GetCraftTime(float baseTime) { return baseTime; }

    // The carried count of the type, 0 when it is not carried.
    float GetCarriedCount(ResourceType type) const;
};

}  // namespace game
