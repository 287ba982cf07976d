#include "engine/data/SaveWriter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Numbers the temporary files of this process (any thread). Trivially destroyed.
std::atomic<std::uint64_t> g_tempCounter{0};

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Creates the data directory (and its parents) on the first write.
std::string CreateDirectory(const fs::path& directory, std::vector<std::pair<LogLevel, std::string>>& notes) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) return fmt::format("cannot create the directory {}: {}", directory.string(), ec.message());
    notes.emplace_back(LogLevel::Info,
                       fmt::format("SaveFiles: created the data directory {}", directory.string()));
    SaveWriter::SyncDirectory(directory.parent_path());
    return {};
}

// Opens a fresh temporary file for `path`, creating the directory when it is missing.
int OpenTemporary(const fs::path& path, fs::path& temp, std::string& error,
                  std::vector<std::pair<LogLevel, std::string>>& notes) {
    const fs::path directory = path.parent_path();
    bool createdDirectory = false;
    for (int attempt = 0;; ++attempt) {
        temp =
            directory / fmt::format(".{}.tmp-{}-{}", path.filename().string(), ::getpid(), ++g_tempCounter);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int e = errno;
        if (e == ENOENT && !createdDirectory) {
            createdDirectory = true;
            if (std::string failure = CreateDirectory(directory, notes); !failure.empty()) {
                error = failure;
                return -1;
            }
            continue;
        }
        if ((e == EEXIST || e == EINTR) && attempt < 16) continue;
        error = fmt::format("cannot create a temporary file in {}: {}", directory.string(), ErrorText(e));
        return -1;
    }
}

// Writes all of `bytes` to `fd`; the errno of the failure, or 0.
int WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

SaveWriter::SaveWriter() : thread_([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();  // the thread finishes the queue first
}

void SaveWriter::Enqueue(std::string path, std::string bytes, std::uint64_t generation) {
    std::vector<Piece> pieces;
    pieces.push_back(std::make_shared<const std::string>(std::move(bytes)));
    Enqueue(std::move(path), std::move(pieces), generation);
}

void SaveWriter::Enqueue(std::string path, std::vector<Piece> pieces, std::uint64_t generation) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        auto queued =
            std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
        if (queued != queue_.end()) {
            // The older pieces are released here, on the owner's thread.
            queued->pieces = std::move(pieces);
            queued->generation = generation;
            return;  // the thread has been told of this file already
        }
        queue_.push_back({std::move(path), std::move(pieces), generation});
        wake = sleeping_;
        sleeping_ = false;  // one wake is enough
    }
    if (wake) wake_.notify_one();
}

void SaveWriter::Flush() {
    std::unique_lock lock(mutex_);
    if (!queue_.empty()) {
        sleeping_ = false;
        wake_.notify_one();
    }
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SaveWriter::Discard(const std::string& path) {
    std::unique_lock lock(mutex_);
    std::erase_if(queue_, [&](const Job& j) { return j.path == path; });
    idle_.wait(lock, [&] { return !busy_ || writing_ != path; });
}

std::vector<SaveWriter::Done> SaveWriter::TakeDone() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void SaveWriter::Run() {
    ::pthread_setname_np(::pthread_self(), "save-writer");  // for tools that list threads
    const auto slice = std::chrono::duration<double>(WatchSlice);
    const int watchSlices = static_cast<int>(WatchSeconds / WatchSlice);
    std::unique_lock lock(mutex_);
    int watched = watchSlices;  // none at first: nothing was written yet
    for (;;) {
        while (!stop_ && queue_.empty()) {
            if (watched < watchSlices) {
                ++watched;
                wake_.wait_for(lock, slice);
            } else {
                sleeping_ = true;
                wake_.wait(lock);
                sleeping_ = false;
            }
        }
        if (queue_.empty()) return;  // stopping, and nothing is left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        writing_ = job.path;
        lock.unlock();

        std::string_view bytes;
        if (job.pieces.size() == 1) {
            bytes = *job.pieces.front();
        } else {
            size_t size = 0;
            for (const Piece& piece : job.pieces) size += piece->size();
            joined_.clear();
            joined_.reserve(size);
            for (const Piece& piece : job.pieces) joined_ += *piece;
            bytes = joined_;
        }
        Done done;
        done.path = std::move(job.path);
        done.generation = job.generation;
        done.failure = WriteAtomically(done.path, bytes, done.notes, &done.status);
        done.ok = done.failure.empty();
        done.statted = done.ok && done.status.st_ino != 0;
        if (!done.ok) failed_.fetch_add(1, std::memory_order_relaxed);
        // A big file's room is not kept for the life of the process.
        if (joined_.capacity() > (size_t{1} << 20)) std::string().swap(joined_);
        job.pieces.clear();  // a piece the owner replaced meanwhile is freed here

        lock.lock();
        done_.push_back(std::move(done));
        busy_ = false;
        writing_.clear();
        watched = 0;
        idle_.notify_all();
    }
}

std::string SaveWriter::SyncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrorText(errno);
    std::string error;
    if (::fsync(fd) != 0) error = ErrorText(errno);
    ::close(fd);
    return error;
}

std::string SaveWriter::WriteAtomically(const fs::path& path, std::string_view bytes,
                                        std::vector<std::pair<LogLevel, std::string>>& notes,
                                        struct stat* written) {
    fs::path temp;
    std::string error;
    const int fd = OpenTemporary(path, temp, error, notes);
    if (fd < 0) return error;
    auto fail = [&](std::string_view step, int e, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return fmt::format("{}: {}", step, ErrorText(e));
    };
    if (const int e = WriteAll(fd, bytes); e != 0) return fail("write", e, true);
    if (::fsync(fd) != 0) return fail("fsync", errno, true);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno, true);
    // The file's status after the rename (which changes its change time), from the file we
    // wrote: a later outside replacement shows as another stamp.
    if (written && ::fstat(fd, written) != 0) *written = {};
    if (::close(fd) != 0)
        notes.emplace_back(LogLevel::Warning, fmt::format("SaveFiles: wrote {} but closing it reported: {}",
                                                          path.string(), ErrorText(errno)));
    // The new file is in place; only the durability of the rename is in doubt now.
    if (std::string failure = SyncDirectory(path.parent_path()); !failure.empty())
        notes.emplace_back(
            LogLevel::Warning,
            fmt::format("SaveFiles: wrote {} but could not sync its directory: {}", path.string(), failure));
    return {};
}

fs::path SaveWriter::WriteTemporary(const fs::path& path, std::string_view bytes, std::string& error) {
    fs::path temp;
    std::vector<std::pair<LogLevel, std::string>> notes;
    const int fd = OpenTemporary(path, temp, error, notes);
    if (fd < 0) return {};
    int e = WriteAll(fd, bytes);
    const char* step = "write";
    if (e == 0 && ::fsync(fd) != 0) {
        e = errno;
        step = "fsync";
    }
    if (::close(fd) != 0 && e == 0) {
        e = errno;
        step = "close";
    }
    if (e != 0) {
        ::unlink(temp.c_str());
        error = fmt::format("{}: {}", step, ErrorText(e));
        return {};
    }
    return temp;
}

}  // namespace engine
