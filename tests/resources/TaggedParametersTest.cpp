// Tagged parameters read by tag: numbers in "en-US" form whatever the process locale, text, the
// first match, and errors that name the owner and the tag; the same on every kind of holder.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <locale>
#include <variant>

#include "ResourcesTestSupport.h"
#include "resources/CraftItemSO.h"
#include "resources/ProduceResource.h"
#include "resources/RequiredResourcesSO.h"
#include "resources/ResourceProducerSO.h"
#include "resources/UnitSO.h"
#include "resources/WeaponSO.h"

using namespace game;
using namespace resourcestest;

namespace {

// Expected for text beyond the float range of about 3.4e38, such as "1e39": overflow is answered
// as infinity, not refused.
constexpr float kInf = std::numeric_limits<float>::infinity();

// An empty value is not the same as zero: "1e-50" underflows to 0 and still counts as a number,
// while "" does not.
struct NumberCase {
    const char* text;
    std::optional<float> value;  // none: not a number
};

// The "en-US" number rules, one row per rule.
const NumberCase kNumbers[] = {
    {"1", 1.0f},
    {"1,5", 15.0f},  // a thousands separator, never a decimal comma
    {"1,250.5", 1250.5f},
    {"1,,5", 15.0f},
    {"1,", 1.0f},
    {"2.5e1", 25.0f},
    {"2.5E+1", 25.0f},
    {"125e-2", 1.25f},
    {"  -3.25 ", -3.25f},
    {"\t+7\n", 7.0f},
    {".5", 0.5f},
    {"5.", 5.0f},
    {"0.1", 0.1f},
    {"16777217", 16777216.0f},  // nearest single-precision value
    {"1e39", kInf},
    {"-1e39", -kInf},
    {"1e-50", 0.0f},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {",5", std::nullopt},
    {"1.5,0", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1 000", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"--1", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"1.5f", std::nullopt},
    {"- 1", std::nullopt},
};

// Run once in the C locale and once in a comma-decimal one against the same table, so both runs
// must give identical results. `when` only labels failures.
void ExpectNumbers(const char* when) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(testing::Message() << when << ": \"" << c.text << "\"");
        const std::optional<float> parsed = ParseEnUsFloat(c.text);
        // ASSERT and not EXPECT, because the next check dereferences `parsed`. The first mismatch
        // ends the function, so later rows are not tried.
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << (parsed ? std::to_string(*parsed) : "not a number");
        if (c.value) {
            // Compared exactly, so the rounding must be right too: 16777217 has no float of its
            // own and must come out as 16777216.
            EXPECT_EQ(*parsed, *c.value);
        }
    }
}

// A program starts in the C locale, so nothing has to be set up here.
TEST(EnUsNumbers, ParseByTheEnUsRules) { ExpectNumbers("C locale"); }

// A comma-decimal locale, when the machine has one; restores the C locale when it goes.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                                 "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"}) {
            // setlocale returns null when the locale is not installed and leaves the current one
            // in place.
            if (!std::setlocale(LC_ALL, name)) continue;
            // A name alone is not enough: the decimal point actually in force is checked. A locale
            // that fails this stays set only until another is tried or the reset after the loop.
            if (std::string(std::localeconv()->decimal_point) == ",") {
                name_ = name;
                break;
            }
        }
        // Sets the C++ global locale as well, so code using streams is put to the test along with
        // code using the C library.
        if (!name_.empty()) std::locale::global(std::locale(name_));
        else std::setlocale(LC_ALL, "C");
    }
    // Goes back to the C locale whatever was set before. Without this, later tests in the same
    // process would run with a decimal comma.
    ~CommaDecimalLocale() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    // Empty when no suitable locale was found. The test then skips.
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

TEST(EnUsNumbers, ACommaDecimalProcessLocaleChangesNothing) {
    CommaDecimalLocale locale;
    if (locale.Name().empty()) GTEST_SKIP() << "no comma-decimal locale is installed";
    // The locale is really in effect: the C library now reads "1,5" as one and a half.
    ASSERT_EQ(std::strtof("1,5", nullptr), 1.5f) << locale.Name();
    ExpectNumbers(locale.Name().c_str());

    CraftItemSO asset;
    // The same rule seen through an asset: "1,5" must be 15, although strtof has just read it as
    // 1.5.
    asset.additionalParamsList = Params({{"OpenTime", "1"}, {"Price", "1,5"}, {"Speed", "0.75"}});
    EXPECT_EQ(asset.GetValueByTag<float>("OpenTime"), 1.0f);
    EXPECT_EQ(asset.GetValueByTag<float>("Price"), 15.0f);
    EXPECT_EQ(asset.GetValueByTag<float>("Speed"), 0.75f);
}

// ---- lookups ------------------------------------------------------------------------------------

