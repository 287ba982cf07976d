#pragma once
// AbstractSavingData: the base of every save record. A record is bound to the level's saving
// manager (Init), loads from and saves to the save files under its class name, saves now or
// deferred by 0.5 s (at most 2 s) through the game root, saves under a snapshot key, resets, and
// answers an emptiness test.
//
// Ownership and lifetime: records are shared objects (always made with std::make_shared): the
// manager owns them for the level's life and others (panels, the planner) may hold them too. The
// binding to the manager is a weak handle: a record that outlives its manager reads it as null
// and then neither defers nor writes. A pending deferred save holds the record weakly.
//
// Saving rules (see AbstractSavingManager.h for the manager's side):
// - SaveData (the base, deferred save): nothing while the manager's dontSave is set; in debug
//   mode (the game root's debug tools active) it writes now when isSave and does nothing
//   otherwise; else the pending save, if any, is stopped and a new one writes the record to its
//   file 0.5 s later (scaled time), whatever isSave says, but no later than 2 s
//   (MaxDeferredSaveSeconds) after the first request of the pending save: requests closer than
//   0.5 s apart still give one write 0.5 s after the last, and a record asked every 0.3 s is
//   written every 2 s or so instead of never. While the manager does not defer (the application
//   lost focus or is quitting) it writes now instead.
// - A pending save that comes due, or is flushed, while dontSave is set is dropped.
// - Every write goes through Write(file): it refuses (and logs) while the record is not bound to
//   a manager or the manager has not loaded the saved data yet, so a save before the load can
//   never replace the files with defaults.
// - The saved form is the record's described fields (SaveForm.h); the binding and the pending
//   save are not saved. It is written straight to the save file's text (WriteSavedForm), not
//   through a DOM.
//
// Declaring a record: derive from DescribedSavingData<Record> (below) and give the record a
// TypeName and a static Describe(auto& f) of its saved fields; that is all the saved form needs:
//   class GeneralSavingData : public DescribedSavingData<GeneralSavingData> {
//   public:
//       static constexpr std::string_view TypeName = "GeneralSavingData";
//       bool isSoundOn = true;
//       static void Describe(auto& f) { f("isSoundOn", &GeneralSavingData::isSoundOn); }
//       void ResetData(bool) override {}
//   };
// A record may still derive from AbstractSavingData directly and override GetTypeName, ToJson
// and ReadJson; it is then written by dumping ToJson (slower, same file).

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/JsonWriter.h"
#include "engine/core/Ref.h"
#include "engine/scene/Routine.h"
#include "resources/SaveForm.h"

namespace game {

class AbstractSavingManager;

class AbstractSavingData : public std::enable_shared_from_this<AbstractSavingData> {
public:
    static constexpr float DeferredSaveSeconds = 0.5f;  // scaled seconds
    // A pending deferred save is written at most this long after the first request that made it
    // pending, however often it is asked again (scaled seconds, >= DeferredSaveSeconds).
    static constexpr float MaxDeferredSaveSeconds = 2.0f;

    engine::Ref<AbstractSavingManager> savingManager;  // the owner, set by Init; not saved
    engine::RoutineHandle coroutine;  // the pending deferred save on the game root; not saved

    AbstractSavingData() = default;
    AbstractSavingData(const AbstractSavingData&) = delete;
    AbstractSavingData& operator=(const AbstractSavingData&) = delete;
    virtual ~AbstractSavingData() = default;

    // Virtual operations, in slot order.
    virtual void Init(AbstractSavingManager* manager);
    virtual void SaveData(bool collectParams, bool isSave);
    // SaveData(collectParams, false), then SaveDataObject(key).
    virtual void SaveDataToPath(bool collectParams, const std::string& key);
    virtual void LoadData() {}
    virtual bool IsDataEmpty() { return true; }
    virtual void ResetData(bool flag) = 0;
    // Writes the record under its class name to its file (DefaultFileName()). True when the save
    // library accepted it (the cached file has it, and its durable write is queued on the save
    // library's writer, whose failure SaveFiles::Flush and SaveFiles::FailedWrites report);
    // false when refused (not bound, not loaded yet, an unusable file or text), logged.
    virtual bool SaveDataObject();
    // Writes the record under its class name to its snapshot file (SnapshotFileName(key)); as
    // above, and false for a key that cannot make a file name.
    virtual bool SaveDataObject(const std::string& key);

    // Stops the pending deferred save, if any, and writes the record now; as SaveDataObject().
    // The frame pays for the record's serialisation only: the disk write runs in the background.
    bool SaveDataImmediately();

    // The key of the record: its class name ("InventorySavingData").
    virtual std::string_view GetTypeName() const = 0;
    // The file SaveDataObject() writes: the save library's default file unless the record keeps
    // its own (the resource-producer record).
    virtual std::string DefaultFileName() const;
    // The file SaveDataObject(key) writes: "SaveFile_" + key + ".es3" unless the record keeps its own.
    virtual std::string SnapshotFileName(const std::string& key) const;

    // The saved form (SaveForm::WriteRecord of the record's fields).
    virtual nlohmann::json ToJson() const = 0;
    // Appends the saved form's JSON text through `writer`: what the save file holds. The base
    // dumps ToJson(); DescribedSavingData writes the fields straight to text.
    virtual void WriteSavedForm(engine::JsonWriter& writer) const { writer.WriteJson(ToJson()); }
    // Reads the saved form field by field; fields that cannot be read are left as they were and
    // reported.
    virtual std::vector<SaveFormFieldError> ReadJson(const nlohmann::json& json) = 0;

    // A deferred save is pending (also when its routine was stopped with the game root).
    bool HasPendingSave() const { return static_cast<bool>(coroutine); }
    // Writes the pending deferred save now (dropped while dontSave is set); nothing when none.
    void FlushPendingSave();
    // Forgets the pending deferred save without writing it.
    void CancelPendingSave();

protected:
    // Writes the record to `file` under its class name, through the rules above. True when written.
    bool Write(const std::string& file);
    // The manager's dontSave; true when unbound (an unbound record has nowhere to save).
    bool SavingIsOff() const;

private:
    void StopPendingRoutine();

    double pendingSince_ = 0;  // frame time (scaled seconds) of the pending save's first request
};

// The base of a record whose saved form is its described fields: Record (the derived class)
// gives `static constexpr std::string_view TypeName` and `static void Describe(auto& f)`; the
// key, the saved form, its text and its reading follow from them.
template <typename Record>
class DescribedSavingData : public AbstractSavingData {
public:
    std::string_view GetTypeName() const override { return Record::TypeName; }
    nlohmann::json ToJson() const override { return SaveForm::WriteRecord(Self()); }
    void WriteSavedForm(engine::JsonWriter& writer) const override { SaveForm::WriteRecordText(writer, Self()); }
    std::vector<SaveFormFieldError> ReadJson(const nlohmann::json& json) override {
        return SaveForm::ReadRecord(json, static_cast<Record&>(*this));
    }

private:
    const Record& Self() const { return static_cast<const Record&>(*this); }
};

// "SaveFile_" + key + ".es3": the snapshot file of the records kept in the default file.
std::string SnapshotFileOf(const std::string& key);

}  // namespace game
