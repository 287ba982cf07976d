/*
 * Compares the text JsonWriter produces with what nlohmann makes of the same values. Make pairs
 * the two forms in a Case, ExpectSameAsNlohmann parses the writer's text, and Difference walks
 * both trees and names the first place where they part. Described records get their reference form
 * from an adl_serializer built here as a DOM. Since parsed objects lose the order of their
 * members, order and spelling are checked against literal text instead. Further tests cover forms,
 * hand-written structure, refused input and exact round trips of numbers.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tsl/ordered_map.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/FieldReader.h"
#include "engine/data/JsonWriter.h"

using namespace engine;
using nlohmann::json;

namespace {

// The gaps matter: Happy is 3 although it stands second, so writing a position instead of the
// value would show.
enum class Mood { Calm = 0, Happy = 3, Angry = 7 };
// 200 does not fit a signed byte, where the same bits mean -56, so the number has to go out as
// unsigned.
enum class Small : uint8_t { A = 1, B = 200 };
// The opposite case: -5 taken as an unsigned byte would come out as 251.
enum class Signed : int8_t { Low = -5, High = 100 };
// An unscoped enum converts to int by itself, so it could be taken for a plain integer; either way
// its number is expected.
enum Plain { PlainZero, PlainOne, PlainTwo };

// An enum saved by name through its own to_json: the writer must not write its number.
enum class Named { North, South };
// Has to stay in the namespace of Named, because nlohmann finds it by argument-dependent lookup.
void to_json(json& j, Named n) { j = n == Named::North ? "north" : "south"; }

// No description, a hand-written to_json that does not follow the fields one to one.
struct Opaque {
    int a = 0;
    int b = 0;
    bool operator==(const Opaque&) const = default;
};
// {2, 3} becomes {"sum": 5, "parts": [2, 3]}. Neither key is a field name, so a writer that went
// by the fields instead of this function could not match it.
void to_json(json& j, const Opaque& o) { j = json{{"sum", o.a + o.b}, {"parts", {o.a, o.b}}}; }

// A plain nlohmann record, without a description.
struct Legacy {
    std::string label;
    double weight = 0;
#ifdef __clang__
// The macro also defines from_json, which these writer tests never call.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#endif
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Legacy, label, weight)
#ifdef __clang__
#pragma clang diagnostic pop
#endif
};

// The plain described record that most tests build on. Describe takes whatever visitor it is
// given, so one list of fields serves the writer, the field reader and the reference Builder
// below. Its order is the order of the written text. The defaulted comparison is exact, floats
// included, so round trips must not lose a bit.
struct Ride {
    std::string name;
    int seats = 0;
    float speed = 0;
    bool open = false;
    Mood mood = Mood::Calm;
    bool operator==(const Ride&) const = default;
    static void Describe(auto& f) {
        f("name", &Ride::name)("seats", &Ride::seats)("speed", &Ride::speed)("open", &Ride::open)("mood", &Ride::mood);
    }
};

// Nests Ride in each way a record can hold one here: directly, in a vector and in an optional. The
// doubles sit in optionals because null is a legal element there.
struct Area {
    std::string title;
    std::vector<Ride> rides;
    Ride flagship;
    std::map<std::string, int> prices;
    std::optional<int> capacity;
    std::optional<Ride> planned;
    std::vector<std::optional<double>> readings;
    bool operator==(const Area&) const = default;
    static void Describe(auto& f) {
        f("title", &Area::title)("rides", &Area::rides)("flagship", &Area::flagship)("prices", &Area::prices)(
            "capacity", &Area::capacity)("planned", &Area::planned)("readings", &Area::readings);
    }
};

// Fields of every other kind: types without a description, raw JSON, ordered and unordered
// maps, fixed arrays, enums of several underlying types.
struct Mixed {
    // Some of these fields the writer can write by itself and others have to go through nlohmann,
    // all within one object, so commas and names must come out right across the change.
    Opaque opaque;
    Legacy legacy;
    json raw;
    tsl::ordered_map<std::string, int> ordered;
    std::unordered_map<std::string, Ride> byName;
    std::map<int, std::string> byNumber;  // not string keys: nlohmann writes pairs
    std::array<int, 3> triple{};
    // Its elements are proxies, not bool, so code that is generic over the element type can easily
    // miss them.
    std::vector<bool> flags;
    Small small = Small::A;
    Signed sign = Signed::Low;
    Plain plain = PlainZero;
    Named named = Named::North;
    unsigned char byte = 0;
    int64_t big = 0;
    uint64_t huge = 0;
    static void Describe(auto& f) {
        f("opaque", &Mixed::opaque)("legacy", &Mixed::legacy)("raw", &Mixed::raw)("ordered", &Mixed::ordered)(
            "byName", &Mixed::byName)("byNumber", &Mixed::byNumber)("triple", &Mixed::triple)("flags", &Mixed::flags)(
            "small", &Mixed::small)("sign", &Mixed::sign)("plain", &Mixed::plain)("named", &Mixed::named)(
            "byte", &Mixed::byte)("big", &Mixed::big)("huge", &Mixed::huge);
    }
};

// Private fields behind a public description: the writer must still reach them.
class Secretive {
public:
    // ReadBack starts from T out{}, so a default constructor has to exist beside the one taking a
    // value.
    Secretive() = default;
    explicit Secretive(int v) : hidden(v) {}
    int Hidden() const { return hidden; }
    // As a member, Describe may form the pointer to the private field. Access is checked where the
    // pointer is formed, so a visitor that receives it can use it from outside.
    static void Describe(auto& f) { f("hidden", &Secretive::hidden); }

private:
    int hidden = 0;
};

// Derived from a described record, inheriting its Describe, with a to_json of its own: the
// writer must write it as nlohmann does, not as its base.
struct Premium : Ride {
    int price = 0;
};
// Only declared here: the body converts a Ride to json, which works once the adl_serializer for
// described records has been defined.
void to_json(json& j, const Premium& p);

// Derived, with a description of its own that takes in its base's.
struct Deluxe : Ride {
    std::string lounge;
    bool operator==(const Deluxe&) const = default;
    // Inherit comes first, so the base's fields lead in the text. It returns something that can be
    // called on, hence the chaining. The word `template` is required because f has a dependent
    // type.
    static void Describe(auto& f) { f.template Inherit<Ride>()("lounge", &Deluxe::lounge); }
};

template <class T>
struct Box {
    T inside{};
    // Inside the class Box means Box<T>, so each instance describes its own member type.
    static void Describe(auto& f) { f("inside", &Box::inside); }
};

// Shared records: written as what they point at, null when empty.
struct Shared {
    // Holds a pointer to a record and pointers in a vector, so null has to be handled both as a
    // field and as an element.
    std::shared_ptr<Ride> ride;
    std::vector<std::shared_ptr<int>> counts;
    static void Describe(auto& f) { f("ride", &Shared::ride)("counts", &Shared::counts); }
};

// Premium and Legacy do not satisfy this, which keeps them out of the serializer below and leaves
// their own to_json in charge.
template <class T>
concept TestRecord = WritesByDescription<T>;

}  // namespace

// The reference form of the test's described records: an object of the described fields, each
// through nlohmann, built as a DOM, so the direct writer is checked against something that does
// not share its code.
namespace nlohmann {
template <TestRecord T>
struct adl_serializer<T> {
    // The visitor handed to Describe: each call adds one member to j. It holds references only,
    // which is enough because it lives no longer than the to_json call that makes it.
    struct Builder {
        json& j;
        const T& record;
        // Returns itself so that the calls in Describe can be chained.
        template <class M, class C>
        Builder& operator()(std::string_view name, M C::*member) {
            // Keys end up sorted by name, since a default json object is a sorted map. The
            // reference therefore says nothing about field order.
            j[std::string(name)] = Reference(record.*member);
            return *this;
        }
        // Writes the base's fields into the same object, not into a nested one. The record binds
        // to the base's reference without a copy, and the chain goes on with the derived Builder
        // so that further fields are still taken from the derived type.
        template <class B>
        Builder& Inherit() {
            typename adl_serializer<B>::Builder base{j, record};
            B::Describe(base);
            return *this;
        }
    };
    // Unfolds shared pointers and sequences here, so that a vector of shared pointers works by
    // recursion: {4, null} becomes [4, null]. Whatever is neither goes to nlohmann, which comes
    // back to to_json below for a described record. vector<bool> is left to nlohmann, as its
    // elements are not plain bools.
    template <class M>
    static json Reference(const M& value) {
        if constexpr (json_writer_detail::IsSharedPtr<M>::value)
            return value ? Reference(*value) : json(nullptr);
        else if constexpr (json_writer_detail::IsSequence<M>::value && !std::is_same_v<M, std::vector<bool>>) {
            // Made an array up front; a json that nothing was pushed to would stay null instead of
            // [].
            json array = json::array();
            for (const auto& element : value) array.push_back(Reference(element));
            return array;
        } else
            return json(value);
    }
    static void to_json(json& j, const T& record) {
        // Likewise, an object from the start, so a record without fields gives {} and not null.
        j = json::object();
        Builder builder{j, record};
        T::Describe(builder);
    }
};
}  // namespace nlohmann

namespace {

void to_json(json& j, const Premium& p) {
    // The cast selects the conversion for Ride. Passing p itself would select this function again
    // and recurse without end.
    j = json(static_cast<const Ride&>(p));
    j["price"] = p.price;
}

// Reads `text` back through the field reader, as scene files and described save values are read.
template <class T>
T ReadBack(const std::string& text) {
    // A default environment will do, because the types read back here hold no references to
    // objects or components.
    const ReadEnv env;
    T out{};
    ReadValue(json::parse(text), out, ReadContext(env));
    return out;
}

// Checked while compiling, so a wrong answer breaks the build. Deluxe counts as described because
// the Describe is its own; Premium merely inherits one and does not, or its price would be dropped
// from the output.
static_assert(WritesByDescription<Ride>);
static_assert(WritesByDescription<Secretive>);
static_assert(WritesByDescription<Box<int>>);
static_assert(WritesByDescription<Deluxe>);
static_assert(!WritesByDescription<Premium>);
static_assert(!WritesByDescription<Legacy>);
static_assert(!WritesByDescription<int>);
// The answer for a container follows from what it holds: a vector of Ride qualifies, a vector of
// Legacy does not. A map with number keys fails although int itself is fine, because it is not
// written as an object.
static_assert(WritesJsonDirectly<Area>());
static_assert(WritesJsonDirectly<std::vector<Ride>>());
static_assert(WritesJsonDirectly<std::map<std::string, std::optional<Ride>>>());
static_assert(WritesJsonDirectly<std::shared_ptr<Ride>>());
static_assert(WritesJsonDirectly<std::string>());
static_assert(WritesJsonDirectly<Mood>());
static_assert(!WritesJsonDirectly<Named>());
static_assert(!WritesJsonDirectly<Premium>());
static_assert(!WritesJsonDirectly<Legacy>());
static_assert(!WritesJsonDirectly<std::vector<Legacy>>());
static_assert(!WritesJsonDirectly<std::map<int, int>>());
static_assert(!WritesJsonDirectly<json>());

// Where `got` differs from `want`, as a path and a reason; empty when they agree. Integers
// agree by value whatever their signedness; floats must stay floats (12.0 is not 12) and agree
// exactly, or, with `asFloat`, once both are narrowed to float.
std::string Difference(const json& got, const json& want, bool asFloat, const std::string& path = "$") {
    // Captures by reference, so it must be used only within this call, which it is.
    auto differ = [&](const std::string& why) { return fmt::format("at {}: {} (got {}, want {})", path, why, got.dump(), want.dump()); };
    if (want.is_number_float()) {
        if (!got.is_number_float()) return differ("not a floating-point number");
        const double g = got.get<double>(), w = want.get<double>();
        // Compared as bits, because == would hold 0.0 and -0.0 to be equal.
        if (std::bit_cast<uint64_t>(g) == std::bit_cast<uint64_t>(w)) return {};
        // The writer spells 0.1f as 0.1, whereas nlohmann first widens it and spells a double near
        // 0.100000001. As doubles these differ; narrowed to float they have the same bits.
        if (asFloat && std::bit_cast<uint32_t>(static_cast<float>(g)) == std::bit_cast<uint32_t>(static_cast<float>(w)))
            return {};
        return differ("another number");
    }
    // Stands before the type check below because json keeps signed and unsigned integers as two
    // types, while == compares them by value.
    if (want.is_number_integer()) {
        if (!got.is_number_integer()) return differ("not an integer");
        return got == want ? std::string() : differ("another integer");
    }
    if (got.type() != want.type()) return differ(fmt::format("a {} instead of a {}", got.type_name(), want.type_name()));
    if (want.is_object()) {
        // With equal sizes, finding each wanted key in `got` also proves that `got` has no extra
        // ones.
        if (got.size() != want.size()) return differ("another number of members");
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (!got.contains(it.key())) return differ(fmt::format("member \"{}\" missing", it.key()));
            if (auto d = Difference(got.at(it.key()), it.value(), asFloat, path + "." + it.key()); !d.empty()) return d;
        }
        return {};
    }
    if (want.is_array()) {
        if (got.size() != want.size()) return differ("another length");
        for (size_t i = 0; i < want.size(); ++i)
            if (auto d = Difference(got[i], want[i], asFloat, fmt::format("{}[{}]", path, i)); !d.empty()) return d;
        return {};
    }
    // Strings, booleans and null are left by now, and both sides are known to be of one type.
    return got == want ? std::string() : differ("another value");
}

struct Case {
    std::string what;
    std::string text;  // the direct writer's output
    json want;         // what nlohmann would put in the file: to_json, dump, parse
    // Set where a value holds floats whose shortest text and widened double differ; left off,
    // numbers must agree to the last bit of the double.
    bool asFloat = false;
};

template <class T>
Case Make(std::string what, const T& value, bool asFloat = false) {
    // The dump and the parse are both needed. Dumping turns NaN and infinity into null, as a file
    // would have it, and parsing gives the numbers the same json types as those parsed from the
    // writer's text.
    return {std::move(what), JsonWriter::ToText(value), json::parse(json(value).dump()), asFloat};
}

void ExpectSameAsNlohmann(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ": " + c.text);
        json got;
        // Being an ASSERT, it leaves this helper, so the cases after text that cannot be parsed
        // are not looked at. Differences found below do not stop the loop.
        ASSERT_NO_THROW(got = json::parse(c.text)) << "the text is not JSON";
        EXPECT_EQ(Difference(got, c.want, c.asFloat), "");
    }
}

// Makes rides that differ by index: 1 gives 11 seats, speed 0.75 and closed, 2 gives 12 seats,
// speed 1.0 and open. The quotes in the name call for escapes, and speeds in steps of 0.25 are
// exact in binary.
Ride MakeRide(int i) {
    return {fmt::format("Ride \"{}\"", i), 10 + i, 0.5f + 0.25f * static_cast<float>(i), i % 2 == 0, Mood::Happy};
}

// ---- values against nlohmann ------------------------------------------------------------------

TEST(JsonWriter, ScalarsMatchNlohmann) {
    // Limits of the integer types, then values whose type misleads: 'A' has to come out as 65,
    // Small::B as 200 and Signed::Low as -5, while Named::South goes through its to_json and gives
    // "south".
    ExpectSameAsNlohmann({
        Make("true", true),
        Make("false", false),
        Make("zero", 0),
        Make("minus one", -1),
        Make("int64 min", std::numeric_limits<int64_t>::min()),
        Make("int64 max", std::numeric_limits<int64_t>::max()),
        Make("uint64 max", std::numeric_limits<uint64_t>::max()),
        Make("int8 min", std::numeric_limits<int8_t>::min()),
        Make("uint8 max", std::numeric_limits<uint8_t>::max()),
        Make("int16 min", std::numeric_limits<int16_t>::min()),
        Make("uint32 max", std::numeric_limits<uint32_t>::max()),
        Make("a char is a number", 'A'),
        Make("an enum", Mood::Angry),
        Make("an enum on uint8 past 127", Small::B),
        Make("a negative enum on int8", Signed::Low),
        Make("an unscoped enum", PlainTwo),
        Make("an enum with its own to_json", Named::South),
        Make("null", nullptr),
    });
}

// A fraction such as 0.1f is compared as float. -0.0f and 16777216.0f, which is 2^24, carry no
// flag: float and double hold them alike and their text is the same number in both. NaN and the
// infinities are expected as null, which is how nlohmann dumps them.
TEST(JsonWriter, FloatsAndDoublesLoadBackAsTheSameNumber) {
    constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
    constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
    constexpr double infD = std::numeric_limits<double>::infinity();
    ExpectSameAsNlohmann({
        Make("0.1f", 0.1f, true),
        Make("1e-38f (below the smallest normal float)", 1e-38f, true),
        Make("3.4e38f", 3.4e38f, true),
        Make("the largest float", FLT_MAX, true),
        Make("the smallest normal float", FLT_MIN, true),
        Make("the smallest float", std::numeric_limits<float>::denorm_min(), true),
        Make("-0.0f", -0.0f),
        Make("an integral float", 16777216.0f),
        Make("a third as float", 1.0f / 3.0f, true),
        Make("NaN as float", nanF),
        Make("-inf as float", -std::numeric_limits<float>::infinity()),
        Make("0.1", 0.1),
        Make("-0.0", -0.0),
        Make("an integral double", 12.0),
        Make("1e15", 1e15),
        Make("1e16", 1e16),
        Make("above 2^53", 123456789012345680.0),
        Make("1e300", 1e300),
        Make("the largest double", DBL_MAX),
        Make("the smallest double", std::numeric_limits<double>::denorm_min()),
        Make("a third", 1.0 / 3.0),
        Make("1e-5", 1e-5),
        Make("NaN", nanD),
        Make("inf", infD),
        Make("-inf", -infD),
        Make("long double", 2.5L),
        Make("floats in a vector", std::vector<float>{0.1f, 1e-38f, 3.4e38f, -2.5f, nanF}, true),
    });
}

// Looks at the text itself, because a comparison of parsed values would accept a longer spelling.
// The ".0" is more than style: "12" would parse as an integer and change the type of the value on
// loading.
TEST(JsonWriter, NumbersAreSpelledShortAndStayFloatingPoint) {
    const struct {
        const char* what;
        std::string text;
        std::string want;
    } cases[] = {
        {"0.1f as the float's own shortest text", JsonWriter::ToText(0.1f), "0.1"},
        {"3.4e38f", JsonWriter::ToText(3.4e38f), "3.4e+38"},
        {"an integral double keeps a fraction", JsonWriter::ToText(12.0), "12.0"},
        {"an integral float keeps a fraction", JsonWriter::ToText(2.0f), "2.0"},
        {"negative zero keeps its sign and fraction", JsonWriter::ToText(-0.0), "-0.0"},
        {"0.1", JsonWriter::ToText(0.1), "0.1"},
        {"NaN as null", JsonWriter::ToText(std::nan("")), "null"},
        {"inf as null", JsonWriter::ToText(HUGE_VALF), "null"},
        {"an enum as its number", JsonWriter::ToText(Mood::Happy), "3"},
        {"uint8 as a number, not a character", JsonWriter::ToText(uint8_t{65}), "65"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.want) << c.what;
}

TEST(JsonWriter, StringsMatchNlohmann) {
    std::string controls;
    // Starts at 1; NUL has its own case below, built with an explicit length of 3 because a C
    // string would end at it.
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    // DEL lies outside the range that JSON requires to be escaped, so it marks the upper side of
    // plain ASCII.
    controls += '\x7f';
    // The edge case runs through U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000 and
    // U+10FFFF, the first and last code points of each encoded length and both sides of the
    // surrogates. One literal is split before its "e", because a hex escape takes in each hex
    // digit that follows it.
    std::vector<Case> cases = {
        Make("empty", std::string()),
        Make("plain", std::string("Zuckerwatte")),
        Make("quote and backslash", std::string(R"(say "hi" \ C:\path\)")),
        Make("every control character", controls),
        Make("a NUL inside", std::string("a\0b", 3)),
        Make("two-byte UTF-8", std::string("Gr\xc3\xbc\xc3\x9f" "e")),
        Make("three-byte UTF-8", std::string("\xe2\x82\xac 5")),
        Make("four-byte UTF-8", std::string("\xf0\x9f\x8e\xa1 Riesenrad")),
        Make("UTF-8 at the edges of each length",
             std::string("\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf \xf0\x90\x80\x80 "
                         "\xf4\x8f\xbf\xbf")),
        Make("a string_view", std::string_view("view \"quoted\"")),
        Make("a C string", "C \n string"),
        Make("a long plain run", std::string(1000, 'x') + "\"" + std::string(1000, 'y')),
    };
    // Every special byte at every offset across two 8-byte words: the plain-run skip must
    // never step over one.
    for (const std::string& special : std::vector<std::string>{"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xc3\xa9"})
        for (size_t at = 0; at < 17; ++at) {
            // Offsets 0 to 16 cover both words and the first byte of a third. The 20 plain bytes
            // mean that at least four still follow the special one, so it is never simply the end
            // of the text.
            std::string s(20, 'a');
            s.insert(at, special);
            cases.push_back(Make(fmt::format("{:?} at offset {}", special, at), s));
        }
    ExpectSameAsNlohmann(cases);
}

// Each row breaks one rule of UTF-8, and the last ones put the bad bytes behind plain text, where
// a skip over ordinary characters could carry the writer past them.
TEST(JsonWriter, TextThatIsNotUtf8IsRefusedAsNlohmannRefusesIt) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a lone 0xFF", "\xff"},
        {"a truncated two-byte sequence", "\xc3"},
        {"a truncated four-byte sequence at the end", "fine so far\xf0\x9f\x8e"},
        {"a lone continuation byte", "\x80"},
        {"an overlong slash", "\xc0\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf"},
        {"a surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"a lead byte 0xF5", "\xf5\x80\x80\x80"},
        {"a bad byte after a plain word", "abcdefghijklmnop\xfe"},
        {"a continuation byte missing inside", "x\xe2\x82y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(JsonWriter::ToText(c.bytes), JsonWriteError);
        // Guards the table itself: nlohmann has to refuse the bytes as well, so the writer is not
        // held to a rule of its own.
        EXPECT_ANY_THROW(json(c.bytes).dump()) << "nlohmann accepts it: the writer is stricter than needed";
        // Keys need the same check as values, since a bad key would spoil the text just as much.
        const std::map<std::string, int> asKey{{c.bytes, 1}};
        EXPECT_THROW(JsonWriter::ToText(asKey), JsonWriteError) << "as a map key";
    }
}

TEST(JsonWriter, ContainersMatchNlohmann) {
    // Inserted out of alphabetical order, so that sorted output would be noticed.
    const tsl::ordered_map<std::string, int> ordered{{"zeta", 1}, {"alpha", 2}, {"mid", 3}};
    // Empty containers must give [] or {} rather than null, while an empty optional gives null.
    // Keys of 64 and 65 characters stand on either side of a length limit, and the third one adds
    // an escape past it.
    ExpectSameAsNlohmann({
        Make("an empty vector", std::vector<int>{}),
        Make("a vector of bool", std::vector<bool>{true, false, true}),
        Make("an array", std::array<int, 3>{7, -8, 9}),
        Make("an empty array", std::array<int, 0>{}),
        Make("nested vectors", std::vector<std::vector<int>>{{}, {1}, {2, 3}}),
        Make("an empty map", std::map<std::string, int>{}),
        Make("a map", std::map<std::string, int>{{"b", 2}, {"a", 1}}),
        Make("map keys that need escapes",
             std::map<std::string, int>{{"say \"hi\"", 1}, {"new\nline", 2}, {"\xc3\xbc", 3}, {"", 4}}),
        Make("map keys past the short-name copy", std::map<std::string, int>{{std::string(64, 'k'), 1},
                                                                             {std::string(65, 'k'), 2},
                                                                             {std::string(65, 'k') + "\"", 3}}),
        Make("an unordered map of records", std::unordered_map<std::string, Ride>{{"x", MakeRide(1)}, {"y", MakeRide(2)}},
             true),
        Make("an ordered map", ordered),
        Make("a map with number keys (pairs)", std::map<int, std::string>{{2, "two"}, {1, "one"}}),
        Make("an empty optional", std::optional<int>{}),
        Make("a full optional", std::optional<std::string>("here")),
        Make("a vector of optionals", std::vector<std::optional<int>>{1, std::nullopt, 3}),
        Make("raw JSON", json{{"b", {1, 2}}, {"a", nullptr}}),
    });
    // Needs the literal text: the comparison above looks members up by key and cannot see their
    // order.
    EXPECT_EQ(JsonWriter::ToText(ordered), R"({"zeta":1,"alpha":2,"mid":3})") << "an ordered map keeps its order";
}

TEST(JsonWriter, RecordsMatchNlohmann) {
    // Fills each field of Area, with quotes in the title and a key beyond ASCII. The optional is
    // set here, while the empty Area further down covers null and the empty containers.
    Area full;
    full.title = "North \"Loop\"";
    for (int i = 0; i < 3; ++i) full.rides.push_back(MakeRide(i));
    full.flagship = MakeRide(9);
    full.prices = {{"ticket", 5}, {"\xe2\x82\xac", 2}};
    full.capacity = 500;
    full.planned = MakeRide(4);
    // The empty optional and the NaN both end up as null in the text.
    full.readings = {0.1, std::nullopt, std::numeric_limits<double>::quiet_NaN(), -1e-300};

    Mixed mixed;
    mixed.opaque = {2, 3};
    mixed.legacy = {"crate", 12.75};
    // Has null inside an array inside two objects, so the raw value is more than a scalar.
    mixed.raw = json{{"nested", {{"deep", json::array({1, "two", nullptr})}}}};
    mixed.ordered = {{"z", 1}, {"a", 2}};
    mixed.byName = {{"first", MakeRide(1)}};
    mixed.byNumber = {{3, "three"}, {-1, "minus one"}};
    mixed.triple = {1, 2, 3};
    mixed.flags = {false, true};
    mixed.small = Small::B;
    mixed.sign = Signed::High;
    mixed.plain = PlainOne;
    mixed.named = Named::South;
    mixed.byte = 250;
    // The two ends need different types: the lowest int64_t and the highest uint64_t do not fit
    // any one 64-bit integer.
    mixed.big = std::numeric_limits<int64_t>::min();
    mixed.huge = std::numeric_limits<uint64_t>::max();

    Premium premium;
    // Assigns the Ride part alone and leaves price untouched.
    static_cast<Ride&>(premium) = MakeRide(5);
    premium.price = 40;

    Deluxe deluxe;
    static_cast<Ride&>(deluxe) = MakeRide(6);
    deluxe.lounge = "Sky";

    // One pointer is null, to be written as null within the array, not skipped; otherwise the
    // count of elements would change.
    Shared shared{std::make_shared<Ride>(MakeRide(2)), {std::make_shared<int>(4), nullptr}};

    ExpectSameAsNlohmann({
        Make("a flat record", MakeRide(3), true),
        Make("a record with nested records, vectors, maps and optionals", full, true),
        Make("the same, everything empty", Area{}),
        Make("a vector of records", std::vector<Ride>{MakeRide(1), MakeRide(2)}, true),
        Make("fields without a description, raw JSON, maps of all kinds, enums", mixed, true),
        Make("a record with private fields", Secretive(42)),
        Make("a class derived from a record with its own to_json", premium, true),
        Make("a class derived from a record with a description that takes in its base's", deluxe, true),
        Make("a record template", Box<std::vector<std::string>>{{"a", "b"}}),
        Make("a record in a record template", Box<Ride>{MakeRide(7)}, true),
        Make("shared pointers, full and empty", shared, true),
        Make("an empty shared record", Shared{}),
    });

    // And they read back through the field reader (the same description) to what was written.
    EXPECT_EQ(ReadBack<Ride>(JsonWriter::ToText(MakeRide(3))), MakeRide(3));
    // A NaN is written as null, which an optional reads back as empty, and NaN is not equal to
    // itself anyway. Index 2 therefore gets an ordinary number before the comparison.
    Area noNan = full;
    noNan.readings[2] = 2.5;
    EXPECT_EQ(ReadBack<Area>(JsonWriter::ToText(noNan)), noNan);
    EXPECT_EQ(ReadBack<Secretive>(JsonWriter::ToText(Secretive(42))).Hidden(), 42);
    EXPECT_EQ(ReadBack<Deluxe>(JsonWriter::ToText(deluxe)), deluxe);
    // Compared through the pointers, because two shared_ptr are equal only when they point at the
    // same object, and reading makes new ones.
    const Shared back = ReadBack<Shared>(JsonWriter::ToText(shared));
    ASSERT_NE(back.ride, nullptr);
    EXPECT_EQ(*back.ride, MakeRide(2));
    ASSERT_EQ(back.counts.size(), 2u);
    EXPECT_EQ(*back.counts[0], 4);
    EXPECT_EQ(back.counts[1], nullptr);
}

// Literal text again, as this is about order and the absence of spaces. Fields left at their
// defaults are written too: a Deluxe with just a name and a lounge still shows "seats":0 and
// "speed":0.0.
TEST(JsonWriter, ARecordIsWrittenCompactInFieldOrder) {
    EXPECT_EQ(JsonWriter::ToText(Ride{"Wheel", 40, 2.5f, true, Mood::Angry}),
              R"({"name":"Wheel","seats":40,"speed":2.5,"open":true,"mood":7})");
    Deluxe deluxe;
    deluxe.name = "Loop";
    deluxe.lounge = "Sky";
    EXPECT_EQ(JsonWriter::ToText(deluxe),
              R"({"name":"Loop","seats":0,"speed":0.0,"open":false,"mood":0,"lounge":"Sky"})")
        << "the base's fields first, where Inherit stands";
}

TEST(JsonWriter, AppendsToWhatTheStringHeld) {
    // Text that is already there has to survive, so the writer may not clear the string.
    std::string out = "prefix:";
    out.reserve(4096);  // room the writer must not leave behind as text
    {
        // The inner block ends the writer before the string is read.
        JsonWriter writer(out);
        writer.Write(MakeRide(1));
        writer.Write(std::vector<int>{1, 2});
    }
    // Two values written at the top follow each other directly: commas belong inside arrays and
    // objects.
    EXPECT_EQ(out, "prefix:" + JsonWriter::ToText(MakeRide(1)) + "[1,2]");
}

TEST(JsonWriter, ErrorsInsideARecordPassOut) {
    // A string that is not UTF-8 deep inside a record.
    Area bad;
    // The first ride is valid, so the error arises with output already under way and two levels
    // down.
    bad.rides.push_back(MakeRide(1));
    bad.rides.push_back(Ride{"bad \xff", 1, 1, false, Mood::Calm});
    EXPECT_THROW(JsonWriter::ToText(bad), JsonWriteError);
    // nlohmann's own errors from a field without a visitor.
    Mixed mixed;
    // The raw field is dumped by nlohmann, so its type_error is expected to arrive as it is, not
    // turned into a JsonWriteError.
    mixed.raw = std::string("\xff");
    EXPECT_THROW(JsonWriter::ToText(mixed), json::type_error);
}

// ---- forms -----------------------------------------------------------------------------------

// A form of its own: strings in capitals, and Ride by another description (only its name).
struct Shouting {
    // Says which types this form takes over. Anything else is written the usual way, but the
    // values inside it are offered to the form again. The match is on the exact type, so a class
    // derived from Ride is not included.
    template <class T>
    static constexpr bool Writes = std::is_same_v<T, std::string> || std::is_same_v<T, Ride>;
    template <class T>
    static void Write(JsonWriter& writer, const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            std::string upper = value;
            // The cast to unsigned char is required: toupper is undefined for a negative value
            // other than EOF, which a char beyond ASCII can be.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            writer.WriteString(upper);
        } else {
            // Replaces the description of Ride by one with a single field, so seats, speed and the
            // others vanish. Passing Shouting along keeps the form in force for that field:
            // "wheel" is written as "WHEEL".
            writer.WriteFields<Shouting>(value, [](auto& f) { f("name", &Ride::name); });
        }
    }
};

TEST(JsonWriterForms, AFormReachesEveryValueAValueHolds) {
    Area area;
    area.title = "north";
    area.rides = {Ride{"wheel", 1, 1, true, Mood::Calm}};
    area.flagship.name = "loop";
    area.prices = {{"cone", 2}};
    area.planned = Ride{"drop", 2, 2, false, Mood::Happy};
    std::string text;
    // The writer is a temporary and is gone at the end of this statement, before the text is
    // compared.
    JsonWriter(text).WriteIn<Shouting>(area);
    EXPECT_EQ(text, R"({"title":"NORTH","rides":[{"name":"WHEEL"}],"flagship":{"name":"LOOP"},"prices":{"cone":2},)"
                    R"("capacity":null,"planned":{"name":"DROP"},"readings":[]})")
        << "fields, elements, optionals; map keys are names and stay as they are";

    // Only the value may change: "value" turns into "VALUE" and the key "k" stays.
    const std::map<std::string, std::string> byName{{"k", "value"}};
    const std::shared_ptr<std::string> shared = std::make_shared<std::string>("pointed");
    EXPECT_EQ(JsonWriter::ToText(byName), R"({"k":"value"})") << "the default form is untouched";
    std::string more;
    {
        JsonWriter writer(more);
        // An array opened by hand takes values written in a form, and the commas between them
        // still come from the writer.
        writer.BeginArray();
        writer.WriteIn<Shouting>(byName);
        writer.WriteIn<Shouting>(shared);
        writer.WriteIn<Shouting>(std::vector<std::string>{"a", "b"});
        writer.EndArray();
    }
    EXPECT_EQ(more, R"([{"k":"VALUE"},"POINTED",["A","B"]])");
}

// ---- writing by hand ----------------------------------------------------------------------------

TEST(JsonWriterStructure, CommasAndNestingAreTheWritersJob) {
    std::string text;
    {
        JsonWriter writer(text);
        // Each value in an object follows a Name. The sequence mixes scalars, empty containers, a
        // described record and raw JSON, since a comma may be due before any of them.
        writer.BeginObject();
        writer.Name("a");
        writer.WriteInteger(1);
        writer.Name("say \"hi\"");
        writer.BeginArray();
        writer.WriteBool(true);
        writer.BeginObject();
        writer.EndObject();
        writer.BeginArray();
        writer.EndArray();
        writer.Write(Ride{"r", 1, 0.5f, false, Mood::Calm});
        writer.WriteJson(json{{"raw", nullptr}});
        writer.EndArray();
        writer.Name("z");
        writer.WriteString("end");
        writer.EndObject();
        // Asked while the writer still exists, after the last End call has closed the outermost
        // object.
        EXPECT_TRUE(writer.Complete());
    }
    EXPECT_EQ(text, R"({"a":1,"say \"hi\"":[true,{},[],{"name":"r","seats":1,"speed":0.5,"open":false,"mood":0},)"
                    R"({"raw":null}],"z":"end"})");
    EXPECT_TRUE(json::accept(text));
}

TEST(JsonWriterStructure, WritingOutOfOrderIsRefused) {
    // In each row the calls before the last are valid, so it is the last one that has to be
    // refused. Together they cover a value without a name, a name where none belongs, a name
    // without its value and a close that does not match.
    const struct {
        const char* what;
        std::function<void(JsonWriter&)> write;
    } cases[] = {
        {"a value in an object without a name", [](JsonWriter& w) { w.BeginObject(); w.WriteInteger(1); }},
        {"a record in an object without a name", [](JsonWriter& w) { w.BeginObject(); w.Write(MakeRide(1)); }},
        {"a name at the top", [](JsonWriter& w) { w.Name("a"); }},
        {"a name in an array", [](JsonWriter& w) { w.BeginArray(); w.Name("a"); }},
        {"two names in a row", [](JsonWriter& w) { w.BeginObject(); w.Name("a"); w.Name("b"); }},
        {"an object closed after a name", [](JsonWriter& w) { w.BeginObject(); w.Name("a"); w.EndObject(); }},
        {"an array closed as an object", [](JsonWriter& w) { w.BeginArray(); w.EndObject(); }},
        {"an object closed as an array", [](JsonWriter& w) { w.BeginObject(); w.EndArray(); }},
        {"a close with nothing open", [](JsonWriter& w) { w.EndArray(); }},
    };
    for (const auto& c : cases) {
        std::string text;
        // A fresh writer and string per row, because a refused call leaves the earlier text
        // unfinished.
        JsonWriter writer(text);
        EXPECT_THROW(c.write(writer), JsonWriteError) << c.what;
    }
}

TEST(JsonWriterStructure, CompleteMeansExactlyOneWholeValue) {
    // Writing a second value at the top is not refused, as the appending test shows; it just makes
    // Complete false. Something left open or a name without its value does so too, and so does
    // having written nothing.
    const struct {
        const char* what;
        std::function<void(JsonWriter&)> write;
        bool complete;
    } cases[] = {
        {"nothing", [](JsonWriter&) {}, false},
        {"a number", [](JsonWriter& w) { w.WriteInteger(3); }, true},
        {"a record", [](JsonWriter& w) { w.Write(MakeRide(2)); }, true},
        {"an empty array", [](JsonWriter& w) { w.BeginArray(); w.EndArray(); }, true},
        {"two values", [](JsonWriter& w) { w.WriteInteger(3); w.WriteNull(); }, false},
        {"an open array", [](JsonWriter& w) { w.BeginArray(); w.WriteInteger(1); }, false},
        {"a name waiting for its value", [](JsonWriter& w) { w.BeginObject(); w.Name("a"); }, false},
    };
    for (const auto& c : cases) {
        std::string text;
        JsonWriter writer(text);
        c.write(writer);
        EXPECT_EQ(writer.Complete(), c.complete) << c.what;
    }
}

// ---- round trips of every number --------------------------------------------------------------

TEST(JsonWriter, AFloatWhoseShortestTextReadsBackAsAnotherFloatIsWrittenAsItsDouble) {
    // One of the two finite floats (with its negative) whose shortest text, "7.038531e-26",
    // rounds to the neighbouring float when read as a double first and narrowed, as nlohmann
    // reads it.
    for (const uint32_t bits : {0x15ae43fdu, 0x95ae43fdu}) {
        // The second pattern differs from the first in the top bit alone, which is the sign.
        const float f = std::bit_cast<float>(bits);
        const std::string text = JsonWriter::ToText(f);
        // Parses to double and narrows to float, the two roundings that lead the shortest text
        // astray.
        EXPECT_EQ(std::bit_cast<uint32_t>(json::parse(text).get<float>()), bits) << text;
        // Without the float allowance, the text has to parse to exactly the double that the float
        // widens to.
        EXPECT_EQ(Difference(json::parse(text), json::parse(json(f).dump()), false), "") << text;
    }
    EXPECT_NE(std::bit_cast<uint32_t>(static_cast<float>(std::strtod("7.038531e-26", nullptr))), 0x15ae43fdu)
        << "the premise: the float's shortest text does not survive the double";
}

TEST(JsonWriter, RandomFloatsAndDoublesRoundTripExactlyThroughNlohmann) {
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 rng(20240501);
    int checked = 0;
    for (int i = 0; i < 100000; ++i) {
        // Random bits, rather than random values in a range, reach each exponent, the subnormal
        // numbers and both signs alike.
        const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        const double d = std::bit_cast<double>(rng());
        // Bit patterns for NaN and infinity are passed over: they are written as null and have no
        // number to come back to.
        if (std::isfinite(f)) {
            const std::string text = JsonWriter::ToText(f);
            const float back = json::parse(text).get<float>();
            // Fatal, so a broken writer stops at the first number instead of reporting thousands.
            ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << "float " << text;
            ++checked;
        }
        if (std::isfinite(d)) {
            const std::string text = JsonWriter::ToText(d);
            const double back = json::parse(text).get<double>();
            ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(d)) << "double " << text;
            ++checked;
        }
    }
    // Makes sure the loop really tested something. About 1 float pattern in 256 and 1 double in
    // 2048 are not finite, so some 199,500 of the 200,000 candidates should be checked.
    EXPECT_GT(checked, 190000);
}

}  // namespace
