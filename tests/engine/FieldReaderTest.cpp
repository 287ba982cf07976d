// The built-in field readers on single values: what they accept and the message of what they refuse.

#include <gtest/gtest.h>
#include <tsl/ordered_map.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "SceneTestComponents.h"

using namespace engine;
using namespace scenetest;

namespace {

// A type of our own with its own reader: the extension point.
struct Money {
    // Whole cents, so 12.50 is held as 1250 and compares exactly.
    int64_t cents = 0;
};

// The uint8_t underneath is what makes 300 a refused value: the reader's range for this enum is
// [0, 255], not that of int.
enum class Size : uint8_t { Small = 0, Large = 1 };

// A described record that holds one.
struct Price {
    // Puts the custom reader one level down. A refusal from Money then has to name the field, as
    // in "v.amount", which shows that the path grows on the way through a described record.
    std::string label;
    Money amount;
    static void Describe(Fields<Price>& f) { f("label", &Price::label)("amount", &Price::amount); }
};

}  // namespace

// "12.50" in a file is 1250 cents: written as a string so that no float rounding is involved.
template <>
struct engine::FieldReader<Money> {
    // Relies on ctx.Fail leaving by exception, since the lines after each check use the value as
    // if the check had held. The specialisation also has to stand ahead of the first code that
    // reads a Money, or the primary template would be instantiated for it.
    static void Read(const nlohmann::json& j, Money& out, const ReadContext& ctx) {
        if (!j.is_string()) ctx.Fail(fmt::format("expected an amount \"12.50\", got {}", JsonKind(j)));
        const std::string text = j.get<std::string>();
        const size_t dot = text.find('.');
        // The distance from the dot to the end counts the dot itself, so 3 means exactly two
        // characters after it. "12.50" has size 5 and its dot at 2, which gives 3; "12.5" gives 2
        // and is refused.
        if (dot == std::string::npos || text.size() - dot != 3) ctx.Fail("expected an amount \"12.50\"");
        // For "12.50" this is 12 * 100 + 50 = 1250.
        out.cents = std::stoll(text.substr(0, dot)) * 100 + std::stoll(text.substr(dot + 1));
    }
};

