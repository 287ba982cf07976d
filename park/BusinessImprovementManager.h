#pragma once
// BusinessImprovementManager: the level's list of business improvements, in the order they are
// offered. So far it keeps the list that the improvement record saves and restores; the factors,
// the offers and the upgrade cards come with the improvements themselves.

#include <string_view>
#include <vector>

#include "foundation/MainRefs.h"
#include "park/BusinessImprovementData.h"

namespace game {

class BusinessImprovementManager : public MainRefs {
public:
    static constexpr std::string_view TypeName = "BusinessImprovementManager";

    std::vector<BusinessImprovementData> businessImprovementDatas;  // set in the scene; offer order

    static void Describe(auto& f) {
        f("businessImprovementDatas", &BusinessImprovementManager::businessImprovementDatas);
    }

    // The first improvement with that ID; null when none. For use at once: the list may change.
    BusinessImprovementData* FindImprovement(std::string_view id);
};

}  // namespace game
