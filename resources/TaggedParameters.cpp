/*
 * Turns a tag into a float or text by a linear search of the owner's list, and parses numbers
 * without consulting the locale. GetValueByTag gets the list from the virtual TaggedParameters,
 * picks an entry with FindParameter and, for a float, passes its text to ParseEnUsFloat. Absence
 * travels as an empty optional, while text that is not a number becomes a TaggedParameterError
 * carrying owner and tag. No result is kept between calls, so a float request parses the text
 * anew.
 */
#include "resources/TaggedParameters.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace game {
namespace {

// White space as the "en-US" number rules allow it around a number: tab to carriage return, space.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TaggedParameterError::TaggedParameterError(std::string owner, std::string tag, const std::string& reason)
    : std::runtime_error(fmt::format("{}: tagged parameter '{}': {}", owner, tag, reason)),
      owner_(std::move(owner)),
      tag_(std::move(tag)) {}

std::optional<float> ParseEnUsFloat(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsNumberSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The number without its sign and separators, for std::from_chars (which never looks at the
    // locale): "1,250.5e3" -> "1250.5e3".
    std::string plain;
    // The zero counts serve the out-of-range branch below, where they place the first non-zero
    // digit relative to the decimal point.
    int integralDigits = 0, leadingZeros = 0, fractionZerosBeforeFirst = 0;
    bool seenNonZero = false;
    // Commas are dropped without checking the grouping: "1,2,,3" reads as 123.
    while (i < n && (IsDigit(text[i]) || (text[i] == ',' && integralDigits > 0))) {
        if (text[i] != ',') {
            plain += text[i];
            ++integralDigits;
            if (text[i] != '0') seenNonZero = true;
            if (!seenNonZero) ++leadingZeros;
        }
        ++i;
    }
    int fractionDigits = 0;
    if (i < n && text[i] == '.') {
        plain += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (text[i] != '0') seenNonZero = true;
            if (!seenNonZero) ++fractionZerosBeforeFirst;
            plain += text[i++];
            ++fractionDigits;
        }
    }
    // ".5" and "5." pass; a lone "." or a lone sign does not.
    if (integralDigits == 0 && fractionDigits == 0) return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        if (j < n && IsDigit(text[j])) {
            plain += 'e';
            if (negativeExponent) plain += '-';
            while (j < n && IsDigit(text[j])) {
                // The capped value just feeds the magnitude test below; from_chars gets the
                // exponent digits in full.
                exponent = std::min<long long>(exponent * 10 + (text[j] - '0'), 1'000'000'000LL);  // saturates
                plain += text[j++];
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
        // An 'e' without exponent digits is left unread, so the number fails below.
    }
    while (i < n && IsNumberSpace(text[i])) ++i;
    if (i != n) return std::nullopt;

    float value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a float: its decimal magnitude says which.
        const long long magnitude = integralDigits - leadingZeros > 0 ? integralDigits - leadingZeros + exponent
                                                                      : exponent - fractionZerosBeforeFirst;
        // For "123e40" the magnitude is 3 + 40 = 43, so infinity; for "0.001e-50" it is -50 - 2 =
        // -52, so zero.
        value = magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (error != std::errc() || end != plain.data() + plain.size()) {
        return std::nullopt;
    }
    // The sign is applied last, so it also reaches the out-of-range results: "-1e99" gives
    // negative infinity.
    return negative ? -value : value;
}

// The pointer is borrowed from an entry the list shares, so it must not outlive that entry.
const AdditionalParameters* FindParameter(const TaggedParametersList& list, std::string_view tag) {
    for (const auto& p : list)
        if (p && p->paramName == tag) return p.get();
    return nullptr;
}

std::string DataAssetLabel(const engine::DataAsset& asset, std::string_view className) {
    // With a file, the label takes the asset's own type name and className goes unused.
    if (asset.AssetFile().empty()) return std::string(className);
    return fmt::format("{} '{}'", asset.AssetType(), asset.AssetFile());
}

std::optional<TagValue> ITaggedParameters::GetValueByTag(std::string_view tag, const std::type_info& returnType) const {
    const TaggedParametersList* list = TaggedParameters();
    const AdditionalParameters* parameter = list ? FindParameter(*list, tag) : nullptr;
    if (!parameter) return std::nullopt;
    if (returnType == typeid(float)) {
        if (std::optional<float> number = ParseEnUsFloat(parameter->value)) return TagValue(*number);
        throw TaggedParameterError(TaggedParametersOwner(), std::string(tag),
                                   fmt::format("'{}' is not a number in \"en-US\" form", parameter->value));
    }
    if (returnType == typeid(std::string)) return TagValue(parameter->value);
    return std::nullopt;
}

}  // namespace game
