#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

// Where a line may end in a text written without blanks between its words (Chinese,
// Japanese, Korean): between ideographs, kana and hangul syllables, never before closing
// punctuation nor after opening punctuation. The desktop build asks ICU's line break
// iterator (line_breaks_icu.cpp), the browser build Intl.Segmenter (line_breaks_intl.cpp).
namespace engine::text {

// Whether a code point is one of those scripts or their punctuation (the only places
// lineBreaks adds breaks next to).
bool closeSetScript(char32_t c);

// The byte offsets inside a UTF-8 text (after 0, before its end) where a line may end
// next to a character of those scripts, in order, into out (cleared first). Breaks at
// blanks and hyphens are the layout's own and are not given.
void lineBreaks(std::string_view text, std::vector<std::size_t>& out);

}  // namespace engine::text
