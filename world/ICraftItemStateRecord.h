#pragma once
// ICraftItemStateRecord: a game's craft-item record that is not the framework's
// CraftItemsSavingData (the park keeps levels and sublevels) but can still give an item its
// saved state. The craft-item base restores from it in its start step, so items that keep the
// base's start step (storages, tool stations) come back at their saved level too.

namespace game {

class AbstractCraftItem;

class ICraftItemStateRecord {
public:
    virtual ~ICraftItemStateRecord() = default;
    // Gives the item its saved state; false when the record holds none for it.
    virtual bool RestoreCraftItemState(AbstractCraftItem& craftItem) = 0;

protected:
    ICraftItemStateRecord() = default;
    ICraftItemStateRecord(const ICraftItemStateRecord&) = default;
    ICraftItemStateRecord& operator=(const ICraftItemStateRecord&) = default;
};

}  // namespace game
