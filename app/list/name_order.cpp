#include "app/list/name_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_map>

namespace app {

namespace {

icu::Locale collationLocale() {
    const icu::Locale& def = icu::Locale::getDefault();
    const std::string name = def.getName();
    // With no locale set (LANG=C) ICU answers en_US_POSIX, whose order is by code point.
    if (name.empty() || std::string(def.getLanguage()).empty() || name == "en_US_POSIX" || name == "c")
        return icu::Locale::getEnglish();
    return def;
}

icu::Collator* collator() {
    static std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(collationLocale(), status));
        if (U_FAILURE(status)) c.reset();
        return c;
    }();
    return instance.get();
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
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

const std::string& sortKey(const std::string& name) {
    static std::unordered_map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string key;
    if (icu::Collator* c = collator()) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
        uint8_t buffer[256];
        int32_t length = c->getSortKey(u, buffer, sizeof buffer);
        if (length > static_cast<int32_t>(sizeof buffer)) {
            key.resize(length);
            c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), length);
        } else {
            key.assign(reinterpret_cast<const char*>(buffer), length);
        }
        if (!key.empty() && key.back() == '\0') key.pop_back();  // the terminating zero
    } else {
        key = name;
    }
    return cache.emplace(name, std::move(key)).first->second;
}

int compareNames(const std::string& a, const std::string& b) {
    const int c = sortKey(a).compare(sortKey(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace app
