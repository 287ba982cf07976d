#pragma once
// SaveForm: how a save record and the values inside it become JSON and back.
//
//   record          an object with its described fields under their names (static
//                   Describe(auto& f) listing f("name", &T::member) pairs, the same description
//                   that scene fields use); fields missing from a file keep their value
//   bool            true / false only
//   integers, enums numbers without a fraction, within the C++ type's range (enums by number)
//   float           any finite number within float's range
//   std::string     a string
//   std::vector     an array
//   pair list, map  an array of {"Key": ..., "Value": ...} objects, in list (insertion) order,
//                   so saved dictionaries keep their order (OrderedMap)
//   shared_ptr<T>   T's form (never null)
//   anything else   nlohmann's own conversion (to_json / from_json), with every number inside
//                   checked against its C++ type first (engine/data/JsonNumbers.h)
//
// SaveForm::WriteRecord builds the form as nlohmann's DOM; WriteRecordText writes the same JSON
// straight to text through engine::JsonWriter (the way save files are written), with the
// members in described order where the DOM sorts them. Numbers are the same: a float is written
// as the double nlohmann holds for it.
//
// Reading is strict: a value of the wrong JSON kind (a string where a number belongs, a bool for a
// float, 2.5 for an int) is an error, not a silent conversion. SaveForm::Read throws ReadError
// with the path of the bad value ("inventoryList[2].Value.count: expected a number, got a
// string"); a failed read may leave its target half filled, so callers read into a fresh value.
// ReadRecord reads a whole record field by field: each top-level field is read on its own and
// a field that cannot be read keeps its value, so one bad field does not cost the others.
// Members that are not fields (a damaged name) are errors too: at the top level they are
// reported, inside a value they fail that value. Missing members keep their values.

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data/JsonWriter.h"
#include "engine/data/JsonNumbers.h"

namespace game {

// The saved dictionaries: insertion order is kept in memory and in the file.
template <typename K, typename V>
using OrderedMap = tsl::ordered_map<K, V>;

class SaveFormError : public std::runtime_error {
public:
    SaveFormError(std::string path, std::string reason)
        : std::runtime_error(path.empty() ? reason : path + ": " + reason), path_(std::move(path)),
          reason_(std::move(reason)) {}
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// One field of a record that could not be read.
struct SaveFormFieldError {
    std::string field;
    std::string reason;  // with the path inside the field
};

// Where a value sits inside a record ("inventoryList[2].Value.count"), turned into text only
// for an error. Refers to its parent and its name: lives on the stack of the read.
class SaveFormPath {
public:
    SaveFormPath() = default;
    SaveFormPath Member(std::string_view name) const { return SaveFormPath(this, name, kNoIndex); }
    SaveFormPath Element(size_t index) const { return SaveFormPath(this, {}, index); }
    std::string Text() const {
        std::string text = parent_ ? parent_->Text() : std::string();
        if (index_ != kNoIndex) return text + fmt::format("[{}]", index_);
        if (name_.empty()) return text;
        return text.empty() ? std::string(name_) : text + "." + std::string(name_);
    }

private:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);
    SaveFormPath(const SaveFormPath* parent, std::string_view name, size_t index)
        : parent_(parent), name_(name), index_(index) {}
    const SaveFormPath* parent_ = nullptr;
    std::string_view name_;
    size_t index_ = kNoIndex;
};

namespace saveform_detail {

template <typename T>
struct IsPairVector : std::false_type {};
template <typename K, typename V>
struct IsPairVector<std::vector<std::pair<K, V>>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
struct IsOrderedMap : std::false_type {};
template <typename K, typename V>
struct IsOrderedMap<tsl::ordered_map<K, V>> : std::true_type {};

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Accepts any f("name", &T::member) chain; for the concept below.
struct AnyField {
    template <typename M, typename C>
    AnyField& operator()(const char*, M C::*) {
        return *this;
    }
};

template <typename T>
concept SelfDescribed = requires(AnyField& f) { T::Describe(f); };

inline std::string_view Kind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a bool";
        case nlohmann::json::value_t::number_float: return "a floating-point number";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "an integer";
        default: return "an unreadable value";
    }
}

[[noreturn]] inline void Fail(const SaveFormPath& path, std::string_view expected, const nlohmann::json& j) {
    throw SaveFormError(path.Text(), fmt::format("expected {}, got {}", expected, Kind(j)));
}
[[noreturn]] inline void Fail(const SaveFormPath& path, std::string reason) {
    throw SaveFormError(path.Text(), std::move(reason));
}

