#pragma once
// SimpleSublevelCraftItem: a park craft item that also counts sublevels (ICraftItemSublevel).
// `sublevel` counts every sublevel bought across levels and is saved with the level in the
// park's craft-item record (NewCraftItemsSavingData).
//
// Start step (replaces the craft-item base's: the framework's record is not read): unless the
// game root's debug tools are active, the park's craft-item record of the level's saving
// manager restores level and sublevel by the item's ID; then SetItemLevel(level), and
// AssemblingComplete becomes the assembling timer's one listener. Without a saving manager or
// that record the item keeps its scene values.

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "foundation/ProgressBarUI.h"
#include "park/SublevelCraftItemSO.h"
#include "world/AbstractCraftItem.h"
#include "world/ICraftItemSublevel.h"

namespace game {

class SimpleSublevelCraftItem : public AbstractCraftItem, public ICraftItemSublevel {
public:
    static constexpr std::string_view TypeName = "SimpleSublevelCraftItem";

    std::shared_ptr<SublevelCraftItemSO> SOData;  // set in the scene
    bool isShowPrevStates = false;                // earlier level children stay visible
    engine::Ref<ProgressBarUI> bar;               // the assembling timer's bar; optional
    int sublevel = 0;                             // >= 0

    static void Describe(auto& f) {
        AbstractCraftItem::Describe(f);
        f("SOData", &SimpleSublevelCraftItem::SOData)("isShowPrevStates",
                                                      &SimpleSublevelCraftItem::isShowPrevStates)(
            "bar", &SimpleSublevelCraftItem::bar)("sublevel", &SimpleSublevelCraftItem::sublevel);
    }

    void Start() override;
    // The base step, then the bar shows the timer's normalised elapsed time.
    void FixedUpdate() override;
    // isShowPrevStates false: as the base. Else every direct "Level" child whose number is at
    // most `newLevel` is shown and the others hidden.
    void SetItemLevel(int newLevel) override;

    using AbstractCraftItem::GetSOData;
    std::shared_ptr<ICraftItemSOData> GetSOData() const override { return SOData; }

    // ICraftItemSublevel.
    int GetSublevel() override { return sublevel; }
    void SetSublevel(int value) override { sublevel = value; }
    // sublevel += 1, then CraftItemChangeSublevelEvnt (type from the asset).
    void IncreaseSublevel() override;
    // The asset's sublevelBasePrice; an empty count without an asset.
    CollectablesItemCount GetBasePrice() override;
};

}  // namespace game
