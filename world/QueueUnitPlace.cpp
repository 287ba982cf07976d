/*
 * Derives both a unit's right to proceed and its standing point from one number, its index among
 * the living units in the list. Entry and removal prune dead handles first, while the const
 * queries leave the list alone and skip the dead as they count.
 */
#include "world/QueueUnitPlace.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "world/AbstractUnit.h"

namespace game {

void QueueUnitPlace::Awake() {
    SetQueueLenght(queueLength);
}

bool QueueUnitPlace::CanEnter(AbstractUnit& unit) {
    PruneDeadUnits();
    int index = GetMyQueueIndex(unit);
    if (index < 0) {
        unitsList.emplace_back(&unit);
        index = static_cast<int>(unitsList.size()) - 1;
    }
    // With a queue length of 2, a third unit gets index 2 and false but stays listed; once one
    // ahead is removed, its index is 1 and the next call returns true.
    return index < GetQueueLength();
}

void QueueUnitPlace::RemoveUnit(AbstractUnit& unit) {
    // Must come before the lookup: the index skips dead units, so a dead entry ahead would make
    // erase hit the wrong element.
    PruneDeadUnits();
    const int index = GetMyQueueIndex(unit);
    if (index >= 0) unitsList.erase(unitsList.begin() + index);
}

float QueueUnitPlace::GetDistance(const AbstractUnit& unit) const {
    return glm::distance(GetTransform().GetPosition(), unit.GetTransform().GetPosition());
}

bool QueueUnitPlace::IsOccupiedPlace() const {
    return LiveUnitsCount() >= GetQueueLength();
}

int QueueUnitPlace::GetEmptyPlaces() const {
    return GetQueueLength() - LiveUnitsCount();
}

engine::Transform& QueueUnitPlace::GetTargetPoint(const AbstractUnit& unit) {
    return GetTargetPointByIndex(std::max(0, GetMyQueueIndex(unit)));
}

engine::Transform& QueueUnitPlace::GetLastTargetPoint() {
    return GetTargetPointByIndex(static_cast<int>(targetPoints.size()) - 1);
}

engine::Transform& QueueUnitPlace::GetLastFreeTargetPoint() {
    // The living count is the index just past the last unit: 2 waiting gives index 2, the third
    // point.
    return GetTargetPointByIndex(LiveUnitsCount());
}

engine::Transform& QueueUnitPlace::GetTargetPointByIndex(int index) {
    if (targetPoints.empty()) return GetTransform();
    // With three points, 5 becomes 2 and -1 becomes 0. The empty check above must stay first, as
    // the upper bound would otherwise be -1.
    index = std::clamp(index, 0, static_cast<int>(targetPoints.size()) - 1);
    engine::Transform* point = targetPoints[static_cast<size_t>(index)].Get();
    return point ? *point : GetTransform();  // a destroyed point: the place itself
}

int QueueUnitPlace::GetIndexByTargetPoint(const engine::Transform& point) const {
    for (size_t i = 0; i < targetPoints.size(); ++i)
        if (targetPoints[i].Get() == &point) return static_cast<int>(i);
    return 0;
}

int QueueUnitPlace::GetMyQueueIndex(const AbstractUnit& unit) const {
    int index = 0;  // among the live units: a destroyed one ahead no longer holds a place
    for (const engine::Ref<AbstractUnit>& listed : unitsList) {
        const AbstractUnit* u = listed.Get();
        if (u == &unit) return index;
        if (u) ++index;
    }
    return -1;
}

int QueueUnitPlace::LiveUnitsCount() const {
    return static_cast<int>(std::count_if(unitsList.begin(), unitsList.end(),
                                          [](const engine::Ref<AbstractUnit>& u) { return u.Get() != nullptr; }));
}

void QueueUnitPlace::PruneDeadUnits() {
    std::erase_if(unitsList, [](const engine::Ref<AbstractUnit>& u) { return u.Get() == nullptr; });
}

}  // namespace game
