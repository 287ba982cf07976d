/*
 * Exercises the SaveFiles store through its public calls and then compares what it returns, what
 * it logs and which bytes lie on disk. The fixture gives a test its own temporary directory, and
 * the record types at the top cover the two routes a value can take: nlohmann's to_json and
 * from_json, or a Describe function used by the direct writer and reader. Saves are queued for a
 * background writer and loads may come from a cache, so helpers that look at the disk flush first,
 * and tests call ClearCache where a value has to come from the file. SaveFiles keeps process-wide
 * state, so the order of arranging, clearing, capturing the log and touching a file matters in
 * nearly all of these tests. Large groups of inputs run as tables of cases whose checks are stored
 * as std::function.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/data/SaveFiles.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"

using namespace engine;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The gaps in the numbering show that an enum is stored by its value and not by its position:
// Happy is found in the file as 3 and Angry as 7.
enum class Mood { Calm = 0, Happy = 3, Angry = 7 };
// The one-byte underlying type sets the accepted range: 200 is read as B, while 1000 and -1 do not
// fit in uint8_t and are refused.
enum class Small : uint8_t { A = 1, B = 200 };

// Has no Describe, so it is converted by the functions that the macro below generates. TypeName is
// the name a read error shows, as in "cannot be read as Visitor".
struct Visitor {
    static constexpr std::string_view TypeName = "Visitor";
    std::string name;
    int money = 10;
    float patience = 1.0f;
    Mood mood = Mood::Calm;
    std::vector<int> visited;
    bool operator==(const Visitor&) const = default;
    // The WITH_DEFAULT form fills a missing member from a default-constructed Visitor, not from
    // the object being loaded into. A file with just name and money therefore yields patience 1.0
    // and mood Calm, whatever the target held before.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Visitor, name, money, patience, mood, visited)
};

// Sets its first field before it fails on the second, so an in-place load would show.
struct Partial {
    // Both members start with recognisable values, so the comparison after a failed load shows
    // whether either was touched.
    int first = 1;
    std::string second = "untouched";
    bool operator==(const Partial&) const = default;
};
// For {"first": 5, "second": 7} the first line stores 5 and the second throws, because a number is
// not a string. A loader that worked straight on the caller's object would leave it with first ==
// 5.
void from_json(const json& j, Partial& p) {
    j.at("first").get_to(p.first);
    j.at("second").get_to(p.second);
}

struct Exploding {};
// Throws before it produces a value, so a save of this type has to fail without disturbing what
// the file already holds.
void to_json(json&, const Exploding&) { throw std::runtime_error("cannot encode an Exploding"); }
// Throws what is not a std::exception, as a careless library might.
struct Fizzling {
    // The struct is empty, so two objects compare equal whatever happened. For this type RefusedAs
    // proves its point through the false result and the logged errors; the operator is there so
    // that its comparisons compile.
    bool operator==(const Fizzling&) const = default;
};
void to_json(json&, const Fizzling&) { throw 42; }
void from_json(const json&, Fizzling&) { throw 42; }

// Described: written directly by JsonWriter and read by its description; holds a nlohmann-only
// record, which goes through to_json and from_json.
struct Stall {
    // Used in read errors, where a refused value is said to be one that "cannot be read as Stall".
    static constexpr std::string_view TypeName = "Stall";
    std::string name;
    float price = 1.5f;
    std::vector<std::string> tags;
    std::optional<Visitor> keeper;
    std::map<std::string, int> stock;
    bool operator==(const Stall&) const = default;
    // Passes name and member pointer pairs to f in a chain, so a call on f has to return something
    // that can be called again. The names given here are the member names in the file, and a
    // member outside this list is reported as an unknown field on reading.
    static void Describe(auto& f) {
        f("name", &Stall::name)("price", &Stall::price)("tags", &Stall::tags)("keeper", &Stall::keeper)(
            "stock", &Stall::stock);
    }
};

// Stall as a file holds it, built by hand.
json Expected(const Stall& s) {
    // Built with nlohmann alone, so that it checks the direct writer independently. An empty
    // keeper becomes an explicit null member and is not left out, which is what the direct writer
    // has to produce too.
    return {{"name", s.name}, {"price", s.price}, {"tags", s.tags},
            {"keeper", s.keeper ? json(*s.keeper) : json(nullptr)}, {"stock", s.stock}};
}
// Starts from json::object() because a default json is null: with no stalls the result has to be
// an empty object, or the comparison with the file would fail.
json Expected(const std::map<std::string, Stall>& stalls) {
    json j = json::object();
    for (const auto& [key, stall] : stalls) j[key] = Expected(stall);
    return j;
}

// A directly written record with a field whose to_json throws.
struct Booby {
    // Comes before the throwing field in Describe, so the direct writer has already produced part
    // of the record when the exception arrives. That partial text must not reach the file.
    int armed = 1;
    Exploding trap;
    static void Describe(auto& f) { f("armed", &Booby::armed)("trap", &Booby::trap); }
};

// Builds a record that depends on its arguments alone, so tests can call it again to get the
// expected value. MakeStall(3) has price 0.75, two tags, stock {"cones": 3} and a keeper with
// money 3; an even number gives no keeper. Quarters are exact in a float, so prices compare equal
// after a round trip, and the quotes inside the tags force the writer to escape. A large tagCount
// makes the record big enough to exceed a file size limit.
Stall MakeStall(int i, size_t tagCount = 2) {
    Stall stall{fmt::format("Stall {}", i), 0.25f * static_cast<float>(i), {}, std::nullopt, {{"cones", i}}};
    for (size_t t = 0; t < tagCount; ++t) stall.tags.push_back(fmt::format("tag {} \"{}\"", i, t));
    if (i % 2 == 1) stall.keeper = Visitor{"Keeper", i, 0.5f, Mood::Happy, {i}};
    return stall;
}

// The helpers below look at the disk: they first wait for the background writer to put every
// queued write there.
std::string ReadBytes(const fs::path& path) {
    // Without the flush a save that has been accepted but is still queued would be missed. A file
    // that cannot be opened gives an empty string and no failure, so callers that care about
    // existence test it separately.
    SaveFiles::Flush();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Rewrites a file in place (same inode), as an outside tool would.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    // The flush comes first so that a queued save cannot land later and replace these bytes.
    // Opening with trunc keeps the inode, and the parent directory has to exist already, since
    // ofstream does not create it.
    SaveFiles::Flush();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// json::parse throws on text that is not whole JSON, so a half-written file fails the calling test
// without a separate check.
json ParseFile(const fs::path& path) { return json::parse(ReadBytes(path)); }

// Returns the bare names in sorted order, because directory iteration has no defined order and
// callers compare against fixed lists. With the error_code overload a missing directory gives an
// empty list and no exception.
std::vector<std::string> Names(const fs::path& directory) {
    SaveFiles::Flush();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Matches ".tmp-" anywhere in the name, so it finds temporary files of whichever save file and
// process they belong to.
std::vector<std::string> TemporaryFiles(const fs::path& directory) {
    std::vector<std::string> temps;
    for (const std::string& name : Names(directory))
        if (name.find(".tmp-") != std::string::npos) temps.push_back(name);
    return temps;
}

// Every file and directory under `root` with the bytes of each file: equal snapshots mean
// nothing was created, removed or changed.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Flushing before the walk keeps the background writer from adding or renaming files during
    // it.
    SaveFiles::Flush();
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        // Directories get a marker in place of bytes, so an empty directory that appeared or
        // vanished also makes two snapshots differ. Permissions and timestamps are not part of the
        // comparison.
        out[relative] = it->is_directory() ? "<directory>" : ReadBytes(it->path());
    }
    return out;
}

// Restores an environment variable when the test ends.
struct EnvironmentGuard {
    std::string name;
    // Empty when the variable was not set at all, which is different from being set to an empty
    // value; the destructor needs that difference to choose between setenv and unsetenv.
    std::optional<std::string> old;
    explicit EnvironmentGuard(std::string n) : name(std::move(n)) {
        // The text is copied into a string because the pointer from getenv may stop being valid
        // once the test calls setenv on the same variable.
        if (const char* v = std::getenv(name.c_str())) old = v;
    }
    ~EnvironmentGuard() {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// Gives a test its own directory and points the process-wide store at it. The data directory is
// named but not created here, so tests see the state before a first write; those that place files
// by hand have to create it first.
class SaveFilesTest : public ::testing::Test {
public:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/park-savefiles-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        dataDir = root / "data";
        SaveFiles::SetDataDirectory(dataDir);
    }
    void TearDown() override {
        // The store goes back to its default directory before the temporary one is removed, so it
        // does not keep pointing at a path that is gone.
        SaveFiles::SetDataDirectory({});
        std::error_code ec;
        // Adds the owner's rights back so that the removal can go ahead. Errors go into ec and are
        // ignored, because a failed cleanup should not hide the result of the test.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // Joins the path by hand and not through SaveFiles::FilePath, so the expected location does
    // not depend on the code under test.
    fs::path File(std::string_view name = SaveFiles::DefaultFile) const { return dataDir / std::string(name); }

    fs::path root;
    fs::path dataDir;
};

// ---- round trips --------------------------------------------------------------------------

TEST_F(SaveFilesTest, ValuesOfSeveralTypesSurviveARoundTripThroughTheFile) {
    const Visitor visitor{"Ann", 250, 0.75f, Mood::Happy, {3, 1, 4}};
    const std::map<std::string, int> prices{{"IceCream", 5}, {"Popcorn", 3}};
    ASSERT_TRUE(SaveFiles::Save("int", -42));
    // 2^40 + 3 is 1099511627779, which needs more than 32 bits, and the low 3 would be lost in a
    // float. Narrowing anywhere on the way would change the result.
    ASSERT_TRUE(SaveFiles::Save("int64", (int64_t{1} << 40) + 3));
    ASSERT_TRUE(SaveFiles::Save("float", 3.14159f));
    ASSERT_TRUE(SaveFiles::Save("double", 0.1));
    ASSERT_TRUE(SaveFiles::Save("bool", true));
    // The escapes spell one two-byte and one four-byte UTF-8 character, so multi-byte text is
    // covered in both the writer and the parser.
    ASSERT_TRUE(SaveFiles::Save("string", std::string("Zuckerwatte \xc3\xbc \xf0\x9f\x8e\xa1")));
    ASSERT_TRUE(SaveFiles::Save("empty string", std::string()));
    ASSERT_TRUE(SaveFiles::Save("enum", Mood::Angry));
    ASSERT_TRUE(SaveFiles::Save("record", visitor));
    ASSERT_TRUE(SaveFiles::Save("map", prices));
    ASSERT_TRUE(SaveFiles::Save("", 7)) << "an empty key is a valid member name";

    // From the file, not the cache.
    SaveFiles::ClearCache();
    EXPECT_EQ(SaveFiles::Load("int", 0), -42);
    EXPECT_EQ(SaveFiles::Load<int64_t>("int64", 0), (int64_t{1} << 40) + 3);
    // Compared exactly and not with a tolerance: the text written for a float must have enough
    // digits to give the same float back.
    EXPECT_EQ(SaveFiles::Load("float", 0.0f), 3.14159f);
    EXPECT_EQ(SaveFiles::Load("double", 0.0), 0.1);
    EXPECT_EQ(SaveFiles::Load("bool", false), true);
    EXPECT_EQ(SaveFiles::Load("string", ""), "Zuckerwatte \xc3\xbc \xf0\x9f\x8e\xa1");
    EXPECT_EQ(SaveFiles::Load("empty string", "default"), "");
    EXPECT_EQ(SaveFiles::Load("enum", Mood::Calm), Mood::Angry);
    EXPECT_EQ(SaveFiles::Load("record", Visitor{}), visitor);
    EXPECT_EQ(SaveFiles::Load("map", std::map<std::string, int>{}), prices);
    EXPECT_EQ(SaveFiles::Load("", 0), 7);

    // The file is one JSON object with a member per key; records by field name, enums as numbers.
    const json onDisk = ParseFile(File());
    ASSERT_TRUE(onDisk.is_object());
    // One member for each of the eleven saves above, including the one under the empty key; a lost
    // or merged key would change the count.
    EXPECT_EQ(onDisk.size(), 11u);
    EXPECT_EQ(onDisk["enum"], 7);
    EXPECT_EQ(onDisk["record"]["name"], "Ann");
    EXPECT_EQ(onDisk["record"]["mood"], 3);
    EXPECT_EQ(onDisk["record"]["visited"], json({3, 1, 4}));
}

// The same key is saved to two files and then again to the first. The results 150 and 300 show
// that files have separate keys and that the later save to a file wins.
TEST_F(SaveFilesTest, SavingOneKeyKeepsTheOtherKeysAndFiles) {
    ASSERT_TRUE(SaveFiles::Save("money", 100));
    ASSERT_TRUE(SaveFiles::Save("gems", 5));
    ASSERT_TRUE(SaveFiles::Save("money", 300, "SaveFile_Bank.es3"));
    ASSERT_TRUE(SaveFiles::Save("money", 150));
    SaveFiles::ClearCache();
    EXPECT_EQ(SaveFiles::Load("money", 0), 150);
    EXPECT_EQ(SaveFiles::Load("gems", 0), 5);
    EXPECT_EQ(SaveFiles::Load("money", 0, "SaveFile_Bank.es3"), 300);
    EXPECT_EQ(SaveFiles::LoadJson("money"), json(150));
}

TEST_F(SaveFilesTest, ARecordFromAnOlderFileTakesDefaultsForFieldsItLacks) {
    // WriteBytes opens a file but makes no directories, and nothing has been saved yet that would
    // have created this one.
    fs::create_directories(dataDir);
    WriteBytes(File(), R"({"record": {"name": "Bo", "money": 7}})");
    Visitor existing{"Old", 99, 0.5f, Mood::Angry, {1}};
    ASSERT_TRUE(SaveFiles::LoadInto("record", existing));
    // The last three fields hold the defaults of a fresh Visitor and not the 0.5, Angry and {1}
    // that the object had, so LoadInto replaces the whole object and does not merge into it.
    EXPECT_EQ(existing, (Visitor{"Bo", 7, 1.0f, Mood::Calm, {}}));
}

// ---- absent keys and files ------------------------------------------------------------------

TEST_F(SaveFilesTest, AbsentKeysAndFilesGiveTheDefaultQuietly) {
    // Opened before the first access, because an absent file or key is an ordinary state: the
    // counts at the end must show no errors or warnings from any of the reads in between.
    LogCapture log;
    Visitor existing{"Kept", 1, 2.0f, Mood::Happy, {9}};
    const Visitor copy = existing;

    // No data directory at all yet.
    EXPECT_EQ(SaveFiles::Load("money", 17), 17);
    EXPECT_EQ(SaveFiles::Load("name", "nobody", "Missing.es3"), "nobody");
    EXPECT_FALSE(SaveFiles::LoadInto("record", existing));
    EXPECT_EQ(existing, copy);
    EXPECT_FALSE(SaveFiles::LoadJson("money").has_value());
    EXPECT_FALSE(SaveFiles::KeyExists("money"));
    EXPECT_FALSE(SaveFiles::FileExists());
    EXPECT_FALSE(fs::exists(dataDir)) << "reads never create the data directory";

    // The file exists, the key does not.
    ASSERT_TRUE(SaveFiles::Save("other", 1));
    // The same expectations as before, now with a file that was read successfully. A missing
    // member has to behave like a missing file: the default comes back and the object is left
    // alone.
    EXPECT_EQ(SaveFiles::Load("money", 17), 17);
    EXPECT_FALSE(SaveFiles::LoadInto("record", existing));
    EXPECT_EQ(existing, copy);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

// ---- values of the wrong type ---------------------------------------------------------------

// Checks that the stored value under "k" is refused as T: Load gives the default, LoadInto leaves
// the object as it was, and each logs one error naming the key and the file.
template <typename T>
std::function<void()> RefusedAs(T sentinel) {
    // Returns a closure so that checks for different types fit in one table of
    // std::function<void()>. The caller must already have stored the value under "k" in the
    // default file. The sentinel is captured by value because the closure runs long after the
    // table row that built it has been evaluated.
    return [sentinel] {
        LogCapture log;
        EXPECT_EQ(SaveFiles::Load<T>("k", sentinel), sentinel);
        T existing = sentinel;
        EXPECT_FALSE(SaveFiles::LoadInto("k", existing));
        EXPECT_EQ(existing, sentinel) << "LoadInto changed the object although it failed";
        // One error from Load and one from LoadInto. A refusal that stayed silent or reported
        // twice would break the count.
        EXPECT_EQ(log.Count(LogLevel::Error), 2u);
        for (const std::string& message : log.Messages(LogLevel::Error)) {
            EXPECT_NE(message.find("\"k\""), std::string::npos) << message;
            EXPECT_NE(message.find("SaveFile.es3"), std::string::npos) << message;
        }
    };
}

template <typename T>
std::function<void()> AcceptedAs(T expected, T sentinel) {
    // Expected and sentinel must differ, because otherwise a load that fell back to the default
    // would return the right value. The error count catches a value that was read but complained
    // about.
    return [expected, sentinel] {
        LogCapture log;
        EXPECT_EQ(SaveFiles::Load<T>("k", sentinel), expected);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    };
}

TEST_F(SaveFilesTest, AValueOfTheWrongTypeGivesTheDefaultAndAnError) {
    const Visitor someone{"Cy", 3, 0.25f, Mood::Angry, {2}};
    // Holds the value as json, so a row chooses its stored kind exactly: 1000 is an integer, 2.0 a
    // float and nullptr a null.
    struct Case {
        const char* what;
        json stored;
        std::function<void()> check;
    };
    // The numeric rows sit on both sides of a limit: 255 fits uint8_t and 256 does not, where a
    // bare cast would turn 256 into 0. The float 2^64 is there because the largest uint64_t,
    // 2^64-1, rounds up to 2^64 as a double, so a comparison made in doubles with "not greater
    // than the maximum" would let it through. A float is acceptable for an integer type when it
    // has no fraction and lies in range: 2.0 gives 2, while 2.9 is refused and not cut to 2.
    const std::vector<Case> cases = {
        {"a string read as int", "ten", RefusedAs<int>(5)},
        {"null read as int", nullptr, RefusedAs<int>(5)},
        {"a number read as string", 10, RefusedAs<std::string>("x")},
        {"an object read as float", {{"a", 1}}, RefusedAs<float>(2.5f)},
        {"a number read as bool", 1, RefusedAs<bool>(true)},
        {"a string read as enum", "Happy", RefusedAs<Mood>(Mood::Calm)},
        {"an array read as a record", json::array({1, 2}), RefusedAs<Visitor>(someone)},
        {"a record with a field of the wrong type",
         {{"name", "Ann"}, {"money", "lots"}},
         RefusedAs<Visitor>(someone)},
        {"a from_json that fails midway", {{"first", 5}, {"second", 7}}, RefusedAs<Partial>(Partial{})},
        {"a from_json that throws something other than an exception",
         {{"first", 5}},
         RefusedAs<Fizzling>({})},
        {"strings read as a vector of int", json::array({"a"}), RefusedAs<std::vector<int>>({1, 2})},
        // nlohmann would wrap these silently; the top-level value is range-checked.
        {"2^31 read as int32", int64_t{2147483648}, RefusedAs<int32_t>(5)},
        {"-2^31-1 read as int32", int64_t{-2147483649}, RefusedAs<int32_t>(5)},
        {"-1 read as uint32", -1, RefusedAs<uint32_t>(5)},
        {"256 read as uint8", 256, RefusedAs<uint8_t>(5)},
        {"-129 read as int8", -129, RefusedAs<int8_t>(5)},
        {"1e30 read as int", 1e30, RefusedAs<int>(5)},
        {"2147483648.0 read as int32", 2147483648.0, RefusedAs<int32_t>(5)},
        {"-1.0 read as uint64", -1.0, RefusedAs<uint64_t>(5)},
        {"2^64 read as uint64", 18446744073709551616.0, RefusedAs<uint64_t>(5)},
        {"1000 read as an enum on uint8", 1000, RefusedAs<Small>(Small::A)},
        {"-1 read as an enum on uint8", -1, RefusedAs<Small>(Small::A)},
        // The edges that fit.
        {"255 read as uint8", 255, AcceptedAs<uint8_t>(255, 5)},
        {"-128 read as int8", -128, AcceptedAs<int8_t>(-128, 5)},
        {"2^31-1 read as int32", 2147483647, AcceptedAs<int32_t>(2147483647, 5)},
        {"-2^31 as a float read as int32", -2147483648.0, AcceptedAs<int32_t>(-2147483647 - 1, 5)},
        {"2^64-1 read as uint64", uint64_t{18446744073709551615u},
         AcceptedAs<uint64_t>(18446744073709551615u, 5)},
        {"200 read as an enum on uint8", 200, AcceptedAs<Small>(Small::B, Small::A)},
        {"2.9 read as int (a fraction)", 2.9, RefusedAs<int>(5)},
        {"2.0 read as int (no fraction)", 2.0, AcceptedAs<int>(2, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces "k" for each row, so the closure that follows sees this row's value and not the
        // one before it. An ASSERT is used because the check means nothing if the value was not
        // stored.
        ASSERT_TRUE(SaveFiles::SaveJson("k", c.stored));
        c.check();
    }

    // A record that states its TypeName is named in the error.
    ASSERT_TRUE(SaveFiles::SaveJson("k", "not a visitor"));
    LogCapture log;
    EXPECT_EQ(SaveFiles::Load("k", someone), someone);
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "cannot be read as Visitor"));
}

// nlohmann casts a number to any arithmetic type without a check; every number inside a value
// is checked against the C++ type it becomes, at any depth and whichever reader reads it.
TEST_F(SaveFilesTest, ANumberAnywhereInAValueThatItsTypeCannotHoldGivesTheDefault) {
    struct Case {
        // Kept as text and not as json, because the spelling decides how a number is parsed: 1e10
        // and 2.0 arrive as floats, 3000000000 as an integer.
        const char* text;  // the value under "k", as the file spells it
        const char* type;
        std::function<void()> check;
    };
    using Counts = std::map<std::string, int>;
    // Serves as the sentinel for the Stall rows. It has a keeper, tags and stock, so a partly read
    // record could not be mistaken for it.
    Stall described = MakeStall(3);
    // The rows put a number at different depths and in different containers. In {"a": [1, 40000]}
    // the 1 is fine, but 40000 is above the int16_t maximum of 32767, so the whole map is refused
    // and not just that element. For floats, 1e39 is beyond the largest value of about 3.4028e38
    // while 3.4e38 still fits, and 1e300 is fine for a double. nlohmann writes a map with
    // non-string keys as an array of pairs, hence the doubled brackets for map<int, int>.
    const std::vector<Case> cases = {
        {"1e10", "optional<int>", RefusedAs<std::optional<int>>(7)},
        {"[3000000000]", "vector<int>", RefusedAs<std::vector<int>>({1})},
        {"[300, -1]", "vector<uint8_t>", RefusedAs<std::vector<uint8_t>>({1})},
        {"[1, -1]", "vector<uint8_t>", RefusedAs<std::vector<uint8_t>>({1})},
        {"1.9", "int", RefusedAs<int>(5)},
        {"[1, 1.5]", "vector<int>", RefusedAs<std::vector<int>>({1})},
        {R"({"a": 1, "b": 1e10})", "map<string, int>", RefusedAs<Counts>({{"x", 1}})},
        {R"({"a": [1, 40000]})", "map<string, vector<int16_t>>",
         RefusedAs<std::map<std::string, std::vector<int16_t>>>({{"x", {1}}})},
        {R"([{"a": null}, {"b": -5}])", "vector<map<string, optional<unsigned>>>",
         RefusedAs<std::vector<std::map<std::string, std::optional<unsigned>>>>({})},
        {"1e300", "float", RefusedAs<float>(2.5f)},
        {"[1, -1e300]", "vector<float>", RefusedAs<std::vector<float>>({2.5f})},
        {"[1, 256]", "pair<int, uint8_t>", RefusedAs<std::pair<int, uint8_t>>({1, 2})},
        {"[1, 1e10]", "array<int, 2>", RefusedAs<std::array<int, 2>>({1, 2})},
        {"[[1, 3000000000]]", "map<int, int> (as pairs)", RefusedAs<std::map<int, int>>({{1, 1}})},
        {"[1, 2.5]", "set<int>", RefusedAs<std::set<int>>({1})},
        {"[200, 1000]", "vector of an enum on uint8", RefusedAs<std::vector<Small>>({Small::A})},
        // A described record is read by the field reader: its floats are checked there.
        {R"({"name": "x", "price": 1e300})", "Stall", RefusedAs<Stall>(described)},
        {R"({"name": "x", "stock": {"cones": 3000000000}})", "Stall", RefusedAs<Stall>(described)},
        {R"([{"name": "x", "price": 1e39}])", "vector<Stall>", RefusedAs<std::vector<Stall>>({described})},
        // What fits is read.
        {"[255, 0]", "vector<uint8_t>", AcceptedAs<std::vector<uint8_t>>({255, 0}, {1})},
        {"[2.0, -3.0]", "vector<int> (no fractions)", AcceptedAs<std::vector<int>>({2, -3}, {1})},
        {"3.4e38", "optional<float>", AcceptedAs<std::optional<float>>(3.4e38f, std::nullopt)},
        {"[-9223372036854775808, 18446744073709551615]", "pair<int64_t, uint64_t>",
         AcceptedAs<std::pair<int64_t, uint64_t>>(
             {std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max()}, {0, 0})},
        {R"({"a": null, "b": 4294967295})", "map<string, optional<unsigned>>",
         AcceptedAs<std::map<std::string, std::optional<unsigned>>>({{"a", std::nullopt}, {"b", 4294967295u}},
                                                                    {})},
        {"1e300", "double", AcceptedAs<double>(1e300, 0.0)},
    };
    fs::create_directories(dataDir);
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} read as {}", c.text, c.type));
        // Doubled braces are literal braces to fmt, so the text 1e10 becomes the file {"k": 1e10}.
        WriteBytes(File(), fmt::format("{{\"k\": {}}}", c.text));
        // The file is rewritten in place and two rows may have the same length, in which case the
        // change could go unnoticed. Clearing the cache forces a read of the new bytes.
        SaveFiles::ClearCache();
        c.check();
    }

    // The error says which number and why.
    WriteBytes(File(), R"({"k": {"a": [1, 40000]}})");
    SaveFiles::ClearCache();
    LogCapture log;
    using Lists = std::map<std::string, std::vector<int16_t>>;
    EXPECT_EQ(SaveFiles::Load<Lists>("k", {}).size(), 0u);
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "a[1]: the number is out of range"))
        << ::testing::PrintToString(log.Messages(LogLevel::Error));
}

// ---- nesting depth --------------------------------------------------------------------------

// {"k": [[...]]} with `levels` arrays: the file's object and then `levels` levels.
std::string NestedFile(size_t levels) {
    // NestedFile(3) gives {"k": [[[]]]}, which is four levels deep counting the object. A file
    // exactly at the cap therefore has MaxNestingDepth - 1 arrays.
    return "{\"k\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
}

TEST_F(SaveFilesTest, AFileNestedDeeperThanTheCapIsUnreadableAndMovedAside) {
    fs::create_directories(dataDir);
    struct Read {
        const char* what;
        std::function<bool()> finds;  // whether the read found "k"
    };
    // Four ways to touch a file for the first time. The cap belongs to reading the file and not to
    // one call, so any of them must discover the problem and report "k" or the file as absent.
    const std::vector<Read> reads = {
        {"LoadJson", [] { return SaveFiles::LoadJson("k").has_value(); }},
        {"Load as a JSON value", [] { return !SaveFiles::Load<json>("k", json()).is_null(); }},
        {"KeyExists", [] { return SaveFiles::KeyExists("k"); }},
        {"FileExists", [] { return SaveFiles::FileExists(); }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        // At the cap: read.
        fs::remove_all(dataDir);
        // Directory and cache are reset so that this read is the first access and so that the
        // number of a file moved aside starts at 1 again.
        fs::create_directories(dataDir);
        SaveFiles::ClearCache();
        WriteBytes(File(), NestedFile(SaveFiles::MaxNestingDepth - 1));
        {
            LogCapture log;
            EXPECT_TRUE(read.finds());
            EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        }
        // One level past it, and about 12 KB of "[" (a stack overflow in the walks that copy it).
        for (const size_t levels : {SaveFiles::MaxNestingDepth, size_t{6000}}) {
            // The file's own object adds a level: MaxNestingDepth arrays make 257 levels against
            // the cap of 256 that the message states, and 6000 arrays make 6001.
            SCOPED_TRACE(fmt::format("{} levels", levels + 1));
            fs::remove_all(dataDir);
            fs::create_directories(dataDir);
            SaveFiles::ClearCache();
            const std::string bytes = NestedFile(levels);
            WriteBytes(File(), bytes);
            LogCapture log;
            EXPECT_FALSE(read.finds());
            EXPECT_EQ(log.Count(LogLevel::Error), 1u);
            EXPECT_TRUE(log.HasPart(LogLevel::Error, "nest deeper than 256 levels"));
            EXPECT_TRUE(log.HasPart(LogLevel::Error, "moved it aside as SaveFile.es3.corrupt-1"));
            // The file moved aside has to hold the same bytes, so its content can still be
            // recovered by hand even though the store refuses to read it.
            EXPECT_EQ(ReadBytes(File("SaveFile.es3.corrupt-1")), bytes);
            EXPECT_FALSE(fs::exists(File()));
        }
    }
}

TEST_F(SaveFilesTest, AValueNestedTooDeepForTheFileIsNotSaved) {
    // nested(1) is [] and nested(3) is [[[]]]. It wraps from the inside out in a loop, so building
    // the value needs no recursion.
    const auto nested = [](size_t levels) {
        json value = json::array();
        for (size_t i = 1; i < levels; ++i) value = json::array({std::move(value)});
        return value;
    };
    ASSERT_TRUE(SaveFiles::Save("other", 1));
    const std::string before = ReadBytes(File());
    {
        LogCapture log;
        // The value has 256 levels and the file's object would add one more, so the file would be
        // unreadable on the next start. That is why the limit for a value is 255, one less than
        // for a file, and why it is applied before anything is written.
        EXPECT_FALSE(SaveFiles::SaveJson("k", nested(SaveFiles::MaxNestingDepth)));
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "could not save \"k\""));
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "nests deeper than 255 levels"));
        EXPECT_EQ(ReadBytes(File()), before);
        EXPECT_FALSE(SaveFiles::KeyExists("k"));
    }
    // The deepest that fits reads back from the file, in this process and the next.
    ASSERT_TRUE(SaveFiles::SaveJson("k", nested(SaveFiles::MaxNestingDepth - 1)));
    SaveFiles::ClearCache();
    LogCapture log;
    EXPECT_EQ(SaveFiles::LoadJson("k"), nested(SaveFiles::MaxNestingDepth - 1));
    EXPECT_EQ(SaveFiles::Load("other", 0), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// ---- outside text in the log ----------------------------------------------------------------

// Keys, member names and bytes of a file reach the log escaped: a newline in a key cannot forge
// a log line, an escape sequence cannot reach the terminal.
TEST_F(SaveFilesTest, TextFromFilesIsLoggedInAPrintableForm) {
    const std::string forged = "k\n[info] Saved\x1b[2J\xc2\x9b";
    struct Case {
        const char* what;
        std::function<void()> run;  // logs at least one error
        const char* part;           // part of that error
    };
    const std::vector<Case> cases = {
        {"a key whose value has the wrong type",
         [&] {
             ASSERT_TRUE(SaveFiles::SaveJson(forged, "text"));
             EXPECT_EQ(SaveFiles::Load(forged, 0), 0);
         },
         R"("k\n[info] Saved\x1b[2J\u009b" in)"},
        {"a member name of a described record",
         [&] {
             // The doubled backslash puts the JSON escape \n in the file, so the file itself is
             // valid and the newline appears only once the member name has been decoded. The name
             // must be escaped again on its way to the log.
             WriteBytes(File(), "{\"k\": {\"na\\nme\": 1}}");
             SaveFiles::ClearCache();
             EXPECT_EQ(SaveFiles::Load("k", MakeStall(1)), MakeStall(1));
         },
         R"(na\nme: unknown field (known: name,)"},
        {"a member name inside a map",
         [&] {
             WriteBytes(File(), "{\"k\": {\"a\\u001b[2J\": 1e10}}");
             SaveFiles::ClearCache();
             using Counts = std::map<std::string, int>;
             EXPECT_EQ(SaveFiles::Load<Counts>("k", {}).size(), 0u);
         },
         R"(a\x1b[2J: the number is out of range)"},
        {"the bytes of a damaged file",
         [&] {
             // An invalid byte, an escape character and a string that is not closed. The parse
             // error must not carry these raw bytes into the message.
             WriteBytes(File(), "{\"k\": \"\xff\x1b[2J\n");
             SaveFiles::ClearCache();
             EXPECT_FALSE(SaveFiles::KeyExists("k"));
         },
         "is not a readable save file"},
        {"a key not saved into an unusable file",
         [&] {
             // Puts a directory where the save file belongs, so the save is refused and the error
             // has to name the key that was lost.
             fs::remove_all(dataDir);
             fs::create_directories(File());
             SaveFiles::ClearCache();
             EXPECT_FALSE(SaveFiles::Save(forged, 1));
         },
         R"("k\n[info] Saved\x1b[2J\u009b" in)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        SaveFiles::ClearCache();
        // Starts after the reset, so the entries checked below come from this case alone.
        LogCapture log;
        c.run();
        ASSERT_GE(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.HasPart(LogLevel::Error, c.part))
            << ::testing::PrintToString(log.Messages(LogLevel::Error));
        // Goes through entries of each level, since informational lines can carry outside text as
        // well as errors can.
        for (const LogEntry& e : log.Entries()) {
            EXPECT_TRUE(
                std::none_of(e.message.begin(), e.message.end(),
                             [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }))
                << "a control character in: " << e.message;
            EXPECT_TRUE(IsValidUtf8(e.message)) << "not UTF-8: " << e.message;
        }
    }
}

// ---- keys and files -------------------------------------------------------------------------

TEST_F(SaveFilesTest, KeyExistsDeleteKeyDeleteFileAndFileExistsAgreeWithTheDisk) {
    // Key "a" goes into two files with different values, so a delete that ignored the file name
    // would show up in the checks on Other.es3.
    ASSERT_TRUE(SaveFiles::Save("a", 1));
    ASSERT_TRUE(SaveFiles::Save("b", 2));
    ASSERT_TRUE(SaveFiles::Save("a", 3, "Other.es3"));
    EXPECT_TRUE(SaveFiles::FileExists());
    EXPECT_TRUE(SaveFiles::FileExists("Other.es3"));
    EXPECT_FALSE(SaveFiles::FileExists("Never.es3"));
    EXPECT_TRUE(SaveFiles::KeyExists("a"));
    EXPECT_TRUE(SaveFiles::KeyExists("b"));
    EXPECT_FALSE(SaveFiles::KeyExists("b", "Other.es3"));

    EXPECT_TRUE(SaveFiles::DeleteKey("a"));
    EXPECT_FALSE(SaveFiles::KeyExists("a"));
    EXPECT_TRUE(SaveFiles::KeyExists("b"));
    EXPECT_TRUE(SaveFiles::KeyExists("a", "Other.es3")) << "a key of the same name in another file";
    // Reads the file itself and not the store, because KeyExists could be answered from memory
    // while the key was still on disk.
    EXPECT_EQ(ParseFile(File()), json({{"b", 2}})) << "DeleteKey rewrites the file";
    EXPECT_TRUE(SaveFiles::DeleteKey("a")) << "deleting an absent key succeeds";
    EXPECT_TRUE(SaveFiles::DeleteKey("a", "Never.es3")) << "deleting from an absent file succeeds";
    EXPECT_FALSE(fs::exists(File("Never.es3"))) << "and creates nothing";

    EXPECT_TRUE(SaveFiles::DeleteKey("b"));
    EXPECT_TRUE(SaveFiles::FileExists()) << "a file whose last key went is still a file";
    // The file stays behind as {} after its last key went. An empty save file and a missing one
    // are different states, and FileExists tells them apart.
    EXPECT_EQ(ParseFile(File()), json::object());

    EXPECT_TRUE(SaveFiles::DeleteFile());
    EXPECT_FALSE(SaveFiles::FileExists());
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(SaveFiles::DeleteFile()) << "deleting an absent file succeeds";
    EXPECT_TRUE(SaveFiles::FileExists("Other.es3"));

    // A save after DeleteFile starts from nothing, not from the cached copy.
    ASSERT_TRUE(SaveFiles::Save("c", 4));
    // With "c" as the single member, neither the deleted "a" nor "b" came back out of the cache.
    EXPECT_EQ(ParseFile(File()), json({{"c", 4}}));
    EXPECT_EQ(Names(dataDir), (std::vector<std::string>{"Other.es3", "SaveFile.es3"}));
}

TEST_F(SaveFilesTest, DeleteFileLeavesADirectoryInTheFilesPlace) {
    // The inner directory makes the outer one non-empty and gives the test something to find
    // afterwards, so removing the contents would be noticed too.
    fs::create_directories(File("Dir.es3") / "inside");
    LogCapture log;
    EXPECT_FALSE(SaveFiles::DeleteFile("Dir.es3"));
    EXPECT_TRUE(fs::is_directory(File("Dir.es3") / "inside"));
    EXPECT_TRUE(log.HasPart(LogLevel::Error, "Dir.es3"));
}

// ---- the data directory ---------------------------------------------------------------------

TEST_F(SaveFilesTest, DefaultDataDirectoryFollowsXdgDataHomeThenHome) {
    // The guards read the current values before the test overwrites them. They are destroyed when
    // the test body ends, which is before TearDown selects the default directory again.
    EnvironmentGuard xdg("XDG_DATA_HOME"), home("HOME");
    ::setenv("HOME", "/home/guest", 1);
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // An absolute XDG_DATA_HOME takes precedence over HOME, and "park" is appended to it. Under
    // HOME the same name goes below .local/share.
    EXPECT_EQ(SaveFiles::DefaultDataDirectory(), fs::path("/srv/data/park"));
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(SaveFiles::DefaultDataDirectory(), fs::path("/home/guest/.local/share/park"))
        << "a relative XDG_DATA_HOME is invalid and ignored";
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SaveFiles::DefaultDataDirectory(), fs::path("/home/guest/.local/share/park"));

    // An empty path asks for the default directory, so DataDirectory and FilePath must now agree
    // with the HOME value set above.
    SaveFiles::SetDataDirectory({});
    EXPECT_EQ(SaveFiles::DataDirectory(), fs::path("/home/guest/.local/share/park"));
    EXPECT_EQ(SaveFiles::FilePath("X.es3"), fs::path("/home/guest/.local/share/park/X.es3"));
}

TEST_F(SaveFilesTest, TheDataDirectoryIsCreatedByTheFirstWrite) {
    // Several levels are missing, so the first write has to create the whole chain and not just
    // the last directory.
    const fs::path nested = root / "deep" / "er" / "data";
    SaveFiles::SetDataDirectory(nested);
    EXPECT_EQ(SaveFiles::DataDirectory(), nested);
    EXPECT_FALSE(SaveFiles::KeyExists("k"));
    // The KeyExists call before it must not have created any part of the path; looking for a key
    // leaves the disk as it was.
    EXPECT_FALSE(fs::exists(root / "deep"));
    LogCapture log;
    ASSERT_TRUE(SaveFiles::Save("k", 1));
    EXPECT_EQ(ParseFile(nested / "SaveFile.es3"), json({{"k", 1}}));
    EXPECT_TRUE(log.HasPart(LogLevel::Info, nested.string()));
}

TEST_F(SaveFilesTest, ARelativeDataDirectoryIsFixedWhenSet) {
    // The working directory belongs to the whole process, so it is changed just for the one call
    // and put back before any check. If the relative path were resolved at the time of a save, the
    // file would end up under the old working directory and the last check would fail.
    const fs::path before = fs::current_path();
    fs::current_path(root);
    SaveFiles::SetDataDirectory("relative");
    fs::current_path(before);
    EXPECT_EQ(SaveFiles::DataDirectory(), root / "relative");
    ASSERT_TRUE(SaveFiles::Save("k", 1));
    ASSERT_TRUE(SaveFiles::Flush());
    EXPECT_TRUE(fs::exists(root / "relative" / "SaveFile.es3"));
}

TEST_F(SaveFilesTest, SwitchingTheDataDirectorySwitchesTheFiles) {
    ASSERT_TRUE(SaveFiles::Save("k", 1));
    SaveFiles::SetDataDirectory(root / "second");
    // Both directories use the same file name, so a cache that went by name alone would still find
    // "k" here.
    EXPECT_FALSE(SaveFiles::KeyExists("k"));
    ASSERT_TRUE(SaveFiles::Save("j", 2));
    EXPECT_EQ(ParseFile(root / "second" / "SaveFile.es3"), json({{"j", 2}}));
    SaveFiles::SetDataDirectory(dataDir);
    // The value saved before the switch has to be there again after returning, even if it was
    // still queued when the directory changed.
    EXPECT_EQ(SaveFiles::Load("k", 0), 1);
    EXPECT_FALSE(SaveFiles::KeyExists("j"));
}

// ---- atomic replacement ---------------------------------------------------------------------

TEST_F(SaveFilesTest, SavesLeaveNoTemporaryFilesBehind) {
    // Repeated replacement of two files, followed by a delete that also rewrites one, gives a
    // forgotten temporary file many chances to appear in the listing.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(SaveFiles::Save("counter", i));
        ASSERT_TRUE(SaveFiles::Save("counter", i, "SaveFile_Counter.es3"));
    }
    ASSERT_TRUE(SaveFiles::DeleteKey("counter"));
    EXPECT_EQ(Names(dataDir), (std::vector<std::string>{"SaveFile.es3", "SaveFile_Counter.es3"}));
}

using testsupport::FileSizeLimit;

TEST_F(SaveFilesTest, AFailedWriteChangesNothingOnDiskOrInMemory) {
    struct Case {
        const char* what;
        std::string file;
        std::string key;
        // Builds the state that must survive. It receives the fixture because the table is made
        // before the loop has reset the directory.
        std::function<void(SaveFilesTest&)> arrange;
        // Returns the outcome of the operation. Where the failure happens on the writer's thread,
        // it also flushes and gives false if either step fails.
        std::function<bool()> attempt;
        // The save is accepted and its durable write fails on the writer's thread (seen at Flush).
        bool failsOnDisk = false;
    };
    std::vector<Case> cases = {
        {"the file's name is taken by a directory", "Blocked.es3", "k",
         [](SaveFilesTest& t) {
             fs::create_directories(t.File("Blocked.es3"));
             // Puts a file inside the directory that blocks the name, so the snapshot would show
             // it if the save had cleared the way for itself.
             WriteBytes(t.File("Blocked.es3") / "inside.txt", "someone else's");
         },
         [] { return SaveFiles::Save("k", 1, "Blocked.es3"); }},
        {"the new file is over the file size limit (as on a full disk)", "Big.es3", "big",
         [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("old", "kept", "Big.es3")); },
         [] {
             // The limit object lives until the lambda returns, so it still applies while Flush
             // waits for the writer. It ends there, so the later reads and the next case run
             // without it.
             FileSizeLimit limit(4096);
             return SaveFiles::Save("big", std::string(200000, 'x'), "Big.es3") && SaveFiles::Flush();
         },
         true},
        {"the data directory path is a regular file", std::string(SaveFiles::DefaultFile), "k",
         [](SaveFilesTest& t) { WriteBytes(t.dataDir, "not a directory"); },
         [] { return SaveFiles::Save("k", 1) && SaveFiles::Flush(); }, true},
        {"a replacing string that is not UTF-8", std::string(SaveFiles::DefaultFile), "name",
         [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("name", "Ann")); },
         [] { return SaveFiles::Save("name", std::string("\xff\xfe")); }},
        {"a new string that is not UTF-8", std::string(SaveFiles::DefaultFile), "fresh",
         [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("name", "Ann")); },
         [] { return SaveFiles::Save("fresh", std::string("\xc3")); }},
        {"a to_json that throws", std::string(SaveFiles::DefaultFile), "bomb",
         [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("old", 1)); },
         [] { return SaveFiles::Save("bomb", Exploding{}); }},
        {"a to_json that throws something other than an exception", std::string(SaveFiles::DefaultFile),
         "dud", [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("old", 1)); },
         [] { return SaveFiles::Save("dud", Fizzling{}); }},
        {"a DeleteKey over the file size limit", "Del.es3", "gone",
         [](SaveFilesTest&) {
             // Two values of 8000 bytes, so the file left after deleting one is still above 4096
             // bytes and the rewrite fails. With small values the delete would fit under the
             // limit.
             ASSERT_TRUE(SaveFiles::Save("gone", std::string(8000, 'g'), "Del.es3"));
             ASSERT_TRUE(SaveFiles::Save("stay", std::string(8000, 's'), "Del.es3"));
         },
         [] {
             FileSizeLimit limit(4096);
             return SaveFiles::DeleteKey("gone", "Del.es3") && SaveFiles::Flush();
         },
         true},
    };
    // The same through the direct writer, replacing a record written the same way.
    cases.push_back({"a directly written record over the file size limit", "BigRecord.es3", "stall",
                     [](SaveFilesTest&) {
                         ASSERT_TRUE(SaveFiles::Save("old", "kept", "BigRecord.es3"));
                         ASSERT_TRUE(SaveFiles::Save("stall", MakeStall(1), "BigRecord.es3"));
                     },
                     [] {
                         FileSizeLimit limit(4096);
                         // 500 tags take at least 13 bytes each once quoted and escaped, so the
                         // record is over 6500 bytes against a limit of 4096. The one-tag-pair
                         // record it replaces is far below that.
                         return SaveFiles::Save("stall", MakeStall(2, 500), "BigRecord.es3") &&
                                SaveFiles::Flush();
                     },
                     true});
    cases.push_back({"a directly written record with a string that is not UTF-8", std::string(SaveFiles::DefaultFile),
                     "stall",
                     [](SaveFilesTest&) {
                         ASSERT_TRUE(SaveFiles::Save("old", 1));
                         ASSERT_TRUE(SaveFiles::Save("stall", MakeStall(1)));
                     },
                     [] {
                         Stall bad = MakeStall(2);
                         // The first two bytes of a three-byte UTF-8 sequence. It comes after two
                         // good tags, so the writer meets it when part of the record has already
                         // been written out.
                         bad.tags.push_back("\xe2\x82");
                         return SaveFiles::Save("stall", bad);
                     }});
    // Far deeper than any stack takes a level per call (a value read from a hostile file may be).
    const auto nested = [](int depth) {
        // Builds the value from the inside in a loop: nested(1) is [] and nested(2) is [[]].
        json value = json::array();
        for (int i = 1; i < depth; ++i) value = json::array({std::move(value)});
        return value;
    };
    cases.push_back({"a raw value nested 100000 levels deep", std::string(SaveFiles::DefaultFile), "deep",
                     [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("deep", 1)); },
                     [nested] { return SaveFiles::SaveJson("deep", nested(100000)); }});
    cases.push_back({"a raw value one level deeper than the writer takes",
                     std::string(SaveFiles::DefaultFile), "deep",
                     [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("deep", 1)); },
                     [nested] { return SaveFiles::SaveJson("deep", nested(JsonWriter::MaxJsonDepth + 1)); }});
    cases.push_back({"a directly written record with a field whose to_json throws", std::string(SaveFiles::DefaultFile),
                     "booby", [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("old", 1)); },
                     [] { return SaveFiles::Save("booby", Booby{}); }});
    // A writer callback that does not write exactly one whole value, or throws.
    const auto arrangeWritten = [](SaveFilesTest&) {
        ASSERT_TRUE(SaveFiles::Save("old", 1));
        // Leaves an earlier value under "written", so the failing callbacks below have something
        // that must survive them.
        ASSERT_TRUE(SaveFiles::SaveWith("written", [](JsonWriter& w) { w.WriteString("before"); }));
    };
    cases.push_back({"a writer callback that writes nothing", std::string(SaveFiles::DefaultFile), "written",
                     arrangeWritten, [] { return SaveFiles::SaveWith("written", [](JsonWriter&) {}); }});
    cases.push_back({"a writer callback that writes two values", std::string(SaveFiles::DefaultFile), "written",
                     arrangeWritten, [] {
                         return SaveFiles::SaveWith("written", [](JsonWriter& w) {
                             // Two values in a row would produce a member followed by stray text,
                             // and the file would no longer be valid JSON. SaveWith therefore has
                             // to look at what the callback produced before accepting it.
                             w.WriteInteger(1);
                             w.WriteInteger(2);
                         });
                     }});
    cases.push_back({"a writer callback that leaves an object open", std::string(SaveFiles::DefaultFile), "written",
                     arrangeWritten, [] {
                         return SaveFiles::SaveWith("written", [](JsonWriter& w) {
                             // The object is left without EndObject, which would swallow the
                             // members that follow it in the file.
                             w.BeginObject();
                             w.Name("a");
                             w.WriteInteger(1);
                         });
                     }});
    cases.push_back({"a writer callback that throws", std::string(SaveFiles::DefaultFile), "written", arrangeWritten,
                     [] {
                         return SaveFiles::SaveWith("written", [](JsonWriter& w) {
                             // An array is open at the time of the throw, so the writer's
                             // unfinished output has to be dropped together with the exception.
                             w.BeginArray();
                             throw std::runtime_error("the record changed under the writer");
                         });
                     }});
    cases.push_back({"a writer callback that throws something other than an exception",
                     std::string(SaveFiles::DefaultFile), "written", arrangeWritten, [] {
                         return SaveFiles::SaveWith("written", [](JsonWriter& w) {
                             w.BeginArray();
                             // Not derived from std::exception, so a handler for that type alone
                             // would miss it and the exception would leave SaveWith.
                             throw 42;
                         });
                     }});
    cases.push_back({"a key that is not UTF-8", std::string(SaveFiles::DefaultFile), "\xff",
                     [](SaveFilesTest&) { ASSERT_TRUE(SaveFiles::Save("old", 1)); },
                     [] { return SaveFiles::Save("\xff", MakeStall(1)); }});
    if (::geteuid() != 0)  // root writes through permission bits
        cases.push_back({"the data directory is not writable", "Locked.es3", "k",
                         [](SaveFilesTest& t) {
                             ASSERT_TRUE(SaveFiles::Save("old", 1, "Locked.es3"));
                             // Replaces the permissions with read and execute. The directory can
                             // still be listed and its files opened, but no new file can be
                             // created in it, which replacing a file through a temporary one
                             // needs.
                             fs::permissions(t.dataDir, fs::perms::owner_read | fs::perms::owner_exec);
                         },
                         [] { return SaveFiles::Save("k", 2, "Locked.es3") && SaveFiles::Flush(); }, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same test object serves the whole table, so disk and cache are emptied here to keep
        // one case from leaving anything to the next.
        fs::remove_all(root / "data");
        SaveFiles::ClearCache();
        c.arrange(*this);
        // Taken after arranging and with the queue flushed, so it records the state right before
        // the attempt. Any later difference comes from the failed operation.
        const auto disk = Snapshot(root);
        const std::optional<json> before = SaveFiles::LoadJson(c.key, c.file);
        // In cases that save no "old" key this is empty, and the comparison below then checks that
        // the key is still absent.
        const std::optional<json> oldKey = SaveFiles::LoadJson("old", c.file);

        LogCapture log;
        // The counter runs for the whole process and earlier cases have raised it, so the
        // difference is what counts. Saves refused before they are queued must leave it unchanged.
        const std::uint64_t failedBefore = SaveFiles::FailedWrites();
        EXPECT_FALSE(c.attempt());
        EXPECT_EQ(SaveFiles::FailedWrites() - failedBefore, c.failsOnDisk ? 1u : 0u)
            << "only a durable write that failed counts";
        EXPECT_TRUE(log.HasPart(LogLevel::Error, c.file)) << "the error names the file";
        EXPECT_EQ(Snapshot(root), disk) << "the disk changed: a temporary file left, or the old file touched";
        // Checked once before and once after ClearCache: the first read would show a cache that
        // had kept the rejected value, the second a file that had taken it.
        EXPECT_EQ(SaveFiles::LoadJson(c.key, c.file), before) << "the cached copy kept the failed change";
        EXPECT_EQ(SaveFiles::LoadJson("old", c.file), oldKey);
        SaveFiles::ClearCache();
        EXPECT_EQ(SaveFiles::LoadJson(c.key, c.file), before);
        std::error_code ec;
        // Gives the owner's rights back after the case that removed write permission; without them
        // the next remove_all could not empty the directory. Errors are ignored because the other
        // cases do not need this.
        fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

TEST_F(SaveFilesTest, TemporaryFilesOfDeadWritersAreSweptByTheFirstWrite) {
    // The child exits at once and is then waited for, which yields a process number that no longer
    // belongs to a running process. _exit keeps the child from running the exit handlers it
    // inherited.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    // The parent is running and is a different process from this one, so its number stands for
    // another writer that may still be at work.
    const pid_t alive = ::getppid();
    fs::create_directories(dataDir);
    const std::string stale = fmt::format(".SaveFile.es3.tmp-{}-1", dead);
    // Carries this process's own number, which does belong to a live process. It must be removed
    // all the same, since this process has not yet written here and the file can only be a
    // leftover. It also belongs to Other.es3, so the sweep is not limited to the file being saved.
    const std::string own = fmt::format(".Other.es3.tmp-{}-9", ::getpid());  // an earlier process of this pid
    const std::string live = fmt::format(".SaveFile.es3.tmp-{}-1", alive);
    // Has ".tmp-" in its name but lacks the leading dot and the process number, so a loose match
    // on the name would delete a user's file.
    const std::string lookalike = "SaveFile.es3.tmp-notes";
    for (const std::string& name : {stale, own, live, lookalike}) WriteBytes(dataDir / name, "{\"half\":");

    LogCapture log;
    ASSERT_TRUE(SaveFiles::Save("k", 1));
    // Looked at directly after Save and without a flush, so the sweep must be finished by the time
    // Save returns and cannot be left to the background writer.
    EXPECT_FALSE(fs::exists(dataDir / stale));
    EXPECT_FALSE(fs::exists(dataDir / own));
    EXPECT_TRUE(fs::exists(dataDir / live)) << "a live process may still be writing it";
    EXPECT_TRUE(fs::exists(dataDir / lookalike)) << "not one of ours";
    EXPECT_TRUE(log.HasPart(LogLevel::Info, stale));
}

// ---- unreadable files -----------------------------------------------------------------------

TEST_F(SaveFilesTest, AnUnreadableFileIsLoggedMovedAsideWholeAndTreatedAsAbsent) {
    std::string randomBytes(300, '\0');
    // A fixed seed gives the same 300 bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (char& c : randomBytes) c = static_cast<char>(rng());
    const std::string valid = json({{"money", 123}, {"name", "before the damage"}}).dump();
    // Half of a valid file, the shape left behind by a writer that does not replace the file
    // atomically.
    const std::string truncated = valid.substr(0, valid.size() / 2);
    struct Bytes {
        const char* what;
        std::string bytes;
    };
    // Includes a valid array and a valid string, because a save file has to be an object: text
    // that parses can still be damage. Garbage after a complete object also makes the whole file
    // unreadable, so the reader may not stop at the first closing brace.
    const std::vector<Bytes> damaged = {
        {"truncated", truncated},
        {"zero bytes", ""},
        {"random bytes", randomBytes},
        {"a JSON array", "[1, 2, 3]"},
        {"a JSON string", "\"SaveFile\""},
        {"an object followed by garbage", valid + "}}"},
        {"a string that is not UTF-8", "{\"name\": \"\xff\xfe\"}"},
    };
    struct Discovery {
        const char* what;
        std::function<void()> touch;
    };
    // The results are those for an absent file. Save goes on into a fresh file and DeleteKey
    // succeeds, since the key is no longer there to delete.
    const std::vector<Discovery> discoveries = {
        {"Load", [] { EXPECT_EQ(SaveFiles::Load("money", -1), -1); }},
        {"KeyExists", [] { EXPECT_FALSE(SaveFiles::KeyExists("money")); }},
        {"FileExists", [] { EXPECT_FALSE(SaveFiles::FileExists()); }},
        {"Save", [] { EXPECT_TRUE(SaveFiles::Save("fresh", 1)); }},
        {"DeleteKey", [] { EXPECT_TRUE(SaveFiles::DeleteKey("money")); }},
    };

    for (const Bytes& d : damaged) {
        for (const Discovery& discovery : discoveries) {
            // Seven kinds of damage, five discoveries and two cache states give 70 runs. With a
            // good copy in the cache, the store has to notice that the file changed and must not
            // answer from memory.
            for (const bool cachedBefore : {false, true}) {
                SCOPED_TRACE(fmt::format("{}, found by {}, {}", d.what, discovery.what,
                                         cachedBefore ? "while a good copy was cached" : "on first access"));
                fs::remove_all(dataDir);
                SaveFiles::ClearCache();
                fs::create_directories(dataDir);
                if (cachedBefore) {
                    ASSERT_TRUE(SaveFiles::SaveJson("money", 123));
                    ASSERT_TRUE(SaveFiles::SaveJson("note", "a good copy, cached"));
                    ASSERT_TRUE(SaveFiles::KeyExists("money"));
                    // The good copy has to be on disk before it is overwritten, and the size
                    // comparison in the next line needs the finished file.
                    ASSERT_TRUE(SaveFiles::Flush());
                    ASSERT_NE(fs::file_size(File()), d.bytes.size()) << "same size: an in-place change may go unseen";
                }
                WriteBytes(File(), d.bytes);

                LogCapture log;
                discovery.touch();
                // Exactly one error, although an operation such as Save may look at the file more
                // than once.
                EXPECT_EQ(log.Count(LogLevel::Error), 1u);
                EXPECT_TRUE(log.HasPart(LogLevel::Error, File().string())) << "the error names the file";
                EXPECT_TRUE(log.HasPart(LogLevel::Error, "SaveFile.es3.corrupt-1"));
                const fs::path aside = File("SaveFile.es3.corrupt-1");
                ASSERT_TRUE(fs::exists(aside));
                EXPECT_EQ(ReadBytes(aside), d.bytes) << "the copy is not the whole damaged file";

                // Absent from now on, without further errors.
                log.Clear();
                // For the Save discovery a new file with "fresh" already exists at this point, for
                // the others none does. Both give the same answers for "money".
                EXPECT_FALSE(SaveFiles::KeyExists("money"));
                EXPECT_EQ(SaveFiles::Load("money", -1), -1);
                EXPECT_EQ(log.Count(LogLevel::Error), 0u);

                // The next save makes a fresh file; the copy stays as it was.
                ASSERT_TRUE(SaveFiles::Save("after", 2));
                EXPECT_EQ(ParseFile(File()).count("money"), 0u);
                EXPECT_EQ(SaveFiles::Load("after", 0), 2);
                EXPECT_EQ(ReadBytes(aside), d.bytes);
                EXPECT_TRUE(TemporaryFiles(dataDir).empty());
            }
        }
    }
}

TEST_F(SaveFilesTest, EachCorruptionGetsTheFirstFreeNumberAndEarlierCopiesStay) {
    // Numbers 1 and 3 are taken in advance. The first damage therefore gets 2 and the second 4,
    // which shows that gaps are filled and that an existing copy is not overwritten.
    fs::create_directories(dataDir);
    WriteBytes(File("SaveFile.es3.corrupt-1"), "from an earlier run");
    WriteBytes(File("SaveFile.es3.corrupt-3"), "also from an earlier run");

    WriteBytes(File(), "first damage");
    EXPECT_FALSE(SaveFiles::FileExists());
    EXPECT_EQ(ReadBytes(File("SaveFile.es3.corrupt-2")), "first damage");

    ASSERT_TRUE(SaveFiles::Save("k", 1));
    // Longer than the file just saved, so the change of size gives the rewrite away even though it
    // is made in place.
    WriteBytes(File(), "second damage, longer than the good file");
    EXPECT_FALSE(SaveFiles::KeyExists("k"));
    EXPECT_EQ(ReadBytes(File("SaveFile.es3.corrupt-4")), "second damage, longer than the good file");

    EXPECT_EQ(ReadBytes(File("SaveFile.es3.corrupt-1")), "from an earlier run");
    EXPECT_EQ(ReadBytes(File("SaveFile.es3.corrupt-3")), "also from an earlier run");
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SaveFilesTest, SomethingOtherThanARegularFileIsLeftAloneAndNotWrittenOver) {
    // A link to a valid save file elsewhere must not be followed out of the data directory.
    WriteBytes(root / "elsewhere.es3", R"({"money": 999})");
    fs::create_directories(dataDir);
    // The target is a valid save file with money 999, so a load that followed the link would
    // return 999 and not the default -1.
    fs::create_symlink(root / "elsewhere.es3", File("Link.es3"));
    fs::create_directory(File("Dir.es3"));

    for (const char* name : {"Link.es3", "Dir.es3"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(SaveFiles::Load("money", -1, name), -1);
        EXPECT_FALSE(SaveFiles::FileExists(name));
        // Refused at the call itself and not at a later flush. Replacing the name would destroy
        // the link or collide with the directory.
        EXPECT_FALSE(SaveFiles::Save("money", 1, name));
        EXPECT_FALSE(SaveFiles::DeleteKey("money", name));
        EXPECT_GE(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.HasPart(LogLevel::Error, name));
    }
    EXPECT_TRUE(fs::is_symlink(File("Link.es3")));
    EXPECT_TRUE(fs::is_directory(File("Dir.es3")));
    // The target outside the data directory still has its bytes, so neither the save nor the
    // delete went through the link.
    EXPECT_EQ(ReadBytes(root / "elsewhere.es3"), R"({"money": 999})");
    EXPECT_EQ(Names(dataDir), (std::vector<std::string>{"Dir.es3", "Link.es3"}));
}

// ---- unsafe names ---------------------------------------------------------------------------

TEST_F(SaveFilesTest, UnsafeFileNamesAreRefusedAndTouchNothing) {
    // A valid save file where "../x.es3" would lead.
    WriteBytes(root / "x.es3", R"({"k": 5})");
    // The data directory does not exist yet, so this snapshot would also reveal a refused call
    // that had created it.
    const auto before = Snapshot(root);

    // The NUL name is built with an explicit length of 12, because a string made from the bare
    // literal would end at "nul" and be a harmless name. 129 characters is one past the limit; 128
    // is accepted below. Among the byte sequences, C0 AE is an overlong form of a dot, ED A0 80
    // encodes the surrogate U+D800, and F4 90 80 80 would be U+110000, just past the last code
    // point.
    const std::vector<std::string> unsafe = {
        "",
        ".",
        "..",
        "../x.es3",
        "a/b.es3",
        "/etc/passwd",
        "sub/",
        "back\\slash.es3",
        "a..b.es3",
        ".hidden.es3",
        std::string("nul\0byte.es3", 12),
        std::string(129, 'a'),
        // A control character would break the log lines that name the file.
        "new\nline.es3",
        "carriage\rreturn.es3",
        "tab\t.es3",
        "\x01.es3",
        "escape\x1b[31m.es3",
        "delete\x7f.es3",
        // Not UTF-8, as keys must be.
        "\xff.es3",
        "cut short\xc3",
        "overlong\xc0\xae.es3",
        "surrogate\xed\xa0\x80.es3",
        "past the last code point\xf4\x90\x80\x80.es3",
    };
    for (const std::string& name : unsafe) {
        SCOPED_TRACE(fmt::format("name \"{}\" ({} characters)", name, name.size()));
        EXPECT_FALSE(SaveFiles::IsSafeFileName(name));
        // Opened after IsSafeFileName, so the count of nine below covers the nine operations that
        // follow it, each of which has to log its own refusal.
        LogCapture log;
        EXPECT_FALSE(SaveFiles::Save("k", 1, name));
        EXPECT_FALSE(SaveFiles::SaveJson("k", 1, name));
        EXPECT_EQ(SaveFiles::Load("k", -1, name), -1);
        int existing = -1;
        EXPECT_FALSE(SaveFiles::LoadInto("k", existing, name));
        EXPECT_FALSE(SaveFiles::LoadJson("k", name).has_value());
        EXPECT_FALSE(SaveFiles::KeyExists("k", name));
        EXPECT_FALSE(SaveFiles::FileExists(name));
        EXPECT_FALSE(SaveFiles::DeleteKey("k", name));
        EXPECT_FALSE(SaveFiles::DeleteFile(name));
        EXPECT_EQ(log.Count(LogLevel::Error), 9u) << "each refusal is logged";
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "unsafe file name"));
        for (const std::string& message : log.Messages(LogLevel::Error))
            EXPECT_TRUE(IsValidUtf8(message) && message.find_first_of("\n\r\t\x1b") == std::string::npos)
                << "the name is logged as it is: " << message;
        // Compared inside the loop so that the trace names the one input that changed something.
        EXPECT_EQ(Snapshot(root), before) << "something was created, changed or removed";
    }

    // The near neighbours of the refused names: single dots inside, a trailing dot, spaces, valid
    // multi-byte characters and exactly 128 characters. They are written to disk as well, to show
    // that the file system takes what the rule allows.
    const std::vector<std::string> safe = {
        "SaveFile.es3", "SaveFile_Ice Cream.es3", "ResourceProducers_0.es3",
        "a.b.c",        std::string(128, 'a'),    "snapshot-2024-05-01",
        "x.",           "Zuckerwatte\xc3\xbc",    "Karussell \xf0\x9f\x8e\xa0.es3",
        "~tilde.es3",
    };
    for (const std::string& name : safe) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SaveFiles::IsSafeFileName(name));
        EXPECT_TRUE(SaveFiles::Save("k", 1, name));
        EXPECT_TRUE(SaveFiles::Flush());
        EXPECT_TRUE(fs::exists(File(name)));
    }
}

// ---- outside changes ------------------------------------------------------------------------

TEST_F(SaveFilesTest, ChangesMadeOutsideAreSeenOnTheNextAccess) {
    ASSERT_TRUE(SaveFiles::Save("k", 1));
    ASSERT_EQ(SaveFiles::Load("k", 0), 1);

    // Rewritten in place (same inode, new size).
    WriteBytes(File(), R"({"k": 22, "extra": "from a tool"})");
    EXPECT_EQ(SaveFiles::Load("k", 0), 22);
    ASSERT_TRUE(SaveFiles::Save("n", 5));
    // The save of "n" started from the rewritten content: "k" is 22 and "extra" is kept. Merging
    // into the cached copy would have brought back 1 and dropped "extra".
    EXPECT_EQ(ParseFile(File()), json({{"k", 22}, {"extra", "from a tool"}, {"n", 5}}))
        << "a save merges into what is on disk, not into a stale copy";

    // Replaced by another file of the same size.
    const std::string same = json({{"k", 33}, {"extra", "from a tool"}, {"n", 5}}).dump() + "\n";
    // Makes sure that the size cannot be what reveals the replacement; the store has to recognise
    // a different file behind the same name.
    ASSERT_EQ(same.size(), fs::file_size(File()));
    WriteBytes(root / "replacement", same);
    // Rename puts another inode in place in one step, unlike WriteBytes, which keeps the inode.
    // Both kinds of outside change have to be noticed.
    fs::rename(root / "replacement", File());
    EXPECT_EQ(SaveFiles::Load("k", 0), 33);

    // Removed.
    fs::remove(File());
    EXPECT_FALSE(SaveFiles::FileExists());
    EXPECT_EQ(SaveFiles::Load("k", 0), 0);
    ASSERT_TRUE(SaveFiles::Save("m", 6));
    // Just "m" is in the file, so a save after an outside removal starts from an empty object.
    EXPECT_EQ(ParseFile(File()), json({{"m", 6}})) << "the removed content came back from the cache";
}

// ---- keys written directly, through nlohmann, and by other writers ---------------------------

TEST_F(SaveFilesTest, KeysSavedDirectlyAndThroughNlohmannShareOneFile) {
    const Visitor visitor{"Ann", 250, 0.75f, Mood::Happy, {3, 1, 4}};
    const std::map<std::string, int> prices{{"IceCream", 5}, {"Popcorn", 3}};
    // Not const, because the test changes one entry further down and saves the map a second time.
    std::map<std::string, Stall> stalls{{"north", MakeStall(1)}, {"south", MakeStall(2)}};
    ASSERT_TRUE(SaveFiles::Save("stall", MakeStall(3)));      // a record, directly
    ASSERT_TRUE(SaveFiles::Save("stalls", stalls));           // a map of records, directly
    ASSERT_TRUE(SaveFiles::Save("visitor", visitor));         // nlohmann's to_json
    ASSERT_TRUE(SaveFiles::SaveJson("raw", {{"z", 1}, {"a", {true, nullptr}}}));
    ASSERT_TRUE(SaveFiles::Save("count", 7));
    ASSERT_TRUE(SaveFiles::Save("prices", prices));
    // A key with quotes, a newline and a two-byte character, so keys have to be escaped in the
    // file and matched in decoded form when they are looked up.
    ASSERT_TRUE(SaveFiles::Save("say \"hi\"\n\xc3\xbc", std::string("odd key")));

    json want = {{"stall", Expected(MakeStall(3))}, {"stalls", Expected(stalls)}, {"visitor", visitor},
                 {"raw", {{"z", 1}, {"a", {true, nullptr}}}}, {"count", 7}, {"prices", prices},
                 {"say \"hi\"\n\xc3\xbc", "odd key"}};
    EXPECT_EQ(ParseFile(File()), want);

    // Saving one key again changes that key only, on disk and in the cache.
    stalls["south"].tags.push_back("new");
    ASSERT_TRUE(SaveFiles::Save("stalls", stalls));
    ASSERT_TRUE(SaveFiles::Save("visitor", Visitor{"Bo", 1, 0.5f, Mood::Calm, {}}));
    want["stalls"] = Expected(stalls);
    // Assigned through to_json, which is the route that the saved Visitor took as well. The other
    // members of want stay untouched and must still match the file.
    want["visitor"] = Visitor{"Bo", 1, 0.5f, Mood::Calm, {}};
    EXPECT_EQ(ParseFile(File()), want);

    // The cache is read first and the file second, with the same expectations, so a value
    // remembered differently from how it was written would fail in one of the two rounds.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "read from the file" : "read from the cache");
        if (fromFile) SaveFiles::ClearCache();
        EXPECT_EQ(SaveFiles::Load("stall", Stall{}), MakeStall(3));
        EXPECT_EQ(SaveFiles::Load("stalls", std::map<std::string, Stall>{}), stalls);
        EXPECT_EQ(SaveFiles::Load("visitor", Visitor{}), (Visitor{"Bo", 1, 0.5f, Mood::Calm, {}}));
        EXPECT_EQ(SaveFiles::Load("count", 0), 7);
        EXPECT_EQ(SaveFiles::Load("prices", std::map<std::string, int>{}), prices);
        EXPECT_EQ(SaveFiles::Load("say \"hi\"\n\xc3\xbc", ""), "odd key");
        for (const auto& [key, value] : want.items()) EXPECT_EQ(SaveFiles::LoadJson(key), value) << key;
        Stall existing;
        EXPECT_TRUE(SaveFiles::LoadInto("stall", existing));
        EXPECT_EQ(existing, MakeStall(3));
    }
}

TEST_F(SaveFilesTest, ADescribedRecordLoadsByItsDescription) {
    ASSERT_TRUE(SaveFiles::Save("stall", MakeStall(1)));
    // Wrong types give the default and an error, as for any other value.
    {
        LogCapture log;
        // The member holds an object, so reading it as an int or as a list has to fall back to the
        // default, and each attempt logs one error.
        EXPECT_EQ(SaveFiles::Load("stall", 5), 5);
        EXPECT_EQ(SaveFiles::Load("stall", std::vector<int>{9}), std::vector<int>{9});
        EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    }
    // A described record from an older file takes defaults for the fields it lacks (not the
    // values it had: the read starts from a fresh record).
    WriteBytes(File(), R"({"stall": {"name": "Old", "tags": ["a"]}})");
    Stall existing = MakeStall(7);
    ASSERT_TRUE(SaveFiles::LoadInto("stall", existing));
    // The price is the default 1.5 and not the 1.75 of MakeStall(7), and its keeper is gone too,
    // although the file mentions neither.
    EXPECT_EQ(existing, (Stall{"Old", 1.5f, {"a"}, std::nullopt, {}}));
    // A null optional and a present one.
    WriteBytes(File(), R"({"stall": {"keeper": null}, "other": {"keeper": {"name": "K"}}})");
    // The default passed here has a keeper, since 1 is odd. An empty result therefore comes from
    // the null in the file and not from the fallback.
    EXPECT_EQ(SaveFiles::Load("stall", MakeStall(1)).keeper, std::nullopt);
    EXPECT_EQ(SaveFiles::Load("other", Stall{}).keeper, (Visitor{"K", 10, 1.0f, Mood::Calm, {}}));
}

TEST_F(SaveFilesTest, ADescribedRecordIsReadStrictlyAndAsAWholeValue) {
    const struct {
        const char* what;
        const char* stall;  // the saved value
        // Messages carry the path to the fault: the 3 in the list of tags is reported as tags[1],
        // counting from zero.
        const char* error;  // part of the logged reason
    } cases[] = {
        {"a field of the wrong kind", R"({"name": "A", "price": "cheap"})", "price: expected a number, got a string"},
        {"a member that is no field", R"({"name": "A", "prize": 2})", "prize: unknown field"},
        {"an element of the wrong kind", R"({"tags": ["a", 3]})", "tags[1]: expected a string, got an integer"},
        {"not an object", R"([1, 2])", "expected an object, got an array"},
    };
    fs::create_directories(dataDir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(File(), std::string(R"({"stall": )") + c.stall + "}");
        LogCapture log;
        EXPECT_EQ(SaveFiles::Load("stall", MakeStall(4)), MakeStall(4)) << "the whole value falls back";
        Stall existing = MakeStall(5);
        EXPECT_FALSE(SaveFiles::LoadInto("stall", existing));
        // In the first and third rows a good value comes before or beside the bad one, so a reader
        // that filled the caller's object as it went would leave traces here.
        EXPECT_EQ(existing, MakeStall(5)) << "left exactly as it was";
        EXPECT_TRUE(log.HasPart(LogLevel::Error, c.error));
        EXPECT_TRUE(log.HasPart(LogLevel::Error, "cannot be read as Stall"));
    }
    // Lists, optionals, shared pointers and maps of described records are read by description too.
    const std::vector<Stall> list{MakeStall(1), MakeStall(2)};
    ASSERT_TRUE(SaveFiles::Save("list", list));
    ASSERT_TRUE(SaveFiles::Save("maybe", std::optional<Stall>(MakeStall(3))));
    ASSERT_TRUE(SaveFiles::Save("shared", std::make_shared<Stall>(MakeStall(4))));
    ASSERT_TRUE(SaveFiles::Save("none", std::shared_ptr<Stall>()));
    SaveFiles::ClearCache();
    EXPECT_EQ(SaveFiles::Load("list", std::vector<Stall>{}), list);
    EXPECT_EQ(SaveFiles::Load("maybe", std::optional<Stall>{}), MakeStall(3));
    const auto shared = SaveFiles::Load("shared", std::shared_ptr<Stall>{});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(*shared, MakeStall(4));
    // The default is a real object, so a null result shows that the stored null was read as a
    // value of its own and not treated as a missing key.
    EXPECT_EQ(SaveFiles::Load("none", std::make_shared<Stall>()), nullptr) << "null is no record";
}

TEST_F(SaveFilesTest, AWriterCallbackSavesItsTextAsWritten) {
    ASSERT_TRUE(SaveFiles::Save("before", 1));
    // Inside an object the callback gives a Name before each value, and it closes what it opened
    // in reverse order, so that one complete value is left at the end.
    ASSERT_TRUE(SaveFiles::SaveWith("form", [](JsonWriter& w) {
        w.BeginObject();
        w.Name("pairs");
        w.BeginArray();
        for (int i = 0; i < 2; ++i) {
            w.BeginObject();
            w.Name("Key");
            w.WriteInteger(i);
            w.Name("Value");
            w.WriteString(i == 0 ? "zero" : "one");
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }));
    const std::string text = R"({"pairs":[{"Key":0,"Value":"zero"},{"Key":1,"Value":"one"}]})";
    // Searches the raw bytes for the exact text. A store that parsed the value and wrote it again
    // could change the order or spacing and would still pass a comparison of parsed values.
    EXPECT_NE(ReadBytes(File()).find(R"("form":)" + text), std::string::npos) << "the text goes in as written";
    EXPECT_EQ(SaveFiles::LoadJson("form"), json::parse(text));
    EXPECT_EQ(SaveFiles::Load("before", 0), 1);

    // Inside a batch it waits for the batch, like any save.
    {
        SaveFiles::Batch batch;
        ASSERT_TRUE(SaveFiles::SaveWith("form", [](JsonWriter& w) { w.Write(MakeStall(2)); }));
        // ParseFile flushes first and still finds the old text, so Flush does not push out what an
        // open batch is holding back.
        EXPECT_EQ(ParseFile(File())["form"], json::parse(text)) << "not written yet";
        EXPECT_EQ(SaveFiles::Load("form", Stall{}), MakeStall(2)) << "but read back already";
    }
    // The batch closed at the brace above and wrote its value, so the load after clearing the
    // cache has to find the new record.
    SaveFiles::ClearCache();
    EXPECT_EQ(SaveFiles::Load("form", Stall{}), MakeStall(2));
}

TEST_F(SaveFilesTest, ACachedValueReadsAsTheFileWould) {
    // Non-finite numbers are written as null; the cache must not remember them otherwise.
    ASSERT_TRUE(SaveFiles::SaveJson("raw", std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(SaveFiles::Save("direct", std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(SaveFiles::Save("float", 0.1f));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "read from the file" : "read from the cache");
        if (fromFile) SaveFiles::ClearCache();
        EXPECT_EQ(SaveFiles::LoadJson("raw"), json(nullptr));
        EXPECT_EQ(SaveFiles::LoadJson("direct"), json(nullptr));
        LogCapture log;
        // The stored null is not a number, so the default comes back with an error, in the cached
        // round as well as in the one from the file.
        EXPECT_EQ(SaveFiles::Load("direct", 2.5), 2.5);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_EQ(SaveFiles::Load("float", 0.0f), 0.1f);
    }
    // The float 0.1f appears as 0.1 and not as its expansion in double, about 0.10000000149, so
    // the writer picks the digits that a float needs.
    EXPECT_EQ(ParseFile(File()), json({{"raw", nullptr}, {"direct", nullptr}, {"float", 0.1}}));
}

TEST_F(SaveFilesTest, KeysFromAnotherWritersFileKeepTheirValueAndTheirText) {
    // Sixty levels that alternate between arrays and objects. Three levels would give [{"d":[0]}];
    // the second loop runs backwards so that the closing brackets match.
    std::string deep;
    for (int i = 0; i < 60; ++i) deep += i % 2 ? "{\"d\":" : "[";
    deep += "0";
    for (int i = 59; i >= 0; --i) deep += i % 2 ? "}" : "]";
    struct Outside {
        const char* what;
        std::string bytes;
        std::vector<std::string> kept;  // spellings that must survive a save of another key
    };
    // These rows are aimed at a scanner that finds the end of a value without converting it:
    // brackets and escaped quotes inside strings, spaces in containers, and numbers such as a
    // 30-digit integer that would lose digits if parsed and printed. For a key given twice the
    // last value counts, as it does in json::parse, which supplies the expected result.
    const std::vector<Outside> files = {
        {"pretty-printed with CRLF and tabs", "{\r\n\t\"a\" : [ 1 , 2 ],\r\n\t\"b\":{ \"x\" : \"}]\\\"\" }\r\n}\r\n",
         {"[ 1 , 2 ]", "{ \"x\" : \"}]\\\"\" }"}},
        {"keys with escapes", R"({"say \"hi\"": 1, "\u00fc": 2, "back\\slash": 3, "": 4, "\u0041": 5})",
         {R"("\u00fc":2)", R"("\u0041":5)"}},
        {"strings holding brackets, commas, colons and escaped quotes",
         R"({"s": "a,b}c]d\"e{f[:", "t": ["]", "}", "\\", "\""], "u": {"k,}": "v:]"}})",
         {R"("a,b}c]d\"e{f[:")", R"(["]", "}", "\\", "\""])"}},
        {"numbers of every spelling",
         R"({"e": 1.5E+3, "n": -0.0, "big": 123456789012345678901234567890, "i": -9223372036854775808, "u": 18446744073709551615, "f": 1e-7})",
         {"1.5E+3", "123456789012345678901234567890", "1e-7"}},
        {"literals and empty containers", R"({"t":true,"f":false,"z":null,"o":{ },"a":[ ],"s":""})", {"{ }", "[ ]"}},
        {"deep nesting", "{\"deep\": " + deep + ", \"after\": 1}", {deep}},
        {"a byte order mark", "\xEF\xBB\xBF{\"k\": [1, 2]}", {"[1, 2]"}},
        {"a key given twice (the last one counts)", R"({"k": [1], "k": [2, 3]})", {"[2, 3]"}},
        {"an empty object with spaces", " {  }\n", {}},
        {"no spaces at all", R"({"first":"x","last":12})", {}},
        {"UTF-8 in keys and values, raw and escaped",
         "{\"Gr\xc3\xbc\xc3\x9f" "e\": \"\xf0\x9f\x8e\xa1\", \"summer\": \"\\u00e9t\\u00e9\"}", {"\"\\u00e9t\\u00e9\""}},
    };
    for (const Outside& f : files) {
        SCOPED_TRACE(f.what);
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        SaveFiles::ClearCache();
        WriteBytes(File(), f.bytes);
        // nlohmann parses the same bytes, so the expected keys and values come from an independent
        // reader.
        const json want = json::parse(f.bytes);

        LogCapture log;
        for (const auto& [key, value] : want.items()) {
            EXPECT_TRUE(SaveFiles::KeyExists(key)) << key;
            EXPECT_EQ(SaveFiles::LoadJson(key), value) << key;
        }
        EXPECT_FALSE(SaveFiles::KeyExists("added"));

        ASSERT_TRUE(SaveFiles::Save("added", MakeStall(1)));
        json withAdded = want;
        withAdded["added"] = Expected(MakeStall(1));
        // Adding a key rewrites the whole file, and that is when the text of the other members
        // could get lost.
        const std::string rewritten = ReadBytes(File());
        EXPECT_EQ(json::parse(rewritten), withAdded) << rewritten;
        for (const std::string& spelling : f.kept)
            EXPECT_NE(rewritten.find(spelling), std::string::npos) << "re-serialised: " << spelling << " in " << rewritten;

        if (!want.empty()) {
            // nlohmann keeps object members sorted by key, so this is the smallest key and not
            // necessarily the first one in the file. The delete may therefore hit a member in the
            // middle. An empty object has no member to delete and skips this step.
            const std::string first = want.begin().key();
            ASSERT_TRUE(SaveFiles::DeleteKey(first));
            withAdded.erase(first);
            EXPECT_EQ(ParseFile(File()), withAdded);
        }
        SaveFiles::ClearCache();
        for (const auto& [key, value] : withAdded.items()) EXPECT_EQ(SaveFiles::LoadJson(key), value) << key;
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        EXPECT_FALSE(fs::exists(File("SaveFile.es3.corrupt-1"))) << "a valid file was taken for a damaged one";
    }
}

// ---- crashes --------------------------------------------------------------------------------

struct CrashRecord {
    // Determines the payload completely, so a reader can rebuild the expected record from the
    // version alone and detect a mixture of two versions.
    int version = 0;
    std::vector<int> payload;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(CrashRecord, version, payload)
};

// Grows with the version (wrapping so the files stay small), so versions differ in size.
CrashRecord MakeCrashRecord(int version) {
    CrashRecord record;
    record.version = version;
    // Version 1 has 87 numbers, version 40 has 1530 and version 41 drops back to 67, because 41 *
    // 37 = 1517 wraps to 17. A short record after a long one would expose a file overwritten in
    // place with an old tail left behind.
    const int length = 50 + (version * 37) % 1500;
    for (int i = 0; i < length; ++i) record.payload.push_back(version * 31 + i);
    return record;
}

TEST_F(SaveFilesTest, AWriterKilledAtAnyMomentLeavesOneCompleteVersion) {
    constexpr int kills = 100;
    const char* file = "Crash.es3";
    ASSERT_TRUE(SaveFiles::Save("constant", "survives every crash", file));
    SaveFiles::ClearCache();

    std::mt19937 rng(2024);
    // Up to 20 milliseconds after the child is ready, so that the kills fall at different points
    // of its writing loop.
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    int lastVersion = 0;
    int killedMidWrite = 0;  // rounds that left a temporary file: the kill hit a write
    for (int round = 0; round < kills; ++round) {
        const testsupport::KilledChild child =
            testsupport::KillWhenReadyAfter(std::chrono::microseconds(delayMicros(rng)), [&](int ready) {
                // Continues from the version the previous child left on disk, which is what makes
                // the versions rise from round to round.
                int version = SaveFiles::Load<CrashRecord>("record", {}, file).version;
                SaveFiles::Save("record", MakeCrashRecord(++version), file);
                // Ready after the first save, so every round moves on however loaded the machine is.
                if (::write(ready, "s", 1) != 1) ::_exit(2);
                // Runs until the signal arrives. The child has no normal way out, so an exit with
                // a status means that something failed.
                for (;;) SaveFiles::Save("record", MakeCrashRecord(++version), file);
            });
        ASSERT_TRUE(child.started) << "the writer of round " << round << " never saved";
        ASSERT_TRUE(child.killedBySignal)
            << "the writer stopped by itself in round " << round << " (status " << child.status << ")";

        SCOPED_TRACE(fmt::format("after kill {}", round));
        json onDisk;
        // A parse error here means that the kill left an incomplete file under the real name.
        // ASSERT stops the test, because the following checks need a parsed object.
        ASSERT_NO_THROW(onDisk = ParseFile(dataDir / file));
        ASSERT_TRUE(onDisk.is_object());
        EXPECT_EQ(onDisk.value("constant", ""), "survives every crash");
        // A save is accepted before it is on disk, so the record may be missing if the kill came
        // before the first write.
        if (onDisk.contains("record")) {
            const int version = onDisk["record"]["version"].get<int>();
            EXPECT_EQ(onDisk["record"].get<CrashRecord>().payload, MakeCrashRecord(version).payload)
                << "version " << version << " is not complete";
            // Equal is allowed, because a child can be killed before any of its own versions
            // reached the file.
            EXPECT_GE(version, lastVersion) << "the file went back to an older version";
            lastVersion = version;
        }
        const auto names = Names(dataDir);
        const size_t temps = TemporaryFiles(dataDir).size();
        // A killed writer can leave one temporary file, and the first write of the next child
        // removes it. The number therefore stays at one at most and does not grow with the rounds.
        EXPECT_LE(temps, 1u) << "stale temporary files pile up";
        killedMidWrite += temps > 0 ? 1 : 0;
        for (const std::string& name : names) EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
    }
    EXPECT_GE(lastVersion, kills) << "every writer finished at least one write";
    // At least 5 of the 100 kills must have left a temporary file. Without this bound the test
    // could pass with kills that all fell between two writes.
    EXPECT_GE(killedMidWrite, kills / 20) << "few kills hit a write; the test proves little";

    // This process sees what the writers left; the next process to write sweeps the temporary
    // file of the last one.
    EXPECT_EQ(SaveFiles::Load<CrashRecord>("record", {}, file).version, lastVersion);
    // Run in a child because the sweep belongs to a process's first write, and this process
    // already made its own when it saved "constant".
    EXPECT_TRUE(testsupport::RunInChild([&] { return SaveFiles::Save("after", 1, file) && SaveFiles::Flush(); }));
    EXPECT_TRUE(TemporaryFiles(dataDir).empty());
    EXPECT_EQ(SaveFiles::Load("after", 0, file), 1);
    // Goes into the test report, so one can see how much writing and how many hits a run really
    // had.
    RecordProperty("versions_written", lastVersion);
    RecordProperty("kills_mid_write", killedMidWrite);
}

}  // namespace

TEST_F(SaveFilesTest, ABatchWritesEachTouchedFileOnceAtItsEnd) {
    const fs::path path = dataDir / "Batch.es3";
    {
        SaveFiles::Batch batch;
        // The batch touches two files, this one and the default one, so closing it has to write
        // both.
        EXPECT_TRUE(SaveFiles::Save("a", 1, "Batch.es3"));
        EXPECT_TRUE(SaveFiles::Save("b", std::string("two"), "Batch.es3"));
        EXPECT_TRUE(SaveFiles::Save("c", 3));
        EXPECT_FALSE(fs::exists(path)) << "nothing is written while the batch is open";
        EXPECT_EQ(SaveFiles::Load("a", 0, "Batch.es3"), 1) << "but the values read back already";
        {
            SaveFiles::Batch inner;
            // Deletes a key that the outer batch has set but not yet written, so the change has to
            // be applied to the pending content.
            SaveFiles::DeleteKey("b", "Batch.es3");
        }
        EXPECT_FALSE(fs::exists(path)) << "an inner batch leaves the writing to the outer one";
    }
    SaveFiles::ClearCache();
    const json onDisk = ParseFile(path);
    // Just "a" is left: "b" was set and deleted within the batch and does not appear in the file.
    EXPECT_EQ(onDisk, json({{"a", 1}}));
    EXPECT_EQ(SaveFiles::Load("c", 0), 3);
}

TEST_F(SaveFilesTest, ABatchWhoseWriteFailsSaysSoAndForgetsWhatItHeld) {
    ASSERT_TRUE(SaveFiles::Save("kept", 1, "Batch.es3"));
    // The file has to be on disk before the test swaps it for a directory; a write still in the
    // queue could otherwise arrive after the swap.
    ASSERT_TRUE(SaveFiles::Flush());
    // Declared in the scope of the whole test because it is committed by hand, so that the results
    // of Commit and Flush can be looked at one after the other.
    SaveFiles::Batch batch;
    SaveFiles::Save("lost", 2, "Batch.es3");
    // The target becomes a directory: the batch's write cannot replace it.
    fs::remove(dataDir / "Batch.es3");
    fs::create_directory(dataDir / "Batch.es3");
    // The commit hands the file to the writer; the flush tells how its write went.
    EXPECT_TRUE(batch.Commit());
    EXPECT_FALSE(SaveFiles::Flush());
    // The value was readable while the batch held it, and it must be dropped once its write has
    // failed, or the store would keep offering data that will be gone after a restart.
    EXPECT_FALSE(SaveFiles::KeyExists("lost", "Batch.es3")) << "memory matches the disk again";
    EXPECT_TRUE(batch.Commit()) << "a second commit owes nothing";
    // Flush reports failures since the previous flush, so the one already reported does not turn
    // up a second time.
    EXPECT_TRUE(SaveFiles::Flush()) << "and nothing failed since the last flush";
}
