// The `park` program end to end: headless runs of the default content with a report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/DataDirectoryLock.h"
#include "support/CommandRun.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CommandRun;

// The arguments are joined to the command line unquoted, so paths passed here must be free of
// spaces, as the temporary ones are.
CommandRun RunPark(const std::string& args) {
    return testsupport::RunCommand(std::string(PARK_BINARY) + " " + args);
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/park-app-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A missing, empty or malformed file makes parse throw, which fails the calling test.
nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// A file that cannot be opened reads as an empty string; the polling in
// ARunningParkHoldsItsDataDirectory relies on that while the output may not exist yet.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of `dir` (names, bytes and change times): what a run may not touch.
struct FileState {
    std::string name;
    std::string bytes;
    // Catches a file that was rewritten with the same bytes.
    fs::file_time_type written;
    bool operator==(const FileState&) const = default;
};

std::vector<FileState> FilesOf(const fs::path& dir) {
    std::vector<FileState> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out.push_back({entry.path().filename().string(), ReadBytes(entry.path()), entry.last_write_time()});
    // Directory iteration has no guaranteed order, so two snapshots compare equal only once both
    // are sorted by name.
    std::sort(out.begin(), out.end(), [](const FileState& a, const FileState& b) { return a.name < b.name; });
    return out;
}

}  // namespace

