#include "engine/data/SaveFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/data/SaveWriter.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// More corrupt copies of one file than this means something keeps breaking it; stop there.
constexpr int MaxCorruptCopies = 9999;

// What tells one version of a file on disk from another.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

enum class FileState {
    Absent,    // no file: reads find nothing, a Save starts an empty object
    Loaded,    // `document` is the file's content as of `stamp`
    Unusable,  // something we must not replace is there (see the end of SaveFiles.h)
};

// One member of a file.
struct Entry {
    // `"key":value` as JSON text, always set; shared with the writes on their way, so that a
    // file's write copies no member that did not change.
    SaveWriter::Piece member;
    std::size_t valueAt = 0;  // where the value's text starts in `member`
    std::optional<json> value;  // the text parsed, once something read it

    std::string_view Text() const { return std::string_view(*member).substr(valueAt); }
};

// An entry of the key spelt `name` (JSON text, quotes included) and the value spelt `text`.
Entry MakeEntry(std::string_view name, std::string_view text) {
    std::string member;
    member.reserve(name.size() + 1 + text.size());
    member += name;
    member += ':';
    member += text;
    return Entry{std::make_shared<const std::string>(std::move(member)), name.size() + 1, {}};
}

struct CachedFile {
    FileState state = FileState::Absent;
    Stamp stamp;
    // By key, in the order nlohmann's objects keep (so the file reads as before).
    std::map<std::string, Entry, std::less<>> keys;
};

struct State {
    fs::path dataDirectory;  // empty: the default
    std::unordered_map<std::string, CachedFile> files;  // by full path
    // Directories already cleared of stale temporary files by this process.
    std::unordered_set<std::string> swept;
    int batchDepth = 0;
    std::set<std::string> unwritten;  // full paths changed inside the open batch

    // The background writer of this process (started by the first write) and its bookkeeping.
    std::unique_ptr<SaveWriter> writer;
    bool writerOfParent = false;  // set in a forked child: `writer` is the parent's
    // Failed writes counted by writers this process no longer uses (a parent's, after fork).
    uint64_t failedBefore = 0;
    uint64_t generation = 0;  // numbers the writes handed to the writer
    // Files with a write on its way, by full path: the generation of the newest. While a file
    // is here its cached copy is ahead of the disk and is not compared with it.
    std::unordered_map<std::string, uint64_t> queued;
    bool failedSinceFlush = false;
};

State& TheState() {
    static State state;
    return state;
}

// The writer of this process, or null when none was started. A forked child leaves its
// parent's writer alone (its thread is not in the child, its lock may be held) and forgets the
// parent's writes in flight.
SaveWriter* CurrentWriter() {
    State& s = TheState();
    if (s.writerOfParent) {
        s.writerOfParent = false;
        if (s.writer) s.failedBefore += s.writer->FailedWrites();
        (void)s.writer.release();  // deliberately never destroyed: it belongs to the parent
        s.queued.clear();
    }
    return s.writer.get();
}

// In a forked child, right after fork().
void MarkWriterOfParent() {
    TheState().writerOfParent = true;
    TheState().swept.clear();
}

void Collect();

// At process exit, before the log and the other statics are destroyed: every queued write is
// finished and logged, then the thread is joined.
void StopWriterAtExit() {
    State& s = TheState();
    if (!CurrentWriter()) return;
    s.writer->Flush();
    Collect();
    s.failedBefore += s.writer->FailedWrites();
    s.writer.reset();
}

