// The data directory's lock: one holder at a time, a lock file only its owner can open, released
// with its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/data/DataDirectoryLock.h"
#include "support/TempDataDir.h"

using engine::DataDirectoryLock;
namespace fs = std::filesystem;

// Tries the lock on real directories and in real child processes, with a TempDataDir for each
// test. A second attempt on a held directory reports InUse without error text, while a directory
// that cannot be made reports Failed with a reason. The hold lasts as long as its object, so the
// tests steer it through scopes, moves, Release and the death of a process.
TEST(DataDirectoryLock, OneHolderAtATimeUntilItGoes) {
    testsupport::TempDataDir data;
    const fs::path dir = data.Path() / "nested" / "park";  // made by the lock when missing
    {
        DataDirectoryLock first(dir);
        ASSERT_EQ(first.GetState(), DataDirectoryLock::State::Held) << first.Error();
        EXPECT_EQ(first.LockFilePath(), dir / "park.lock");
        struct stat st {};
        ASSERT_EQ(::stat(first.LockFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the player may open the lock file";

        DataDirectoryLock second(dir);
        EXPECT_EQ(second.GetState(), DataDirectoryLock::State::InUse)
            << "a second holder in the same process";
        EXPECT_TRUE(second.Error().empty());

        // Another process is refused too while the first holds it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it runs no destructors or exit handlers copied from
        // the test program. Its exit status carries the answer back: 0 when it was refused.
        if (child == 0) _exit(DataDirectoryLock(dir).GetState() == DataDirectoryLock::State::InUse ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process was not refused";

        // A move hands the hold over; the moved-from object holds nothing.
        DataDirectoryLock moved(std::move(first));
        EXPECT_TRUE(moved.IsHeld());
        EXPECT_EQ(first.GetState(), DataDirectoryLock::State::Released);
        EXPECT_EQ(DataDirectoryLock(dir).GetState(), DataDirectoryLock::State::InUse)
            << "still held after the move";
        moved.Release();
        EXPECT_EQ(moved.GetState(), DataDirectoryLock::State::Released);
        // Not released by hand: the closing brace destroys it, which is what frees the lock for
        // `afterwards`.
        DataDirectoryLock third(dir);
        EXPECT_TRUE(third.IsHeld()) << "free again once released: " << third.Error();
    }
    DataDirectoryLock afterwards(dir);
    EXPECT_TRUE(afterwards.IsHeld()) << "free again once its owner is destroyed: " << afterwards.Error();
    EXPECT_TRUE(fs::exists(dir / "park.lock")) << "the lock file stays (removing it would race a new holder)";
}

TEST(DataDirectoryLock, AKilledHolderLeavesNoStaleLock) {
    testsupport::TempDataDir data;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataDirectoryLock held(data.Path());
        // The child writes its answer only after trying the lock, so the parent's blocking read
        // keeps the InUse check from running too early.
        const char answer = held.IsHeld() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // Stays alive with the lock held until SIGKILL, which lets no destructor run.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(DataDirectoryLock(data.Path()).GetState(), DataDirectoryLock::State::InUse);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The waitpid above has to come first: kill only sends the signal, and the child may hold the
    // lock until it has really ended.
    EXPECT_TRUE(DataDirectoryLock(data.Path()).IsHeld()) << "the kernel drops the lock of a killed process";
}

TEST(DataDirectoryLock, ADirectoryThatCannotBeMadeFailsWithTheReason) {
    testsupport::TempDataDir data;
    const fs::path file = data.Path() / "plain-file";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    // No directory can be made below a plain file, whoever runs the test, so this failure does not
    // hang on permissions.
    DataDirectoryLock lock(file / "park");
    EXPECT_EQ(lock.GetState(), DataDirectoryLock::State::Failed);
    EXPECT_NE(lock.Error().find("cannot create"), std::string::npos) << lock.Error();
}
