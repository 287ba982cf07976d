#pragma once
// ILevelSaving: what the game root asks of the level's saving manager, which lives higher up
// (AbstractSavingManager, in resources/): start it when the start-up gate fires, and write
// everything when the level ends. Implemented by a scene component; found in the root's scene.

namespace game {

class ILevelSaving {
public:
    virtual ~ILevelSaving() = default;

    // Init, then LoadData; for a debug start Init, saving off and the saved data marked as
    // loaded instead of the load (the debug tools then set the level up).
    virtual void StartLevelSaving(bool debugStart) = 0;
    // Saves (pending deferred saves included, even while saving was off) and turns saving off.
    virtual void SaveAtLevelEnd() = 0;

protected:
    ILevelSaving() = default;
    ILevelSaving(const ILevelSaving&) = default;
    ILevelSaving& operator=(const ILevelSaving&) = default;
};

}  // namespace game
