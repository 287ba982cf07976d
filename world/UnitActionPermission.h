#pragma once
// UnitActionPermission: one entry of the action-permission table: the asking action type and the
// types of current actions it may interrupt (set in the scene; the set is filled at start).

#include <string_view>
#include <unordered_set>
#include <vector>

#include "world/UnitActionType.h"

namespace game {

struct UnitActionPermission {
    static constexpr std::string_view TypeName = "UnitActionPermission";

    UnitActionType type = UnitActionType::none;               // the asking type
    std::vector<UnitActionType> permissionsList;              // the current types it may interrupt
    std::unordered_set<UnitActionType> permissionDictionary;  // the same, filled at start

    static void Describe(auto& f) {
        f("type", &UnitActionPermission::type)("permissionsList", &UnitActionPermission::permissionsList);
    }

    // Fills the set from the list.
    void FillDictionary() { permissionDictionary = {permissionsList.begin(), permissionsList.end()}; }
    bool Allows(UnitActionType activeType) const { return permissionDictionary.contains(activeType); }
};

}  // namespace game
