#pragma once
// JsonWriter: appends the JSON text of a value straight to a std::string, without building
// nlohmann's DOM first. Where nlohmann has a form for a type, the text parses with nlohmann to
// the value nlohmann's own to_json gives (numbers may be spelled differently but load back to the
// same value).
//
// Written directly (the default form):
// - described types: a class whose static Describe(auto& f) lists its fields as
//   f("name", &T::member) pairs (the shape engine/data/FieldReader.h reads scene and data fields
//   with; f.Inherit<Base>() takes in Base::Describe's fields), as an object of those fields in
//   the order described, each written by these same rules. A class with a to_json of its own
//   (found by argument-dependent lookup, so also a base's) is written by that instead: its own
//   conversion may say more than a Describe it inherited;
// - bool, integers of every width, enums as their number (unless the enum has its own to_json,
//   then nlohmann's), nullptr as null;
// - double as its shortest round-trip text; float as the float's own shortest text ("0.1" for
//   0.1f, not the double's "0.10000000149011612"); non-finite numbers as null, as nlohmann does;
// - std::string, std::string_view, C strings: quotes, backslash and control characters escaped,
//   UTF-8 passed through; text that is not UTF-8 throws JsonWriteError (nlohmann refuses it too,
//   and a file holding it could not be read back);
// - std::optional and std::shared_ptr (null when empty, else the value), std::vector,
//   std::array, and std::map / std::unordered_map / tsl::ordered_map with std::string or
//   std::string_view keys (as objects);
// - nlohmann::json values as nlohmann dumps them.
// Anything else goes through nlohmann: to_json into a json, then dump. Its exceptions pass out.
//
// Forms: a save format with rules of its own (the game's SaveForm writes ordered maps as arrays
// of {"Key", "Value"} objects) is a class that says which types it writes itself and how:
//   struct MyForm {
//       template <class T> static constexpr bool Writes = ...;        // which types
//       template <class T> static void Write(JsonWriter& w, const T&); // one value of them
//   };
// WriteIn<MyForm>(value) writes through MyForm::Write where MyForm::Writes<T>, else by the rules
// above with the form applied again to everything the value holds (fields, elements, optional,
// pointer and map values). A form writes with the calls below, WriteIn<MyForm> for the values
// inside; WriteFields writes a record by a description the form supplies.
//
// Structure: BeginObject / Name / EndObject / BeginArray / EndArray write by hand (forms, save
// callbacks). The writer tracks the nesting and puts the commas itself; a value where a name
// belongs, a name outside an object, or an End that does not match throws JsonWriteError, so
// what Complete() vouches for is one well-formed JSON value.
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/data/JsonOptional.h"

namespace engine {

// Thrown for a string that is not UTF-8, and for structure written out of order.
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonWriter;

// The form of JsonWriter::Write: writes no type itself, so everything follows the default rules.
struct DefaultJsonForm {
    template <class T>
    static constexpr bool Writes = false;
};

namespace json_writer_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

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

// A to_json of the type's own (an enum that saves names, a record's nlohmann macro) found by
// argument-dependent lookup; nlohmann's built-in conversions live where this lookup does not
// reach.
template <class T>
concept HasOwnToJson = requires(nlohmann::json& j, const T& value) { to_json(j, value); };

// Accepts what a Describe(auto& f) may call; only for the concept below.
struct FieldProbe {
    template <class M, class C>
    FieldProbe& operator()(std::string_view, M C::*) {
        return *this;
    }
    template <class B>
    FieldProbe& Inherit() {
        return *this;
    }
};

template <class T>
concept DescribedClass = std::is_class_v<T> && requires(FieldProbe& f) { T::Describe(f); };

template <class Form, class T>
concept FormWrites = Form::template Writes<T>;

}  // namespace json_writer_detail

// True for classes the default form writes by their Describe (not by a to_json of their own).
template <class T>
concept WritesByDescription = json_writer_detail::DescribedClass<T> && !json_writer_detail::HasOwnToJson<T>;