SaveWriter& Writer() {
    State& s = TheState();
    if (SaveWriter* writer = CurrentWriter()) return *writer;
    // Registered once per process tree (a child inherits it): after the log's state exists, so
    // that it runs before the log is destroyed.
    static bool registered = false;
    if (!registered) {
        registered = true;
        Log::Flush();
        std::atexit(StopWriterAtExit);
        ::pthread_atfork(nullptr, nullptr, MarkWriterOfParent);
    }
    s.writer = std::make_unique<SaveWriter>();
    return *s.writer;
}

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Takes in what the writer finished: logs it, counts failures, and settles the files whose
// newest write is done. A file whose newest write failed loses its cached copy, so that the
// next access reads what the disk holds (the last good file) and memory matches the disk again.
void Collect() {
    State& s = TheState();
    SaveWriter* writer = CurrentWriter();
    if (!writer) return;
    for (SaveWriter::Done& done : writer->TakeDone()) {
        for (const auto& [level, line] : done.notes) Log::Write(level, line);
        if (!done.ok) {
            s.failedSinceFlush = true;
            Log::Error("SaveFiles: could not write {}: {}; the file is unchanged", done.path, done.failure);
        }
        auto newest = s.queued.find(done.path);
        if (newest == s.queued.end() || newest->second != done.generation)
            continue;  // a newer one is on its way
        s.queued.erase(newest);
        auto file = s.files.find(done.path);
        if (file == s.files.end()) continue;
        if (!done.ok) {
            // Changed again inside an open batch: the batch writes it again.
            if (!s.unwritten.count(done.path)) s.files.erase(file);
        } else {
            // Our own write: its stamp is the file's now, not an outside change. An unknown
            // stamp never matches, so a missing status only costs a fresh read.
            file->second.stamp = done.statted ? StampOf(done.status) : Stamp{};
        }
    }
}

// Waits for every queued write and takes in what became of them. False when one failed since
// the last call.
bool SettleWrites() {
    State& s = TheState();
    if (SaveWriter* writer = CurrentWriter()) {
        writer->Flush();
        Collect();
    }
    return !std::exchange(s.failedSinceFlush, false);
}

bool CheckName(std::string_view file) {
    if (SaveFiles::IsSafeFileName(file)) return true;
    Log::Error("SaveFiles: refused the unsafe file name \"{}\"", PrintableText(file));
    return false;
}

std::string SyncDirectory(const fs::path& directory) {
    return SaveWriter::SyncDirectory(directory);
}

bool AllDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes ".<name>.tmp-<pid>-<n>" files whose writer is gone: a process killed between creating
// its temporary file and renaming it leaves one behind. Once per directory per process.
void SweepStaleTemporaries(const fs::path& directory) {
    State& s = TheState();
    // A forked child sweeps for itself (the fork handler clears `swept` there).
    if (s.swept.count(directory.string())) return;
    s.swept.insert(directory.string());
    const pid_t self = ::getpid();
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() < 2 || name[0] != '.') continue;
        const size_t tmp = name.rfind(".tmp-");
        if (tmp == std::string_view::npos || tmp == 0) continue;
        const std::string_view rest = name.substr(tmp + 5);
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1)))
            continue;
        pid_t pid = 0;
        if (std::from_chars(rest.data(), rest.data() + dash, pid).ec != std::errc{}) continue;
        // Our own pid cannot be mid-write here: the sweep runs before this process queues its
        // first write into the directory, and copies kept aside are whole before they return.
        const bool writerGone = pid == self || (::kill(pid, 0) != 0 && errno == ESRCH);
        if (!writerGone) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            Log::Info("SaveFiles: removed {} left by an interrupted save", (directory / name).string());
    }
    ::closedir(dir);
}

// Renames an unreadable file to "<name>.corrupt-<n>", the first n not taken. The new name, or
// empty with `error` set.
std::string MoveAside(const fs::path& path, std::string& error) {
    for (int n = 1; n <= MaxCorruptCopies; ++n) {
        fs::path aside = path;
        aside += fmt::format(".corrupt-{}", n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            SyncDirectory(path.parent_path());
            return aside.filename().string();
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // No no-replace rename on this file system: a hard link also refuses to replace.
            if (::link(path.c_str(), aside.c_str()) != 0) {
                if (errno == EEXIST) continue;
                error = ErrorText(errno);
                return {};
            }
            if (::unlink(path.c_str()) != 0) {
                error = ErrorText(errno);
                ::unlink(aside.c_str());
                return {};
            }
            SyncDirectory(path.parent_path());
            return aside.filename().string();
        }
        error = ErrorText(errno);
        return {};
    }
    error = fmt::format("{} corrupt copies exist already", MaxCorruptCopies);
    return {};
}

