#pragma once
#include <string>
#include <string_view>

namespace app {

// Lower case of a UTF-8 text (full Unicode case mapping, locale independent).
std::string lowerCase(std::string_view text);

// The culture-aware order of names, the platform's collation (engine/text):
// sortKey(a) < sortKey(b) exactly when a sorts before b. Keys are cached per name.
const std::string& sortKey(const std::string& name);
int compareNames(const std::string& a, const std::string& b);

}  // namespace app