// True when JsonWriter writes T itself in the default form rather than through nlohmann (fields
// of a described type may still go through nlohmann).
template <class T>
consteval bool WritesJsonDirectly() {
    using namespace json_writer_detail;
    if constexpr (WritesByDescription<T> || std::is_arithmetic_v<T> || StringLike<T> ||
                  std::is_same_v<T, std::nullptr_t>)
        return true;
    else if constexpr (std::is_enum_v<T>)
        return !HasOwnToJson<T>;
    else if constexpr (IsOptional<T>::value || IsSequence<T>::value)
        return WritesJsonDirectly<typename T::value_type>();
    else if constexpr (IsSharedPtr<T>::value)
        return WritesJsonDirectly<typename T::element_type>();
    else if constexpr (IsStringMap<T>::value)
        return WritesJsonDirectly<typename T::mapped_type>();
    else
        return false;
}

class JsonWriter {
public:
    // Levels of arrays and objects that WriteJson takes, counting the value itself; a deeper
    // value throws JsonWriteError (writing it recurses a level per call, and would run out of stack).
    static constexpr std::size_t MaxJsonDepth = 512;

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

    // Appends the JSON text of `value` in the default form (see the list at the top of the file).
    template <class T>
    void Write(const T& value) {
        WriteIn<DefaultJsonForm>(value);
    }
    // Appends the JSON text of `value` in `Form` (see "Forms" at the top of the file).
    template <class Form, class T>
    void WriteIn(const T& value);
    // Appends `record` as an object of the fields `describe(f)` lists (f("name", &C::member)
    // chains, C being T or a base of T), each in `Form`.
    template <class Form, class T, class Describe>
    void WriteFields(const T& record, Describe&& describe);

    void BeginObject() { Open(Object, '{'); }
    void EndObject() { Close(Object, '}'); }
    void BeginArray() { Open(Array, '['); }
    void EndArray() { Close(Array, ']'); }
    // The name of the next member of the object being written; its value comes next.
    void Name(std::string_view name);

    void WriteNull() {
        BeforeValue();
        Put("null", 4);
    }
    void WriteBool(bool value) {
        BeforeValue();
        value ? Put("true", 4) : Put("false", 5);
    }
    void WriteInteger(std::int64_t value) {
        BeforeValue();
        AppendInteger(value);
    }
    void WriteUnsigned(std::uint64_t value) {
        BeforeValue();
        AppendInteger(value);
    }
    void WriteDouble(double value) {
        BeforeValue();
        AppendDouble(value);
    }
    void WriteFloat(float value) {
        BeforeValue();
        AppendFloat(value);
    }
    // Throws JsonWriteError when `text` is not UTF-8.
    void WriteString(std::string_view text) {
        BeforeValue();
        AppendQuoted(text);
    }
    // Throws JsonWriteError when `value` nests deeper than MaxJsonDepth.
    void WriteJson(const nlohmann::json& value);

    // True when exactly one value has been written and nothing is left open.
    bool Complete() const { return topValues_ == 1 && levels_.empty() && !afterName_; }
    // The most levels of arrays and objects open at once so far, WriteJson's values included
    // (0 for a lone number or string): a reader's nesting limit can be checked without a scan.
    std::size_t Deepest() const { return deepest_; }

private:
    template <class Form, class T>
    class FieldWriter;

    enum Level : std::uint8_t { Array = 0, Object = 1, NotEmpty = 2 };

    // Before every value: the comma, and the check that a value may come here.
    void BeforeValue() {
        if (afterName_) {
            afterName_ = false;
            return;
        }
        if (levels_.empty()) {
            ++topValues_;
            return;
        }
        std::uint8_t& level = levels_.back();
        if (level & Object) ThrowMisplaced("a value inside an object needs a Name first");
        if (level & NotEmpty)
            Put(',');
        else
            level |= NotEmpty;
    }
    void Open(Level kind, char bracket) {
        BeforeValue();
        levels_.push_back(kind);
        if (levels_.size() > deepest_) deepest_ = levels_.size();
        Put(bracket);
    }
    void Close(Level kind, char bracket) {
        if (levels_.empty() || (levels_.back() & Object) != kind || afterName_)
            ThrowMisplaced(kind == Object ? "EndObject without an open object, or after a Name"
                                          : "EndArray without an open array");
        levels_.pop_back();
        Put(bracket);
    }
    [[noreturn]] static void ThrowMisplaced(const char* what);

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
    // `text` in quotes, escaped.
    void AppendQuoted(std::string_view text);
    void AppendDouble(double value);
    void AppendFloat(float value);

