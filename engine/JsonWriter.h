#pragma once
// JsonWriter: appends the JSON text of a value straight to a std::string, without building
// nlohmann's DOM first. The text parses with nlohmann to the value nlohmann's own to_json gives
// (numbers may be spelled differently but load back to the same value).
//
// Written directly:
// - records described with PARK_RECORD (engine/Record.h), field by field, recursively;
// - bool, integers of every width, enums as their number (unless the enum has its own to_json,
//   then nlohmann's), nullptr as null;
// - double as its shortest round-trip text; float as the float's own shortest text ("0.1" for
//   0.1f, not the double's "0.10000000149011612"); non-finite numbers as null, as nlohmann does;
// - std::string, std::string_view, C strings: quotes, backslash and control characters escaped,
//   UTF-8 passed through; text that is not UTF-8 throws JsonWriteError (nlohmann refuses it too,
//   and a file holding it could not be read back);
// - std::optional (null when empty), std::vector, std::array, and std::map / std::unordered_map /
//   tsl::ordered_map with std::string or std::string_view keys (as objects);
// - nlohmann::json values as nlohmann dumps them.
// Anything else goes through nlohmann: to_json into a json, then dump. Its exceptions pass out.
//
// Limits: the output is compact (no spaces). Object members come in the container's (or the
// record's field) order, not sorted as nlohmann's DOM would have them; JSON does not care.
// A failed write leaves part of the text appended; callers that care write into a fresh string.
//
// Lifetime: the writer grows the string ahead of what it wrote and cuts it back when it is
// destroyed; read the string only after that (ToText does it for you).

#include <tsl/ordered_map.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Record.h"

namespace engine {

// Thrown for a string that is not UTF-8.
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json_writer_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Containers written as JSON arrays.
template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct IsSequence<std::array<T, N>> : std::true_type {};

template <class K>
inline constexpr bool IsStringKey = std::is_same_v<K, std::string> || std::is_same_v<K, std::string_view>;

// Maps written as JSON objects (nlohmann writes maps with other keys as arrays of pairs).
template <class T>
struct IsStringMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsStringMap<std::map<K, V, C, A>> : std::bool_constant<IsStringKey<K>> {};
template <class K, class V, class H, class E, class A>
struct IsStringMap<std::unordered_map<K, V, H, E, A>> : std::bool_constant<IsStringKey<K>> {};
template <class K, class V, class H, class E, class A, class C, class I>
struct IsStringMap<tsl::ordered_map<K, V, H, E, A, C, I>> : std::bool_constant<IsStringKey<K>> {};

template <class T>
concept StringLike = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                     std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

// An enum with a to_json of its own (say, one that saves names) found by argument-dependent
// lookup; nlohmann's built-in enum conversion lives where this lookup does not reach.
template <class T>
concept HasOwnToJson = requires(nlohmann::json& j, const T& value) { to_json(j, value); };

}  // namespace json_writer_detail

// True when JsonWriter writes T itself rather than through nlohmann (fields of a record may
// still go through nlohmann).
template <class T>
consteval bool WritesJsonDirectly() {
    using namespace json_writer_detail;
    if constexpr (DescribedRecord<T> || std::is_arithmetic_v<T> || StringLike<T> ||
                  std::is_same_v<T, std::nullptr_t>)
        return true;
    else if constexpr (std::is_enum_v<T>)
        return !HasOwnToJson<T>;
    else if constexpr (IsOptional<T>::value || IsSequence<T>::value)
        return WritesJsonDirectly<typename T::value_type>();
    else if constexpr (IsStringMap<T>::value)
        return WritesJsonDirectly<typename T::mapped_type>();
    else
        return false;
}

class JsonWriter {
public:
    // Appends to `out`, which must outlive the writer. Reserve in `out` to avoid regrowing it.
    explicit JsonWriter(std::string& out) noexcept : out_(out), used_(out.size()) {}
    ~JsonWriter() { out_.resize(used_); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // The JSON text of `value` as a new string.
    template <class T>
    static std::string ToText(const T& value) {
        std::string out;
        JsonWriter(out).Write(value);
        return out;
    }

    // Appends the JSON text of `value` (see the list at the top of the file).
    template <class T>
    void Write(const T& value);

    void WriteNull() { Put("null", 4); }
    void WriteBool(bool value) { value ? Put("true", 4) : Put("false", 5); }
    void WriteInteger(std::int64_t value) { AppendInteger(value); }
    void WriteUnsigned(std::uint64_t value) { AppendInteger(value); }
    void WriteDouble(double value);
    void WriteFloat(float value);
    // Throws JsonWriteError when `text` is not UTF-8.
    void WriteString(std::string_view text);

private:
    // Room for `n` more bytes at the end of what was written. Small appends are then plain
    // stores rather than calls into std::string.
    char* Room(std::size_t n) {
        if (out_.size() - used_ < n) Grow(n);
        return out_.data() + used_;
    }
    void Grow(std::size_t n);
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Put(const char* text, std::size_t n) {
        std::memcpy(Room(n), text, n);
        used_ += n;
    }

    template <class I>
    void AppendInteger(I value) {
        constexpr std::size_t room = 24;  // 20 digits and a sign
        char* begin = Room(room);
        used_ += static_cast<std::size_t>(std::to_chars(begin, begin + room, value).ptr - begin);
    }

    template <class R>
    void WriteRecord(const R& record) {
        Put('{');
        bool first = true;
        VisitRecordFields(record, [this, &first](std::string_view name, const auto& field) {
            // Field names are C++ identifiers: nothing in them needs escaping.
            char* p = Room(name.size() + 4);
            if (!first) *p++ = ',';
            first = false;
            *p++ = '"';
            std::memcpy(p, name.data(), name.size());
            p += name.size();
            *p++ = '"';
            *p++ = ':';
            used_ = static_cast<std::size_t>(p - out_.data());
            Write(field);
        });
        Put('}');
    }

    template <class Range>
    void WriteArray(const Range& range) {
        Put('[');
        bool first = true;
        for (const auto& element : range) {
            if (!first) Put(',');
            first = false;
            Write(element);
        }
        Put(']');
    }

    template <class Map>
    void WriteObject(const Map& map) {
        Put('{');
        bool first = true;
        for (const auto& [key, value] : map) {
            if (!first) Put(',');
            first = false;
            WriteString(key);
            Put(':');
            Write(value);
        }
        Put('}');
    }

    std::string& out_;
    std::size_t used_;  // bytes of `out_` that hold text; the rest is room
};

template <class T>
void JsonWriter::Write(const T& value) {
    using namespace json_writer_detail;
    if constexpr (DescribedRecord<T>) {
        WriteRecord(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        WriteBool(value);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        WriteNull();
    } else if constexpr (std::is_enum_v<T> && !HasOwnToJson<T>) {
        Write(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            WriteInteger(value);
        else
            WriteUnsigned(value);
    } else if constexpr (std::is_same_v<T, float>) {
        WriteFloat(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        WriteDouble(static_cast<double>(value));  // nlohmann keeps every float type as double
    } else if constexpr (StringLike<T>) {
        WriteString(std::string_view(value));
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            Write(*value);
        else
            WriteNull();
    } else if constexpr (IsSequence<T>::value) {
        WriteArray(value);
    } else if constexpr (IsStringMap<T>::value) {
        WriteObject(value);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        const std::string text = value.dump();
        Put(text.data(), text.size());
    } else {
        const std::string text = nlohmann::json(value).dump();
        Put(text.data(), text.size());
    }
}

}  // namespace engine
