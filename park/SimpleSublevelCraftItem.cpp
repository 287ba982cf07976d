/*
 * Brings a craft item back to its saved level and sublevel at start, then keeps its look and timer
 * bar current. Start reads the record first, because the level it restores decides which level
 * children are shown. FixedUpdate copies the timer's progress to the bar, and IncreaseSublevel
 * raises the count and announces it on the event bus.
 */
#include "park/SimpleSublevelCraftItem.h"

#include "foundation/AbstractDebugTools.h"
#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "foundation/Main.h"
#include "park/NewCraftItemsSavingData.h"
#include "resources/AbstractSavingManager.h"

namespace game {

void SimpleSublevelCraftItem::Start() {
    Main* root = GetRef<Main>();
    const AbstractDebugTools* tools = root ? root->debugTools.Get() : nullptr;
    const bool debugStart = tools && tools->isDebugActive;
    // With no game root or no debug tools the flag is false, so the record is read.
    if (!debugStart)
        if (AbstractSavingManager* manager = AbstractSavingManager::shared.Get())
            if (auto record = manager->GetSavingData<NewCraftItemsSavingData>())
                record->GetCraftItemState(*this);
    SetItemLevel(level);
    // Clearing first keeps a second Start from adding another listener, which would complete one
    // assembly twice.
    craftTimer.OnTimerReached.Clear();
    craftTimer.OnTimerReached.Add([this] { AssemblingComplete(); });
}

void SimpleSublevelCraftItem::FixedUpdate() {
    AbstractCraftItem::FixedUpdate();
    if (ProgressBarUI* shown = bar.Get()) shown->SetValue(craftTimer.GetTimeNormalized());
}

void SimpleSublevelCraftItem::SetItemLevel(int newLevel) {
    if (!isShowPrevStates) {
        AbstractCraftItem::SetItemLevel(newLevel);
        return;
    }
    // With children numbered 1, 2 and 3, a newLevel of 2 leaves 1 and 2 active and hides 3.
    for (engine::Transform* child : GetTransform().Children()) {
        engine::GameObject& go = child->GetGameObject();
        // Children without "Level" in their name keep whatever active state they have.
        if (go.name.find("Level") == std::string::npos) continue;
        const std::optional<int> number = LevelNumberOf(go.name);
        // A "Level" child whose name yields no number is hidden at every level.
        go.SetActive(number && newLevel >= *number);
    }
}

void SimpleSublevelCraftItem::IncreaseSublevel() {
    sublevel += 1;
    // The count is already raised here, so a listener that reads the sublevel gets the new value.
    CraftItemChangeSublevelEvnt changed;
    changed.type = SOData ? SOData->craftItemType : ResourceType::none;
    changed.craftItem = this;
    changed.craftItemSublevel = this;
    EventBus::Publish(changed);
}

CollectablesItemCount SimpleSublevelCraftItem::GetBasePrice() {
    return SOData ? SOData->sublevelBasePrice : CollectablesItemCount{};
}

}  // namespace game