// The parameters every holder below carries, in this order.
TaggedParametersList LookupParams() {
    // A new list on each call, since the holders take it by value and move it into place. The two
    // "Name" entries must keep their order for the first-match check to mean anything.
    return Params({{"Name", "Ice Cream Kiosk"},
                   {"Name", "Second Name"},
                   {"name", "lower case"},
                   {"OpenTime", "1"},
                   {"Price", "1,5"},
                   {"Big", "2.5e1"},
                   {"Offset", "  -3.25 "},
                   {"Bad", "abc"},
                   {"Blank", ""}});
}

// Hides the concrete class, so the tests see only ITaggedParameters. `owner` is separate from
// `kind` because ProduceResource adds its resource type to the name it gives in messages.
struct Holder {
    const char* kind;
    std::function<std::shared_ptr<ITaggedParameters>(TaggedParametersList)> make;
    const char* owner;  // how it names itself in messages
};

// Each holder needs its own factory because the list member is named differently:
// additionalParamsList, additionalParameters or additionalParametersList.
const Holder kHolders[] = {
    {"CraftItemSO",
     [](TaggedParametersList p) {
         auto a = std::make_shared<CraftItemSO>();
         a->additionalParamsList = std::move(p);
         return a;
     },
     "CraftItemSO"},
    {"RequiredResourcesSO",
     [](TaggedParametersList p) {
         auto a = std::make_shared<RequiredResourcesSO>();
         a->additionalParamsList = std::move(p);
         return a;
     },
     "RequiredResourcesSO"},
    {"ResourceProducerSO",
     [](TaggedParametersList p) {
         auto a = std::make_shared<ResourceProducerSO>();
         a->additionalParamsList = std::move(p);
         return a;
     },
     "ResourceProducerSO"},
    {"UnitSO",
     [](TaggedParametersList p) {
         auto a = std::make_shared<UnitSO>();
         a->additionalParameters = std::move(p);
         return a;
     },
     "UnitSO"},
    {"ProduceResource",
     [](TaggedParametersList p) {
         auto a = std::make_shared<ProduceResource>();
         // Set because the owner text includes it: "ProduceResource of Money".
         a->produceResourceType = ResourceType::Money;
         a->additionalParametersList = std::move(p);
         return a;
     },
     "ProduceResource of Money"},
};

// One question to the boxed lookup. When `error` is set, the call must raise and `expected` is not
// looked at. The type is held by pointer because type_info cannot be copied; typeid objects last
// until the program ends.
struct Lookup {
    const char* tag;
    const std::type_info* type;
    std::optional<TagValue> expected;  // none: answers none
    const char* error = nullptr;       // the reason of TaggedParameterError, when it raises
};

const Lookup kLookups[] = {
    {"Name", &typeid(std::string), TagValue(std::string("Ice Cream Kiosk"))},  // the first of two wins
    {"name", &typeid(std::string), TagValue(std::string("lower case"))},       // case-sensitive
    {"Nam", &typeid(std::string), std::nullopt},                               // whole names only
    {"Missing", &typeid(std::string), std::nullopt},
    {"OpenTime", &typeid(float), TagValue(1.0f)},
    {"OpenTime", &typeid(std::string), TagValue(std::string("1"))},
    {"Price", &typeid(float), TagValue(15.0f)},
    {"Big", &typeid(float), TagValue(25.0f)},
    {"Offset", &typeid(float), TagValue(-3.25f)},
    {"Missing", &typeid(float), std::nullopt},  // boxed: none; typed: an error (below)
    {"Bad", &typeid(float), std::nullopt, "'abc' is not a number in \"en-US\" form"},
    {"Blank", &typeid(float), std::nullopt, "'' is not a number in \"en-US\" form"},
    {"OpenTime", &typeid(int), std::nullopt},     // any other type: none
    {"OpenTime", &typeid(double), std::nullopt},
    {"Name", &typeid(const char*), std::nullopt},
};

// Turns an answer into text that can be compared and printed. The prefix keeps the number 1
// ("float 1.000000") apart from the text "1". std::to_string writes six decimals, so smaller
// differences would not show.
std::string Describe(const std::optional<TagValue>& v) {
    if (!v) return "none";
    if (const float* f = std::get_if<float>(&*v)) return "float " + std::to_string(*f);
    return "text \"" + std::get<std::string>(*v) + "\"";
}

