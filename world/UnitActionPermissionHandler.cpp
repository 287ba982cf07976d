/*
 * Rations the units' action polls and answers which action may interrupt which. The two halves
 * share no state: counter and unitsWhoAskedPair serve the quota, permissionsPairs and built serve
 * the table.
 */
#include "world/UnitActionPermissionHandler.h"

#include "engine/core/Log.h"
#include "world/AbstractUnit.h"

namespace game {

void UnitActionPermissionHandler::Start() {
    MainRefs::Start();
    BuildTable();
}

void UnitActionPermissionHandler::BuildTable() {
    // Set so that later checks skip the build; Start still rebuilds, which the clear below makes
    // repeatable.
    built = true;
    permissionsPairs.clear();
    for (UnitActionPermission entry : permissions) {
        // The loop works on a copy, so the sets are filled only in the table's entries.
        entry.FillDictionary();
        if (permissionsPairs.contains(entry.type)) {
            engine::Log::Error(
                "{}: the action type {} is listed twice in the permissions; the first entry is kept, "
                "merge the two lists into it",
                GetName(), ToString(entry.type));
            continue;
        }
        permissionsPairs.emplace(entry.type, std::move(entry));
    }
}

void UnitActionPermissionHandler::Update() {
    // Must test the count before it is zeroed, or every frame would end the round.
    if (counter == 0) unitsWhoAskedPair.clear();
    counter = 0;
}

bool UnitActionPermissionHandler::CanIAskPermission(const AbstractUnit& unit) {
    if (counter >= unitsPerFrame) return false;
    // Tried after the quota, so a unit refused for quota is not recorded and can still be granted
    // next frame.
    if (!unitsWhoAskedPair.insert(unit.GetHandle()).second) return false;
    ++counter;
    return true;
}

bool UnitActionPermissionHandler::CheckPermission(UnitActionType askType, UnitActionType activeType) {
    if (!built) BuildTable();  // asked before the start step (an action polled in the same frame)
    auto it = permissionsPairs.find(askType);
    if (it == permissionsPairs.end()) {
        if (reportedMissing.insert(askType).second)
            engine::Log::Error(
                "{}: no permission entry for the action type {}; it may interrupt nothing until an "
                "entry for it is added to the permissions",
                GetName(), ToString(askType));
        return false;
    }
    return it->second.Allows(activeType);
}

}  // namespace game