TEST(ParkApp, HeadlessRunWritesAReportAndExitsZero) {
    TempDir dir;
    const fs::path report = dir.path / "report.json";
    // 61 seconds is just past the first game minute, which the status line checked below needs.
    const CommandRun run = RunPark("--headless --seconds 61 --data-dir " + (dir.path / "data").string() +
                                   " --report " + report.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[park]   1 min"), std::string::npos) << "a status line per game minute:\n" << run.output;
    const nlohmann::json r = ReadJson(report);
    EXPECT_DOUBLE_EQ(r["gameSeconds"].get<double>(), 61.0);
    // 61 game seconds at 50 frames a second make 3050, with one physics step to a frame.
    EXPECT_EQ(r["frames"].get<int>(), 3050);
    EXPECT_EQ(r["physicsSteps"].get<int>(), 3050);
    EXPECT_EQ(r["scene"].get<std::string>(), "Park") << "the loading scene loaded the level";
    // An ASSERT, because indexing a const json by a key it lacks is undefined behaviour.
    ASSERT_TRUE(r.contains("failedSaves")) << "the report counts the saves that did not reach the disk";
    EXPECT_EQ(r["failedSaves"].get<int>(), 0);
    EXPECT_NE(run.output.find("Start-up gate open"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[park] loading done"), std::string::npos) << run.output;
}

TEST(ParkApp, BadArgumentsAndMissingContentFailCleanly) {
    TempDir dir;
    EXPECT_NE(RunPark("--seconds -3").exitCode, 0);
    EXPECT_NE(RunPark("--no-such-flag").exitCode, 0);
    // The content directory exists but holds nothing, so the run gets as far as looking for the
    // loading scene.
    fs::create_directories(dir.path / "empty");
    const CommandRun run = RunPark("--headless --seconds 1 --content " + (dir.path / "empty").string() +
                                   " --data-dir " + (dir.path / "data").string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the loading scene could not be loaded"), std::string::npos) << run.output;
}

TEST(ParkApp, ALevelThatDoesNotParseEndsTheHeadlessRunWithItsError) {
    TempDir dir;
    const fs::path content = dir.path / "content";
    // Works on a copy, so the level can be damaged without touching the content other tests run
    // on, and the rest of the content stays intact.
    fs::copy(PARK_CONTENT_DIR, content, fs::copy_options::recursive);
    {
        // A new user's slip: the level file cut short.
        std::ofstream level(content / "scenes" / "Park.json", std::ios::trunc);
        // The array and the outer object are left unclosed, so parsing hits the end of the text.
        // The enclosing block closes the stream, which puts the text on disk before the park
        // starts.
        level << "{ \"name\": \"Park\", \"objects\": [ { \"name\": \"Systems\" }\n";
    }
    const fs::path report = dir.path / "report.json";
    const CommandRun run = RunPark("--headless --seconds 30 --content " + content.string() + " --data-dir " +
                                   (dir.path / "data").string() + " --report " + report.string());
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("scenes/Park.json: does not parse"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("park: cannot start the park"), std::string::npos)
        << "the last word is the failure, not a summary:\n"
        << run.output;
    // A failed run must still write its report, with the error beside the usual fields.
    const nlohmann::json r = ReadJson(report);
    EXPECT_LT(r["gameSeconds"].get<double>(), 1.0) << "it stops as soon as the level fails, not at --seconds";
    // The level never took over, so the loading scene is still the current one.
    EXPECT_EQ(r["scene"].get<std::string>(), "Loading Scene");
    // The empty default turns an absent error key into a failed expectation that prints the
    // report, not into an exception.
    EXPECT_NE(r.value("error", std::string()).find("does not parse"), std::string::npos) << r.dump();
}

TEST(ParkApp, TheLogFileHoldsTheInformationLinesAfterExit) {
    TempDir dir;
    const fs::path log = dir.path / "park.log";
    const CommandRun run = RunPark("--headless --seconds 2 --data-dir " + (dir.path / "data").string() +
                                   " --log " + log.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Read after the process has ended, since lines may stay buffered until then.
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[info] Start-up gate open"), std::string::npos)
        << "buffered lines are written at exit:\n"
        << text;
}

TEST(ParkApp, ASecondParkOnADataDirectoryInUseIsRefusedAndWritesNothingThere) {
    TempDir dir;
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    {
        // Gives the refused run an existing save that it could spoil.
        std::ofstream save(data / "SaveFile.es3");
        save << R"({"sceneIndex":0})";
    }
    // The test stands for the first park: it holds the directory's lock as a running park does.
    engine::DataDirectoryLock first(data);
    ASSERT_TRUE(first.IsHeld()) << first.Error();
    // Taken after locking, so anything the lock itself puts in the directory is already part of
    // the snapshot.
    const std::vector<FileState> before = FilesOf(data);

    // The report lies outside the data directory, so writing it cannot upset the comparison with
    // the snapshot.
    const fs::path report = dir.path / "report.json";
    const CommandRun run =
        RunPark("--headless --seconds 5 --data-dir " + data.string() + " --report " + report.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("park: the data directory " + data.string() +
                              " is in use by another park process; close it or use --data-dir"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Start-up gate open"), std::string::npos) << "it never started:\n"
                                                                        << run.output;
    EXPECT_TRUE(FilesOf(data) == before) << "the data directory is exactly as the first park left it";
    // The report says why the run did not happen, for whoever asked for it.
    const nlohmann::json r = ReadJson(report);
    EXPECT_NE(r.value("error", std::string()).find("in use by another park process"), std::string::npos)
        << r.dump();
    EXPECT_FALSE(r.contains("gameSeconds")) << "no game ran: " << r.dump();

    // Once the first one is gone, the directory is free again (no lock is left behind).
    first.Release();
    // The same directory that was refused above must now work, starting from the one-key save.
    const CommandRun second = RunPark("--headless --seconds 1 --data-dir " + data.string());
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

TEST(ParkApp, ARunningParkHoldsItsDataDirectory) {
    TempDir dir;
    const fs::path data = dir.path / "data";
    // A park that runs long enough for the test to look: its own lock shuts the test out.
    const std::string command = std::string(PARK_BINARY) + " --headless --seconds 100000 --data-dir " +
                                data.string() + " > " + (dir.path / "out.txt").string() + " 2>&1 & echo $!";
    // The shell puts the park in the background with its output going to out.txt, so what comes
    // back here is just the process id printed by echo.
    const CommandRun launch = testsupport::RunCommand(command);
    // atoi gives 0 for text that is no number. The check must stop the test then, because kill
    // with pid 0 would signal the test's whole process group.
    const int pid = std::atoi(launch.output.c_str());
    ASSERT_GT(pid, 0) << launch.output;
    // Look only once it is past its start (its first log line), so the test never takes the
    // lock first itself.
    const fs::path out = dir.path / "out.txt";
    bool started = false;
    // Waits at most 400 x 50 ms, about 20 seconds, and leaves early once the line appears.
    for (int i = 0; i < 400 && !started; ++i) {
        started = ReadBytes(out).find("park: content") != std::string::npos;
        if (!started) ::usleep(50 * 1000);
    }
    // The outcomes are stored and checked after the park has been stopped, so no failed assertion
    // can return early and leave it running.
    const bool refused =
        engine::DataDirectoryLock(data).GetState() == engine::DataDirectoryLock::State::InUse;
    ::kill(pid, SIGTERM);  // the park's own way out: it stops at the next frame and exits
    bool released = false;
    // kill returns before the park has ended, and the park is the shell's child, so the test
    // cannot wait on it directly. Getting the lock is the sign that it let go.
    for (int i = 0; i < 400 && !released; ++i) {
        released = engine::DataDirectoryLock(data).IsHeld();
        if (!released) ::usleep(50 * 1000);
    }
    // Last resort after another 20 seconds or so, so that a park asked for 100000 seconds does not
    // outlive the test.
    if (!released) ::kill(pid, SIGKILL);
    EXPECT_TRUE(started) << ReadBytes(out);
    EXPECT_TRUE(refused) << "the running park did not hold " << data.string();
    struct stat st {};
    ASSERT_EQ(::stat((data / "park.lock").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(released) << "released when the park ended";
}

TEST(ParkApp, ADataDirectoryThatCannotBeLockedStopsTheRunWithTheReason) {
    TempDir dir;
    {
        // A plain file as the parent makes the directory impossible to create even for root, whom
        // removed write permissions would not stop.
        std::ofstream file(dir.path / "plain-file");
        file << "not a directory";
    }
    const fs::path data = dir.path / "plain-file" / "data";
    const CommandRun run = RunPark("--headless --seconds 1 --data-dir " + data.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("park: cannot lock the data directory " + data.string()), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("make it writable or use --data-dir"), std::string::npos) << run.output;
}

TEST(ParkApp, AFreshParkLeavesAWholeSaveAndTheNextRunStartsFromIt) {
    TempDir dir;
    const fs::path data = dir.path / "data";
    const CommandRun first = RunPark("--headless --seconds 5 --data-dir " + data.string());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const nlohmann::json save = ReadJson(data / "SaveFile.es3");
    // Checks that the records are present, not what they hold.
    for (const char* record : {"InventorySavingData", "GeneralSavingData", "NewCraftItemsSavingData",
                               "UnitsSavingData", "TutorialSavingData", "BusinessImprovementSavingData"})
        EXPECT_TRUE(save.contains(record)) << record << " missing from " << save.dump();
    // The default of -1 keeps a missing key from passing as scene 0.
    EXPECT_EQ(save.value("sceneIndex", -1), 0);
    EXPECT_NE(first.output.find("SavingManager: no saved park yet; a new park starts"), std::string::npos)
        << first.output;
    EXPECT_EQ(first.output.find("the level has no saving manager"), std::string::npos) << first.output;

    // Reuses the directory of the first run, so it must find and load that run's save.
    const CommandRun second = RunPark("--headless --seconds 5 --data-dir " + data.string());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("SavingManager: loaded the saved park from SaveFile.es3"), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("[error]"), std::string::npos) << second.output;
    // Loading must also be quiet: a save the park wrote itself may raise neither an error nor a
    // warning when read back.
    EXPECT_EQ(second.output.find("[warning]"), std::string::npos) << second.output;
}
