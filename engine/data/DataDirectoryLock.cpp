/*
 * Takes a non-blocking exclusive flock in the constructor and records the outcome in `state_`. The
 * open descriptor is the hold itself: `fd_` is non-negative only while the lock is held, and
 * moving the object hands the descriptor over.
 */
#include "engine/data/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace engine {

// `state_` starts as Failed, so the early returns need only set the error text.
DataDirectoryLock::DataDirectoryLock(const std::filesystem::path& directory)
    : lockFile_(directory / FileName) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error_ = "cannot create " + directory.string() + ": " + ec.message();
        return;
    }
    // O_CLOEXEC: a child the process starts must not keep the directory locked after it ends.
    fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = "cannot open " + lockFile_.string() + ": " + std::strerror(errno);
        return;
    }
    int result;
    // A signal can interrupt the call before it decides, so only that case is retried.
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    // Saved first, because `close` may overwrite `errno`.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    // Another holder is an expected outcome, so `error_` stays empty.
    if (error == EWOULDBLOCK) {
        state_ = State::InUse;
        return;
    }
    error_ = "cannot lock " + lockFile_.string() + ": " + std::strerror(error);
}

DataDirectoryLock::~DataDirectoryLock() {
    Release();
}

// Taking the descriptor and leaving -1 keeps the source's destructor from closing it. A source
// that was InUse or Failed keeps that state.
DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : lockFile_(std::move(other.lockFile_)),
      state_(other.state_),
      error_(std::move(other.error_)),
      fd_(std::exchange(other.fd_, -1)) {
    if (other.state_ == State::Held) other.state_ = State::Released;
}

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
    if (this == &other) return *this;
    // Gives up this object's own lock first; overwriting `fd_` would leave the old descriptor open
    // and its directory locked.
    Release();
    lockFile_ = std::move(other.lockFile_);
    state_ = other.state_;
    error_ = std::move(other.error_);
    fd_ = std::exchange(other.fd_, -1);
    if (other.state_ == State::Held) other.state_ = State::Released;
    return *this;
}

// Safe to repeat: the descriptor is -1 after the first call.
void DataDirectoryLock::Release() {
    if (fd_ < 0) return;
    // Closing the last descriptor of the open file drops the flock.
    ::close(fd_);
    fd_ = -1;
    if (state_ == State::Held) state_ = State::Released;
}

}  // namespace engine