    template <class I>
    void AppendInteger(I value) {
        constexpr std::size_t room = 24;  // 20 digits and a sign
        char* begin = Room(room);
        used_ += static_cast<std::size_t>(std::to_chars(begin, begin + room, value).ptr - begin);
    }

    std::string& out_;
    std::size_t used_;  // bytes of `out_` that hold text; the rest is room
    std::vector<std::uint8_t> levels_;  // the open arrays and objects, innermost last
    std::size_t topValues_ = 0;         // values written outside any array or object
    std::size_t deepest_ = 0;           // see Deepest()
    bool afterName_ = false;            // a Name was written and its value is due
};

// What a Describe(auto& f) is handed while a record is written: writes each field it names.
template <class Form, class T>
class JsonWriter::FieldWriter {
public:
    FieldWriter(JsonWriter& writer, const T& record) : writer_(writer), record_(record) {}

    template <class M, class C>
        requires(std::is_base_of_v<C, T> && !std::is_function_v<M>)
    FieldWriter& operator()(std::string_view name, M C::*member) {
        writer_.Name(name);
        writer_.WriteIn<Form>(record_.*member);
        return *this;
    }
    template <class B>
        requires std::is_base_of_v<B, T>
    FieldWriter& Inherit() {
        FieldWriter<Form, B> base(writer_, record_);
        B::Describe(base);
        return *this;
    }

private:
    JsonWriter& writer_;
    const T& record_;
};

inline void JsonWriter::Name(std::string_view name) {
    if (levels_.empty() || !(levels_.back() & Object) || afterName_)
        ThrowMisplaced("a Name outside an object, or two Names in a row");
    std::uint8_t& level = levels_.back();
    const bool comma = (level & NotEmpty) != 0;
    level |= NotEmpty;
    afterName_ = true;
    // Names are mostly short identifiers: copied in one go when nothing in them needs escaping.
    bool plain = name.size() <= 64;
    for (std::size_t i = 0; plain && i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        plain = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    if (!plain) {
        if (comma) Put(',');
        AppendQuoted(name);
        Put(':');
        return;
    }
    char* p = Room(name.size() + 4);
    if (comma) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    used_ = static_cast<std::size_t>(p - out_.data());
}

template <class Form, class T, class Describe>
void JsonWriter::WriteFields(const T& record, Describe&& describe) {
    BeginObject();
    FieldWriter<Form, T> fields(*this, record);
    describe(fields);
    EndObject();
}

template <class Form, class T>
void JsonWriter::WriteIn(const T& value) {
    using namespace json_writer_detail;
    if constexpr (FormWrites<Form, T>) {
        Form::Write(*this, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        WriteBool(value);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        WriteNull();
    } else if constexpr (std::is_enum_v<T> && !HasOwnToJson<T>) {
        using U = std::underlying_type_t<T>;
        if constexpr (std::is_signed_v<U>)
            WriteInteger(static_cast<U>(value));
        else
            WriteUnsigned(static_cast<U>(value));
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
    } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
        if (value)
            WriteIn<Form>(*value);
        else
            WriteNull();
    } else if constexpr (IsSequence<T>::value) {
        BeginArray();
        for (const auto& element : value) WriteIn<Form>(element);
        EndArray();
    } else if constexpr (IsStringMap<T>::value) {
        BeginObject();
        for (const auto& [key, element] : value) {
            Name(key);
            WriteIn<Form>(element);
        }
        EndObject();
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        WriteJson(value);
    } else if constexpr (WritesByDescription<T>) {
        WriteFields<Form>(value, [](auto& fields) { T::Describe(fields); });
    } else {
        WriteJson(nlohmann::json(value));
    }
}

}  // namespace engine
