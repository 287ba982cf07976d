#pragma once
// SaveFiles: the key-value save-file library. A save file is one JSON object whose members are
// the keys; it lives in the data directory and is replaced atomically on every change.
//
// Limits and lifetime:
// - Main thread only. Every function is static; the state (data directory, cache) lives until
//   the process ends. The durable writes run on one background thread (engine/data/SaveWriter.h)
//   that SaveFiles owns: started by the first write, finished and joined at process exit.
// - File names: at most MaxFileNameLength characters (bytes), valid UTF-8, no "/", "\\", "..",
//   no control character (0x00-0x1F, 0x7F), not empty and not starting with "." (the library's
//   temporary files start with one). Anything else is refused with a logged error: nothing is
//   read or written and reads behave as if the file were absent.
// - Nothing here throws (short of running out of memory). Failures are logged (engine::Log) and
//   reported through the result.
// - Values are saved by JsonWriter when it writes the type itself (types described with a
//   static Describe(auto& f), numbers, strings, and vectors, maps, optionals and shared
//   pointers of those), else through nlohmann's to_json; the file holds the same JSON either
//   way (numbers may be spelled differently). Non-finite floats are written as null and so
//   load as the default. SaveWith stores the text a writer callback writes (a value with a form
//   of its own, such as the game's save records).
// - Values are loaded through nlohmann::json (ADL from_json; enums as numbers), except described
//   types without a from_json of their own (and optionals, vectors, shared pointers and
//   string-keyed maps of them): those are read by their Describe through the field reader
//   (engine/data/FieldReader.h: strict kinds, a member that is no field is an error), into a fresh
//   T, so fields the file lacks take T's defaults.
// Details (atomic writes, unreadable files, the cache) are at the end of the file.

#include <nlohmann/json.hpp>

#include "engine/data/FieldReader.h"
#include "engine/data/JsonNumbers.h"
#include "engine/data/JsonWriter.h"

#include <cmath>
#include <concepts>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// SaveFiles: Save/Load/KeyExists/FileExists/DeleteKey/DeleteFile on named files of the data
// directory, with an in-memory copy of each file that notices outside changes.
class SaveFiles {
public:
    static constexpr std::string_view DefaultFile = "SaveFile.es3";
    static constexpr std::size_t MaxFileNameLength = 128;  // characters (bytes)
    // Arrays and objects nested deeper than this (the file's own object is the first level) make
    // a file unreadable, and a value that would need it is not saved: deeper values would
    // overflow the stack of the recursive walks that copy, compare and print them.
    static constexpr std::size_t MaxNestingDepth = 256;

    // Sets the data directory (the app's --data-dir; tests use a temporary one); empty restores
    // the default. A relative path is made absolute now. Drops the cache. The directory is
    // created by the first write, not here.
    static void SetDataDirectory(const std::filesystem::path& directory);
    // The directory in use: the one set, else DefaultDataDirectory().
    static std::filesystem::path DataDirectory();
    // $XDG_DATA_HOME/park when XDG_DATA_HOME is an absolute path, else ~/.local/share/park.
    static std::filesystem::path DefaultDataDirectory();
    // DataDirectory() / file. Does not check the name.
    static std::filesystem::path FilePath(std::string_view file = DefaultFile);

    // True when `file` may be used as a save-file name (see the limits above). Logs nothing;
    // for names built from outside text (snapshot names).
    static bool IsSafeFileName(std::string_view file);

    // Stores `value` under `key`: the cached copy changes now (reads see it at once) and the file
    // is replaced atomically by the background writer. False (and logged) when the name is
    // unsafe, the file there is unusable or the value cannot be converted; the file on disk and
    // the cached copy are then as they were. A durable write that fails later is logged, counted
    // (FailedWrites), reported by the next Flush, and leaves the last good file.
    template <typename T>
    static bool Save(std::string_view key, const T& value, std::string_view file = DefaultFile) {
        if constexpr (WritesJsonDirectly<T>()) {
            // Straight to text: no DOM to build, dump and free.
            return SaveWith(key, [&value](JsonWriter& writer) { writer.Write(value); }, file);
        } else {
            nlohmann::json json;
            try {
                json = value;
            } catch (...) {
                ReportSaveFailure(key, file);
                return false;
            }
            return SaveJson(key, std::move(json), file);
        }
    }
    static bool SaveJson(std::string_view key, nlohmann::json value, std::string_view file = DefaultFile);
    // Stores under `key` the JSON text that `write(JsonWriter&)` writes: it must write exactly one
    // complete value (else the save is refused and logged). The text is kept as written, never
    // parsed here. Inside a batch it waits for the batch like any Save. An exception out of
    // `write` refuses the save and is logged; otherwise as Save.
    template <typename Write>
        requires std::invocable<Write&, JsonWriter&>
    static bool SaveWith(std::string_view key, Write&& write, std::string_view file = DefaultFile) {
        auto call = [](JsonWriter& writer, void* context) {
            (*static_cast<std::remove_reference_t<Write>*>(context))(writer);
        };
        return SaveText(key, call, const_cast<void*>(static_cast<const void*>(std::addressof(write))), file);
    }

