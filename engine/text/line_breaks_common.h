#pragma once
// What both builds' line breaking share: which characters it concerns, and UTF-8 decoding.
#include <cstddef>
#include <string_view>

#include "engine/text/line_breaks.h"

namespace engine::text::detail {

// The code point starting at i (U+FFFD for a byte that starts none); i moves past it.
inline char32_t decodeAt(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    const int more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    char32_t c = b & (0x3Fu >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        ++i;
    }
    return c;
}

// Whether the text holds a character of those scripts at all (most texts do not).
inline bool hasCloseSetScript(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0xE1) {  // below U+1000 and ASCII
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
            continue;
        }
        if (closeSetScript(decodeAt(s, i))) return true;
    }
    return false;
}

}  // namespace engine::text::detail
