// The browser's line breaking: Intl.Segmenter's words of the page's language, with the
// rules of closing and opening punctuation on top (the segmenter gives words, not lines).
#include <emscripten.h>

#include "engine/text/line_breaks_common.h"

namespace engine::text {

namespace {

// Writes the UTF-16 offsets of the word boundaries (after 0, before the end) to out, up
// to cap, and returns how many there are.
EM_JS(int, wordBoundariesJs, (const char* text, int length, int* out, int cap), {
    if (!Module.galardexWords) Module.galardexWords = new Intl.Segmenter(undefined, {granularity: "word"});
    let n = 0;
    for (const piece of Module.galardexWords.segment(UTF8ToString(text, length))) {
        if (piece.index === 0) continue;
        if (n < cap) HEAP32[(out >> 2) + n] = piece.index;
        ++n;
    }
    return n;
});

// No line starts with these, nor ends with the opening ones.
bool closing(char32_t c) {
    switch (c) {
        case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0x30FB: case 0xFF1A: case 0xFF1B:
        case 0xFF01: case 0xFF1F: case 0x300D: case 0x300F: case 0x3011: case 0xFF09: case 0x3009:
        case 0x300B: case 0x3015: case 0x3017: case 0xFF3D: case 0xFF5D: case 0x30FC: case 0x2026:
        case 0x3005: case 0x309D: case 0x309E: case 0x30FD: case 0x30FE: case ')': case ']': case '}':
        case ',': case '.': case '!': case '?': case ':': case ';':
            return true;
        default:
            // Small kana.
            return (c >= 0x3041 && c <= 0x3049 && c % 2 == 1) || c == 0x3063 || c == 0x3083 || c == 0x3085 ||
                   c == 0x3087 || (c >= 0x30A1 && c <= 0x30A9 && c % 2 == 1) || c == 0x30C3 || c == 0x30E3 ||
                   c == 0x30E5 || c == 0x30E7;
    }
}
bool opening(char32_t c) {
    return c == 0x300C || c == 0x300E || c == 0x3010 || c == 0xFF08 || c == 0x3008 || c == 0x300A || c == 0x3014 ||
           c == 0x3016 || c == 0xFF3B || c == 0xFF5B || c == '(' || c == '[' || c == '{';
}

}  // namespace

void lineBreaks(std::string_view text, std::vector<std::size_t>& out) {
    out.clear();
    if (!detail::hasCloseSetScript(text)) return;
    std::vector<int> words(64);
    int n = wordBoundariesJs(text.data(), static_cast<int>(text.size()), words.data(), static_cast<int>(words.size()));
    if (n > static_cast<int>(words.size())) {
        words.resize(static_cast<std::size_t>(n));
        n = wordBoundariesJs(text.data(), static_cast<int>(text.size()), words.data(), n);
    }
    words.resize(static_cast<std::size_t>(n));
    // Between every two characters of those scripts, and at the word boundaries next to one.
    std::size_t wordAt = 0, units = 0;  // UTF-16 units before i
    char32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = detail::decodeAt(text, i);
        while (wordAt < words.size() && static_cast<std::size_t>(words[wordAt]) < units) ++wordAt;
        const bool word = wordAt < words.size() && static_cast<std::size_t>(words[wordAt]) == units;
        const bool inScript = closeSetScript(prev) && closeSetScript(c);
        if (at > 0 && (word || inScript) && (closeSetScript(prev) || closeSetScript(c)) && prev != ' ' && c != ' ' &&
            prev != '-' && !closing(c) && !opening(prev))
            out.push_back(at);
        units += c >= 0x10000 ? 2 : 1;
        prev = c;
    }
}

}  // namespace engine::text