// nlohmann's DOM builder with a cap on nesting: the recursive walks that later copy, compare,
// print or read a value would overflow the stack on a file of a few thousand "[".
class CappedDomParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit CappedDomParser(json& result) : json_sax_dom_parser(result) {}
    bool start_object(std::size_t length) { return Enter() && json_sax_dom_parser::start_object(length); }
    bool start_array(std::size_t length) { return Enter() && json_sax_dom_parser::start_array(length); }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }
    bool TooDeep() const { return tooDeep_; }

private:
    bool Enter() {
        tooDeep_ = ++depth_ > SaveFiles::MaxNestingDepth;
        return !tooDeep_;
    }
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

// Thrown by Parse for JSON it will not take: a value nested deeper than MaxNestingDepth.
struct RefusedJsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `text` as one JSON value. Throws json::exception for text that is not JSON, RefusedJsonError
// for a value nested too deep. The only way save-file text is parsed.
json Parse(std::string_view text) {
    json result;
    CappedDomParser builder(result);
    const bool parsed = json::sax_parse(text, &builder);  // syntax errors throw
    if (builder.TooDeep())
        throw RefusedJsonError(
            fmt::format("its values nest deeper than {} levels", SaveFiles::MaxNestingDepth));
    if (!parsed) throw RefusedJsonError("the JSON parser stopped without saying why");
    return result;
}

size_t SkipSpace(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i;
}

// The end of the string whose opening quote is at `i`.
size_t SkipString(std::string_view s, size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return s.size();
}

// The end of the value that starts at `i`.
size_t SkipValue(std::string_view s, size_t i) {
    if (i >= s.size()) return i;
    if (s[i] == '"') return SkipString(s, i);
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '"') {
                i = SkipString(s, i);
                continue;
            }
            ++i;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i;
        }
        return i;
    }
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
           s[i] != '\n' && s[i] != '\r')
        ++i;
    return i;
}

// The members of `bytes`, a JSON object that parsed as `document`: each with its text as the
// file spells it, so a later write need not serialise it again, and its value moved from
// `document`. A key given twice keeps its last value, as nlohmann's parser does.
std::map<std::string, Entry, std::less<>> SplitObject(std::string_view bytes, json& document) {
    std::map<std::string, Entry, std::less<>> keys;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    size_t i = SkipSpace(bytes, 0) + 1;  // past the '{'
    for (i = SkipSpace(bytes, i); i < bytes.size() && bytes[i] == '"';) {
        const size_t nameEnd = SkipString(bytes, i);
        const std::string_view name = bytes.substr(i, nameEnd - i);
        i = SkipSpace(bytes, SkipSpace(bytes, nameEnd) + 1);  // past the ':'
        const size_t valueEnd = SkipValue(bytes, i);
        const std::string_view inner = name.substr(1, name.size() - 2);
        std::string key =
            inner.find('\\') == std::string_view::npos ? std::string(inner) : Parse(name).get<std::string>();
        keys.insert_or_assign(std::move(key), MakeEntry(name, bytes.substr(i, valueEnd - i)));
        i = SkipSpace(bytes, valueEnd);
        if (i < bytes.size() && bytes[i] == ',') i = SkipSpace(bytes, i + 1);
    }
    // Both maps are ordered alike, so the parsed values pair up with the texts in one walk.
    auto& members = document.get_ref<json::object_t&>();
    const bool agree = members.size() == keys.size() &&
                       std::equal(members.begin(), members.end(), keys.begin(),
                                  [](const auto& member, const auto& key) { return member.first == key.first; });
    if (agree) {
        auto key = keys.begin();
        for (auto& member : members) (key++)->second.value = std::move(member.second);
        return keys;
    }
    // Never seen; should the split ever disagree with the parser, the parser wins.
    keys.clear();
    for (auto& [key, value] : members) {
        std::string name;
        JsonWriter(name).WriteString(key);
        Entry entry = MakeEntry(name, value.dump());
        entry.value = std::move(value);
        keys.emplace(key, std::move(entry));
    }
    return keys;
}

