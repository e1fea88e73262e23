/*
 * Keeps three strings for the whole program, each in a function-local static made on first use, so
 * they can be read or set even while other files' statics are being built. The getters return
 * references to the stored strings, so a later set call changes what a kept reference reads.
 */
#include "engine/core/settings.h"

namespace engine::settings {

namespace {
std::string& apiBaseValue() {
    static std::string value = "https://pokeapi.co/";
    return value;
}
std::string& adGameIdValue() {
    static std::string value;
    return value;
}
std::string& languageValue() {
    static std::string value;
    return value;
}
}  // namespace

const std::string& apiBase() { return apiBaseValue(); }
void setApiBase(std::string url) { apiBaseValue() = std::move(url); }
const std::string& adGameId() { return adGameIdValue(); }
void setAdGameId(std::string id) { adGameIdValue() = std::move(id); }
const std::string& language() { return languageValue(); }
void setLanguage(std::string code) { languageValue() = std::move(code); }

}  // namespace engine::settings