    // The value under `key`, or `defaultValue` when the key or file is absent or unusable. A value
    // that does not convert to T (wrong JSON type, a number anywhere inside it that T's part
    // cannot hold - out of range, or a fraction for an integer; see JsonNumbers.h -, a throwing
    // from_json) logs an error and gives the default.
    template <typename T>
    static T Load(std::string_view key, T defaultValue, std::string_view file = DefaultFile) {
        const nlohmann::json* json = Find(key, file);
        if (!json) return defaultValue;
        T loaded = defaultValue;
        if (!Convert(*json, loaded, key, file)) return defaultValue;
        return loaded;
    }
    static std::string Load(std::string_view key, const char* defaultValue, std::string_view file = DefaultFile) {
        return Load<std::string>(key, std::string(defaultValue), file);
    }

    // Fills `existing` from the value under `key` (for shared records that several owners hold).
    // True when it was filled. On any failure `existing` is left exactly as it was: the value is
    // read into a copy, which replaces `existing` only when the whole read succeeded.
    template <typename T>
    static bool LoadInto(std::string_view key, T& existing, std::string_view file = DefaultFile) {
        const nlohmann::json* json = Find(key, file);
        if (!json) return false;
        T loaded = existing;
        if (!Convert(*json, loaded, key, file)) return false;
        existing = std::move(loaded);
        return true;
    }

    // A copy of the raw JSON under `key`; nullopt when absent.
    static std::optional<nlohmann::json> LoadJson(std::string_view key, std::string_view file = DefaultFile);

    static bool KeyExists(std::string_view key, std::string_view file = DefaultFile);
    // True when the file is present and readable as a save file.
    static bool FileExists(std::string_view file = DefaultFile);
    // True when `key` is no longer in the file afterwards (also when it never was); false when
    // the name is unsafe or the file could not be rewritten (then nothing changed).
    static bool DeleteKey(std::string_view key, std::string_view file = DefaultFile);
    // True when the file is gone afterwards (also when it never existed); false when the name is
    // unsafe, the removal failed, or something other than a regular file is in its place.
    static bool DeleteFile(std::string_view file = DefaultFile);

    // Drops the in-memory copies; the next access reads the files again. Flushes first.
    static void ClearCache();

    // Blocks until every queued write is on disk (or failed). True when every durable write that
    // ended since the previous Flush succeeded. Writes that a batch still holds are not queued
    // yet. Also done by SetDataDirectory, ClearCache and at process exit.
    static bool Flush();
    // Files whose write is queued or under way (0 once Flush returned). Does not block.
    static std::size_t PendingWrites();
    // Durable writes that failed in this process so far (full disk, file size limit, unwritable
    // directory); the files then keep their last good version.
    static std::uint64_t FailedWrites();

    // Keeps a whole copy of `file` as "<file>.corrupt-<n>" (the first free n; an earlier copy is
    // never replaced): written to a temporary file, synced, and renamed into place, so the copy
    // is complete or absent whatever happens meanwhile. The copy's name, or empty with `error`
    // set. Waits for queued writes first (it copies what the disk holds).
    static std::string KeepCopyAside(std::string_view file, std::string& error);

    // A write batch: while one lives, saves and key deletions change the cached files only, and
    // every file they touched is queued for writing once when the last batch ends (one durable
    // write per file instead of one per key). Inside a batch Save answers whether the value was
    // accepted; Commit (or the end of the batch) hands the files to the writer, and Flush answers
    // whether they were written. A file whose write fails is logged and its cached copy dropped,
    // so memory matches the disk again.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends this batch now; the outermost one queues every file it owed. True.
        bool Commit();

    private:
        bool open_ = true;
    };