// Appends what is left to read of `fd` to `bytes`; 0, or the errno of the read that failed.
int ReadRest(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

// The bytes of the regular file at `path` (not through a symbolic link). False with `error` set
// when it cannot be read.
bool ReadWhole(const fs::path& path, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = ErrorText(errno);
        return false;
    }
    const int failure = ReadRest(fd, bytes);
    ::close(fd);
    if (failure != 0) error = ErrorText(failure);
    return failure == 0;
}

// Reads and parses the file at `path` into `file`, or moves it aside when it is not a save file.
void ReadFile(const fs::path& path, const Stamp& seen, CachedFile& file) {
    std::string reason;
    Stamp stamp = seen;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {  // gone since we looked
            file = CachedFile{};
            return;
        }
        reason = fmt::format("cannot open it: {}", ErrorText(errno));
    } else {
        struct stat st {};
        std::string bytes;
        if (::fstat(fd, &st) == 0) {
            stamp = StampOf(st);
            bytes.reserve(static_cast<size_t>(st.st_size));
        }
        if (const int failure = ReadRest(fd, bytes); failure != 0)
            reason = fmt::format("cannot read it: {}", ErrorText(failure));
        ::close(fd);
        if (reason.empty()) {
            try {
                json document = Parse(bytes);
                if (document.is_object()) {
                    file.state = FileState::Loaded;
                    file.stamp = stamp;
                    file.keys = SplitObject(bytes, document);
                    return;
                }
                reason = fmt::format("it holds a JSON {}, not an object", document.type_name());
            } catch (const json::exception& e) {
                reason = e.what();
            } catch (const RefusedJsonError& e) {
                reason = e.what();
            }
        }
    }

    std::string error;
    const std::string aside = MoveAside(path, error);
    if (!aside.empty()) {
        // The reason may quote the file's bytes.
        Log::Error("SaveFiles: {} is not a readable save file ({}); moved it aside as {} and treated it as absent",
                   path.string(), PrintableText(reason, NoCut), aside);
        file = CachedFile{};
    } else {
        Log::Error("SaveFiles: {} is not a readable save file ({}) and could not be moved aside ({}); it is left "
                   "untouched, read as absent and not written over",
                   path.string(), PrintableText(reason, NoCut), error);
        file = CachedFile{FileState::Unusable, stamp, {}};
    }
}

// The cached copy of the file at `path`, read again when the file changed on disk.
CachedFile& Fresh(const fs::path& path) {
    State& state = TheState();
    if (!state.queued.empty()) Collect();  // first: it may drop cached files
    CachedFile& file = state.files[path.string()];
    // Changed inside a batch, or written but not on disk yet: the cache is ahead of the disk.
    if (state.unwritten.count(path.string()) || state.queued.count(path.string())) return file;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            Log::Error("SaveFiles: cannot look at {}: {}; treated as absent", path.string(), ErrorText(error));
        file = CachedFile{};
        return file;
    }
    const Stamp stamp = StampOf(st);
    if (file.state != FileState::Absent && file.stamp == stamp) return file;
    if (!S_ISREG(st.st_mode)) {
        Log::Error("SaveFiles: {} is not a regular file; it is left alone and read as absent", path.string());
        file = CachedFile{FileState::Unusable, stamp, {}};
        return file;
    }
    ReadFile(path, stamp, file);
    return file;
}

