#pragma once
// AdditionalParameters: one tagged parameter of a data asset or produce entry, a name (the tag)
// and its value as text ("Name" = "Ice cream", "OpenTime" = "2.5"). Read by tag through
// ITaggedParameters (resources/TaggedParameters.h).

#include <nlohmann/json.hpp>

#include <string>

namespace game {

struct AdditionalParameters {
    std::string paramName;  // the tag; compared exactly (ordinal, case-sensitive)
    std::string value;      // numbers in "en-US" form: "1,250.5"

    AdditionalParameters() = default;
    AdditionalParameters(std::string name, std::string text) : paramName(std::move(name)), value(std::move(text)) {}
    bool operator==(const AdditionalParameters&) const = default;

    static void Describe(auto& f) { f("paramName", &AdditionalParameters::paramName)("value", &AdditionalParameters::value); }
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AdditionalParameters, paramName, value)
};

}  // namespace game
