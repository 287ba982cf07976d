#pragma once
// BusinessImprovementData: one business improvement on offer: a one-time purchase that makes a
// park object (a service or the bus) earn more, serve faster or carry more. Its saved state is
// whether it is bought (IsFinished), keyed by its ID. Set in the scene, in the improvement
// manager's list.

#include <string>
#include <string_view>

#include "foundation/ResourceType.h"

namespace game {

struct BusinessImprovementData {
    static constexpr std::string_view TypeName = "BusinessImprovementData";

    std::string name;                              // display name
    std::string description;                       // display description
    ResourceType profitType = ResourceType::none;  // ProfitX, ServiceTimeReducer or Capacity
    ResourceType objectType = ResourceType::none;  // the object it improves
    float price = 0;                               // money, >= 0
    float value = 1;                               // the factor it contributes
    int needObjectLevel = 0;                       // the object's level from which it is offered
    std::string id;                                // saved state is keyed by it
    bool IsFinished = false;                       // bought; set from the save record and by the purchase

    void SetID(std::string newId) { id = std::move(newId); }
    const std::string& GetID() const { return id; }

    static void Describe(auto& f) {
        f("name", &BusinessImprovementData::name)("description", &BusinessImprovementData::description)(
            "profitType", &BusinessImprovementData::profitType)(
            "objectType", &BusinessImprovementData::objectType)("price", &BusinessImprovementData::price)(
            "value", &BusinessImprovementData::value)(
            "needObjectLevel", &BusinessImprovementData::needObjectLevel)("id", &BusinessImprovementData::id)(
            "IsFinished", &BusinessImprovementData::IsFinished);
    }
};

}  // namespace game