// Hands the cached keys of `file` to the writer for `path`: one JSON object, the members joined
// (on the writer's thread; here only the members are shared with it). The durable write happens
// on the writer's thread; how it went is taken in later (Collect).
void WriteFile(const fs::path& path, CachedFile& file) {
    static const SaveWriter::Piece open = std::make_shared<const std::string>("{");
    static const SaveWriter::Piece comma = std::make_shared<const std::string>(",");
    static const SaveWriter::Piece close = std::make_shared<const std::string>("}\n");
    std::vector<SaveWriter::Piece> pieces;
    pieces.reserve(2 * file.keys.size() + 1);
    pieces.push_back(open);
    for (const auto& [key, entry] : file.keys) {
        if (pieces.size() > 1) pieces.push_back(comma);
        pieces.push_back(entry.member);
    }
    pieces.push_back(close);
    SaveWriter& writer = Writer();  // first: it sets up the fork handler the sweep relies on
    // Here, not on the writer: no write of ours into this directory is on its way yet, and the
    // sweep's lines go to the log at once.
    SweepStaleTemporaries(path.parent_path());
    State& s = TheState();
    const uint64_t generation = ++s.generation;
    std::string name = path.string();
    s.queued[name] = generation;
    file.state = FileState::Loaded;
    writer.Enqueue(std::move(name), std::move(pieces), generation);
}

void ReportUnusable(std::string_view action, std::string_view key, const fs::path& path) {
    Log::Error("SaveFiles: not {} \"{}\" in {}: the file there cannot be read and is not written over",
               action, PrintableText(key), path.string());
}

// The cached member `key` of `file`, or null. Valid until the next SaveFiles call.
Entry* FindEntry(std::string_view key, std::string_view file) {
    if (!CheckName(file)) return nullptr;
    CachedFile& cached = Fresh(SaveFiles::FilePath(file));
    if (cached.state != FileState::Loaded) return nullptr;
    auto it = cached.keys.find(key);
    return it == cached.keys.end() ? nullptr : &it->second;
}

}  // namespace

void SaveFiles::SetDataDirectory(const std::filesystem::path& directory) {
    // The queued writes go to the directory they were saved for.
    SettleWrites();
    State& s = TheState();
    if (directory.empty()) {
        s.dataDirectory.clear();
    } else {
        std::error_code ec;
        fs::path absolute = fs::absolute(directory, ec);
        s.dataDirectory = (ec ? directory : absolute).lexically_normal();
    }
    s.files.clear();
    s.unwritten.clear();
}

std::filesystem::path SaveFiles::DataDirectory() {
    const State& s = TheState();
    return s.dataDirectory.empty() ? DefaultDataDirectory() : s.dataDirectory;
}

std::filesystem::path SaveFiles::DefaultDataDirectory() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "park";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !home[0]) home = ".";
    return fs::path(home) / ".local" / "share" / "park";
}

std::filesystem::path SaveFiles::FilePath(std::string_view file) { return DataDirectory() / std::string(file); }

