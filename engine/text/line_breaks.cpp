#include "engine/text/line_breaks.h"

namespace engine::text {

bool closeSetScript(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||   // hangul jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||   // radicals, CJK punctuation, kana, ideographs
           (c >= 0xA960 && c <= 0xA97F) ||   // hangul jamo extended
           (c >= 0xAC00 && c <= 0xD7FF) ||   // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // full- and half-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // ideographs beyond the basic plane
}

}  // namespace engine::text
