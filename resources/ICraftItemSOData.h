#pragma once
// ICraftItemSOData: the data asset of a craft item: its type, prices, craft parameters and needs
// (CraftItemSO; the park's sublevel asset overrides the same operations).

#include <memory>
#include <vector>

#include "resources/CraftParameters.h"
#include "resources/ICraftItemPrices.h"
#include "resources/IScriptableObjectData.h"

namespace game {

class ICraftItemSOData : public IScriptableObjectData {
public:
    static constexpr std::string_view TypeName = "ICraftItemSOData";

    virtual ResourceType GetCraftItemType() const = 0;
    // New lists of the need entries seen as price entries.
    virtual std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedResourceList() const = 0;
    virtual std::vector<std::shared_ptr<ICraftItemPrices>> GetIPricesFromNeedInventoryResourceList() const = 0;
    // Null when the asset prices its item otherwise.
    virtual std::shared_ptr<CraftParameters> GetCraftParams() const = 0;

protected:
    ICraftItemSOData() = default;
    ICraftItemSOData(const ICraftItemSOData&) = default;
    ICraftItemSOData& operator=(const ICraftItemSOData&) = default;
};

}  // namespace game