namespace {

using Reader = std::function<void(const nlohmann::json&, const ReadContext&)>;

// Hides the target type behind one function signature, so that readers of different types fit in
// one table. The value read is dropped: the table is about the exception, and a reader that
// accepts its input simply returns.
template <typename M>
Reader As() {
    return [](const nlohmann::json& j, const ReadContext& ctx) {
        M value{};
        ReadValue(j, value, ctx);
    };
}

// One row of the refusal table. The type text serves the failure trace only; what is really read
// is decided by `read`, so the two have to be kept in step by hand.
struct RefusedValue {
    const char* type;
    const char* json;
    Reader read;
    const char* message;  // the whole message
};

// Gives each test a fresh environment, so no test depends on what another one set.
class FieldReaderTest : public ::testing::Test {
protected:
    // The file name set here is the prefix of each expected message. The registry is what
    // component names in references are looked up in, so the test components are registered before
    // it is used; the row with 'Mouver' expects that lookup to fail.
    void SetUp() override {
        RegisterTestComponents();
        env.file = "values.json";
        env.registry = &ComponentRegistry::Global();
    }
    ReadEnv env;  // no scope: references cannot be resolved here
};

// The expected messages pin the place as well as the reason. The path starts at "v" and grows by
// "[1]" for an element and ".b" for a member, so {"x": {"lable": 1}} read as a map of Slot ends at
// "v.x.lable". A container has to report the element at fault, not itself; only a wrong kind or a
// wrong length is reported at the container.
TEST_F(FieldReaderTest, ValuesOfTheWrongKindAreRefusedWithTheirPlace) {
    const RefusedValue cases[] = {
        {"float", R"("fast")", As<float>(), "values.json: v: expected a number, got a string"},
        {"double", "null", As<double>(), "values.json: v: expected a number, got null"},
        {"int", "1.5", As<int>(), "values.json: v: expected an integer, got a fraction"},
        {"int", "3000000000", As<int>(),
         "values.json: v: expected an integer in [-2147483648, 2147483647], got 3000000000"},
        {"uint8_t", "300", As<uint8_t>(), "values.json: v: expected an integer in [0, 255], got 300"},
        {"uint8_t", "-1", As<uint8_t>(), "values.json: v: expected an integer in [0, 255], got -1"},
        {"int8_t", "-129", As<int8_t>(), "values.json: v: expected an integer in [-128, 127], got -129"},
        {"float", "1e300", As<float>(),
         "values.json: v: expected a number within [-3.4028235e+38, 3.4028235e+38], got 1e+300"},
        {"float", "-3.5e38", As<float>(),
         "values.json: v: expected a number within [-3.4028235e+38, 3.4028235e+38], got -3.5e+38"},
        {"vec3", "[1, 1e39, 3]", As<glm::vec3>(),
         "values.json: v[1]: expected a number within [-3.4028235e+38, 3.4028235e+38], got 1e+39"},
        {"vector<float>", "[1, 1e300]", As<std::vector<float>>(),
         "values.json: v[1]: expected a number within [-3.4028235e+38, 3.4028235e+38], got 1e+300"},
        // Read by nlohmann, with the numbers checked first.
        {"array<int, 2>", "[1, 1e10]", As<std::array<int, 2>>(),
         "values.json: v[1]: the number is out of range"},
        {"set<uint8_t>", "[1, 300]", As<std::set<uint8_t>>(),
         "values.json: v[1]: the number is out of range"},
        {"set<int>", "[1, 2.5]", As<std::set<int>>(), "values.json: v[1]: the number is not an integer"},
        {"pair<string, float>", R"(["a", 1e300])", As<std::pair<std::string, float>>(),
         "values.json: v[1]: the number is out of range"},
        {"bool", "1", As<bool>(), "values.json: v: expected true or false, got an integer"},
        {"string", "3", As<std::string>(), "values.json: v: expected a string, got an integer"},
        {"enum", R"("Busy")", As<Mood>(), "values.json: v: expected an integer (enum value), got a string"},
        {"enum", "300", As<Size>(), "values.json: v: expected an integer (enum value) in [0, 255], got 300"},
        {"vec3", "[1, 2]", As<glm::vec3>(), "values.json: v: expected an array of 3 numbers, got 2 values"},
        {"vec3", R"([1, "a", 3])", As<glm::vec3>(), "values.json: v[1]: expected a number, got a string"},
        {"vec2", R"({"x": 1})", As<glm::vec2>(),
         "values.json: v: expected an array of 2 numbers, got an object"},
        {"ivec2", "[1, 2.5]", As<glm::ivec2>(), "values.json: v[1]: expected an integer, got a fraction"},
        {"quat", "[0, 0, 0, 1]", As<glm::quat>(),
         "values.json: v: expected Euler angles in degrees [x, y, z], got 4 values"},
        {"vector", "{}", As<std::vector<int>>(), "values.json: v: expected an array, got an object"},
        {"vector", R"([1, "a"])", As<std::vector<int>>(),
         "values.json: v[1]: expected an integer, got a string"},
        {"vector<bool>", "[true, 0]", As<std::vector<bool>>(),
         "values.json: v[1]: expected true or false, got an integer"},
        {"optional", R"("a")", As<std::optional<int>>(), "values.json: v: expected an integer, got a string"},
        {"map", "[1]", As<std::map<std::string, int>>(), "values.json: v: expected an object, got an array"},
        {"map", R"({"a": 1, "b": "two"})", As<std::map<std::string, int>>(),
         "values.json: v.b: expected an integer, got a string"},
        {"unordered map", R"({"x": {"lable": 1}})", As<std::unordered_map<std::string, Slot>>(),
         "values.json: v.x.lable: unknown field (known: label, offset, marker)"},
        {"ordered map", R"({"a": [1, 2]})", As<tsl::ordered_map<std::string, float>>(),
         "values.json: v.a: expected a number, got an array"},
        {"from_json", R"({"item": 3})", As<Stock>(), "values.json: v: type must be string, but is number"},
        {"described", R"({"lable": "x"})", As<Slot>(),
         "values.json: v.lable: unknown field (known: label, offset, marker)"},
        {"described", "[1]", As<Slot>(), "values.json: v: expected an object, got an array"},
        {"described", R"({"offset": [1, 2, "z"]})", As<Slot>(),
         "values.json: v.offset[2]: expected a number, got a string"},
        {"custom", R"({"amount": 12.5})", As<Price>(),
         "values.json: v.amount: expected an amount \"12.50\", got a number"},
        {"Ref<GameObject>", R"("World")", As<Ref<GameObject>>(),
         R"(values.json: v: expected a reference {"ref": path} or null, got a string)"},
        {"Ref<GameObject>", R"({"ref": "A", "component": "Mover"})", As<Ref<GameObject>>(),
         R"(values.json: v.component: unknown key in a reference; expected a reference {"ref": path} or null)"},
        {"Ref<Mover>", R"({"path": "A"})", As<Ref<Mover>>(),
         R"(values.json: v.path: unknown key in a reference; expected a reference {"ref": path, "component": type} or null)"},
        {"Ref<Mover>", "{}", As<Ref<Mover>>(),
         R"(values.json: v: expected a reference {"ref": path, "component": type} or null)"},
        {"Ref<Mover>", R"({"ref": 3})", As<Ref<Mover>>(),
         "values.json: v.ref: expected a string, got an integer"},
        {"Ref<Mover>", R"({"ref": "A", "component": "Mouver"})", As<Ref<Mover>>(),
         "values.json: v.component: unknown component type 'Mouver'"},
        {"Ref<GameObject>", R"({"ref": "A"})", As<Ref<GameObject>>(),
         "values.json: v: references can only be read in scenes and templates"},
        {"TemplateRef", R"("templates/Sign.json")", As<TemplateRef>(),
         R"(values.json: v: expected a template reference {"template": file} or null, got a string)"},
        {"TemplateRef", R"({"template": "templates/Sign.json", "at": 1})", As<TemplateRef>(),
         R"(values.json: v.at: unknown key; expected a template reference {"template": file} or null)"},
    };
    for (const RefusedValue& c : cases) {
        // Names the row in a failure, which would otherwise show just the line in this shared
        // loop.
        SCOPED_TRACE(std::string(c.type) + " from " + c.json);
        try {
            // A new context per row, starting the path at "v" again.
            c.read(nlohmann::json::parse(c.json), ReadContext(env, "v"));
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const SceneLoadError& e) {
            // Converted to std::string so that the texts are compared, not the two char pointers.
            EXPECT_EQ(std::string(e.what()), c.message);
            // The file is also carried apart from the message, so a caller need not parse the text
            // to get it.
            EXPECT_EQ(e.File(), "values.json");
        }
    }
}

// Counterpart of the refusals: the outermost values that must still pass, and what reading does to
// a variable that already holds something.
TEST_F(FieldReaderTest, ValuesAtTheEdgesOfTheirTypesAreAccepted) {
    const ReadContext ctx(env, "v");
    // M is deduced from the variable passed in, so its type picks the reader. The variable is
    // handed over as it stands, with its old content, which the tests of null and of maps below
    // depend on.
    const auto read = [&]<typename M>(const char* json, M& out) { ReadValue(nlohmann::json::parse(json), out, ctx); };

    // This value has no positive twin in int64_t, so a reader that took the digits first and
    // negated them afterwards would overflow.
    int64_t smallest = 0;
    read("-9223372036854775808", smallest);
    EXPECT_EQ(smallest, std::numeric_limits<int64_t>::min());
    // 2^64 - 1 does not fit int64_t, so a reader going through a signed number would lose it.
    uint64_t largest = 0;
    read("18446744073709551615", largest);
    EXPECT_EQ(largest, std::numeric_limits<uint64_t>::max());
    uint8_t byte = 0;
    read("255", byte);
    EXPECT_EQ(byte, 255);
    float whole = 0;
    read("3", whole);
    EXPECT_FLOAT_EQ(whole, 3.0f) << "an integer is a number";
    // Starts out full, so that null has to clear it; from an empty optional the check would pass
    // even if null were ignored.
    std::optional<int> maybe = 4;
    read("null", maybe);
    EXPECT_EQ(maybe, std::nullopt);
    // References to real objects are refused in this environment, as the table above shows, but
    // null has nothing to look up.
    Ref<GameObject> none;
    read("null", none);
    EXPECT_TRUE(none.IsNull()) << "null needs no scope";
    // Named beforehand for the same reason as the optional: null must empty it.
    TemplateRef noTemplate{"templates/Sign.json"};
    read("null", noTemplate);
    EXPECT_TRUE(noTemplate.IsEmpty());
    TemplateRef named;
    read(R"({"template": "templates/Anything.json"})", named);
    EXPECT_EQ(named.File(), "templates/Anything.json") << "without a scene reader the file is only named";
    // The key "old" is absent from the text, so it must be gone afterwards.
    std::map<std::string, int> counts{{"old", 1}};
    read(R"({"b": 2, "a": 1})", counts);
    EXPECT_EQ(counts, (std::map<std::string, int>{{"a", 1}, {"b", 2}})) << "a map is replaced, not merged";
    // Three readers nest here: the map, the described Price and the Money reader, which turns
    // "1.25" into 1 * 100 + 25 = 125.
    std::unordered_map<std::string, Price> prices;
    read(R"({"cone": {"label": "cone", "amount": "1.25"}})", prices);
    EXPECT_EQ(prices.at("cone").amount.cents, 125) << "described values inside a map";
    tsl::ordered_map<std::string, std::vector<int>> lists;
    read(R"({"z": [1], "a": []})", lists);
    // Fatal, because the next line dereferences begin().
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists.begin()->first, "a") << "in key order, the only order nlohmann keeps";
    Price price;
    read(R"({"label": "cone", "amount": "12.50"})", price);
    EXPECT_EQ(price.amount.cents, 1250) << "a reader of our own, inside a described record";
}

}  // namespace
