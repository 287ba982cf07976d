#pragma once
// The planner's task records:
//   CraftData    a craft task: the item being upgraded, the units working on it, those of them
//                ready to assemble, and what must still be collected for it
//   CollectData  a collect task: the object to bring resources to, its units and what to bring
// World objects in them are weak handles: they read null once the object is gone.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "foundation/CollectablesItemCount.h"

namespace game {

class AbstractCraftItem;
class AbstractUnit;

struct CraftData {
    engine::Ref<AbstractCraftItem> craftItem;
    std::vector<engine::Ref<AbstractUnit>> unitsList;
    std::vector<engine::Ref<AbstractUnit>> readyUnitsList;
    std::vector<CollectablesItemCount> collectables;
};

struct CollectData {
    engine::Ref<engine::Transform> target;
    std::vector<engine::Ref<AbstractUnit>> unitList;
    std::vector<CollectablesItemCount> collectables;
};

}  // namespace game