template <typename I>
I ReadInteger(const nlohmann::json& j, const SaveFormPath& path) {
    using Limits = std::numeric_limits<I>;
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) Fail(path, "the number is out of range");
        return static_cast<I>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        const bool fits = std::is_signed_v<I> ? (v >= static_cast<std::int64_t>(Limits::min()) &&
                                                 v <= static_cast<std::int64_t>(Limits::max()))
                                              : (v >= 0 && static_cast<std::uint64_t>(v) <=
                                                               static_cast<std::uint64_t>(Limits::max()));
        if (!fits) Fail(path, "the number is out of range");
        return static_cast<I>(v);
    }
    Fail(path, "an integer", j);
}

}  // namespace saveform_detail

// The fields of a record type: its own static Describe, or a specialisation of this template for
// a type that cannot carry one (a plain record of another module):
//   template <> struct SaveFormFields<LootContainerState> { static void Describe(auto& f) {...} };
template <typename T>
struct SaveFormFields {};
template <saveform_detail::SelfDescribed T>
struct SaveFormFields<T> {
    template <typename F>
    static void Describe(F& f) {
        T::Describe(f);
    }
};

namespace saveform_detail {
template <typename T>
concept Described = requires(AnyField& f) { SaveFormFields<T>::Describe(f); };
}  // namespace saveform_detail

// SaveForm's rules for engine::JsonWriter (a form, see engine/data/JsonWriter.h): the writer does
// bools, integers, enums, strings and vectors itself, and these write the rest as Write does.
struct SaveFormText {
    template <typename T>
    static constexpr bool Writes = saveform_detail::IsPairVector<T>::value || std::is_floating_point_v<T> ||
                                   !(std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                                     std::is_same_v<T, std::string> || saveform_detail::IsVector<T>::value);

    template <typename T>
    static void Write(engine::JsonWriter& writer, const T& value) {
        using namespace saveform_detail;
        if constexpr (std::is_floating_point_v<T>) {
            writer.WriteDouble(static_cast<double>(value));  // as nlohmann holds it
        } else if constexpr (IsPairVector<T>::value || IsOrderedMap<T>::value) {
            writer.BeginArray();
            for (const auto& [key, entry] : value) {
                writer.BeginObject();
                writer.Name("Key");
                writer.WriteIn<SaveFormText>(key);
                writer.Name("Value");
                writer.WriteIn<SaveFormText>(entry);
                writer.EndObject();
            }
            writer.EndArray();
        } else if constexpr (IsSharedPtr<T>::value) {
            using E = typename T::element_type;
            if (value)
                writer.WriteIn<SaveFormText>(*value);
            else
                writer.WriteIn<SaveFormText>(E{});
        } else if constexpr (Described<T>) {
            writer.WriteFields<SaveFormText>(value, [](auto& f) { SaveFormFields<T>::Describe(f); });
        } else {
            writer.Write(value);  // nlohmann's own form, all the way down, as Write has it
        }
    }
};

struct SaveForm {
    template <typename T>
    static nlohmann::json Write(const T& value);
    template <typename T>
    static void Read(const nlohmann::json& j, T& out, const SaveFormPath& path = {});

    // The record as a JSON object of its described fields.
    template <typename T>
    static nlohmann::json WriteRecord(const T& record) {
        nlohmann::json j = nlohmann::json::object();
        FieldWriter<T> writer{j, record};
        SaveFormFields<T>::Describe(writer);
        return j;
    }
    // The record as JSON text of its described fields, appended through `writer`: the JSON
    // WriteRecord gives, without the DOM. Throws engine::JsonWriteError for text that is not UTF-8.
    template <typename T>
    static void WriteRecordText(engine::JsonWriter& writer, const T& record) {
        writer.WriteFields<SaveFormText>(record, [](auto& f) { SaveFormFields<T>::Describe(f); });
    }
    template <typename T>
    static std::string RecordText(const T& record) {
        std::string text;
        {
            engine::JsonWriter writer(text);
            WriteRecordText(writer, record);
        }  // the writer trims its room for growth as it goes
        return text;
    }
    // Reads every described field present in `j` into `record`; a field that cannot be read keeps
    // its value and is reported. A `j` that is not an object is reported as field "".
    template <typename T>
    static std::vector<SaveFormFieldError> ReadRecord(const nlohmann::json& j, T& record) {
        if (!j.is_object())
            return {{"", fmt::format("expected an object, got {}", saveform_detail::Kind(j))}};
        FieldReader<T> reader{j, record, {}, {}};
        SaveFormFields<T>::Describe(reader);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!reader.Known(it.key())) reader.errors.push_back({it.key(), "not a field of this record"});
        return std::move(reader.errors);
    }

