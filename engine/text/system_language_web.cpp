/*
 * Fetches the user's languages from the browser as one newline-separated string and splits it into
 * a vector, keeping the browser's order.
 */
#include <emscripten.h>

#include <string>

#include "engine/text/system_language.h"

namespace engine::text {

namespace {

// navigator.languages, one per line; writes up to cap bytes and returns how many there are.
EM_JS(int, browserLanguagesJs, (char* out, int cap), {
    const one = navigator.language ? [navigator.language] : [];
    const list = navigator.languages && navigator.languages.length ? navigator.languages : one;
    const text = list.join(String.fromCharCode(10));
    const need = lengthBytesUTF8(text);
    if (need <= cap) stringToUTF8(text, out, cap + 1);
    return need;
});

}  // namespace

std::vector<std::string> systemLanguages() {
    std::string text(256, '\0');
    // The script also writes a terminating zero, at worst at text[size()], where the string keeps
    // its own.
    int n = browserLanguagesJs(text.data(), static_cast<int>(text.size()));
    // Too small a buffer was left unwritten; n is the byte count the second call needs.
    if (n > static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(n), '\0');
        n = browserLanguagesJs(text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(n));
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are dropped, so an empty answer gives an empty list.
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace engine::text
