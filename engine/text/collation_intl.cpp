// The browser's collation: Intl.Collator of the page's language (the browser's own ICU).
// Intl gives comparisons, not keys, so the key is built from per-character weights the
// collator orders once: every character of the Latin, Greek and Cyrillic blocks and of
// the general punctuation gets a primary rank (the collator's base letters), a secondary
// one (accents) and a tertiary one (case and variants); a text, decomposed (NFD), keys as
// its primary ranks, then its secondary ones (combining accents there), then its tertiary
// ones, which is the collator's own three-level order for texts without contractions or
// expansions (names in these scripts). Characters outside the table follow it, by code point.
#include <emscripten.h>

#include <string>

#include "engine/text/collation.h"

namespace engine::text {

namespace {

// Writes the answer's bytes to out (up to cap) and returns how many there are.
EM_JS(int, lowerCaseJs, (const char* text, int length, char* out, int cap), {
    const lower = UTF8ToString(text, length).toLowerCase();
    const need = lengthBytesUTF8(lower);
    if (need <= cap) stringToUTF8(lower, out, cap + 1);
    return need;
});

// Lower case, then compatibility forms and accents taken apart (NFKD), then only letters and
// decimal digits kept (a sharp s folds to ss, as case folding does).
EM_JS(int, searchFoldJs, (const char* text, int length, char* out, int cap), {
    // No backslash in here: this code reaches the page through the preprocessor.
    const slash = String.fromCharCode(92);
    const others = new RegExp("[^" + slash + "p{L}" + slash + "p{Nd}]", "gu");
    const folded = UTF8ToString(text, length).toLowerCase().split(String.fromCharCode(0xdf)).join("ss")
        .normalize("NFKD").replace(others, "");
    const need = lengthBytesUTF8(folded);
    if (need <= cap) stringToUTF8(folded, out, cap + 1);
    return need;
});

EM_JS(int, sortKeyJs, (const char* text, int length, char* out, int cap), {
    if (!Module.galardexCollation) {
        const full = new Intl.Collator(undefined, {usage: "sort", sensitivity: "variant"});
        const base = new Intl.Collator(undefined, {usage: "sort", sensitivity: "base"});
        const accent = new Intl.Collator(undefined, {usage: "sort", sensitivity: "accent"});
        const ranges = [[0x20, 0x7e], [0xa0, 0x2ff], [0x370, 0x3ff], [0x400, 0x52f], [0x1e00, 0x1eff], [0x2000, 0x206f]];
        const letters = [], marks = [];
        for (const [from, to] of ranges)
            for (let c = from; c <= to; ++c) letters.push(String.fromCodePoint(c));
        for (let c = 0x300; c <= 0x36f; ++c) marks.push(String.fromCodePoint(c));
        letters.sort((a, b) => full.compare(a, b) || a.codePointAt(0) - b.codePointAt(0));
        const weights = new Map();
        let p = 0, s = 0, t = 0, prev = null;
        for (const ch of letters) {
            if (base.compare(ch, "") === 0) { weights.set(ch, [0, 0, 0]); continue; }  // ignorable
            if (prev === null || base.compare(prev, ch) !== 0) { ++p; s = 1; t = 1; }
            else if (accent.compare(prev, ch) !== 0) { ++s; t = 1; }
            else if (full.compare(prev, ch) !== 0) { ++t; }
            weights.set(ch, [p, s, t]);
            prev = ch;
        }
        // Accents follow the plain letter at the secondary level, in the collator's order.
        marks.sort((a, b) => accent.compare("a" + a, "a" + b) || a.codePointAt(0) - b.codePointAt(0));
        marks.forEach((m, i) => weights.set(m, [0, 300 + i, 0]));
        Module.galardexCollation = {weights: weights, after: p + 1};
    }
    const table = Module.galardexCollation;
    const levels = [[], [], []];
    for (const ch of UTF8ToString(text, length).normalize("NFD")) {
        let w = table.weights.get(ch);
        if (!w) w = [table.after + ch.codePointAt(0), 1, 1];
        for (let level = 0; level < 3; ++level)
            if (w[level] > 0) levels[level].push(w[level]);
    }
    // Each weight in three bytes of 2..255, the levels apart by a 1: a byte order that is
    // the level order, a shorter text first.
    const key = [];
    levels.forEach((weights, level) => {
        if (level > 0) key.push(1);
        for (const w of weights) key.push(2 + Math.floor(w / 64516) % 254, 2 + Math.floor(w / 254) % 254, 2 + w % 254);
    });
    if (key.length <= cap) HEAPU8.set(key, out);
    return key.length;
});

template <typename Call>
std::string answer(std::string_view text, Call call) {
    std::string out(text.size() * 3 + 16, '\0');
    int n = call(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
    if (n > static_cast<int>(out.size())) {
        out.assign(static_cast<std::size_t>(n), '\0');
        n = call(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string lowerCase(std::string_view text) { return answer(text, lowerCaseJs); }

std::string sortKey(std::string_view text) { return answer(text, sortKeyJs); }
std::string searchFold(std::string_view text) { return answer(text, searchFoldJs); }

}  // namespace engine::text
