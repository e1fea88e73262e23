#include "app/list/search_rule.h"

#include <charconv>

#include "engine/text/collation.h"

namespace app {

namespace {

// The names spell the signs of nidoran-f and nidoran-m as letters; so does the search.
std::string signsAsLetters(std::string_view text) {
    std::string out(text);
    for (const auto& [sign, letter] : {std::pair{"\u2640", "f"}, std::pair{"\u2642", "m"}})
        for (std::size_t at = out.find(sign); at != std::string::npos; at = out.find(sign, at))
            out.replace(at, std::string_view(sign).size(), letter);
    return out;
}

}  // namespace

std::string searchName(std::string_view name) {
    const bool signs = name.find("\u2640") != std::string_view::npos || name.find("\u2642") != std::string_view::npos;
    return engine::text::searchFold(signs ? signsAsLetters(name) : name);
}

SearchText::SearchText(std::string_view typed) : folded_(searchName(typed)) {
    number_ = !folded_.empty() && folded_.find_first_not_of("0123456789") == std::string::npos;
}

bool SearchText::matches(int id, std::string_view foldedName) const {
    if (foldedName.find(folded_) != std::string_view::npos) return true;
    if (!number_ || id < 0) return false;
    // The number as the cards write it, with the zeros in front of it: "025", then "25".
    char written[16] = {'0', '0'};
    char* end = std::to_chars(written + 2, written + sizeof written, id).ptr;
    const std::string_view withZeros(written, static_cast<std::size_t>(end - written));
    const std::string_view plain = withZeros.substr(2);
    const std::string_view asOnCards = withZeros.substr(plain.size() >= 3 ? 2 : plain.size() - 1);
    return plain.starts_with(folded_) || asOnCards.starts_with(folded_);
}

}  // namespace app
