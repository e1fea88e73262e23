#include <cstdlib>

#include "engine/text/system_language.h"

namespace engine::text {

std::vector<std::string> systemLanguages() {
    // The order in which the C library picks the locale of messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return {value};
    }
    return {};
}

}  // namespace engine::text
