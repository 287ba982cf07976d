#pragma once
// JsonNumbers: whether the numbers of a JSON value fit the C++ type it is about to be converted to.
//
// nlohmann converts a number to any arithmetic type with a plain cast: 3000000000 read as int
// wraps, 1.9 read as int becomes 1, and 1e10 read as int (or 1e300 as float) is undefined
// behaviour. FindBadNumber<T> walks a value alongside T before such a conversion and names the
// first number that would not survive it, so the caller can refuse the value instead.
//
//   integers, enums   an integer, or a float with no fraction, within the type's range (enums:
//                     their underlying type's)
//   float             any number within float's range (JSON has no NaN or infinity)
//   double            any number
//   std::optional, sequences (vector, array, set, deque, list, ...), pairs, tuples, maps (as
//                     objects with string keys, or as nlohmann's arrays of [key, value] pairs):
//                     their elements, as nlohmann reads them
//   anything else     not looked into (strings, bools, JSON values, and types with a from_json of
//                     their own: such a from_json checks its own numbers)
// Values of the wrong JSON kind are left alone: the conversion's own type check reports them.

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// A number that does not fit: where it sits inside the value ("[2].count", "" for the value
// itself) and why ("the number is out of range").
struct BadNumber {
    std::string where;
    std::string reason;
    // "[2].count: the number is out of range", or the reason alone at the value itself.
    std::string Text() const { return where.empty() ? reason : where + ": " + reason; }
    // `base` ("inventory") followed by `where`: "inventory[2].count".
    std::string PathFrom(std::string_view base) const {
        if (base.empty() || where.empty() || where.front() == '[') return std::string(base) + where;
        return std::string(base) + "." + where;
    }
};

namespace json_numbers_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <typename T>
struct IsTuple : std::false_type {};
template <typename... E>
struct IsTuple<std::tuple<E...>> : std::true_type {};

template <typename T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

template <typename T>
concept Map = requires {
    typename T::key_type;
    typename T::mapped_type;
    typename T::value_type;
};

template <typename T>
concept Sequence =
    !StringLike<T> && !Map<T> && !nlohmann::detail::is_basic_json<T>::value && requires(const T& t) {
    typename T::value_type;
    t.begin();
    t.end();
};

// Why `j`, a number, cannot become N; null when it can.
template <typename N>
const char* NumberProblem(const nlohmann::json& j) {
    if constexpr (std::is_integral_v<N>) {
        using Limits = std::numeric_limits<N>;
        if (j.is_number_unsigned())
            return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max())
                       ? nullptr
                       : "the number is out of range";
        if (j.is_number_integer()) {
            const std::int64_t v = j.get<std::int64_t>();
            bool fits;
            if constexpr (std::is_signed_v<N>)
                fits = v >= static_cast<std::int64_t>(Limits::min()) &&
                       v <= static_cast<std::int64_t>(Limits::max());
            else
                fits = v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(Limits::max());
            return fits ? nullptr : "the number is out of range";
        }
        const double d = j.get<double>();
        // 2^digits is exact as a double: [-2^digits, 2^digits) is the signed range, [0, 2^digits)
        // the unsigned one, without a rounded max() in between.
        const double limit = std::ldexp(1.0, Limits::digits);
        const bool inRange = std::is_signed_v<N> ? (d >= -limit && d < limit) : (d >= 0.0 && d < limit);
        if (!inRange) return "the number is out of range";
        if (std::trunc(d) != d) return "the number is not an integer";
        return nullptr;
    } else if constexpr (std::is_same_v<N, float>) {
        const double d = j.get<double>();
        return std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())
                   ? nullptr
                   : "the number is out of range";
    } else {
        return nullptr;  // double and long double hold every JSON number
    }
}

// What the checks found: the reason, and the path's segments innermost first (an index, or a
// member's name), gathered on the way back out so that a value that fits costs no text.
struct Trail {
    const char* reason = nullptr;
    std::vector<std::pair<bool, std::string>> segments;  // (is an index, text)
};

// The checks return true when they found a number that does not fit.
template <typename T>
bool Check(const nlohmann::json& j, Trail& bad);

template <typename T>
bool CheckElement(const nlohmann::json& j, std::size_t index, Trail& bad) {
    if (!Check<T>(j, bad)) return false;
    bad.segments.emplace_back(true, fmt::format("[{}]", index));
    return true;
}

template <typename Tuple, std::size_t... I>
bool CheckTuple(const nlohmann::json& j, Trail& bad, std::index_sequence<I...>) {
    return ((I < j.size() && CheckElement<std::tuple_element_t<I, Tuple>>(j[I], I, bad)) || ...);
}

template <typename T>
bool Check(const nlohmann::json& j, Trail& bad) {
    if constexpr (std::is_same_v<T, bool>) {
        return false;
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (!j.is_number()) return false;
        bad.reason = NumberProblem<T>(j);
        return bad.reason != nullptr;
    } else if constexpr (std::is_enum_v<T>) {
        // An enum with a from_json of its own (names as strings) reads no number.
        if constexpr (!requires(const nlohmann::json& jj, T& t) { from_json(jj, t); })
            return Check<std::underlying_type_t<T>>(j, bad);
        else
            return false;
    } else if constexpr (nlohmann::detail::is_basic_json<T>::value) {
        return false;  // taken as it is
    } else if constexpr (IsOptional<T>::value) {
        return !j.is_null() && Check<typename T::value_type>(j, bad);
    } else if constexpr (IsPair<T>::value || IsTuple<T>::value) {
        return j.is_array() && CheckTuple<T>(j, bad, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else if constexpr (Map<T>) {
        using Key = std::remove_const_t<typename T::key_type>;
        using Value = typename T::mapped_type;
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!Check<Value>(it.value(), bad)) continue;
                bad.segments.emplace_back(false, it.key());
                return true;
            }
        } else if (j.is_array()) {
            std::size_t i = 0;
            for (const nlohmann::json& element : j)
                if (CheckElement<std::pair<Key, Value>>(element, i++, bad)) return true;
        }
        return false;
    } else if constexpr (Sequence<T>) {
        if (!j.is_array()) return false;
        std::size_t i = 0;
        for (const nlohmann::json& element : j)
            if (CheckElement<typename T::value_type>(element, i++, bad)) return true;
        return false;
    } else {
        return false;
    }
}

}  // namespace json_numbers_detail

// The first number inside `j` that T cannot hold (see the top of the file); nullopt when every
// number fits.
template <typename T>
std::optional<BadNumber> FindBadNumber(const nlohmann::json& j) {
    json_numbers_detail::Trail trail;
    if (!json_numbers_detail::Check<std::remove_cv_t<T>>(j, trail)) return std::nullopt;
    BadNumber bad{{}, trail.reason};
    for (auto it = trail.segments.rbegin(); it != trail.segments.rend(); ++it) {
        if (!it->first && !bad.where.empty()) bad.where += '.';
        bad.where += it->second;
    }
    return bad;
}

}  // namespace engine