bool SaveFiles::IsSafeFileName(std::string_view file) {
    if (file.empty() || file.size() > MaxFileNameLength) return false;
    if (file.front() == '.') return false;  // ".", "..", hidden and temporary files
    if (file.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // A newline or an escape sequence in a name would break every line that names the file.
    for (const char c : file)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    if (!IsValidUtf8(file)) return false;  // as keys: what is written must be text
    return file.find("..") == std::string_view::npos;
}

bool SaveFiles::SaveJson(std::string_view key, nlohmann::json value, std::string_view file) {
    // Only the text is kept, so a later load reads what the file holds (NaN comes back as null).
    return SaveWith(key, [&value](JsonWriter& writer) { writer.WriteJson(value); }, file);
}

bool SaveFiles::SaveText(std::string_view key, TextWriter write, void* context, std::string_view file) {
    if (!CheckName(file)) return false;
    const fs::path path = FilePath(file);
    CachedFile& cached = Fresh(path);
    if (cached.state == FileState::Unusable) {
        ReportUnusable("saving", key, path);
        return false;
    }
    auto it = cached.keys.find(key);
    const bool had = it != cached.keys.end();
    Entry fresh;
    try {
        std::string member;
        // A value mostly keeps about its size from one save to the next.
        if (had) member.reserve(it->second.member->size() + it->second.member->size() / 8 + 64);
        JsonWriter(member).WriteString(key);
        member += ':';
        fresh.valueAt = member.size();
        {
            JsonWriter writer(member);
            write(writer, context);
            // A broken entry would make the whole file unreadable, and so every key in it.
            if (!writer.Complete()) throw JsonWriteError("the writer did not write exactly one complete JSON value");
            // So would one nested deeper than a read accepts (the file's object is one level).
            if (writer.Deepest() >= MaxNestingDepth)
                throw JsonWriteError(
                    fmt::format("the value nests deeper than {} levels", MaxNestingDepth - 1));
        }
        // The text stays in the cache: do not keep the writer's room for growth with it.
        if (member.capacity() - member.size() > member.size() / 4 + 4096) member.shrink_to_fit();
        fresh.member = std::make_shared<const std::string>(std::move(member));
    } catch (...) {
        ReportSaveFailure(key, file);
        return false;
    }

    // Replace the cached entry and put the old one back if the write fails.
    if (!had) it = cached.keys.emplace(std::string(key), Entry{}).first;
    it->second = std::move(fresh);
    if (TheState().batchDepth > 0) {
        cached.state = FileState::Loaded;
        TheState().unwritten.insert(path.string());
        return true;
    }
    WriteFile(path, cached);
    return true;
}

std::optional<nlohmann::json> SaveFiles::LoadJson(std::string_view key, std::string_view file) {
    // In place: with JsonOptional.h's optional support, json converts to optional<json> two ways.
    if (const json* value = Find(key, file)) return std::optional<json>(std::in_place, *value);
    return std::nullopt;
}

bool SaveFiles::KeyExists(std::string_view key, std::string_view file) { return FindEntry(key, file) != nullptr; }

bool SaveFiles::FileExists(std::string_view file) {
    if (!CheckName(file)) return false;
    return Fresh(FilePath(file)).state == FileState::Loaded;
}

bool SaveFiles::DeleteKey(std::string_view key, std::string_view file) {
    if (!CheckName(file)) return false;
    const fs::path path = FilePath(file);
    CachedFile& cached = Fresh(path);
    if (cached.state == FileState::Absent) return true;
    if (cached.state == FileState::Unusable) {
        ReportUnusable("deleting", key, path);
        return false;
    }
    auto it = cached.keys.find(key);
    if (it == cached.keys.end()) return true;
    cached.keys.erase(it);
    if (TheState().batchDepth > 0) {
        TheState().unwritten.insert(path.string());
        return true;
    }
    WriteFile(path, cached);
    return true;
}

bool SaveFiles::DeleteFile(std::string_view file) {
    if (!CheckName(file)) return false;
    const fs::path path = FilePath(file);
    // A write still on its way would bring the file back.
    if (State& s = TheState(); s.queued.count(path.string())) {
        if (SaveWriter* writer = CurrentWriter()) writer->Discard(path.string());
        Collect();
        s.queued.erase(path.string());
    }
    auto& files = TheState().files;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            files.erase(path.string());
            TheState().unwritten.erase(path.string());  // nothing of it is owed any more
            return true;
        }
        Log::Error("SaveFiles: cannot delete {}: {}", path.string(), ErrorText(error));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Log::Error("SaveFiles: not deleting {}: it is not a regular file", path.string());
        return false;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Log::Error("SaveFiles: cannot delete {}: {}", path.string(), ErrorText(errno));
        return false;
    }
    files.erase(path.string());
    TheState().unwritten.erase(path.string());
    if (std::string failure = SyncDirectory(path.parent_path()); !failure.empty())
        Log::Warning("SaveFiles: deleted {} but could not sync its directory: {}", path.string(), failure);
    return true;
}

