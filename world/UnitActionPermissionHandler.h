#pragma once
// UnitActionPermissionHandler: the level's one component that spreads the units' action polls
// over frames and holds the table of which action types may interrupt which.
//
// Quota: at most `unitsPerFrame` units are granted a poll per frame, each unit at most once per
// round; a round ends after a frame in which nobody was granted. So 250 units asking every frame
// under a quota of 100 get 100, 100, 50, then 0, and the cycle repeats. Units ask for themselves
// (AbstractUnit's frame step): the handler never searches the scene.
//
// Table: built at start from `permissions`, in order. A type listed twice is logged and the first
// entry kept; asking with a type that has no entry is logged once per type and denied, so a gap in
// the table stops nothing but the asking action.
//
// Reached by units through MainRefs::GetRef (the scene's registry).

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/MainRefs.h"
#include "world/UnitActionPermission.h"

namespace game {

class AbstractUnit;

class UnitActionPermissionHandler : public MainRefs {
public:
    static constexpr std::string_view TypeName = "UnitActionPermissionHandler";

    std::vector<UnitActionPermission> permissions;  // set in the scene
    int unitsPerFrame = 100;                        // polls granted per frame, >= 0
    std::unordered_map<UnitActionType, UnitActionPermission> permissionsPairs;  // built at start
    int counter = 0;  // polls granted since the last reset

    static void Describe(auto& f) {
        f("permissions", &UnitActionPermissionHandler::permissions)(
            "unitsPerFrame", &UnitActionPermissionHandler::unitsPerFrame);
    }

    // Builds the table (see the top of this file).
    void Start() override;
    // A new round after a frame that granted nobody; the frame's count back to 0.
    void Update() override;

    // False when the frame's quota is used or the unit was granted in this round; else records the
    // unit and grants.
    bool CanIAskPermission(const AbstractUnit& unit);
    // Whether an action of `askType` may interrupt a current action of `activeType`; false (logged
    // once per type) when `askType` has no entry.
    bool CheckPermission(UnitActionType askType, UnitActionType activeType);

    // Units granted in this round.
    size_t AskedCount() const { return unitsWhoAskedPair.size(); }

private:
    struct HandleHash {
        size_t operator()(const engine::Handle& h) const noexcept {
            return (static_cast<size_t>(h.generation) << 32) ^ h.index;
        }
    };
    // By handle: a unit destroyed mid-round cannot be mistaken for a new one at its address.
    std::unordered_set<engine::Handle, HandleHash> unitsWhoAskedPair;
    std::unordered_set<UnitActionType> reportedMissing;
    bool built = false;

    void BuildTable();
};

}  // namespace game
