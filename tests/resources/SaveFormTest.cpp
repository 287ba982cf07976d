// The saved form: strict reading of each kind of value, ordered maps, paths in messages, and
// records read field by field.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CollectablesItemCount.h"
#include "resources/SaveForm.h"

using namespace game;
using nlohmann::json;

namespace {

// One field for each kind of value the saved form handles. The defaults are all non-zero and
// non-empty, so a field that was kept can be told from one that was cleared.
struct Sample {
    bool flag = true;
    int level = 1;
    // A narrow type, to test the range check near its limits: 255 fits, while 256 and -1 would
    // wrap if they were simply cast.
    std::uint8_t small = 2;
    float count = 3;
    ResourceType type = ResourceType::Money;
    std::string name = "default";
    std::vector<CollectablesItemCount> items{{ResourceType::tool, 1}};
    // Saved as an array of Key/Value objects, because a nlohmann JSON object sorts its keys and
    // would lose the insertion order.
    OrderedMap<std::string, int> map{{"b", 1}};
    std::vector<std::pair<ResourceType, std::string>> pairs{{ResourceType::Bus, "x"}};

    static void Describe(auto& f) {
        f("flag", &Sample::flag)("level", &Sample::level)("small", &Sample::small)("count", &Sample::count)(
            "type", &Sample::type)("name", &Sample::name)("items", &Sample::items)("map", &Sample::map)(
            "pairs", &Sample::pairs);
    }
};

// Fields that SaveForm leaves to nlohmann's own conversion.
struct Extras {
    std::optional<int> bonus;
    std::map<std::string, std::uint8_t> levels;
    // The braces set both floats to 0; without them a default-made array would hold indeterminate
    // values.
    std::array<float, 2> spread{};
    static void Describe(auto& f) {
        f("bonus", &Extras::bonus)("levels", &Extras::levels)("spread", &Extras::spread);
    }
};

// Reads `value` as the field `field` of a Sample; "" when it was read, else the reason.
std::string ReadField(const std::string& field, const json& value) {
    Sample sample;
    // The inner braces form one name and value pair, which nlohmann turns into an object with a
    // single member. The other fields are missing from it, which is no error, so the errors can
    // only concern `field`.
    const auto errors = SaveForm::ReadRecord(json{{field, value}}, sample);
    return errors.empty() ? "" : errors[0].reason;
}

}  // namespace

// Nothing is converted between kinds: a bool is no number, and 2.0 is no integer although it is
// whole. The one allowance is that a float field takes an integer. Inside a nested record a
// missing member is accepted, but an unknown one is an error, and messages carry the path down to
// the bad value.
TEST(SaveForm, EachKindOfValueAcceptsOnlyItsOwnJsonKind) {
    struct Case {
        const char* field;
        json value;
        const char* error;  // "" when the value is read
    };
    // The kind is checked before the range. 1e10 is refused for `level` as a floating-point
    // number, while 5000000000, held as an integer, passes that check and then fails because an
    // int ends at 2147483647. 1e300 is a valid double but far above the float limit of about
    // 3.4e38.
    const Case cases[] = {
        {"flag", false, ""},
        {"flag", 1, "flag: expected a bool, got an integer"},
        {"flag", "true", "flag: expected a bool, got a string"},
        {"level", -7, ""},
        {"level", 2.5, "level: expected an integer, got a floating-point number"},
        {"level", 2.0, "level: expected an integer, got a floating-point number"},
        {"level", true, "level: expected an integer, got a bool"},
        {"level", 1e10, "level: expected an integer, got a floating-point number"},
        {"level", json(int64_t{5000000000}), "level: the number is out of range"},
        {"small", 255, ""},
        {"small", 256, "small: the number is out of range"},
        {"small", -1, "small: the number is out of range"},
        {"count", 2, ""},
        {"count", 2.25, ""},
        {"count", true, "count: expected a number, got a bool"},
        {"count", nullptr, "count: expected a number, got null"},
        {"count", 1e300, "count: the number is out of range"},
        {"type", 16, ""},
        {"type", "Money", "type: expected an integer, got a string"},
        {"type", 3.5, "type: expected an integer, got a floating-point number"},
        {"name", "", ""},
        {"name", 5, "name: expected a string, got an integer"},
        {"items", json::array(), ""},
        {"items", json::object(), "items: expected an array, got an object"},
        {"items", json::parse(R"([{"resourceType": 3, "count": "many"}])"),
         "items[0].count: expected a number, got a string"},
        {"items", json::parse(R"([5])"), "items[0]: expected an object, got an integer"},
        {"map", json::parse(R"([{"Key": "a", "Value": 2}])"), ""},
        {"map", json::parse(R"({"a": 2})"), "map: expected an array of {\"Key\", \"Value\"} objects, got an object"},
        {"map", json::parse(R"([{"Key": "a"}])"), "map[0]: expected exactly a \"Key\" and a \"Value\""},
        {"map", json::parse(R"([{"Key": "a", "Value": 1, "Extra": 2}])"),
         "map[0]: expected exactly a \"Key\" and a \"Value\""},
        {"items", json::parse(R"([{"resourceType": 3, "cuont": 2}])"), "items[0].cuont: not a field of this record"},
        {"items", json::parse(R"([{"resourceType": 3}])"), ""},
        {"map", json::parse(R"([{"Key": 1, "Value": 2}])"), "map[0].Key: expected a string, got an integer"},
        {"pairs", json::parse(R"([{"Key": 3, "Value": "y"}])"), ""},
        {"pairs", json::parse(R"([[3, "y"]])"), "pairs[0]: expected a {\"Key\", \"Value\"} object, got an array"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadField(c.field, c.value), c.error) << c.field << " = " << c.value.dump();
}

// Reading does not stop at the first problem. Each bad field is reported and left alone, and the
// rest of the record is still filled in.
TEST(SaveForm, ABadFieldKeepsItsValueAndTheOthersAreRead) {
    Sample sample;
    const json saved = json::parse(R"({"flag": false, "level": "nine", "name": "read", "unknown": 1,
                                       "map": [{"Key": "z", "Value": 1}, {"Key": "a", "Value": 2}]})");
    const auto errors = SaveForm::ReadRecord(saved, sample);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].field, "level");
    EXPECT_EQ(errors[1].field, "unknown") << "a member that is no field is reported";
    // For a bad value the reason begins with the field's path, but for an unknown top-level member
    // it does not. The name is then found only in `field`.
    EXPECT_EQ(errors[1].reason, "not a field of this record");
    EXPECT_EQ(sample.level, 1) << "kept";
    EXPECT_FALSE(sample.flag);
    EXPECT_EQ(sample.name, "read");
    EXPECT_EQ(sample.count, 3) << "missing: kept";
    // The default entry "b" is gone, so the two entries come from the file alone.
    ASSERT_EQ(sample.map.size(), 2u) << "read maps replace the old content";
    EXPECT_EQ(sample.map.begin()->first, "z") << "in the file's order";

    // When the whole value is of the wrong kind there is one error, with an empty field name
    // because no single field is to blame.
    const auto notAnObject = SaveForm::ReadRecord(json::array(), sample);
    ASSERT_EQ(notAnObject.size(), 1u);
    EXPECT_EQ(notAnObject[0].field, "");
    EXPECT_EQ(notAnObject[0].reason, "expected an object, got an array");
}

