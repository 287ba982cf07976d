#pragma once
// PlannerCraftedListener: a craft-item record's one listener on the planner's OnItemCrafted.
// Follow listens to the level's planner once, however often the record loads; a new planner
// takes the listener over from the old one; the listener goes when this object does (the
// planner may outlive the record). ForEachPlannerCraftItem walks the planner's craft items for a
// record's collecting save.

#include <functional>

#include "engine/core/Ref.h"
#include "foundation/Action.h"

namespace game {

class AbstractCraftItem;
class CollectAndCraftFunctions;

class PlannerCraftedListener {
public:
    PlannerCraftedListener() = default;
    PlannerCraftedListener(const PlannerCraftedListener&) = delete;
    PlannerCraftedListener& operator=(const PlannerCraftedListener&) = delete;
    ~PlannerCraftedListener();

    // Calls `onCrafted` for every item the current planner (CollectAndCraftFunctions::shared)
    // finishes; nothing without a planner, and nothing new when already following that planner
    // (loading again must not save every craft twice). The callback must hold its record weakly.
    void Follow(std::function<void(AbstractCraftItem&)> onCrafted);

private:
    void Stop();

    engine::Ref<CollectAndCraftFunctions> planner_;
    ListenerId listener_ = 0;
};

// Calls `visit` for every live item of the current planner's craftItemsList, in list order;
// nothing without a planner.
void ForEachPlannerCraftItem(const std::function<void(AbstractCraftItem&)>& visit);

}  // namespace game
