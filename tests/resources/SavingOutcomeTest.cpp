// What a save tells the game: failed saves (a refused file, a full disk, an unwritable data
// directory) are answered false, counted, and leave the last good file; and the copy kept of a
// file with unreadable records is whole or absent, even when the game is killed while keeping it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"
#include "engine/scene/Engine.h"
#include "support/FrameworkSavingManager.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TempDataDir.h"

using namespace engine;
using namespace game;
using namespace testsupport;

namespace {

namespace fs = std::filesystem;

using testsupport::FileSizeLimit;

// Gives the inventory enough entries that its file is well over a few KB.
void Grow(InventorySavingData& inventory, int from) {
    for (int i = from; i < from + 200; ++i)
        inventory.AddResourceTypeID(ResourceType::NewService, fmt::format("Service_{}_with_a_long_name", i));
}

}  // namespace

TEST(SavingOutcome, AFailedSaveIsAnsweredCountedAndKeepsTheLastGoodFile) {
    struct Case {
        const char* what;
        // Breaks saving; what it returns lives until the cause is removed.
        std::function<std::shared_ptr<void>(const fs::path& dataDir)> arrange;
        std::function<void(const fs::path& dataDir)> undo;
        bool refusedAtOnce;      // the save library refuses the save itself: immediate saves answer false
        bool keepsLastGoodFile;  // a good default file is there to keep
    };
    std::vector<Case> cases = {
        {"a directory in the place of the save file",
         [](const fs::path& dir) {
             fs::remove(dir / "SaveFile.es3");
             fs::create_directories(dir / "SaveFile.es3" / "inside");
             return std::shared_ptr<void>();
         },
         [](const fs::path& dir) { fs::remove_all(dir / "SaveFile.es3"); }, true, false},
        {"a regular file in the place of the data directory",
         [](const fs::path& dir) {
             fs::remove_all(dir);
             WriteFileBytes(dir, "not a directory");
             return std::shared_ptr<void>();
         },
         [](const fs::path& dir) { fs::remove(dir); }, false, false},
        {"the file size limit (as on a full disk)",
         [](const fs::path&) { return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(2048)); },
         [](const fs::path&) {}, false, true},
    };
    if (::geteuid() != 0)  // root writes through permission bits
        cases.push_back({"a data directory that cannot be written (0500)",
                         [](const fs::path& dir) {
                             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                             return std::shared_ptr<void>();
                         },
                         [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }, false,
                         true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDir data;
        Engine engine;
        SavingLevel level(engine);
        auto inventory = level.Record<InventorySavingData>();
        Grow(*inventory, 0);
        ASSERT_TRUE(level.manager->SaveAllData());
        const std::string good = ReadFileBytes(SaveFiles::FilePath());
        ASSERT_GT(good.size(), 4096u);
        const std::uint64_t failedBefore = SaveFiles::FailedWrites();

        LogCapture log;
        std::shared_ptr<void> cause = c.arrange(data.Path());
        Grow(*inventory, 1000);  // a purchase: the inventory has news
        EXPECT_EQ(inventory->SaveDataImmediately(), !c.refusedAtOnce)
            << "an immediate save answers whether the save library took it";
        EXPECT_FALSE(level.manager->SaveAllData()) << "SaveAllData flushes and must say the save failed";
        EXPECT_FALSE(log.Has(LogLevel::Info, "Saved"));
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "SaveFile.es3")) << "the failure is logged with the file";
        EXPECT_EQ(SaveFiles::FailedWrites() > failedBefore, !c.refusedAtOnce)
            << "durable writes that failed are counted; refusals never reach the disk";
        cause.reset();
        if (c.keepsLastGoodFile) {
            EXPECT_EQ(ReadFileBytes(SaveFiles::FilePath()), good) << "the last good file changed";
        }

        c.undo(data.Path());
        EXPECT_TRUE(level.manager->SaveAllData()) << "once the cause is gone, saving works again";
        SaveFiles::ClearCache();
        const auto again = ReadSaveFile(SaveFiles::DefaultFile);
        ASSERT_TRUE(again.is_object());
        EXPECT_TRUE(again.contains("InventorySavingData"));
    }
}

namespace {

// Runs in the child: starts levels over a file with an unreadable record for ever, so that each
// level's manager keeps another copy of it; tells the parent through `ready` once the first
// level is up (the file is parsed and cached then, and the loop is mostly copying).
[[noreturn]] void KeepCopiesForEver(int ready) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);  // each copy is logged as an error: keep the test's output clean
    {
        Engine engine;
        SavingLevel first(engine);
    }
    if (::write(ready, "r", 1) != 1) ::_exit(4);
    for (;;) {
        Engine engine;
        SavingLevel level(engine);
    }
}

}  // namespace

TEST(SavingKeepAside, AKeptCopyIsTheWholeFileEvenWhenTheGameIsKilledWhileKeepingIt) {
    constexpr int kills = 40;
    TempDataDir data;
    // A record of the wrong kind (kept aside before anything is saved over it), and enough bytes
    // that copying takes a while.
    const std::string bad =
        nlohmann::json{{"GeneralSavingData", 5}, {"padding", std::string(4u << 20, 'p')}}.dump();
    WriteFileBytes(SaveFiles::FilePath(), bad);
    {
        // The copy in one piece, in this process.
        Engine engine;
        LogCapture log;
        SavingLevel level(engine);
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "kept a copy of SaveFile.es3 as SaveFile.es3.corrupt-1"));
        EXPECT_EQ(ReadFileBytes(SaveFiles::FilePath("SaveFile.es3.corrupt-1")), bad);
        fs::remove(SaveFiles::FilePath("SaveFile.es3.corrupt-1"));
    }

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    int copies = 0;
    int partial = 0;
    for (int round = 0; round < kills; ++round) {
        const testsupport::KilledChild child =
            testsupport::KillWhenReadyAfter(std::chrono::microseconds(delayMicros(rng)), KeepCopiesForEver);
        ASSERT_TRUE(child.started) << "the child's first level did not start in round " << round;
        ASSERT_TRUE(child.killedBySignal) << "the child stopped by itself in round " << round;

        SCOPED_TRACE(fmt::format("after kill {}", round));
        for (const auto& entry : fs::directory_iterator(data.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".corrupt-") == std::string::npos || name.front() == '.') continue;
            ++copies;
            if (ReadFileBytes(entry.path()) != bad) {
                ++partial;
                ADD_FAILURE() << name << " is not the whole file (" << fs::file_size(entry.path()) << " of "
                              << bad.size() << " bytes)";
            }
            fs::remove(entry.path());
        }
        ASSERT_EQ(ReadFileBytes(SaveFiles::FilePath()), bad) << "the unreadable file itself changed";
    }
    EXPECT_GE(copies, kills) << "the children hardly kept copies; the test proves little";
    EXPECT_EQ(partial, 0);
    RecordProperty("copies_checked", copies);

    // A copy cut off before its rename is a temporary file: the next process to write sweeps it.
    EXPECT_TRUE(testsupport::RunInChild(
        [] { return SaveFiles::Save("after", 1, "SaveFile_Other.es3") && SaveFiles::Flush(); }));
    for (const auto& entry : fs::directory_iterator(data.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path().filename() << " was left behind";
}