TEST(SaveForm, WritingAndReadingGivesTheSameRecordWithMapsInInsertionOrder) {
    Sample sample;
    sample.map.clear();
    // The right side of an assignment is evaluated first, so the size is taken before the key is
    // inserted: zebra gets 0, apple 1 and mango 2. The keys are out of alphabetical order on
    // purpose, so that sorting would show.
    for (const char* key : {"zebra", "apple", "mango"}) sample.map[key] = static_cast<int>(sample.map.size());
    sample.items.push_back({ResourceType::Money, 0.1f});
    const json written = SaveForm::WriteRecord(sample);
    EXPECT_EQ(written["map"][0]["Key"], "zebra");
    Sample loaded;
    loaded.map.clear();
    ASSERT_TRUE(SaveForm::ReadRecord(written, loaded).empty());
    // The JSON forms are compared because Sample has no equality operator.
    EXPECT_EQ(SaveForm::WriteRecord(loaded), written);
    // A float widened to a double and narrowed again gives the same float, so exact equality is
    // right even for 0.1f. Index 0 is the default tool entry.
    EXPECT_EQ(loaded.items[1].count, 0.1f) << "floats come back exactly";
    std::vector<std::string> order;
    for (const auto& [key, value] : loaded.map) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"zebra", "apple", "mango"}));
}

// Nlohmann's own conversions cast numbers without a range check, so 300 would silently become 44
// in a uint8. SaveForm checks the numbers inside such values too, and names the map key or array
// index in the path.
TEST(SaveForm, NumbersInsideValuesThatNlohmannReadsAreCheckedAgainstTheirTypes) {
    struct Case {
        json record;
        const char* error;  // "" when the record is read
    };
    // The messages differ from those for plain fields: 1e10 for an optional int is reported as out
    // of range, not as the wrong kind. 3e38 still fits in a float, and 1e300 does not.
    const Case cases[] = {
        {{{"bonus", 5}}, ""},
        {{{"bonus", nullptr}}, ""},
        {{{"bonus", 1e10}}, "bonus: the number is out of range"},
        {{{"bonus", 1.5}}, "bonus: the number is not an integer"},
        {{{"levels", {{"a", 255}}}}, ""},
        {{{"levels", {{"a", 1}, {"b", 300}}}}, "levels.b: the number is out of range"},
        {{{"levels", {{"a", -1}}}}, "levels.a: the number is out of range"},
        {{{"spread", {1.5, 3e38}}}, ""},
        {{{"spread", {1.5, 1e300}}}, "spread[1]: the number is out of range"},
    };
    for (const Case& c : cases) {
        Extras extras;
        // A value no row contains, so finding it afterwards proves the field was not touched.
        extras.bonus = 9;
        const auto errors = SaveForm::ReadRecord(c.record, extras);
        EXPECT_EQ(errors.empty() ? "" : errors[0].reason, c.error) << c.record.dump();
        if (!errors.empty()) {
            EXPECT_EQ(extras.bonus, 9) << "a field that cannot be read keeps its value: " << c.record.dump();
            // A field is taken whole or not at all: with {"a": 1, "b": 300} the valid "a" is not
            // kept either.
            EXPECT_TRUE(extras.levels.empty());
        }
    }
}
