#pragma once
#include <string>
#include <string_view>

// The platform's rules for comparing and folding texts, as names are ordered and searched.
// One interface: the desktop build implements it with ICU (collation_icu.cpp), the browser
// build with the browser's Intl.Collator (collation_intl.cpp).
namespace engine::text {

// Lower case of a UTF-8 text: full Unicode case mapping, the same in every locale.
std::string lowerCase(std::string_view text);

// A key whose byte order is the platform's culture-aware order of texts (its default
// locale's, English when the process has none): sortKey(a) < sortKey(b) exactly when a
// sorts before b, and equal keys for texts that sort as equal.
std::string sortKey(std::string_view text);

// A text as a search compares it: case folded, accents taken off the letters (compatibility
// forms decomposed), and only letters and digits kept: "Mr. Mime", "mr-mime" and "MRMIME"
// all fold to "mrmime", "Flabébé" to "flabebe". Folding a text twice changes nothing more.
std::string searchFold(std::string_view text);

}  // namespace engine::text