private:
    using TextWriter = void (*)(JsonWriter& writer, void* context);
    // Save the value that `write(writer, context)` writes.
    static bool SaveText(std::string_view key, TextWriter write, void* context, std::string_view file);
    // The cached JSON under `key` (parsed now if only its text was there), or null. Valid until
    // the next SaveFiles call.
    static const nlohmann::json* Find(std::string_view key, std::string_view file);
    // In a catch block: logs the exception being handled, of any type, as why `key` was not saved.
    static void ReportSaveFailure(std::string_view key, std::string_view file);
    static void ReportLoadFailure(std::string_view key, std::string_view file, std::string_view type,
                                  std::string_view what);

    // A from_json of the type's own (or of a base) found by argument-dependent lookup.
    template <typename T>
    static constexpr bool HasOwnFromJson = requires(const nlohmann::json& j, T& value) { from_json(j, value); };
    // Whether T is, or holds in optionals, vectors, shared pointers or string-keyed maps, a
    // described type that nlohmann cannot read (no from_json of its own): then the field reader
    // reads the whole value.
    template <typename T>
    static constexpr bool ReadsByDescription() {
        if constexpr (!std::is_class_v<T>)
            return false;
        else if constexpr (HasDescribe<T>)
            return !HasOwnFromJson<T>;
        else if constexpr (json_writer_detail::IsOptional<T>::value || json_writer_detail::IsSequence<T>::value)
            return ReadsByDescription<typename T::value_type>();
        else if constexpr (json_writer_detail::IsSharedPtr<T>::value)
            return ReadsByDescription<typename T::element_type>();
        else if constexpr (json_writer_detail::IsStringMap<T>::value)
            return ReadsByDescription<typename T::mapped_type>();
        else
            return false;
    }

    template <typename T>
    static constexpr std::string_view TypeNameOf() {
        if constexpr (requires { std::string_view(T::TypeName); })
            return T::TypeName;
        else
            return "the requested type";
    }

    template <typename T>
    static bool Convert(const nlohmann::json& json, T& out, std::string_view key, std::string_view file) {
        try {
            if constexpr (ReadsByDescription<T>()) {
                T fresh{};
                const ReadEnv env;
                ReadValue(json, fresh, ReadContext(env));
                out = std::move(fresh);
            } else {
                // nlohmann casts numbers without a word (wrapping, truncating, or worse).
                if (const std::optional<BadNumber> bad = FindBadNumber<T>(json)) {
                    ReportLoadFailure(key, file, TypeNameOf<T>(), bad->Text());
                    return false;
                }
                json.get_to(out);
            }
            return true;
        } catch (const SceneLoadError& e) {
            const std::string where = e.Path().empty() ? e.Reason() : e.Path() + ": " + e.Reason();
            ReportLoadFailure(key, file, TypeNameOf<T>(), where);
            return false;
        } catch (const std::exception& e) {
            ReportLoadFailure(key, file, TypeNameOf<T>(), e.what());
            return false;
        } catch (...) {
            ReportLoadFailure(key, file, TypeNameOf<T>(), "an unknown exception");
            return false;
        }
    }
};

}  // namespace engine

// Atomic writes. Every change updates the cached copy at once and queues the file's bytes for
// the background writer, which writes the whole file to ".<name>.tmp-<pid>-<n>" in the same
// directory, fsyncs it, renames it over the target and fsyncs the directory, so a crash at any
// moment leaves the complete old file or the complete new one. Writes of one file land in the
// order they were made; a write that has not started is replaced by a newer one of the same
// file. While a file's write is on its way the cache is ahead of the disk and is not compared
// with it; once written, the file's new stamp is taken as ours (not as an outside change). A
// failed write (disk full, file size limit, unwritable directory) removes the temporary file,
// is logged and counted when the main thread next looks (any SaveFiles call on that file, or
// Flush), and drops the file's cached copy, so the next read sees the last good file. A
// directory in the file's place is refused at once (the save returns false). Temporary files
// left by a process that was killed mid-write are removed by the first write into that
// directory of a later process (only those whose process is gone).
//
// Unreadable files. A file that is not a JSON object (truncated, empty, random bytes, an array,
// values nested deeper than MaxNestingDepth, unreadable) is logged as an error naming it, renamed whole to
// "<name>.corrupt-<n>" (the first free n; an earlier copy is never replaced) and treated as absent, so the
// next Save starts a fresh file. If it cannot be moved aside it stays where it is, reads treat it as absent
// and writes to it are refused, so its bytes are never lost. A directory, symbolic link or other non-regular
// file in a save file's place is left alone the same way.
//
// The cache. Each file is read once and kept in memory as its keys, each with its value's JSON
// text (as the file spells it, or as it was saved) and its parsed value while there is one:
// reading a file parses it whole (that is the check that it is a save file) and keeps both; a
// Save replaces one key's text and drops its parsed value, which a later Load, LoadInto or
// LoadJson parses from the text when it needs it. The file is written by joining the keys'
// texts, so keys a Save does not touch are not serialised again. Every access compares the
// file's stamp (device, inode, size, modification and change times) with the cached one and
// reads the file again when it differs, so edits from outside (tests, tools) are seen. An
// outside rewrite that keeps the inode and the size within one tick of the file system's clock
// can go unnoticed; ClearCache() forces a fresh read.
//
// Numbers on load. Every number is checked against the C++ type it becomes, at any depth: through
// nlohmann by FindBadNumber (engine/data/JsonNumbers.h) before the conversion, through the field
// reader by its own readers. Only a from_json of a type's own is trusted with its numbers.
