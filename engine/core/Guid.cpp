/*
 * Builds GUID text from two 64-bit draws and checks the form of such text, without looking at
 * version or variant.
 */
#include "engine/core/Guid.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>

namespace engine {

std::string NewGuid(Random& random) {
    uint64_t high = random.Next();
    uint64_t low = random.Next();
    // Replaces the third group's first digit with 4: 0xabcd becomes 0x4bcd.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b.
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // variant 1
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF,
                       high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFull);
}

std::string NewGuid() {
    return NewGuid(Random::Global());
}

bool IsGuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // std::isxdigit is undefined for negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (hyphen ? c != '-' : !std::isxdigit(c)) return false;
    }
    return true;
}

}  // namespace engine
