#pragma once
// CollectablesItemCount: a resource type with a count, the unit of every price, need, stock and
// inventory entry. Saved as {"resourceType": number, "count": number}. In foundation next to
// ResourceType: the game root's helpers answer in it.

#include <nlohmann/json.hpp>

#include "foundation/ResourceType.h"

namespace game {

struct CollectablesItemCount {
    static constexpr std::string_view TypeName = "CollectablesItemCount";

    ResourceType resourceType = ResourceType::none;
    float count = 0;

    CollectablesItemCount() = default;
    CollectablesItemCount(ResourceType type, float amount) : resourceType(type), count(amount) {}
    bool operator==(const CollectablesItemCount&) const = default;

    static void Describe(auto& f) {
        f("resourceType", &CollectablesItemCount::resourceType)("count", &CollectablesItemCount::count);
    }
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(CollectablesItemCount, resourceType, count)
};

}  // namespace game
