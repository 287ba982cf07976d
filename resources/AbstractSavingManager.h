#pragma once
// AbstractSavingManager: the level scene's shared system that owns one save record per
// SavingDataType, loads them from the save files, writes them back and writes or deletes whole
// snapshots. The game derives its manager and supplies AddSavingDatasToList (which records exist)
// and usually LoadData and SaveData(collectParams).
//
// Files and keys (every name the saving system uses):
//   "SaveFile.es3" (the library's default file)  "sceneIndex" (int, by SaveAllData) and every
//                                               record under its class name
//   "SaveFile_" + key + ".es3"                   the same for the snapshot `key` (SaveDataToPath)
//   "CustomSavingData.es3"                       "customSavingDataKey" (the snapshot to load next,
//                                               "" when none) and "customSavingDataList" (the
//                                               snapshot names), both by the debug console
//   "ResourceProducers_{0}.es3"                  "ResourceProducersSavingData" of scene index {0}
//   "ResourceProducers_{0}_{1}.es3"              the same for snapshot {1}
//
// Order of use: creation step (stores `shared`, reports to the start-up gate) -> Init (records
// created and bound) -> LoadData (or, in debug mode, dontSave and isSavingDataLoadComplete set by
// the game root) -> saves during play -> focus-loss and quit saves. Every loop over the records
// runs in registration order.
//
// Beyond the records' own rules (AbstractSavingData.h):
// - Nothing is written before the saved data has loaded (isSavingDataLoadComplete): a focus loss
//   or quit while the start-up gate never fired would otherwise replace the files with defaults.
// - Pending deferred saves are written, not lost, on focus loss, on quit, at level end
//   (Main::EndLevel), at SaveAllData and when the manager is destroyed with its scene; and
//   between a focus loss and the focus coming back, and once quitting, records write at once
//   instead of deferring (the process may be stopped at any moment then).
// - The save library writes to disk on its background thread. A focus loss, a quit, the level
//   end, SaveAllData and the manager's destruction wait for every queued write (SaveFiles::Flush),
//   so that what was saved is on disk before the process can be stopped.
// - A record that cannot be read (a file that is not JSON is moved aside by the save library; a
//   record or field of the wrong JSON kind) is logged, keeps its defaults for what could not be
//   read, and the file is copied whole to "<file>.corrupt-<n>" before anything is written over it
//   (SaveFiles::KeepCopyAside: the copy is complete or absent, even if the process is killed).
// - Snapshot keys become file names: a key whose files the save library would refuse is refused
//   whole, logged, and nothing is written.
//
// Lifetime: records may outlive the manager (they are shared); their binding then reads null.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "foundation/CollectablesItemCount.h"
#include "foundation/Errors.h"
#include "foundation/ILevelSaving.h"
#include "foundation/MainRefs.h"
#include "foundation/Timer.h"
#include "resources/AbstractSavingData.h"
#include "resources/SaveForm.h"
#include "resources/SavingDataType.h"

namespace game {

class Main;

class AbstractSavingManager : public MainRefs, public ILevelSaving {
public:
    static constexpr std::string_view customSavingDataPath = "CustomSavingData.es3";
    static constexpr std::string_view SceneIndexKey = "sceneIndex";
    static constexpr std::string_view LoadingSceneName = "Loading Scene";
    // A quit writes only when more than this has passed since the last manager-level save.
    static constexpr std::chrono::milliseconds QuitSaveInterval{500};
    // DestroyData deletes "ResourceProducers_{0}.es3" for these scene indexes.
    static constexpr int ProducerFileIndexCount = 100;

    static engine::Ref<AbstractSavingManager> shared;  // set in the creation step

    bool dontSave = false;  // while true, every record save and the game's SaveData do nothing
    std::chrono::system_clock::time_point lastSaveDate{};  // UTC (the engine's clock); last SaveData
    bool isSavingDataLoadComplete = false;                 // set at the end of LoadData
    // Duration -1, count 1, counter mode, looping, listeners kept; the game advances it.
    Timer playtimeTimer{TimerMode::counterFixedUpdate, false, true};
    OrderedMap<SavingDataType, std::shared_ptr<AbstractSavingData>> savingDataPairs;  // registration order
    int sceneIndex = 0;  // the current level scene's index, set on load

    AbstractSavingManager() = default;
    ~AbstractSavingManager() override;

    // Static accessors of the shared instance (false / null when there is none).
    static bool DontSave();
    static void DontSave(bool value);
    static bool IsSavingDataLoadComplete();
    static Timer* PlaytimeTimer();
    static std::string GetCustomSavingDataPath() { return std::string(customSavingDataPath); }
    // The game root through the MainRefs lookup.
    Main* main();

    // Creation step: stores itself as `shared` and reports to the start-up gate.
    void Awake() override;
    void OnDestroy() override;

