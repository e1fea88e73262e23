#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

#include "engine/text/line_breaks_common.h"

namespace engine::text {

namespace {
icu::BreakIterator* lineIterator() {
    static const std::unique_ptr<icu::BreakIterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return instance.get();
}
}  // namespace

void lineBreaks(std::string_view text, std::vector<std::size_t>& out) {
    out.clear();
    if (!detail::hasCloseSetScript(text)) return;
    icu::BreakIterator* it = lineIterator();
    if (!it) return;
    UErrorCode status = U_ZERO_ERROR;
    // Over the UTF-8 itself: the boundaries come as byte offsets.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    it->setText(ut, status);
    if (U_SUCCESS(status)) {
        for (int32_t b = it->next(); b != icu::BreakIterator::DONE && static_cast<std::size_t>(b) < text.size(); b = it->next()) {
            const auto at = static_cast<std::size_t>(b);
            // The code points on both sides of the boundary.
            std::size_t i = at;
            const char32_t next = detail::decodeAt(text, i);
            std::size_t before = at - 1;
            while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80) --before;
            const char32_t prev = detail::decodeAt(text, before);
            if (prev == ' ' || next == ' ' || prev == '-') continue;
            if (closeSetScript(prev) || closeSetScript(next)) out.push_back(at);
        }
    }
    // The iterator keeps no pointer into the text once it has another.
    it->setText(icu::UnicodeString());
    utext_close(ut);
}

}  // namespace engine::text