// Asks all 15 lookups of each of the 5 holders, so a holder with lookup rules of its own would
// show up.
TEST(TaggedLookups, BoxedAnswersOnEveryHolder) {
    for (const Holder& holder : kHolders) {
        const std::shared_ptr<ITaggedParameters> object = holder.make(LookupParams());
        for (const Lookup& l : kLookups) {
            SCOPED_TRACE(testing::Message() << holder.kind << " " << l.tag << " as " << l.type->name());
            if (l.error) {
                // Caught by hand and not with EXPECT_THROW, because the message, tag and owner are
                // checked as well. For "Bad" on a CraftItemSO the message is: CraftItemSO: tagged
                // parameter 'Bad': 'abc' is not a number in "en-US" form.
                try {
                    object->GetValueByTag(l.tag, *l.type);
                    ADD_FAILURE() << "no error";
                } catch (const TaggedParameterError& e) {
                    EXPECT_EQ(std::string(e.what()), std::string(holder.owner) + ": tagged parameter '" + l.tag + "': " + l.error);
                    EXPECT_EQ(e.Tag(), l.tag);
                    EXPECT_EQ(e.Owner(), holder.owner);
                }
                // Without this, the comparison below would repeat the call and its exception would
                // end the test.
                continue;
            }
            EXPECT_EQ(Describe(object->GetValueByTag(l.tag, *l.type)), Describe(l.expected));
        }
    }
}

// The typed lookup differs from the boxed one on a missing number: the boxed form answers none,
// while this one raises. A missing text is none in both.
TEST(TaggedLookups, TypedAnswersOnEveryHolder) {
    for (const Holder& holder : kHolders) {
        SCOPED_TRACE(holder.kind);
        const std::shared_ptr<ITaggedParameters> object = holder.make(LookupParams());
        EXPECT_EQ(object->GetValueByTag<std::string>("Name"), "Ice Cream Kiosk");
        EXPECT_EQ(object->GetValueByTag<std::string>("Missing"), std::nullopt);
        EXPECT_EQ(object->GetValueByTag<std::string>("Bad"), "abc") << "text is never parsed";
        EXPECT_EQ(object->GetValueByTag<float>("OpenTime"), 1.0f);
        EXPECT_EQ(object->GetValueByTag<float>("Price"), 15.0f);
        try {
            object->GetValueByTag<float>("Missing");
            ADD_FAILURE() << "a missing number was answered";
        } catch (const TaggedParameterError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(holder.owner) + ": tagged parameter 'Missing': missing, so there is no number to answer");
        }
        EXPECT_THROW(object->GetValueByTag<float>("Bad"), TaggedParameterError);
    }
}

// A holder with no list must behave like one whose list is empty: text is none, and a typed number
// raises.
TEST(TaggedLookups, HoldersWithoutParametersAnswerNothing) {
    const WeaponSO weapon;  // keeps no list
    const CraftItemSO empty;  // an empty list
    // The casts give both pointers one common type, which the braced list needs for its element
    // type to be deduced.
    for (const ITaggedParameters* object : {static_cast<const ITaggedParameters*>(&weapon),
                                            static_cast<const ITaggedParameters*>(&empty)}) {
        SCOPED_TRACE(object->TaggedParametersOwner());
        EXPECT_EQ(object->GetValueByTag("Name", typeid(std::string)), std::nullopt);
        EXPECT_EQ(object->GetValueByTag<std::string>("Name"), std::nullopt);
        EXPECT_THROW(object->GetValueByTag<float>("OpenTime"), TaggedParameterError);
    }
}

// The park's sublevel asset overrides the boxed lookup; the typed one follows it.
class OverridingSO : public CraftItemSO {
public:
    using CraftItemSO::GetValueByTag;
    // Declaring this would hide the other GetValueByTag overloads of the base, including the typed
    // template, so the using-declaration above brings them back. Tags not handled here go on to
    // the base lookup.
    std::optional<TagValue> GetValueByTag(std::string_view tag, const std::type_info& returnType) const override {
        if (tag == "Fixed" && returnType == typeid(float)) return TagValue(42.0f);
        // Answers text whatever type was asked for, which breaks the lookup's contract on purpose.
        if (tag == "Wrong") return TagValue(std::string("text for a number"));
        return CraftItemSO::GetValueByTag(tag, returnType);
    }
};

TEST(TaggedLookups, TheTypedLookupFollowsAnOverriddenBoxedOne) {
    OverridingSO asset;
    asset.additionalParamsList = Params({{"OpenTime", "3"}});
    // Called through the interface, so the typed lookup can reach the override only by virtual
    // dispatch. "OpenTime" shows that the fallback to the base list still works.
    const ICraftItemSOData& data = asset;
    EXPECT_EQ(data.GetValueByTag<float>("Fixed"), 42.0f);
    EXPECT_EQ(data.GetValueByTag<float>("OpenTime"), 3.0f);
    // The tag was found but the answer holds the wrong alternative, so the error is
    // InvalidCastError and not the TaggedParameterError used for missing or unparsable numbers.
    EXPECT_THROW(data.GetValueByTag<float>("Wrong"), InvalidCastError) << "a text answered for a float";
}

}  // namespace
