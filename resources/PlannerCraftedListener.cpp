/*
 * Keeps at most one subscription to the shared planner's craft event. planner_ and listener_
 * change together: Follow sets both and Stop clears both, so the id belongs to the planner held
 * beside it.
 */
#include "resources/PlannerCraftedListener.h"

#include <utility>

#include "resources/CollectAndCraftFunctions.h"

namespace game {

PlannerCraftedListener::~PlannerCraftedListener() { Stop(); }

void PlannerCraftedListener::Stop() {
    if (CollectAndCraftFunctions* planner = planner_.Get()) planner->OnItemCrafted.Remove(listener_);
    planner_ = {};
    listener_ = 0;
}

void PlannerCraftedListener::Follow(std::function<void(AbstractCraftItem&)> onCrafted) {
    CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get();
    if (!planner || planner_.Get() == planner) return;
    // Must run before listener_ is overwritten: the old id is the only handle for removing the
    // callback from the previous planner.
    Stop();
    listener_ = planner->OnItemCrafted.Add([onCrafted = std::move(onCrafted)](AbstractCraftItem* item) {
        if (item) onCrafted(*item);
    });
    planner_ = planner;
}

void ForEachPlannerCraftItem(const std::function<void(AbstractCraftItem&)>& visit) {
    if (CollectAndCraftFunctions* planner = CollectAndCraftFunctions::shared.Get()) planner->ForEachCraftItem(visit);
}

}  // namespace game
