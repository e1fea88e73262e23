/*
 * Orders names by collation keys, each computed on first use and then kept for the rest of the
 * run.
 */
#include "app/list/name_order.h"

#include <unordered_map>

#include "engine/text/collation.h"

namespace app {

std::string lowerCase(std::string_view text) { return engine::text::lowerCase(text); }

const std::string& sortKey(const std::string& name) {
    static std::unordered_map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    // Map elements stay put on a rehash, so compareNames can hold both references.
    return cache.emplace(name, engine::text::sortKey(name)).first->second;
}

int compareNames(const std::string& a, const std::string& b) {
    const int c = sortKey(a).compare(sortKey(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace app
