#include "engine/data/JsonWriter.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

enum Kind : std::uint8_t {
    Plain = 0,    // copied as it is
    Escaped = 1,  // quote, backslash, control character
    Lead = 2,     // starts a multi-byte UTF-8 sequence, or is not valid UTF-8 at all
};

constexpr std::array<std::uint8_t, 256> Kinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c)
        kinds[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' ? Escaped : c >= 0x80 ? Lead : Plain;
    return kinds;
}();

// The length of the well-formed UTF-8 sequence at `p` (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing past U+10FFFF), 0 if there is none.
// nlohmann's reader accepts exactly these, so what passes here loads back.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
    const unsigned char c = p[0];
    auto in = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < left && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Whether any of the 8 bytes in `w` is below 0x20, a quote, a backslash or 0x80 and up, so that
// the common run of plain text is skipped a word at a time.
bool AnySpecial(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto anyZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below = (w - ones * 0x20) & ~w & highs;  // exact for thresholds up to 0x80
    return (below | anyZero(w ^ (ones * '"')) | anyZero(w ^ (ones * '\\')) | (w & highs)) != 0;
}

// Writes the escape for control character, quote or backslash `c` at `p`; returns its length.
std::size_t WriteEscape(char* p, unsigned char c) {
    char second = 0;
    switch (c) {
        case '"': second = '"'; break;
        case '\\': second = '\\'; break;
        case '\b': second = 'b'; break;
        case '\f': second = 'f'; break;
        case '\n': second = 'n'; break;
        case '\r': second = 'r'; break;
        case '\t': second = 't'; break;
        default: {
            constexpr char hex[] = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            std::memcpy(p, escape, sizeof escape);
            return sizeof escape;
        }
    }
    p[0] = '\\';
    p[1] = second;
    return 2;
}

// Whether the number text in [begin, end) reads back as a floating-point number.
bool LooksFloating(const char* begin, const char* end) {
    for (const char* c = begin; c != end; ++c)
        if (*c == '.' || *c == 'e') return true;
    return false;
}

// The levels of arrays and objects in `value` (0 for a scalar), or `limit` + 1 once it is known
// to be deeper than `limit`; walks with a stack of its own, since the point is not to recurse.
std::size_t DepthOf(const nlohmann::json& value, std::size_t limit) {
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (depth > limit) return limit + 1;
        deepest = std::max(deepest, depth);
        for (const nlohmann::json& child : *node)
            if (child.is_structured()) open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

}  // namespace

void JsonWriter::ThrowMisplaced(const char* what) {
    throw JsonWriteError(fmt::format("JSON written out of order: {}", what));
}

void JsonWriter::WriteJson(const nlohmann::json& value) {
    const std::size_t depth = DepthOf(value, MaxJsonDepth);
    if (depth > MaxJsonDepth)
        throw JsonWriteError(fmt::format("a JSON value nested more than {} levels deep", MaxJsonDepth));
    BeforeValue();
    deepest_ = std::max(deepest_, levels_.size() + depth);
    const std::string text = value.dump();
    Put(text.data(), text.size());
}

void JsonWriter::Grow(std::size_t n) {
    // Doubling keeps appends amortised; reserved capacity is used before anything is moved.
    out_.resize(std::max({used_ + n, out_.capacity(), out_.size() * 2, std::size_t{256}}));
}

void JsonWriter::AppendQuoted(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    Room(n + 2);
    Put('"');
    std::size_t copied = 0;  // bytes of `text` already written
    for (std::size_t i = 0; i < n;) {
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (!AnySpecial(word)) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t kind = Kinds[p[i]];
        if (kind == Plain) {
            ++i;
        } else if (kind == Escaped) {
            Put(text.data() + copied, i - copied);
            used_ += WriteEscape(Room(6), p[i]);
            copied = ++i;
        } else if (const std::size_t length = SequenceLength(p + i, n - i)) {
            i += length;
        } else {
            throw JsonWriteError(fmt::format("invalid UTF-8 byte at index {}: 0x{:02X}", i, p[i]));
        }
    }
    Put(text.data() + copied, n - copied);
    Put('"');
}

void JsonWriter::AppendDouble(double value) {
    if (!std::isfinite(value)) return Put("null", 4);
    constexpr std::size_t room = 32;  // the longest shortest double is 24 characters
    char* begin = Room(room);
    // "{}" gives the shortest text that reads back as exactly `value`.
    char* end = fmt::format_to(begin, FMT_COMPILE("{}"), value);
    // "12" or "-0" would read back as integers; nlohmann writes "12.0" and "-0.0".
    if (!LooksFloating(begin, end)) {
        *end++ = '.';
        *end++ = '0';
    }
    used_ += static_cast<std::size_t>(end - begin);
}

void JsonWriter::AppendFloat(float value) {
    if (!std::isfinite(value)) return Put("null", 4);
    constexpr std::size_t room = 32;
    char* begin = Room(room);
    char* end = fmt::format_to(begin, FMT_COMPILE("{}"), value);
    // A reader parses the text as a double and then narrows it to float. The float's shortest
    // text survives that for every finite float but two (+-7.038531e-26, which land on the
    // neighbour); check, and fall back to the exact double's text.
    double back = 0;
    const auto read = std::from_chars(begin, end, back);
    if (read.ec != std::errc{} || static_cast<float>(back) != value) return AppendDouble(value);
    if (!LooksFloating(begin, end)) {
        *end++ = '.';
        *end++ = '0';
    }
    used_ += static_cast<std::size_t>(end - begin);
}

}  // namespace engine
