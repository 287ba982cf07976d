#pragma once
// A fresh data directory for save files, removed again at the end of the test. The save library
// points at it while it lives.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/data/SaveFiles.h"

namespace testsupport {

class TempDataDir {
public:
    TempDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "park-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        engine::SaveFiles::SetDataDirectory(path_);
    }
    ~TempDataDir() {
        engine::SaveFiles::SetDataDirectory({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
