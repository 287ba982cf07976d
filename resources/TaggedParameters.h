#pragma once
// Tagged parameters: an object's list of AdditionalParameters read by tag, as text or as a number.
//
//   ITaggedParameters      the base of every data asset and of produce entries: GetValueByTag
//                          boxed (by a return type) and typed (GetValueByTag<float>, <std::string>)
//   TagValue               the boxed answer: a float or the text
//   ParseEnUsFloat         numbers in "en-US" form, whatever the process locale
//   TaggedParameterError   a float asked for a missing tag, or a value that is not a number
//
// Lookup: the first parameter whose name equals the tag exactly (ordinal, case-sensitive); null
// entries of a list are skipped. A missing tag answers none, except as a float, which has no
// number to answer and raises. Numbers: optional white space around, an optional sign, digits
// with ',' thousands separators allowed in the integral part after its first digit ("1,5" is
// 15, never 1.5), an optional '.' fraction, an optional exponent ("2.5e1"); anything else
// raises. A number too large for a float reads as an infinity, one too small as zero.

#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/data/DataAsset.h"
#include "foundation/Errors.h"
#include "resources/AdditionalParameters.h"

namespace game {

// A list of tagged parameters; entries may be shared between lists (ProduceResource::Clone).
using TaggedParametersList = std::vector<std::shared_ptr<AdditionalParameters>>;

// The boxed answer of GetValueByTag.
using TagValue = std::variant<float, std::string>;

// The types that GetValueByTag<T> answers.
template <typename T>
concept TagType = std::same_as<T, float> || std::same_as<T, std::string>;
// float: the number (a missing tag raises); std::string: the text, none when the tag is missing.
template <TagType T>
using TagResult = std::conditional_t<std::is_same_v<T, float>, float, std::optional<std::string>>;

// A tagged parameter that cannot be answered as asked; names its owner and the tag.
class TaggedParameterError : public std::runtime_error {
public:
    TaggedParameterError(std::string owner, std::string tag, const std::string& reason);
    const std::string& Owner() const { return owner_; }
    const std::string& Tag() const { return tag_; }

private:
    std::string owner_;
    std::string tag_;
};

// `text` as a single-precision number in "en-US" form; none when it is not one.
std::optional<float> ParseEnUsFloat(std::string_view text);

// The first parameter of `list` named exactly `tag`; null when there is none.
const AdditionalParameters* FindParameter(const TaggedParametersList& list, std::string_view tag);

// How a data asset names itself in messages: "CraftItemSO 'assets/IceCreamKioskSO.json'" when it
// was read from a file, else `className`.
std::string DataAssetLabel(const engine::DataAsset& asset, std::string_view className);

// An object with tagged parameters.
class ITaggedParameters {
public:
    virtual ~ITaggedParameters() = default;

    // The first parameter named `tag`: none when there is none; returnType float: its value
    // parsed ("en-US"; raises TaggedParameterError when it is not a number); std::string: its
    // text; any other type: none.
    virtual std::optional<TagValue> GetValueByTag(std::string_view tag, const std::type_info& returnType) const;
    // The above as T: a float (a missing tag raises TaggedParameterError) or the text (none when
    // missing). Built on the boxed form, so an override of that one is followed.
    template <TagType T>
    TagResult<T> GetValueByTag(std::string_view tag) const;

    // The list that lookups search; null when the object keeps none.
    virtual const TaggedParametersList* TaggedParameters() const = 0;
    TaggedParametersList* MutableTaggedParameters() {
        return const_cast<TaggedParametersList*>(std::as_const(*this).TaggedParameters());
    }
    // Names the object in error messages.
    virtual std::string TaggedParametersOwner() const = 0;

protected:
    ITaggedParameters() = default;
    ITaggedParameters(const ITaggedParameters&) = default;
    ITaggedParameters& operator=(const ITaggedParameters&) = default;
};

template <TagType T>
TagResult<T> ITaggedParameters::GetValueByTag(std::string_view tag) const {
    std::optional<TagValue> boxed = GetValueByTag(tag, typeid(T));
    if constexpr (std::is_same_v<T, float>) {
        if (!boxed)
            throw TaggedParameterError(TaggedParametersOwner(), std::string(tag), "missing, so there is no number to answer");
        if (const float* number = std::get_if<float>(&*boxed)) return *number;
    } else {
        if (!boxed) return std::nullopt;
        if (const std::string* text = std::get_if<std::string>(&*boxed)) return *text;
    }
    throw InvalidCastError(TaggedParametersOwner() + ": tagged parameter '" + std::string(tag) +
                           "' answered a value of another type than asked");
}

}  // namespace game
