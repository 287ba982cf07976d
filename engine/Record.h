#pragma once
// PARK_RECORD: describes a save record's fields once, for nlohmann and for the direct writer.
//
//   struct ProducerSave {
//       std::string id;
//       int level = 0;
//       PARK_RECORD(ProducerSave, id, level)
//   };
//
// Inside the class, like nlohmann's intrusive macro, in any access section. It expands to
// NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Type, fields...) (loading, defaults for fields a
// file lacks, every existing nlohmann use) plus two hidden friends:
// - VisitRecordFields(const Type& record, visit) calls visit(std::string_view name, const F& field)
//   for each field in the order given, with the same names nlohmann writes;
// - ParkRecordSelf(Type*), a marker: a class derived from a record does not count as a record
//   itself unless it states its own fields (its own to_json may write more than the base's).
// At most 64 fields (nlohmann's limit). The type must be default-constructible (nlohmann's).
//
// Also here: std::optional<T> for nlohmann (null when empty), which nlohmann 3.11 lacks, so
// records may have optional fields; the direct writer writes them the same way. With it, a json
// converts to std::optional<X> both through optional's constructor and through json's own
// conversion, so `std::optional<X> o = j;` is ambiguous: write j.get<std::optional<X>>().

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>

#ifndef NLOHMANN_JSON_PASTE
#error "PARK_RECORD expands through nlohmann's NLOHMANN_JSON_PASTE, which this nlohmann version lacks"
#endif

#define PARK_RECORD_VISIT_FIELD(field) visit(std::string_view(#field), record.field);

#define PARK_RECORD(Type, ...)                                                                   \
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)                               \
    template <class ParkRecordVisitor>                                                           \
    friend void VisitRecordFields(const Type& record, ParkRecordVisitor&& visit) {               \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(PARK_RECORD_VISIT_FIELD, __VA_ARGS__))          \
    }                                                                                            \
    friend constexpr Type* ParkRecordSelf(Type*) noexcept { return nullptr; }

namespace engine {

// True for classes that state their fields with PARK_RECORD themselves (not only a base).
template <class T>
concept DescribedRecord = std::is_class_v<T> && requires(T* self) {
    { ParkRecordSelf(self) } -> std::same_as<T*>;
};

}  // namespace engine

namespace nlohmann {

template <class T>
struct adl_serializer<std::optional<T>> {
    template <class BasicJsonType>
    static void to_json(BasicJsonType& j, const std::optional<T>& value) {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    template <class BasicJsonType>
    static void from_json(const BasicJsonType& j, std::optional<T>& value) {
        if (j.is_null())
            value.reset();
        else
            value = j.template get<T>();
    }
};

}  // namespace nlohmann