private:
    template <typename T>
    struct FieldWriter {
        nlohmann::json& j;
        const T& record;
        template <typename M, typename C>
        FieldWriter& operator()(const char* name, M C::*member) {
            j[name] = Write(record.*member);
            return *this;
        }
    };
    template <typename T>
    struct FieldReader {
        const nlohmann::json& j;
        T& record;
        std::vector<SaveFormFieldError> errors;
        std::vector<std::string_view> names;
        bool Known(std::string_view key) const {
            for (std::string_view n : names)
                if (n == key) return true;
            return false;
        }
        template <typename M, typename C>
        FieldReader& operator()(const char* name, M C::*member) {
            names.push_back(name);
            auto it = j.find(name);
            if (it == j.end()) return *this;
            M loaded{};
            try {
                const SaveFormPath root;
                Read(*it, loaded, root.Member(name));
                record.*member = std::move(loaded);
            } catch (const std::exception& e) {
                errors.push_back({name, e.what()});
            }
            return *this;
        }
    };
    struct FieldNames {
        std::vector<std::string_view> names;
        bool Has(std::string_view key) const {
            for (std::string_view n : names)
                if (n == key) return true;
            return false;
        }
        template <typename M, typename C>
        FieldNames& operator()(const char* name, M C::*) {
            names.push_back(name);
            return *this;
        }
    };
    // A nested record: strict, the first bad member fails the whole value.
    template <typename T>
    struct NestedReader {
        const nlohmann::json& j;
        T& out;
        const SaveFormPath& path;
        size_t found = 0;
        template <typename M, typename C>
        NestedReader& operator()(const char* name, M C::*member) {
            auto it = j.find(name);
            if (it == j.end()) return *this;
            ++found;
            Read(*it, out.*member, path.Member(name));
            return *this;
        }
    };
};

template <typename T>
nlohmann::json SaveForm::Write(const T& value) {
    using namespace saveform_detail;
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                  std::is_same_v<T, std::string>) {
        return nlohmann::json(value);
    } else if constexpr (IsPairVector<T>::value || IsOrderedMap<T>::value) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& [key, entry] : value) array.push_back({{"Key", Write(key)}, {"Value", Write(entry)}});
        return array;
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : value) array.push_back(Write(element));
        return array;
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename T::element_type;
        return value ? Write(*value) : Write(E{});
    } else if constexpr (Described<T>) {
        return WriteRecord(value);
    } else {
        return nlohmann::json(value);
    }
}

template <typename T>
void SaveForm::Read(const nlohmann::json& j, T& out, const SaveFormPath& path) {
    using namespace saveform_detail;
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Fail(path, "a bool", j);
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(j, path));
    } else if constexpr (std::is_integral_v<T>) {
        out = ReadInteger<T>(j, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) Fail(path, "a number", j);
        const double v = j.get<double>();
        // Converting a double beyond T's range is undefined, and infinities are not counts.
        if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
            Fail(path, "the number is out of range");
        out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Fail(path, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (IsPairVector<T>::value || IsOrderedMap<T>::value) {
        if (!j.is_array()) Fail(path, "an array of {\"Key\", \"Value\"} objects", j);
        out.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            const SaveFormPath at = path.Element(i);
            const nlohmann::json& pair = j[i];
            if (!pair.is_object()) Fail(at, "a {\"Key\", \"Value\"} object", pair);
            auto key = pair.find("Key");
            auto entry = pair.find("Value");
            if (key == pair.end() || entry == pair.end() || pair.size() != 2)
                Fail(at, "expected exactly a \"Key\" and a \"Value\"");
            typename T::value_type::first_type k{};
            std::remove_const_t<typename T::value_type::second_type> v{};
            Read(*key, k, at.Member("Key"));
            Read(*entry, v, at.Member("Value"));
            if constexpr (IsOrderedMap<T>::value)
                out.insert_or_assign(std::move(k), std::move(v));
            else
                out.emplace_back(std::move(k), std::move(v));
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Fail(path, "an array", j);
        out.clear();
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            typename T::value_type element{};
            Read(j[i], element, path.Element(i));
            out.push_back(std::move(element));
        }
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename T::element_type;
        auto made = std::make_shared<E>();
        Read(j, *made, path);
        out = std::move(made);
    } else if constexpr (Described<T>) {
        if (!j.is_object()) Fail(path, "an object", j);
        NestedReader<T> reader{j, out, path};
        SaveFormFields<T>::Describe(reader);
        if (reader.found != j.size()) {
            // A member that is no field: a damaged name, whose value would be lost unseen.
            FieldNames names;
            SaveFormFields<T>::Describe(names);
            for (auto it = j.begin(); it != j.end(); ++it)
                if (!names.Has(it.key()))
                    Fail(path.Member(it.key()), "not a field of this record");
        }
    } else {
        // nlohmann casts numbers without a word (wrapping, truncating, or worse).
        if (const std::optional<engine::BadNumber> bad = engine::FindBadNumber<T>(j))
            throw SaveFormError(bad->PathFrom(path.Text()), bad->reason);
        try {
            j.get_to(out);
        } catch (const nlohmann::json::exception& e) {
            std::string_view text = e.what();  // "[json.exception.type_error.302] type must be ..."
            if (const size_t close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
            Fail(path, std::string(text));
        }
    }
}

}  // namespace game
