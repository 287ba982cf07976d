#pragma once
// Lowers the process's file size limit for as long as it lives: writes past it fail with EFBIG,
// as on a full disk, for root as well (where a read-only directory would not stop a write).

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

struct FileSizeLimit {
    rlimit old{};
    sighandler_t oldHandler;
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

}  // namespace testsupport