    // Calls AddSavingDatasToList. Called through StartLevelSaving.
    virtual void Init();
    // The game root's start, when the start-up gate fires: Init, then LoadData; for a debug start
    // Init, dontSave and isSavingDataLoadComplete instead of the load.
    void StartLevelSaving(bool debugStart) override;
    // The game root's level end: SaveData(true) and the pending deferred saves written even while
    // dontSave was set, then dontSave.
    void SaveAtLevelEnd() override;
    // The record registered under `type`; KeyNotFoundError when none was.
    virtual std::shared_ptr<AbstractSavingData> GetSavingData(SavingDataType type);
    // The first registered record that is a T, or null.
    template <typename T>
    std::shared_ptr<T> GetSavingData();
    // The record under `type` as a T: KeyNotFoundError when unregistered, InvalidCastError when it
    // is not a T, null when the registered record is null.
    template <typename T>
    std::shared_ptr<T> GetSavingData(SavingDataType type);
    // Loads `record` from `path` ("" = the default file) when that file has the record's key, then
    // runs its LoadData in every case.
    template <typename T>
    void LoadES3Data(const std::shared_ptr<T>& record, const std::string& path) {
        if (record) LoadES3Data(static_cast<AbstractSavingData&>(*record), path);
    }
    void LoadES3Data(AbstractSavingData& record, const std::string& path);
    // Creates and registers the game's records (AddSavingData) and binds them (Init(this)).
    virtual void AddSavingDatasToList() = 0;
    // Base: marks loading complete. The game's override loads its records first.
    virtual void LoadData();
    // Base: lastSaveDate = now. The game's override saves its records first.
    virtual void SaveData(bool collectParams);
    // Every record written now and "sceneIndex", even while dontSave is set, and flushed to disk
    // (SaveFiles::Flush); logs "Saved". True when every write was accepted and is on disk; false
    // (logged) when one was refused or failed, and then the files keep their last good version.
    virtual bool SaveAllData();
    // Every record and "sceneIndex" into the snapshot `key`; refused whole for an unusable key.
    virtual void SaveDataToPath(const std::string& key);
    // Gives carried resources back to the storages that can keep them: each entry, in order,
    // walks the planner's storages that keep its type, in list order, each taking up to its free
    // space. What no storage can take is dropped (so is everything in a level without a planner).
    virtual void ReturnResourcesFromBackpackes(const std::vector<CollectablesItemCount>& list);
    // Focus step (base): on focus loss writes the pending deferred saves; the game's override saves.
    void OnApplicationFocus(bool hasFocus) override;
    // Quit step: writes the pending deferred saves; unless the active scene is "Loading Scene",
    // SaveData(true) when more than 0.5 s passed since lastSaveDate.
    void OnApplicationQuit() override;

    // Deletes the default file and "ResourceProducers_{0}.es3" for 0..99; logs "Saved Data Destroyed".
    void DestroyData();
    // ResetData(false) on every record, then dontSave. Stops at (and lets out) the first raise.
    void ResetSavingData();

    // Registers `record` under `type`; a type registered already keeps its record (logged).
    bool AddSavingData(SavingDataType type, std::shared_ptr<AbstractSavingData> record);
    // Writes every pending deferred save now (see the rules above).
    void FlushPendingSaves();
    // False between a focus loss and the focus coming back, and once quitting.
    bool DefersSaves() const { return defersSaves_; }
    // Whether a snapshot `key` is usable: every file it would write is a name the save library
    // accepts. Logs the refusal when not.
    bool IsUsableSnapshotKey(const std::string& key) const;

private:
    friend class AbstractSavingData;
    // Called by records before a write; false (logged) when the saved data has not loaded yet.
    bool MayWrite(std::string_view what, std::string_view file) const;
    // Keeps a whole copy of `file` before anything can be written over it (once per file).
    void PreserveUnreadableFile(const std::string& file);

    bool defersSaves_ = true;
    std::unordered_set<std::string> preserved_;  // files already copied aside by this manager
    std::uint64_t refusedWrites_ = 0;            // writes of its records that the save library refused
};

template <typename T>
std::shared_ptr<T> AbstractSavingManager::GetSavingData() {
    for (const auto& [type, record] : savingDataPairs)
        if (auto cast = std::dynamic_pointer_cast<T>(record)) return cast;
    return nullptr;
}

template <typename T>
std::shared_ptr<T> AbstractSavingManager::GetSavingData(SavingDataType type) {
    std::shared_ptr<AbstractSavingData> record = GetSavingData(type);
    if (!record) return nullptr;
    auto cast = std::dynamic_pointer_cast<T>(record);
    if (!cast)
        throw InvalidCastError(fmt::format("The saving data under {} is a {}, not a {}", ToString(type),
                                           record->GetTypeName(), engine::TypeNameOf<T>()));
    return cast;
}

}  // namespace game
