#pragma once
// SaveWriter: the one background thread that puts save files on disk durably, so that a save
// costs the frame its serialisation only.
//
// Use and lifetime:
// - Owned by SaveFiles (one per process), which starts it on the first write and stops it at
//   process exit (before the log and other statics are destroyed) or when the owner destroys
//   it. The destructor finishes every queued write, then joins the thread: no write is lost and
//   no thread outlives its owner.
// - Enqueue, Flush, Discard, TakeDone and the destructor are for the owner's thread (the main
//   thread); only FailedWrites may be read from anywhere.
// - The thread touches nothing but this object and the file system: it never logs. What it has
//   to say (failures, notes) comes back through TakeDone, and the owner logs it.
// - Per-file order: writes of one file land in the order they were queued. A write still
//   waiting when a newer one of the same file comes is replaced by it (the newer bytes win,
//   and the older version is never written).
// - A file's bytes are handed over as pieces (shared, immutable texts) that the thread joins:
//   a save of one key in a big file copies that key's text only, and the pieces of keys that
//   did not change are the same texts the owner keeps.
// - With nothing to do the thread sleeps until work comes: no polling. Enqueue wakes it only
//   when it is sleeping; while it is busy, or in the short watch it keeps after each write
//   (WatchSeconds, so a burst of saves wakes it once), a queued write is found without a wake.
// - After fork() only the forking thread exists in the child: a child must not use its
//   parent's writer (SaveFiles makes a fresh one there and leaves the parent's alone).

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

class SaveWriter {
public:
    // What became of one queued write.
    struct Done {
        std::string path;
        std::uint64_t generation = 0;  // as given to Enqueue
        bool ok = false;
        std::string failure;  // why it failed; empty when ok
        // The written file's status right after the rename (valid when ok and `statted`).
        bool statted = false;
        struct stat status {};
        // Lines for the owner's log, in order.
        std::vector<std::pair<LogLevel, std::string>> notes;
    };

    // An immutable text shared by the owner's cache and the queued writes.
    using Piece = std::shared_ptr<const std::string>;
    // After a write the thread looks for the next one every WatchSlice for WatchSeconds before
    // it sleeps: saves come in bursts (a purchase saves two records), and a wake costs the
    // saving thread a system call.
    static constexpr double WatchSeconds = 0.25;
    static constexpr double WatchSlice = 0.01;

    SaveWriter();
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Queues `bytes` to replace the file at `path` (a temporary file in the same directory,
    // fsync, rename over the target, fsync of the directory; the directory is created when
    // missing). Replaces a queued write of the same path that has not started.
    void Enqueue(std::string path, std::string bytes, std::uint64_t generation);
    // As above, the file's bytes being the pieces one after another.
    void Enqueue(std::string path, std::vector<Piece> pieces, std::uint64_t generation);
    // Blocks until every queued write is done (on disk, or failed).
    void Flush();
    // Drops the queued write of `path`, if any, and waits for one under way to end.
    void Discard(const std::string& path);
    // The writes done since the last call, oldest first.
    std::vector<Done> TakeDone();
    // Durable writes that failed since the writer started.
    std::uint64_t FailedWrites() const { return failed_.load(std::memory_order_relaxed); }
    // The id of the writer thread.
    std::thread::id ThreadId() const { return thread_.get_id(); }

    // The durable replace itself, on the calling thread: `bytes` to `path` through a temporary
    // file ".<name>.tmp-<pid>-<n>". Empty on success, else the reason; on failure `path` is
    // untouched and the temporary file is gone. `notes` gets the lines to log.
    static std::string WriteAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::vector<std::pair<LogLevel, std::string>>& notes,
                                       struct stat* written = nullptr);
    // Writes `bytes` to a fresh temporary file for `path` (same directory, same naming) and fsyncs
    // it. The temporary file's path, or empty with `error` set (nothing is left behind then).
    static std::filesystem::path WriteTemporary(const std::filesystem::path& path, std::string_view bytes,
                                                std::string& error);
    // Makes a rename or unlink in `directory` durable. Empty on success, else the reason.
    static std::string SyncDirectory(const std::filesystem::path& directory);

private:
    struct Job {
        std::string path;
        std::vector<Piece> pieces;
        std::uint64_t generation = 0;
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;  // work queued, or stop
    std::condition_variable idle_;  // a write ended
    std::deque<Job> queue_;
    std::string writing_;  // the path being written, empty when none
    bool busy_ = false;
    bool sleeping_ = false;  // waiting for a wake, not watching
    bool stop_ = false;
    std::vector<Done> done_;
    std::string joined_;  // the thread's own: a job's pieces joined (its room is reused)
    std::atomic<std::uint64_t> failed_{0};
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace engine
