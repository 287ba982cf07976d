#pragma once
// Log: the engine's log (information, warning, error) on spdlog, to stderr by default.
// Tests install a LogCapture to assert exact message texts.

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Debug lines are engine detail, shown only when asked for (the app's --debug).
enum class LogLevel { Debug = -1, Info = 0, Warning = 1, Error = 2 };

class Log {
public:
    // Formats only when some sink takes debug lines (see WantsDebug): cheap to leave in hot paths.
    template <typename... Args>
    static void Debug(fmt::format_string<Args...> format, Args&&... args) {
        if (!WantsDebug()) return;
        Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    static void Write(LogLevel level, std::string_view message);

    // Sends the log to a file as well as stderr (the app's --log option), from `level` up; an empty
    // path stops it. The file is written through a buffer that is flushed on every warning and
    // error, when the file is stopped or replaced, and at exit.
    static void SetFile(const std::string& path, LogLevel level = LogLevel::Info);
    // Writes out what the file's buffer holds.
    static void Flush();
    // Messages below this level are not written to stderr (captures still see everything).
    static void SetConsoleLevel(LogLevel level);
    // True when some sink takes debug lines: the console or the file at debug level, or a capture.
    static bool WantsDebug() { return debugWanted_; }

private:
    friend class LogCapture;
    static void UpdateWantsDebug();
    static inline bool debugWanted_ = false;
};

// For PrintableText: keep the whole text (messages that quote outside text, such as exception
// texts).
inline constexpr std::size_t NoCut = static_cast<std::size_t>(-1);

// `text` as it can stand in one log line, for anything that comes from outside (keys, file
// names, values read from files, exception texts that quote them): \n, \r and \t written so,
// other control characters and bytes that are not UTF-8 as \xNN, C1 controls and line and
// paragraph separators as \uNNNN; valid UTF-8 kept. Cut after `maxBytes` bytes of `text` (at a
// character's start), with the length said.
std::string PrintableText(std::string_view text, std::size_t maxBytes = 64);

struct LogEntry {
    LogLevel level;
    std::string message;
};

// LogCapture: records every message written while it lives. Not thread-safe to create
// concurrently; the engine logs from the main thread only.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    // True when a message of this level equals `message` exactly.
    bool Has(LogLevel level, std::string_view message) const;
    // True when a message of this level contains `part`.
    bool HasPart(LogLevel level, std::string_view part) const;
    // Messages of one level, in order.
    std::vector<std::string> Messages(LogLevel level) const;
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
