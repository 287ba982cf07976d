#include "world/QueueUnitPlace.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "world/AbstractUnit.h"

namespace game {

void QueueUnitPlace::Awake() {
    SetQueueLenght(queueLength);
}

bool QueueUnitPlace::CanEnter(AbstractUnit& unit) {
    int index = GetMyQueueIndex(unit);
    if (index < 0) {
        unitsList.emplace_back(&unit);
        index = static_cast<int>(unitsList.size()) - 1;
    }
    return index < GetQueueLength();
}

void QueueUnitPlace::RemoveUnit(AbstractUnit& unit) {
    const int index = GetMyQueueIndex(unit);
    if (index >= 0) unitsList.erase(unitsList.begin() + index);
}

float QueueUnitPlace::GetDistance(const AbstractUnit& unit) const {
    return glm::distance(GetTransform().GetPosition(), unit.GetTransform().GetPosition());
}

bool QueueUnitPlace::IsOccupiedPlace() const {
    return static_cast<int>(unitsList.size()) >= GetQueueLength();
}

int QueueUnitPlace::GetEmptyPlaces() const {
    return GetQueueLength() - static_cast<int>(unitsList.size());
}

engine::Transform& QueueUnitPlace::GetTargetPoint(const AbstractUnit& unit) {
    return GetTargetPointByIndex(std::max(0, GetMyQueueIndex(unit)));
}

engine::Transform& QueueUnitPlace::GetLastTargetPoint() {
    return GetTargetPointByIndex(static_cast<int>(targetPoints.size()) - 1);
}

engine::Transform& QueueUnitPlace::GetLastFreeTargetPoint() {
    return GetTargetPointByIndex(static_cast<int>(unitsList.size()));
}

engine::Transform& QueueUnitPlace::GetTargetPointByIndex(int index) {
    if (targetPoints.empty()) return GetTransform();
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
    for (size_t i = 0; i < unitsList.size(); ++i)
        if (unitsList[i].Get() == &unit) return static_cast<int>(i);
    return -1;
}

}  // namespace game
