/*
 * Works out sublevel prices and allowances from the asset's numbers alone, keeping no state
 * between calls.
 */
#include "park/SublevelHelper.h"

#include <cmath>

#include "park/SublevelCraftItemSO.h"
#include "world/ICraftItemSublevel.h"

namespace game {

CollectablesItemCount SublevelHelper::CalculatePrice(const SublevelCraftItemSO& SOData,
                                                     ICraftItemSublevel& craftItemSublevel) {
    return CalculatePrice(SOData, craftItemSublevel.GetSublevel());
}

CollectablesItemCount SublevelHelper::CalculatePrice(const SublevelCraftItemSO& SOData, int sublevel) {
    // Single precision on purpose: the prices players see were tuned with it.
    const float factor = std::pow(SOData.sublevelCoef, static_cast<float>(sublevel));
    // Rounding up comes last, after the growth: base 10 with coefficient 1.5 at sublevel 2 gives
    // 10 x 2.25 = 22.5, so 23.
    const float amount = std::ceil(SOData.sublevelBasePrice.count * factor);
    return {SOData.sublevelBasePrice.resourceType, amount};
}

int SublevelHelper::GetResultSublevelsForCraftItemLevel(const SublevelCraftItemSO& SOData,
                                                        int craftItemLevel) {
    int sum = 0;
    const auto& list = SOData.sublevelsCountInLevel;
    // The level's own entry is included: for {5, 10, 15}, level 1 gives 15, and level 7 stops at
    // the list's end with 30.
    for (int i = 0; i <= craftItemLevel && i < static_cast<int>(list.size()); ++i)
        sum += list[static_cast<size_t>(i)];
    return sum;
}

int SublevelHelper::GetSublevelsCount(const SublevelCraftItemSO& SOData) {
    int sum = 0;
    for (int count : SOData.sublevelsCountInLevel) sum += count;
    return sum;
}

}  // namespace game
