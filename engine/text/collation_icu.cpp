#include <unicode/coll.h>
#include <unicode/locid.h>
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

}  // namespace engine::text
