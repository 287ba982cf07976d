/*
 * Sends each message to the console logger, to the file logger if one is set, and to every living
 * LogCapture, all held in one shared state. The two loggers filter by their own level, while
 * captures take whatever reaches Write. Whatever changes a level, the file or the set of captures
 * must end with UpdateWantsDebug, because Log::Debug consults only that cached flag before
 * formatting.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Utf8.h"

namespace engine {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    // Not owned: each capture adds itself when built and removes itself when destroyed.
    std::vector<LogCapture*> captures;
    // At exit: what the file's buffer still holds is written out.
    ~LogState() {
        if (file) file->flush();
    }
};

LogState& State() {
    // Built on first use, so logging works even from code that runs during static initialization.
    static LogState state = [] {
        LogState s;
        s.console = std::make_shared<spdlog::logger>("park", std::make_shared<spdlog::sinks::stderr_sink_st>());
        s.console->set_pattern("[%l] %v");
        s.console->set_level(spdlog::level::info);
        return s;
    }();
    return state;
}

// The two enums number their levels differently (Debug is -1 here), so a cast would not do.
spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // The message goes in as an argument, not as the format, so braces inside it are printed as
    // they are.
    s.console->log(ToSpd(level), "{}", message);
    if (s.file) s.file->log(ToSpd(level), "{}", message);
    for (LogCapture* c : s.captures) c->entries_.push_back({level, std::string(message)});
}

void Log::SetFile(const std::string& path, LogLevel level) {
    LogState& s = State();
    // Lines still buffered for the old file are written before its logger is let go.
    Flush();
    s.file.reset();
    if (!path.empty()) {
        // The true argument truncates: an existing file at this path loses its content.
        s.file = std::make_shared<spdlog::logger>(
            "park-file", std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true));
        s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        s.file->set_level(ToSpd(level));
        // Information lines wait in the buffer; what may come before a crash is written at once.
        s.file->flush_on(spdlog::level::warn);
    }
    UpdateWantsDebug();
}

void Log::Flush() {
    if (LogState& s = State(); s.file) s.file->flush();
}

void Log::SetConsoleLevel(LogLevel level) {
    State().console->set_level(ToSpd(level));
    UpdateWantsDebug();
}

void Log::UpdateWantsDebug() {
    const LogState& s = State();
    // A capture counts as wanting debug lines whatever the levels are, so tests see them without
    // changing the console.
    debugWanted_ = s.console->should_log(spdlog::level::debug) ||
                   (s.file && s.file->should_log(spdlog::level::debug)) || !s.captures.empty();
}

std::string PrintableText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    // The smaller of the two sizes is taken because NoCut is the largest size_t and could not be
    // reserved.
    out.reserve(std::min(text.size(), maxBytes) + 8);
    std::size_t i = 0;
    // maxBytes counts bytes read from text, not bytes written: a newline uses one but puts two
    // characters in the result.
    while (i < text.size() && i < maxBytes) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\x{:02x}", c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A length of 0 marks a byte that starts no valid sequence. Only that byte is escaped, and
        // the next one is examined afresh.
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += fmt::format("\\x{:02x}", c);
            ++i;
            continue;
        }
        // A character is never split: with a limit of 64, a two-byte one starting at byte 63 is
        // left out, and the ending below is added because i stopped short.
        if (i + length > maxBytes) break;
        const std::string_view sequence = text.substr(i, length);
        // U+0080-U+009F (C1 controls: some terminals act on them) and U+2028, U+2029 (line breaks
        // to some viewers).
        if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
            out += sequence == "\xE2\x80\xA8" ? "\\u2028" : "\\u2029";
        else if (c == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0)
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(sequence[1]));
        else
            out += sequence;
        i += length;
    }
    if (i < text.size()) out += fmt::format("... ({} characters)", text.size());
    return out;
}

LogCapture::LogCapture() {
    State().captures.push_back(this);
    Log::UpdateWantsDebug();
}

LogCapture::~LogCapture() {
    auto& list = State().captures;
    // Must happen before the capture's memory goes, or the next Write would append to a dead
    // object.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // When this was the last capture, debug formatting may switch off again.
    Log::UpdateWantsDebug();
}

bool LogCapture::Has(LogLevel level, std::string_view message) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.message == message; });
}

bool LogCapture::HasPart(LogLevel level, std::string_view part) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(part) != std::string::npos;
    });
}

// Returns copies, so the result stays valid after Clear or further logging.
std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const LogEntry& e : entries_)
        if (e.level == level) out.push_back(e.message);
    return out;
}

size_t LogCapture::Count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine
