#pragma once
// AbstractDebugTools: the game root's side of the level's debug tools: the switch that selects a
// debug start instead of loading the save files, and the hook that sets the level up for it.
// Main holds the scene's debug tools through this base, so foundation needs nothing of the tools
// themselves (DebugTools, in world/, with the world objects a debug start sets up).

#include "foundation/MainRefs.h"

namespace game {

class AbstractDebugTools : public MainRefs {
public:
    bool isDebugActive = false;  // debug start instead of saved state; set in the scene

    // Sets the level up for a debug start. Called by the game root once the start-up gate fired,
    // after the saving manager was started with saving off.
    virtual void SetDebugData() = 0;
};

}  // namespace game
