#pragma once
// FuzzDataDir: the one data directory of a fuzz run, made at start-up in $TMPDIR and removed at
// exit. Each input is written into it as a save file; Clear() empties it between inputs, so
// corrupt copies kept aside by one input never reach the next (or the library's limit on them).
// Lives for the whole process (a function-local static): SaveFiles points at it until exit.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "support/FrameworkSavingManager.h"

namespace fuzzsupport {

class FuzzDataDir {
public:
    static FuzzDataDir& Get() {
        static FuzzDataDir dir;
        return dir;
    }

    const std::filesystem::path& Path() const { return path_; }

    // Replaces `file` with exactly `bytes`, behind the library's back (as a crash or an editor
    // would), and drops the library's copy of it.
    void Write(std::string_view file, std::string_view bytes) {
        testsupport::WriteFileBytes(path_ / file, bytes);
        engine::SaveFiles::ClearCache();
    }

    void Clear() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        engine::SaveFiles::ClearCache();
    }

    FuzzDataDir(const FuzzDataDir&) = delete;
    FuzzDataDir& operator=(const FuzzDataDir&) = delete;

private:
    FuzzDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "park-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
        engine::SaveFiles::SetDataDirectory(path_);
        // Every broken input logs an error; the information and warning lines would only slow
        // the run down.
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    }
    ~FuzzDataDir() {
        engine::SaveFiles::SetDataDirectory({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::filesystem::path path_;
};

// Stops the run as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzzsupport
