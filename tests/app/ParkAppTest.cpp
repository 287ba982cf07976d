// The `park` program end to end: headless runs of the default content with a report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandRun.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CommandRun;

CommandRun RunPark(const std::string& args) {
    return testsupport::RunCommand(std::string(PARK_BINARY) + " " + args);
}

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/park-app-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

}  // namespace

TEST(ParkApp, HeadlessRunWritesAReportAndExitsZero) {
    TempDir dir;
    const fs::path report = dir.path / "report.json";
    const CommandRun run = RunPark("--headless --seconds 61 --data-dir " + (dir.path / "data").string() +
                                   " --report " + report.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[park]   1 min"), std::string::npos) << "a status line per game minute:\n" << run.output;
    const nlohmann::json r = ReadJson(report);
    EXPECT_DOUBLE_EQ(r["gameSeconds"].get<double>(), 61.0);
    EXPECT_EQ(r["frames"].get<int>(), 3050);
    EXPECT_EQ(r["physicsSteps"].get<int>(), 3050);
    EXPECT_EQ(r["scene"].get<std::string>(), "Park") << "the loading scene loaded the level";
    ASSERT_TRUE(r.contains("failedSaves")) << "the report counts the saves that did not reach the disk";
    EXPECT_EQ(r["failedSaves"].get<int>(), 0);
    EXPECT_NE(run.output.find("Start-up gate open"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[park] loading done"), std::string::npos) << run.output;
}

TEST(ParkApp, BadArgumentsAndMissingContentFailCleanly) {
    TempDir dir;
    EXPECT_NE(RunPark("--seconds -3").exitCode, 0);
    EXPECT_NE(RunPark("--no-such-flag").exitCode, 0);
    fs::create_directories(dir.path / "empty");
    const CommandRun run = RunPark("--headless --seconds 1 --content " + (dir.path / "empty").string() +
                                   " --data-dir " + (dir.path / "data").string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the loading scene could not be loaded"), std::string::npos) << run.output;
}

TEST(ParkApp, ALevelThatDoesNotParseEndsTheHeadlessRunWithItsError) {
    TempDir dir;
    const fs::path content = dir.path / "content";
    fs::copy(PARK_CONTENT_DIR, content, fs::copy_options::recursive);
    {
        // A new user's slip: the level file cut short.
        std::ofstream level(content / "scenes" / "Park.json", std::ios::trunc);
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
    const nlohmann::json r = ReadJson(report);
    EXPECT_LT(r["gameSeconds"].get<double>(), 1.0) << "it stops as soon as the level fails, not at --seconds";
    EXPECT_EQ(r["scene"].get<std::string>(), "Loading Scene");
    EXPECT_NE(r.value("error", std::string()).find("does not parse"), std::string::npos) << r.dump();
}

TEST(ParkApp, TheLogFileHoldsTheInformationLinesAfterExit) {
    TempDir dir;
    const fs::path log = dir.path / "park.log";
    const CommandRun run = RunPark("--headless --seconds 2 --data-dir " + (dir.path / "data").string() +
                                   " --log " + log.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[info] Start-up gate open"), std::string::npos)
        << "buffered lines are written at exit:\n"
        << text;
}
