#pragma once
// The needs of the resource vocabulary: what a price or a production needs.
//   NeedResource            a resource amount from a level on (a price entry), with the level that
//                           the resource's own item must have
//   NeedInventoryResource   a resource amount from a level on, paid from an inventory
//   NeedOtherResource       another item that must have a level before a craft level
// NeedResource and NeedInventoryResource are held shared (std::shared_ptr): price lists, their
// ICraftItemPrices views and produce entries refer to the same entries.

#include <glm/glm.hpp>

#include "foundation/CollectablesItemCount.h"
#include "resources/ICraftItemPrices.h"

namespace game {

class NeedResource : public ICraftItemPrices {
public:
    static constexpr std::string_view TypeName = "NeedResource";

    game::CollectablesItemCount collectablesItemCount;  // a new one: none, 0
    int fromLevel = 0;                                  // the craft level from which the price applies
    int needResourceLevel = 0;
    glm::vec4 rect{0.0f};                               // x, y, width, height of an editor drawer; unused at run time

    NeedResource() = default;
    NeedResource(game::CollectablesItemCount count, int from, int resourceLevel = 0)
        : collectablesItemCount(count), fromLevel(from), needResourceLevel(resourceLevel) {}

    game::CollectablesItemCount CollectablesItemCount() const override { return collectablesItemCount; }
    int FromLevel() const override { return fromLevel; }
    // [needResourceLevel]
    std::vector<OtherParameter> GetOtherParameters() const override { return {needResourceLevel}; }

    static void Describe(auto& f) {
        f("collectablesItemCount", &NeedResource::collectablesItemCount)("fromLevel", &NeedResource::fromLevel)(
            "needResourceLevel", &NeedResource::needResourceLevel)("rect", &NeedResource::rect);
    }
};

class NeedInventoryResource : public ICraftItemPrices {
public:
    static constexpr std::string_view TypeName = "NeedInventoryResource";

    int fromLevel = 0;
    ResourceType inventoryType = ResourceType::none;    // the inventory that pays
    game::CollectablesItemCount collectablesItemCount;  // a new one: none, 0

    NeedInventoryResource() = default;
    NeedInventoryResource(int from, ResourceType inventory, game::CollectablesItemCount count)
        : fromLevel(from), inventoryType(inventory), collectablesItemCount(count) {}

    game::CollectablesItemCount CollectablesItemCount() const override { return collectablesItemCount; }
    int FromLevel() const override { return fromLevel; }
    // [inventoryType]
    std::vector<OtherParameter> GetOtherParameters() const override { return {inventoryType}; }

    static void Describe(auto& f) {
        f("fromLevel", &NeedInventoryResource::fromLevel)("inventoryType", &NeedInventoryResource::inventoryType)(
            "collectablesItemCount", &NeedInventoryResource::collectablesItemCount);
    }
};

struct NeedOtherResource {
    int forCraftLevel = 0;                          // the craft level that needs it
    ResourceType needResource = ResourceType::none;  // the other item
    int needResourceLevel = 0;                      // the level that item must have

    bool operator==(const NeedOtherResource&) const = default;
    static void Describe(auto& f) {
        f("forCraftLevel", &NeedOtherResource::forCraftLevel)("needResource", &NeedOtherResource::needResource)(
            "needResourceLevel", &NeedOtherResource::needResourceLevel);
    }
};

}  // namespace game
