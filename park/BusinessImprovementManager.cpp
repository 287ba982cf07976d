/*
 * Scans the list by reference, so callers get the stored entry itself and can change it.
 */
#include "park/BusinessImprovementManager.h"

namespace game {

BusinessImprovementData* BusinessImprovementManager::FindImprovement(std::string_view id) {
    for (BusinessImprovementData& data : businessImprovementDatas)
        if (data.id == id) return &data;
    return nullptr;
}

}  // namespace game
