/*
 * Picks the player's data folder: the one handed to setDir(), or else the platform default, worked
 * out anew on each call. The part for plain files is left out under Emscripten; it has nothing to
 * mount or copy, so it is ready at once.
 */
#include "engine/core/user_data.h"

#include <cstdlib>

namespace engine::userdata {

namespace {
std::string& chosen() {
    static std::string folder;
    return folder;
}

// Stops at one character so that "/" stays the root; "/tmp/a//" becomes "/tmp/a".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
}  // namespace

std::string dir() { return chosen().empty() ? defaultDir() : chosen(); }

void setDir(std::string folder) { chosen() = withoutTrailingSlash(std::move(folder)); }

#ifndef __EMSCRIPTEN__
std::string defaultDir() {
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return withoutTrailingSlash(xdg) + "/galardex";
    // An empty HOME counts as unset: both give "./.local/share/galardex".
    const char* home = std::getenv("HOME");
    return withoutTrailingSlash(home && *home ? home : ".") + "/.local/share/galardex";
}

void mount() {}
bool ready() { return true; }
void persist() {}
bool persisting() { return false; }
#endif

}  // namespace engine::userdata
