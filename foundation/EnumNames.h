#pragma once
// One name table per numbered enum: the text of a member (registry IDs, log lines) and back.

#include <optional>
#include <string_view>
#include <utility>

namespace game {

template <typename E, size_t N>
constexpr std::string_view EnumName(const std::pair<E, std::string_view> (&table)[N], E value) {
    for (const auto& [e, name] : table)
        if (e == value) return name;
    return {};
}

template <typename E, size_t N>
constexpr std::optional<E> EnumFromName(const std::pair<E, std::string_view> (&table)[N], std::string_view name) {
    for (const auto& [e, n] : table)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace game
