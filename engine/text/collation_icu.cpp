/*
 * Folds, lower-cases and keys UTF-8 texts through ICU's UTF-16 strings. Lower-casing and search
 * folding take a shortcut for pure ASCII that needs no ICU, and neither depends on the process's
 * locale. Sort keys do: they come from one collator, built at first use and shared by later calls,
 * so keys made in the same process can be compared with each other.
 */
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "engine/text/collation.h"

namespace engine::text {

namespace {

icu::Locale collationLocale() {
    const icu::Locale& def = icu::Locale::getDefault();
    const std::string name = def.getName();
    // With no locale set (LANG=C) ICU answers en_US_POSIX, whose order is by code point.
    if (name.empty() || std::string(def.getLanguage()).empty() || name == "en_US_POSIX" || name == "c")
        return icu::Locale::getEnglish();
    return def;
}

// Null when ICU can't build the collator; sortKey then falls back to the text's own bytes. The
// locale is read once, so a later change of ICU's default doesn't alter the order.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(collationLocale(), status));
        if (U_FAILURE(status)) c.reset();
        return c;
    }();
    return instance.get();
}

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string lowerCase(std::string_view text) {
    bool ascii = true;
    for (unsigned char ch : text) ascii = ascii && ch < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = fromUtf8(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string sortKey(std::string_view text) {
    const icu::Collator* c = collator();
    if (!c) return std::string(text);
    const icu::UnicodeString u = fromUtf8(text);
    // ICU returns the length the key needs, its closing zero included, even when the buffer is too
    // small. A key of 300 bytes thus fails to fit in 256 and is written by the second call.
    std::string key(256, '\0');
    int32_t length = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<std::size_t>(length), '\0');
        length = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    key.resize(static_cast<std::size_t>(length));
    if (!key.empty() && key.back() == '\0') key.pop_back();  // the terminating zero
    return key;
}

std::string searchFold(std::string_view text) {
    bool ascii = true;
    for (unsigned char ch : text) ascii = ascii && ch < 0x80;
    std::string out;
    out.reserve(text.size());
    if (ascii) {
        for (char ch : text) {
            if (ch >= 'A' && ch <= 'Z') out += static_cast<char>(ch - 'A' + 'a');
            else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) out += ch;
        }
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString u = fromUtf8(text);
    u.foldCase();
    // Decomposed after folding, since folding can give back letters with accents (U+1E9E).
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(u, status) : u;
    if (U_FAILURE(status)) decomposed = u;
    icu::UnicodeString kept;
    // Steps by code point, one or two UTF-16 units, so a surrogate pair isn't split. A decomposed
    // é arrives as e and a combining accent, of which only the e is kept.
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_isalnum(c)) kept.append(c);  // marks, spaces, punctuation and symbols go
    }
    kept.toUTF8String(out);
    return out;
}

}  // namespace engine::text
