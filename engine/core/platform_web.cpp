#include <emscripten.h>

#include "engine/core/platform_os.h"

namespace engine::platform::os {

namespace {
// A new tab, which learns nothing of the page that opened it. The tap that asked for it
// came a frame before, still within the browser's time for a gesture to open one.
EM_JS(void, openTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
EM_JS(void, buzz, (), {
    if (navigator.vibrate) navigator.vibrate(200);
});
}  // namespace

bool openInBrowser(const std::string& url) {
    openTab(url.c_str());
    return true;
}

void vibrate() { buzz(); }
std::string name() { return "Web"; }
bool isAndroid() { return false; }

}  // namespace engine::platform::os
