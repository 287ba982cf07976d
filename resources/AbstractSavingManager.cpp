#include "resources/AbstractSavingManager.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "engine/scene/Engine.h"
#include "engine/core/Guard.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/SceneManager.h"
#include "foundation/Main.h"
#include "resources/CollectAndCraftFunctions.h"
#include "resources/ResourceProducersSavingData.h"

namespace game {

engine::Ref<AbstractSavingManager> AbstractSavingManager::shared;

AbstractSavingManager::~AbstractSavingManager() = default;

bool AbstractSavingManager::DontSave() {
    AbstractSavingManager* m = shared.Get();
    return m && m->dontSave;
}

void AbstractSavingManager::DontSave(bool value) {
    if (AbstractSavingManager* m = shared.Get()) m->dontSave = value;
}

bool AbstractSavingManager::IsSavingDataLoadComplete() {
    AbstractSavingManager* m = shared.Get();
    return m && m->isSavingDataLoadComplete;
}

Timer* AbstractSavingManager::PlaytimeTimer() {
    AbstractSavingManager* m = shared.Get();
    return m ? &m->playtimeTimer : nullptr;
}

Main* AbstractSavingManager::main() { return GetRef<Main>(); }

void AbstractSavingManager::Awake() {
    shared = this;
    ReportReadyToInitializer();
}

void AbstractSavingManager::OnDestroy() {
    // The scene is going: the game root's routines stop with it, and with them the pending saves.
    FlushPendingSaves();
    engine::SaveFiles::Flush();
    if (shared == this) shared = nullptr;
}

void AbstractSavingManager::Init() { AddSavingDatasToList(); }

void AbstractSavingManager::StartLevelSaving(bool debugStart) {
    Init();
    if (debugStart) {
        dontSave = true;
        isSavingDataLoadComplete = true;
    } else {
        LoadData();
    }
}

void AbstractSavingManager::SaveAtLevelEnd() {
    dontSave = false;
    SaveData(true);
    // Saves still waiting for their 0.5 s would go with the level.
    FlushPendingSaves();
    dontSave = true;
    if (!engine::SaveFiles::Flush())
        engine::Log::Error(
            "{}: a save at the level end did not reach the disk; the files keep their last good version",
            GetName());
}

bool AbstractSavingManager::AddSavingData(SavingDataType type, std::shared_ptr<AbstractSavingData> record) {
    if (savingDataPairs.count(type)) {
        engine::Log::Error("{}: a record is registered under {} already; {} not added", GetName(), ToString(type),
                           record ? record->GetTypeName() : "null");
        return false;
    }
    savingDataPairs.emplace(type, std::move(record));
    return true;
}

std::shared_ptr<AbstractSavingData> AbstractSavingManager::GetSavingData(SavingDataType type) {
    auto it = savingDataPairs.find(type);
    if (it == savingDataPairs.end())
        throw KeyNotFoundError(fmt::format("No saving data is registered under SavingDataType {}", ToString(type)));
    return it->second;
}

namespace {

// Reads a record straight from the save library's cached value (no copy of the value): the
// library hands the value to from_json, which fills the record and keeps the field errors.
struct RecordReading {
    AbstractSavingData* record = nullptr;
    std::vector<SaveFormFieldError>* errors = nullptr;
    bool* found = nullptr;
};

void from_json(const nlohmann::json& json, RecordReading& reading) {
    *reading.found = true;
    *reading.errors = reading.record->ReadJson(json);
}

}  // namespace

void AbstractSavingManager::LoadES3Data(AbstractSavingData& record, const std::string& path) {
    const std::string file = path.empty() ? std::string(engine::SaveFiles::DefaultFile) : path;
    const std::string key(record.GetTypeName());
    std::vector<SaveFormFieldError> errors;
    bool found = false;
    engine::SaveFiles::Load(key, RecordReading{&record, &errors, &found}, file);
    if (found) {
        for (const SaveFormFieldError& e : errors) {
            // A member's name, and the reason's path inside it, come from the file.
            const std::string reason = engine::PrintableText(e.reason, engine::NoCut);
            if (e.field.empty())
                engine::Log::Error("{} in {} cannot be read ({}); it keeps its defaults", key, file, reason);
            else
                engine::Log::Error("{} in {}: \"{}\" cannot be read ({}); it keeps its default", key, file,
                                   engine::PrintableText(e.field), reason);
        }
        if (!errors.empty()) PreserveUnreadableFile(file);
    }
    record.LoadData();
}

void AbstractSavingManager::PreserveUnreadableFile(const std::string& file) {
    if (!preserved_.insert(file).second) return;
    // Written durably under a temporary name and renamed into place: a kill meanwhile leaves no
    // partial copy, and an earlier copy is never replaced.
    std::string error;
    const std::string copy = engine::SaveFiles::KeepCopyAside(file, error);
    if (!copy.empty())
        engine::Log::Error("{} kept a copy of {} as {} before saving over it", GetName(), file, copy);
    else
        engine::Log::Error("{} could not keep a copy of {}: {}", GetName(), file, error);
}

void AbstractSavingManager::LoadData() { isSavingDataLoadComplete = true; }

void AbstractSavingManager::SaveData(bool /*collectParams*/) { lastSaveDate = engine::Time::UtcNow(); }

bool AbstractSavingManager::SaveAllData() {
    if (!MayWrite("SaveAllData", engine::SaveFiles::DefaultFile)) return false;
    struct Restore {
        AbstractSavingManager& m;
        bool was;
        ~Restore() { m.dontSave = was; }
    } restore{*this, dontSave};
    dontSave = false;

    // Every record shares the default file: write each file once, not once per record.
    // A refusal (logged where it happens) or a failed durable write makes the result false.
    const std::uint64_t failedBefore = engine::SaveFiles::FailedWrites();
    const std::uint64_t refusedBefore = refusedWrites_;
    bool accepted = true;
    {
        engine::SaveFiles::Batch batch;
        accepted = engine::SaveFiles::Save(SceneIndexKey, sceneIndex);
        if (savingDataPairs.empty()) AddSavingDatasToList();
        for (const auto& [type, record] : savingDataPairs) {
            if (!record) continue;
            engine::Guarded(record->GetTypeName(), "SaveData", [&record = record] { record->SaveData(true, true); });
        }
        // Records that defer their save are written now as well: "every record" means now.
        FlushPendingSaves();
        batch.Commit();
    }
    accepted = accepted && refusedWrites_ == refusedBefore;
    // On disk before "Saved" is said.
    const bool written = engine::SaveFiles::Flush() && engine::SaveFiles::FailedWrites() == failedBefore;
    if (accepted && written) {
        engine::Log::Info("Saved");
        return true;
    }
    engine::Log::Error("{}: not every record could be saved; the files keep their last good version",
                       GetName());
    return false;
}

bool AbstractSavingManager::IsUsableSnapshotKey(const std::string& key) const {
    std::vector<std::string> files{SnapshotFileOf(key)};
    for (const auto& [type, record] : savingDataPairs)
        if (record) files.push_back(record->SnapshotFileName(key));
    for (const std::string& file : files)
        if (!engine::SaveFiles::IsSafeFileName(file)) {
            engine::Log::Error("{}: refused the snapshot key \"{}\": \"{}\" cannot be a save file name", GetName(),
                               engine::PrintableText(key), engine::PrintableText(file));
            return false;
        }
    return true;
}

void AbstractSavingManager::SaveDataToPath(const std::string& key) {
    if (!IsUsableSnapshotKey(key)) return;
    if (!MayWrite("SaveDataToPath", SnapshotFileOf(key))) return;
    engine::SaveFiles::Batch batch;  // one write per snapshot file
    for (const auto& [type, record] : savingDataPairs)
        if (record) record->SaveDataToPath(true, key);
    engine::SaveFiles::Save(SceneIndexKey, sceneIndex, SnapshotFileOf(key));
}

void AbstractSavingManager::ReturnResourcesFromBackpackes(const std::vector<CollectablesItemCount>& list) {
    // The planner knows the level's storages; without it there is none to return anything to.
    CollectAndCraftFunctions* planner = GetRef<CollectAndCraftFunctions>();
    if (!planner) return;
    for (const CollectablesItemCount& entry : list)
        planner->ReturnResourceToStorages(entry.resourceType, entry.count);
}

void AbstractSavingManager::OnApplicationFocus(bool hasFocus) {
    defersSaves_ = hasFocus;
    if (hasFocus) return;
    if (!isSavingDataLoadComplete) {
        engine::Log::Warning("{}: focus lost before the saved data was loaded; nothing saved", GetName());
        return;
    }
    FlushPendingSaves();
    // The game may be stopped while in the background: what was saved must be on disk.
    engine::SaveFiles::Flush();
}

void AbstractSavingManager::OnApplicationQuit() {
    defersSaves_ = false;
    if (!isSavingDataLoadComplete) {
        engine::Log::Warning("{}: quit before the saved data was loaded; nothing saved", GetName());
        return;
    }
    FlushPendingSaves();
    if (engine::SceneManager::GetActiveSceneName() != LoadingSceneName &&
        engine::Time::UtcNow() - lastSaveDate > QuitSaveInterval)
        SaveData(true);
    engine::SaveFiles::Flush();
}

void AbstractSavingManager::DestroyData() {
    // A pending save would bring the deleted file back.
    for (const auto& [type, record] : savingDataPairs)
        if (record) record->CancelPendingSave();
    engine::SaveFiles::DeleteFile(engine::SaveFiles::DefaultFile);
    for (int i = 0; i < ProducerFileIndexCount; ++i) engine::SaveFiles::DeleteFile(ResourceProducersSavingData::FileOf(i));
    engine::Log::Info("Saved Data Destroyed");
}

void AbstractSavingManager::ResetSavingData() {
    for (const auto& [type, record] : savingDataPairs) {
        if (!record) continue;
        record->ResetData(false);
        // Saving is off once the reset is through: a save still pending would write the emptied record.
        record->CancelPendingSave();
    }
    dontSave = true;
}

void AbstractSavingManager::FlushPendingSaves() {
    for (const auto& [type, record] : savingDataPairs) {
        if (!record || !record->HasPendingSave()) continue;
        engine::Guarded(record->GetTypeName(), "deferred save",
                        [&record = record] { record->FlushPendingSave(); });
    }
}

bool AbstractSavingManager::MayWrite(std::string_view what, std::string_view file) const {
    if (isSavingDataLoadComplete) return true;
    engine::Log::Warning("{} not saved to {}: the saved data has not been loaded yet", what, file);
    return false;
}

}  // namespace game
