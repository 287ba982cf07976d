/*
 * Decides when a save record is written and passes each write through one gate. SaveData either
 * writes at once or schedules a routine on the game root; a later request replaces that routine
 * but keeps the time of the first one. The routine handle doubles as the "save pending" flag, so
 * the code that stops or runs the routine also clears it. Default and snapshot saves both end in
 * Write, which asks the manager for permission before touching a file.
 */
#include "resources/AbstractSavingData.h"

#include <algorithm>

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "foundation/AbstractDebugTools.h"
#include "foundation/Main.h"
#include "resources/AbstractSavingManager.h"

namespace game {
namespace {

// The game root's debug tools are active: saves write at once instead of deferring.
bool DebugMode() {
    Main* root = Main::shared.Get();
    if (!root) return false;
    const AbstractDebugTools* tools = root->debugTools.Get();
    return tools && tools->isDebugActive;
}

}  // namespace

std::string SnapshotFileOf(const std::string& key) { return "SaveFile_" + key + ".es3"; }


void AbstractSavingData::Init(AbstractSavingManager* manager) { savingManager = manager; }

std::string AbstractSavingData::DefaultFileName() const { return std::string(engine::SaveFiles::DefaultFile); }

std::string AbstractSavingData::SnapshotFileName(const std::string& key) const { return SnapshotFileOf(key); }

bool AbstractSavingData::SavingIsOff() const {
    const AbstractSavingManager* manager = savingManager.Get();
    // An unbound record counts as off, which lets callers skip a separate null test.
    return !manager || manager->dontSave;
}

void AbstractSavingData::SaveData(bool /*collectParams*/, bool isSave) {
    AbstractSavingManager* manager = savingManager.Get();
    if (!manager || manager->dontSave) return;
    // Debug mode is the one case here where isSave matters; the paths below ignore it.
    if (DebugMode()) {
        if (isSave) SaveDataObject();
        return;
    }
    if (!manager->DefersSaves()) {
        // The pending routine is dropped first, otherwise the same record would be written again
        // when it came due.
        CancelPendingSave();
        SaveDataObject();
        return;
    }
    Main* root = Main::shared.Get();
    if (!root || !root->CanRunRoutines()) {
        engine::Log::Warning("{}: no running game root to defer the save on; written at once", GetTypeName());
        CancelPendingSave();
        SaveDataObject();
        return;
    }
    // Each request restarts the 0.5 s wait, but never past the maximum wait from the first request
    // still pending: a record changed more often than every 0.5 s is still written.
    const engine::Engine* engine = engine::Engine::TryCurrent();
    const double now = engine ? engine->FrameTime() : 0.0;  // the clock WaitForSeconds measures with
    // Must run before StopPendingRoutine clears the handle; after it, each request would look like
    // the first and the maximum wait would never be reached.
    if (!coroutine) pendingSince_ = now;
    // First request at 10.0 and another at 11.8: 0.2 s are left, so the delay is 0.2 instead of
    // 0.5 and the write still falls at 12.0. Past the limit the clamp gives 0.
    const double left = static_cast<double>(MaxDeferredSaveSeconds) - (now - pendingSince_);
    const float delay = static_cast<float>(std::clamp(left, 0.0, static_cast<double>(DeferredSaveSeconds)));
    StopPendingRoutine();
    std::weak_ptr<AbstractSavingData> weak = weak_from_this();
    // Expired here means no shared_ptr owns the record, so the routine could not lock it later.
    if (weak.expired()) {
        engine::Log::Error("{}: a record must be made with std::make_shared to defer its save; written at once",
                           GetTypeName());
        coroutine = {};
        SaveDataObject();
        return;
    }
    coroutine = root->Invoke(
        [weak] {
            std::shared_ptr<AbstractSavingData> self = weak.lock();
            if (!self) return;
            // Cleared before the write, so the record no longer counts as pending and the next
            // request starts a fresh wait.
            self->coroutine = {};
            if (self->SavingIsOff()) return;
            self->SaveDataObject();
        },
        delay);
}

void AbstractSavingData::SaveDataToPath(bool collectParams, const std::string& key) {
    // Runs first so that an override which collects its data, such as the units record, refreshes
    // its fields before the snapshot is written. The base version may also write or schedule the
    // default file.
    SaveData(collectParams, false);
    SaveDataObject(key);
}

bool AbstractSavingData::SaveDataObject() {
    return Write(DefaultFileName());
}

bool AbstractSavingData::SaveDataObject(const std::string& key) {
    const std::string file = SnapshotFileName(key);
    // The key becomes part of a file name, so the name is checked before anything is written.
    if (!engine::SaveFiles::IsSafeFileName(file)) {
        engine::Log::Error("{}: refused the snapshot key \"{}\": \"{}\" cannot be a save file name", GetTypeName(),
                           engine::PrintableText(key), engine::PrintableText(file));
        return false;
    }
    return Write(file);
}

bool AbstractSavingData::SaveDataImmediately() {
    CancelPendingSave();
    return SaveDataObject();
}

void AbstractSavingData::StopPendingRoutine() {
    if (!coroutine) return;
    // Without a current engine there is no scheduler to ask, and the handle is simply forgotten.
    if (engine::Engine* engine = engine::Engine::TryCurrent()) engine->GetScheduler().Stop(coroutine);
    coroutine = {};
}

void AbstractSavingData::CancelPendingSave() { StopPendingRoutine(); }

void AbstractSavingData::FlushPendingSave() {
    if (!coroutine) return;
    // Stopped before the dontSave test, so a flush while saving is off drops the request instead
    // of leaving it to come due.
    StopPendingRoutine();
    if (SavingIsOff()) return;
    SaveDataObject();
}

bool AbstractSavingData::Write(const std::string& file) {
    const AbstractSavingManager* manager = savingManager.Get();
    if (!manager) {
        engine::Log::Warning("{} is not bound to a saving manager: not saved to {}", GetTypeName(), file);
        return false;
    }
    if (!manager->MayWrite(GetTypeName(), file)) return false;
    // Straight into the file's text; a record that cannot be written (text that is not UTF-8)
    // is refused and logged by the save library, and the file keeps what it had.
    const bool accepted = engine::SaveFiles::SaveWith(
        GetTypeName(), [this](engine::JsonWriter& writer) { WriteSavedForm(writer); }, file);
    // Counts refusals by the save library only; a write turned down by MayWrite has already
    // returned.
    if (!accepted) ++savingManager.Get()->refusedWrites_;
    return accepted;
}

}  // namespace game