void SaveFiles::ClearCache() {
    // The next access reads the files: they must hold what was saved.
    SettleWrites();
    TheState().files.clear();
    TheState().unwritten.clear();
}

bool SaveFiles::Flush() {
    return SettleWrites();
}

std::size_t SaveFiles::PendingWrites() {
    State& s = TheState();
    if (!s.queued.empty()) Collect();
    return s.queued.size();
}

std::uint64_t SaveFiles::FailedWrites() {
    const State& s = TheState();
    const SaveWriter* writer = CurrentWriter();
    return s.failedBefore + (writer ? writer->FailedWrites() : 0);
}

std::string SaveFiles::KeepCopyAside(std::string_view file, std::string& error) {
    if (!CheckName(file)) {
        error = "the file name is refused";
        return {};
    }
    const fs::path path = FilePath(file);
    // The copy is of what the disk holds: no write of ours may be on its way meanwhile.
    if (!TheState().queued.empty()) SettleWrites();
    std::string bytes;
    if (!ReadWhole(path, bytes, error)) return {};
    const fs::path temp = SaveWriter::WriteTemporary(path, bytes, error);
    if (temp.empty()) return {};
    // The whole copy appears under its name at once, or not at all; an earlier copy is never replaced.
    for (int n = 1; n <= MaxCorruptCopies; ++n) {
        fs::path copy = path;
        copy += fmt::format(".corrupt-{}", n);
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
                error = ErrorText(errno);
                ::unlink(temp.c_str());
                return {};
            }
            // No no-replace rename on this file system: a hard link also refuses to replace.
            if (::link(temp.c_str(), copy.c_str()) != 0) {
                if (errno == EEXIST) continue;
                error = ErrorText(errno);
                ::unlink(temp.c_str());
                return {};
            }
            ::unlink(temp.c_str());
        }
        if (std::string failure = SyncDirectory(path.parent_path()); !failure.empty())
            Log::Warning("SaveFiles: kept {} but could not sync its directory: {}", copy.string(), failure);
        return copy.filename().string();
    }
    ::unlink(temp.c_str());
    error = "too many copies exist";
    return {};
}

SaveFiles::Batch::Batch() { ++TheState().batchDepth; }

SaveFiles::Batch::~Batch() { Commit(); }

bool SaveFiles::Batch::Commit() {
    if (!open_) return true;
    open_ = false;
    State& state = TheState();
    if (--state.batchDepth > 0) return true;  // the outermost batch writes
    const std::set<std::string> owed = std::exchange(state.unwritten, {});
    for (const std::string& path : owed) {
        auto it = state.files.find(path);
        if (it == state.files.end()) continue;
        WriteFile(path, it->second);
    }
    return true;
}

const nlohmann::json* SaveFiles::Find(std::string_view key, std::string_view file) {
    Entry* entry = FindEntry(key, file);
    if (!entry) return nullptr;
    if (!entry->value) {
        try {
            entry->value = Parse(entry->Text());
        } catch (const std::exception& e) {  // cannot happen for texts that were checked or written here
            Log::Error("SaveFiles: \"{}\" in {} cannot be parsed: {}", PrintableText(key),
                       FilePath(file).string(), PrintableText(e.what(), NoCut));
            return nullptr;
        }
    }
    return &*entry->value;
}

void SaveFiles::ReportSaveFailure(std::string_view key, std::string_view file) {
    if (!CheckName(file)) return;  // the refusal says enough, and the name may not be printable
    std::string what = "an unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("SaveFiles: could not save \"{}\" in {}: {}", PrintableText(key), FilePath(file).string(),
               PrintableText(what, NoCut));
}

void SaveFiles::ReportLoadFailure(std::string_view key, std::string_view file, std::string_view type,
                                  std::string_view what) {
    // The reason may quote the file (member names in paths, nlohmann's texts).
    Log::Error("SaveFiles: \"{}\" in {} cannot be read as {}: {}", PrintableText(key),
               FilePath(file).string(), type, PrintableText(what, NoCut));
}

}  // namespace engine
