#pragma once
// DataDirectoryLock: an exclusive hold on a data directory, so that two processes never write the
// same save files over each other.
//
// The hold is an advisory flock(LOCK_EX | LOCK_NB) on the lock file FileName in the directory
// (created with mode 0600 when missing, with the directory itself when that is missing). It lasts
// while the object lives and ends when it is destroyed or the process ends in any way (the
// kernel drops the lock with the last descriptor, so a killed process never leaves a stale
// hold). The lock file itself stays: removing it would let a third process lock a new file while
// a second still holds the old one.
//
// Lifetime: own one for the whole time the process may write into the directory (the app keeps
// it for its run, outliving the engine). Only processes that take the same lock are kept out.
// Main thread only; move-only.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class DataDirectoryLock {
public:
    static constexpr std::string_view FileName = "park.lock";

    enum class State {
        Held,      // this object holds the directory
        InUse,     // another holder has it; nothing was written
        Failed,    // the lock file could not be made or locked (Error() says why)
        Released,  // held once, given up by Release (or moved into another object)
    };

    // Tries once, without waiting, to take the lock of `directory`.
    explicit DataDirectoryLock(const std::filesystem::path& directory);
    ~DataDirectoryLock();
    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    State GetState() const { return state_; }
    bool IsHeld() const { return state_ == State::Held; }
    // Why the lock failed (State::Failed); empty otherwise.
    const std::string& Error() const { return error_; }
    // directory / FileName.
    const std::filesystem::path& LockFilePath() const { return lockFile_; }

    // Gives the lock up now (nothing when not held).
    void Release();

private:
    std::filesystem::path lockFile_;
    State state_ = State::Failed;
    std::string error_;
    int fd_ = -1;
};

}  // namespace engine
