// The log: debug lines cost nothing unless a sink takes them; the log file's buffering.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "support/TempDataDir.h"

using namespace engine;

namespace {

// Counts how often it is formatted.
struct Counted {
    // A pointer, because the formatter gets a const Counted& and the count has to outlive the log
    // call for the test to read it.
    int* formats;
};

}  // namespace

// A specialization of fmt::formatter cannot be declared inside the unnamed namespace, so that
// namespace is closed before it and opened again after it. Parsing of the braces is inherited from
// the int formatter.
template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
    auto format(const Counted& c, fmt::format_context& ctx) const {
        // Counted before printing, so the first formatting writes 1 and the captured line reads
        // "detail 1".
        ++*c.formats;
        return fmt::formatter<int>::format(*c.formats, ctx);
    }
};

namespace {

// Opens the file through a handle of its own, so it sees just what the log has already written
// out, not what still waits in the log's buffer. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the log back as a test process starts: console at info, no file.
struct LogReset {
    // Done in a destructor so that it also runs when an ASSERT leaves the test early; the log's
    // settings are global and would otherwise carry over into the next test.
    ~LogReset() {
        Log::SetFile("");
        Log::SetConsoleLevel(LogLevel::Info);
    }
};

}  // namespace

TEST(Log, DebugLinesAreFormattedOnlyWhenASinkTakesThem) {
    testsupport::TempDataDir dir;
    struct Case {
        const char* what;
        LogLevel console;
        std::optional<LogLevel> file;
        bool capture;
        bool formatted;
    };
    // A row expects formatting when at least one sink takes debug lines: the console at debug, a
    // file at debug, or a live capture. The file level counts by itself: "a file at debug" has its
    // console at warning and still formats once.
    const Case cases[] = {
        {"console at info, nothing else", LogLevel::Info, std::nullopt, false, false},
        {"console quiet", LogLevel::Warning, std::nullopt, false, false},
        {"console at debug", LogLevel::Debug, std::nullopt, false, true},
        {"a file at info", LogLevel::Info, LogLevel::Info, false, false},
        {"a file at debug", LogLevel::Warning, LogLevel::Debug, false, true},
        {"a capture", LogLevel::Info, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        // Declared first in the loop body, so it is destroyed after the capture and each row
        // starts from the default sinks.
        LogReset reset;
        Log::SetConsoleLevel(c.console);
        const std::filesystem::path file = dir.Path() / "debug.log";
        if (c.file) Log::SetFile(file.string(), *c.file);
        // Optional because a live capture is itself a sink for debug lines; one present in every
        // row would make them all format.
        std::optional<LogCapture> capture;
        if (c.capture) capture.emplace();
        int formats = 0;
        Log::Debug("detail {}", Counted{&formats});
        EXPECT_EQ(formats, c.formatted ? 1 : 0) << c.what;
        // Asked while the row's sinks are still in place, since WantsDebug must agree with what
        // the Debug call above did.
        EXPECT_EQ(Log::WantsDebug(), c.formatted) << c.what;
        if (capture) {
            EXPECT_TRUE(capture->Has(LogLevel::Debug, "detail 1")) << c.what;
        }
        // Closing the file writes its buffer out. Without this the debug line could still be
        // waiting in memory when ReadFile looks for it.
        Log::SetFile("");
        if (c.file) {
            EXPECT_EQ(ReadFile(file).find("detail") != std::string::npos, c.formatted) << c.what;
        }
    }
    // By now every row's LogReset and capture are gone, so the console at info is the one sink
    // left.
    int formats = 0;
    Log::Debug("detail {}", Counted{&formats});
    EXPECT_EQ(formats, 0) << "every sink gone: back to nothing";
}

TEST(Log, TheFileIsFlushedOnWarningsErrorsAndWhenItIsClosed) {
    testsupport::TempDataDir dir;
    LogReset reset;
    // The console level does not limit the file: with the console at error, the file still
    // receives the information and warning lines checked below.
    Log::SetConsoleLevel(LogLevel::Error);
    const std::filesystem::path file = dir.Path() / "park.log";
    Log::SetFile(file.string());
    Log::Info("an information line");
    EXPECT_EQ(ReadFile(file), "") << "information lines wait in the buffer";
    Log::Warning("a warning");
    // The warning pushes out the whole buffer, so the earlier information line must be in the file
    // as well.
    std::string text = ReadFile(file);
    EXPECT_NE(text.find("[info] an information line"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] a warning"), std::string::npos) << text;

    Log::Info("more information");
    EXPECT_EQ(ReadFile(file).find("more information"), std::string::npos);
    Log::Error("an error");
    EXPECT_NE(ReadFile(file).find("[error] an error"), std::string::npos);

    Log::Info("the last line");
    Log::Flush();
    EXPECT_NE(ReadFile(file).find("the last line"), std::string::npos) << "Flush writes the buffer out";
    Log::Info("after the flush");
    Log::SetFile("");
    EXPECT_NE(ReadFile(file).find("after the flush"), std::string::npos) << "closing the file writes it out";

    // Replacing the file writes the old one out too.
    const std::filesystem::path next = dir.Path() / "next.log";
    // Opens a path that already has content. The check below looks for new text alone, so it holds
    // whether the old lines are kept or replaced.
    Log::SetFile(file.string());
    Log::Info("into the first");
    Log::SetFile(next.string());
    EXPECT_NE(ReadFile(file).find("into the first"), std::string::npos);
}

// Outside text (keys, file names, bytes of files) stands in one log line: nothing in it can end
// the line, move the cursor or reach the terminal as a command.
TEST(Log, PrintableTextEscapesWhatCouldForgeOrBreakALine) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string printable;
    };
    // Some literals are split because a \x escape swallows every hex digit after it: "\x9f"
    // followed by "e" would be read as one escape. The nul row gives its length, 8, since the
    // string would otherwise end at the nul. For the row with 63 letters, the two-byte character
    // would end at byte 65, past the limit of 64, so the cut falls back to 63; the size reported
    // is the whole text in bytes, 63 + 2 + 1 = 66.
    const Case cases[] = {
        {"Inventory", 64, "Inventory"},
        {"\n[info] Saved", 64, "\\n[info] Saved"},
        {"a\rb\tc", 64, "a\\rb\\tc"},
        {"\x1b[2J\x01\x7f", 64, "\\x1b[2J\\x01\\x7f"},
        {std::string("nul\0byte", 8), 64, "nul\\x00byte"},
        {"\xff\xfe", 64, "\\xff\\xfe"},
        {"cut \xc3", 64, "cut \\xc3"},
        {"overlong \xc0\xae", 64, "overlong \\xc0\\xae"},
        {"surrogate \xed\xa0\x80", 64, "surrogate \\xed\\xa0\\x80"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xf0\x9f\x8e\xa1",
         64,
         "Gr\xc3\xbc\xc3\x9f"
         "e \xf0\x9f\x8e\xa1"},
        {"C1 \xc2\x9b"
         "2J, \xc2\xa0 kept",
         64, "C1 \\u009b2J, \xc2\xa0 kept"},
        {"lines\xe2\x80\xa8"
         "and\xe2\x80\xa9",
         64, "lines\\u2028and\\u2029"},
        {std::string(70, 'a'), 64, std::string(64, 'a') + "... (70 characters)"},
        // Cut at a character's start, never inside one.
        {std::string(63, 'a') + "\xc3\xbc" + "b", 64, std::string(63, 'a') + "... (66 characters)"},
        {std::string(100, 'a') + "\n", NoCut, std::string(100, 'a') + "\\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text, c.maxBytes), c.printable) << c.text;
}
