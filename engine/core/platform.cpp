/*
 * Keeps the quit request and vets web addresses before handing them on. An address must pass the
 * scheme and control character checks, then goes to the replacement opener if one is set,
 * otherwise to the os layer, which also answers for vibration and the platform's name.
 */
#include "engine/core/platform.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/platform_os.h"
#include "engine/core/world_state.h"

namespace engine::platform {

namespace {
std::atomic<bool> quitFlag{false};

std::function<bool(const std::string&)>& urlOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

bool hasWebScheme(const std::string& url) {
    std::string head;
    for (char ch : url.substr(0, 8)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool hasControlCharacters(const std::string& url) {
    // Taken as unsigned, UTF-8 bytes from 0x80 up are not mistaken for negative values below 0x20.
    return std::any_of(url.begin(), url.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7F; });
}
}  // namespace

void quit() { quitFlag = true; }
bool quitRequested() { return quitFlag; }
void vibrate() { os::vibrate(); }

bool openUrl(const std::string& url) {
    if (!hasWebScheme(url) || hasControlCharacters(url)) {
        std::string shown;
        for (unsigned char ch : url) shown += ch < 0x20 ? '?' : static_cast<char>(ch);
        log::warning("Refused to open \"" + shown + "\": only http and https addresses are opened");
        return false;
    }
    // An empty function counts as false, so setting one restores the browser.
    if (auto& opener = urlOpener()) return opener(url);
    return os::openInBrowser(url);
}

void setUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener() = std::move(opener); }

std::string name() { return os::name(); }
bool isAndroid() { return os::isAndroid(); }

namespace detail {
void resetQuit() { quitFlag = false; }
}  // namespace detail

}  // namespace engine::platform
