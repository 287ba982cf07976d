#pragma once
// SublevelHelper: the sublevel arithmetic of park services (stateless).
//
// A service may buy sublevelsCountInLevel[i] sublevels at level i; once the sublevels bought
// reach the total allowed up to its current level it gains a level (the upgrade window checks
// GetResultSublevelsForCraftItemLevel against the new sublevel). Prices grow geometrically:
// sublevel s costs ceil(base x coef^s), in single precision, so sublevel 0 costs the base
// rounded up.

#include "foundation/CollectablesItemCount.h"

namespace game {

class ICraftItemSublevel;
class SublevelCraftItemSO;

class SublevelHelper {
public:
    // (base type, ceil(base count x sublevelCoef ^ current sublevel)), single precision.
    static CollectablesItemCount CalculatePrice(const SublevelCraftItemSO& SOData,
                                                ICraftItemSublevel& craftItemSublevel);
    // The same for a sublevel given directly (s >= 0).
    static CollectablesItemCount CalculatePrice(const SublevelCraftItemSO& SOData, int sublevel);
    // Sum of sublevelsCountInLevel[0..craftItemLevel]; indices past the list add nothing; a
    // negative level gives 0.
    static int GetResultSublevelsForCraftItemLevel(const SublevelCraftItemSO& SOData, int craftItemLevel);
    // Sum of the whole list.
    static int GetSublevelsCount(const SublevelCraftItemSO& SOData);
};

}  // namespace game
