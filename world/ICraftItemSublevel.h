#pragma once
// ICraftItemSublevel: a craft item that also counts sublevels between its levels. Implemented by
// the park's sublevel items; read by the upgrade window, the park's craft-item record and
// CraftItemChangeSublevelEvnt.

#include "foundation/CollectablesItemCount.h"

namespace game {

class ICraftItemSublevel {
public:
    virtual ~ICraftItemSublevel() = default;
    virtual int GetSublevel() = 0;
    virtual void SetSublevel(int value) = 0;
    virtual void IncreaseSublevel() = 0;
    // The price of the next sublevel before any multiplier.
    virtual CollectablesItemCount GetBasePrice() = 0;
};

}  // namespace game
