#pragma once
// ICraftItemPrices: the common view of a price entry of a craft item (NeedResource,
// NeedInventoryResource): its count record, the level from which it applies and its other
// parameters (the needed resource level, or the inventory that pays).

#include <variant>
#include <vector>

#include "foundation/CollectablesItemCount.h"

namespace game {

// One "other parameter" of a price entry.
using OtherParameter = std::variant<int, ResourceType>;

class ICraftItemPrices {
public:
    virtual ~ICraftItemPrices() = default;

    // The resource and amount of the price at its base level.
    virtual game::CollectablesItemCount CollectablesItemCount() const = 0;
    // The craft level from which the price applies.
    virtual int FromLevel() const = 0;
    // NeedResource: [needResourceLevel] (int); NeedInventoryResource: [inventoryType] (ResourceType).
    virtual std::vector<OtherParameter> GetOtherParameters() const = 0;

protected:
    ICraftItemPrices() = default;
    ICraftItemPrices(const ICraftItemPrices&) = default;
    ICraftItemPrices& operator=(const ICraftItemPrices&) = default;
};

}  // namespace game
