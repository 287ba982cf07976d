#pragma once
// SavingManager: the park's saving manager. It registers the park's records, loads them from the
// default file or from a named snapshot, saves the park's state when the application loses focus
// or quits, and re-queues craft tasks that were in progress.
//
// Records, in registration order (every loop over the records runs in it):
//   Inventory            InventorySavingData             "InventorySavingData"
//   General              GeneralSavingData               "GeneralSavingData"
//   CraftItems           NewCraftItemsSavingData         "NewCraftItemsSavingData"
//   Units                UnitsSavingData                 "UnitsSavingData"
//   Tutorial             TutorialSavingData              "TutorialSavingData"
//   BusinessImprovement  BusinessImprovementSavingData   "BusinessImprovementSavingData"
//   Quests               QuestsSavingData                "QuestsSavingData" (the quest runtime's)
// Each is injected through the level's container and bound to the manager (Init) in that order.
//
// Start (LoadData): "customSavingDataKey" of "CustomSavingData.es3" names a snapshot to start
// from, "" for none.
// - No snapshot: the scene index and every record come from the default file. A new park (no
//   default file yet) saves everything once loaded (SaveAllData), so its save is whole from the
//   first start.
// - Snapshot k: the scene index and the records come from "SaveFile_" + k + ".es3" (a record
//   the file lacks keeps its defaults); the key is set back to ""; one second later (a delayed
//   call of this manager, gone with it) SaveAllData makes the snapshot the default save; and the
//   resource-producer files "ResourceProducers_{i}.es3" past the scene index are deleted, from
//   the next index on up to the first that does not exist.
//   A key that cannot make a save file name, or whose file does not exist, is refused (logged):
//   the key is cleared and the park starts from the default file, which is left as it is.
//
// Saving (SaveData): the inventory, craft-item, staff and improvement records, in that order;
// the general and tutorial records write on their own. Nothing while dontSave is set. It runs on
// focus loss (once the saved data has loaded) and on quit (the base's rule).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Container.h"
#include "park/SystemGetter.h"
#include "resources/AbstractSavingManager.h"
#include "resources/CraftItemsSavingData.h"

namespace game {

class AbstractCraftItem;

class SavingManager : public AbstractSavingManager {
public:
    static constexpr std::string_view TypeName = "SavingManager";
    static constexpr std::string_view CustomSavingDataKey = "customSavingDataKey";
    // After a snapshot start the snapshot is saved as the default save this much later (seconds).
    static constexpr float SnapshotSaveDelaySeconds = 1.0f;
    // The resource-producer files past the scene index are looked for up to this index (exclusive).
    static constexpr int ProducerFileSearchEnd = 100;

    // Gives the container that injects the records; the level's own container when none is bound.
    std::shared_ptr<SystemGetter> systemGetter;
    // Craft items whose upgrade was in progress; each becomes a craft task again in the start step.
    std::vector<std::pair<engine::Ref<AbstractCraftItem>, CraftItemsSavingData::CraftItemData>>
        inProgressItemsList;

    void AddSavingDatasToList() override;
    void LoadData() override;
    void SaveData(bool collectParams) override;
    // The base's (pending deferred saves written), then, on focus loss once the saved data has
    // loaded, SaveData(true) and the wait for the disk.
    void OnApplicationFocus(bool hasFocus) override;
    // The component start; then every entry of inProgressItemsList, in order, becomes a craft task.
    void Start() override;
    void FixedUpdate() override { playtimeTimer.TimerUpdate(); }

private:
    // The container that injects the records.
    engine::Container& RecordsContainer();
    // Each record, in registration order, from `file` ("" for the default file).
    void LoadRecords(const std::string& file);
    // The snapshot start of LoadData.
    void LoadSnapshot(const std::string& key);
    // The snapshot key to start from, or "" (a refused key is cleared here).
    std::string SnapshotKey();
    void DeleteProducerFilesPast(int index);
};

}  // namespace game
