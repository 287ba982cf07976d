// The save library's background writer: a save costs the calling (main) thread no fsync, reads
// see the save at once, the newest bytes of a file win, and our own writes are not mistaken for
// outside changes. The test watches every fsync of this program: it defines fsync itself (the
// program's definition is the one the library calls), notes the calling thread and whether the
// descriptor is a directory, can hold directory syncs of other threads (a stalled disk), and then
// makes the real system call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/SaveFiles.h"
#include "engine/data/SaveWriter.h"
#include "support/TempDataDir.h"

namespace {

struct SyncCall {
    std::thread::id thread;
    bool directory = false;
};

// What the fsync below sees. Constant-initialised, so it exists before any save.
struct SyncProbe {
    std::mutex mutex;
    std::condition_variable changed;
    bool recording = false;
    bool stallDirectories = false;  // hold directory syncs of threads other than `main`
    int stalled = 0;                // syncs held right now
    std::thread::id main;
    std::vector<SyncCall> calls;
};
SyncProbe g_probe;

}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    {
        std::unique_lock lock(g_probe.mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (g_probe.recording) g_probe.calls.push_back({self, directory});
        if (directory && g_probe.stallDirectories && self != g_probe.main) {
            ++g_probe.stalled;
            g_probe.changed.notify_all();
            g_probe.changed.wait(lock, [] { return !g_probe.stallDirectories; });
            --g_probe.stalled;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using engine::SaveFiles;
namespace fs = std::filesystem;

// Records the fsyncs made while it lives; releases a stall when it ends.
class Watch {
public:
    Watch() {
        std::lock_guard lock(g_probe.mutex);
        g_probe.calls.clear();
        g_probe.main = std::this_thread::get_id();
        g_probe.recording = true;
    }
    ~Watch() {
        Release();
        std::lock_guard lock(g_probe.mutex);
        g_probe.recording = false;
    }
    void StallDirectorySyncs() {
        std::lock_guard lock(g_probe.mutex);
        g_probe.stallDirectories = true;
    }
    // Waits (at most `seconds`) until another thread is held in a directory sync.
    bool WaitForStalledWriter(double seconds) {
        std::unique_lock lock(g_probe.mutex);
        return g_probe.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                        [] { return g_probe.stalled > 0; });
    }
    void Release() {
        {
            std::lock_guard lock(g_probe.mutex);
            g_probe.stallDirectories = false;
        }
        g_probe.changed.notify_all();
    }
    std::vector<SyncCall> Calls() {
        std::lock_guard lock(g_probe.mutex);
        return g_probe.calls;
    }
    int OnMainThread() {
        int n = 0;
        for (const SyncCall& c : Calls()) n += c.thread == g_probe.main ? 1 : 0;
        return n;
    }
    // Syncs of written files (not of directories) made by threads other than the main one.
    int FileSyncsElsewhere() {
        int n = 0;
        for (const SyncCall& c : Calls()) n += c.thread != g_probe.main && !c.directory ? 1 : 0;
        return n;
    }
};

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(SaveWriter, SavesLeaveEveryFsyncToTheWriterThreadAndFlushPutsThemOnDisk) {
    testsupport::TempDataDir data;
    Watch watch;
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(SaveFiles::Save("money", i));
        ASSERT_TRUE(SaveFiles::Save("level", i, "SaveFile_Other.es3"));
        EXPECT_EQ(SaveFiles::Load("money", 0), i) << "a read after a save sees it at once";
    }
    {
        SaveFiles::Batch batch;
        ASSERT_TRUE(SaveFiles::Save("batched", 1));
    }
    ASSERT_TRUE(SaveFiles::DeleteKey("level", "SaveFile_Other.es3"));
    EXPECT_EQ(watch.OnMainThread(), 0) << "the main thread synced a file or directory itself";

    EXPECT_TRUE(SaveFiles::Flush());
    EXPECT_GT(watch.FileSyncsElsewhere(), 0) << "nothing was written durably";
    EXPECT_EQ(nlohmann::json::parse(Bytes(SaveFiles::FilePath())),
              nlohmann::json({{"batched", 1}, {"money", 20}}));
    EXPECT_EQ(nlohmann::json::parse(Bytes(SaveFiles::FilePath("SaveFile_Other.es3"))),
              nlohmann::json::object());
}

TEST(SaveWriter, WhileTheDiskStallsSavesReturnReadsSeeThemAndTheNewestBytesWin) {
    testsupport::TempDataDir data;
    ASSERT_TRUE(SaveFiles::Save("money", 0));
    ASSERT_TRUE(SaveFiles::Flush());

    Watch watch;
    watch.StallDirectorySyncs();
    ASSERT_TRUE(SaveFiles::Save("money", 1));
    // The writer has renamed version 1 into place and is held in the directory sync: the file
    // on disk is new (a new stamp) and older than the cache from here on.
    ASSERT_TRUE(watch.WaitForStalledWriter(10.0)) << "the save's disk write never reached a writer thread";
    EXPECT_EQ(nlohmann::json::parse(Bytes(SaveFiles::FilePath())).value("money", -1), 1);
    for (int i = 2; i <= 50; ++i) ASSERT_TRUE(SaveFiles::Save("money", i)) << "a save waited for the disk";
    EXPECT_EQ(SaveFiles::Load("money", -1), 50) << "the cache took our own new file for an outside change";
    EXPECT_TRUE(SaveFiles::KeyExists("money"));

    watch.Release();
    EXPECT_TRUE(SaveFiles::Flush());
    EXPECT_EQ(nlohmann::json::parse(Bytes(SaveFiles::FilePath())).value("money", -1), 50)
        << "the newest bytes win";
    EXPECT_EQ(watch.FileSyncsElsewhere(), 2) << "the 49 saves queued meanwhile make one write, not 49";
    EXPECT_EQ(SaveFiles::Load("money", -1), 50);

    // Once written, an outside change is seen again.
    std::ofstream(SaveFiles::FilePath(), std::ios::trunc) << R"({"money": 7, "note": "outside"})";
    EXPECT_EQ(SaveFiles::Load("money", -1), 7);
}

// The writer thread's voluntary context switches (each sleep that ended), from /proc.
long WriterWakeUps() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::ifstream(task.path() / "comm") >> name;
        if (name != "save-writer") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    }
    return -1;
}

TEST(SaveWriter, AnIdleWriterSleepsUntilASaveWakesIt) {
    testsupport::TempDataDir data;
    ASSERT_TRUE(SaveFiles::Save("money", 1));
    ASSERT_TRUE(SaveFiles::Flush());
    // Past the watch it keeps after a write, it wakes no more.
    std::this_thread::sleep_for(std::chrono::duration<double>(engine::SaveWriter::WatchSeconds + 0.2));
    const long before = WriterWakeUps();
    ASSERT_GE(before, 0) << "no save-writer thread";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WriterWakeUps(), before) << "the idle writer keeps waking up";

    // A save wakes it: the file changes with no Flush.
    ASSERT_TRUE(SaveFiles::Save("money", 2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Bytes(SaveFiles::FilePath()).find("\"money\":2") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(Bytes(SaveFiles::FilePath()).find("\"money\":2"), std::string::npos) << "the save was never written";
}

}  // namespace
