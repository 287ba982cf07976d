#pragma once
// QueueUnitPlace: the framework's base of a place where units wait in order (a service counter,
// a queue, an attraction's seats). It keeps the units that entered, in entry order, and a queue
// length: a unit may proceed while it is among the first queue-length units. A length of 0
// closes the place (IsEnable false).
//
// Target points: where the units stand, set in the scene (`targetPoints`, first = front). With
// none, every target answer is the place's own transform. A unit past the last point gets the
// last one.
//
// Creation step: SetQueueLenght(queueLength), so that a subclass builds its point tables from the
// scene's length. Units are held by handle: a unit destroyed while listed is dropped from the list
// at the next entry or removal and is never counted (it blocks no place and moves nobody back).

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/MainRefs.h"
#include "foundation/ResourceType.h"

namespace game {

class AbstractUnit;

class QueueUnitPlace : public MainRefs {
public:
    static constexpr std::string_view TypeName = "QueueUnitPlace";

    ResourceType type = ResourceType::none;                    // the service the place belongs to
    std::vector<engine::Ref<AbstractUnit>> unitsList;          // entry order
    int queueLength = 1;                                       // units that may proceed at once, >= 0
    std::vector<engine::Ref<engine::Transform>> targetPoints;  // front first; may be empty

    // The scene names `type` "resourceType": "type" is the component declaration's own key.
    static void Describe(auto& f) {
        f("resourceType", &QueueUnitPlace::type)("queueLength", &QueueUnitPlace::queueLength)(
            "targetPoints", &QueueUnitPlace::targetPoints);
    }

    void Awake() override;

    // ---- virtual operations, in slot order -------------------------------------------------
    // Appends the unit when absent; true when it is among the first GetQueueLength() entries.
    virtual bool CanEnter(AbstractUnit& unit);
    virtual void RemoveUnit(AbstractUnit& unit);
    // Straight-line distance between the place and the unit (world units).
    virtual float GetDistance(const AbstractUnit& unit) const;
    // Count >= GetQueueLength().
    virtual bool IsOccupiedPlace() const;
    // GetQueueLength() - count; negative when more units wait than may proceed.
    virtual int GetEmptyPlaces() const;
    virtual int GetQueueLength() const { return queueLength; }
    virtual void SetQueueLenght(int length) { queueLength = length; }
    virtual void SetUnitStateIndex(AbstractUnit& /*unit*/, int /*index*/) {}
    virtual void OnQueuePlaceReached(AbstractUnit& /*unit*/) {}
    // The point of the unit's queue index (the first one for a unit not in the list).
    virtual engine::Transform& GetTargetPoint(const AbstractUnit& unit);
    virtual engine::Transform& GetLastTargetPoint();
    // The point after the last waiting unit (the last point when every point is taken).
    virtual engine::Transform& GetLastFreeTargetPoint();
    virtual engine::Transform& GetTargetPointByIndex(int index);
    // The index of `point` among the target points; 0 when it is none of them.
    virtual int GetIndexByTargetPoint(const engine::Transform& point) const;
    // The unit's index in the list, -1 when absent.
    virtual int GetMyQueueIndex(const AbstractUnit& unit) const;
    // Open: queueLength > 0.
    virtual bool IsEnable() const { return queueLength > 0; }

    // The listed units; a destroyed one reads null here until the next entry or removal.
    const std::vector<engine::Ref<AbstractUnit>>& GetUnitsList() const { return unitsList; }
    // Units listed and alive.
    int LiveUnitsCount() const;

protected:
    // Drops the destroyed units from the list (entry order kept).
    void PruneDeadUnits();
};

}  // namespace game
