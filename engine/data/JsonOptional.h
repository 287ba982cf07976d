#pragma once
// std::optional<T> for nlohmann (null when empty), which nlohmann 3.11 lacks, so values saved
// and loaded through nlohmann may hold optional fields; JsonWriter writes them the same way.
//
// With it, a json converts to std::optional<X> both through optional's constructor and through
// json's own conversion, so `std::optional<X> o = j;` is ambiguous: write
// j.get<std::optional<X>>().

#include <nlohmann/json.hpp>

#include <optional>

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
