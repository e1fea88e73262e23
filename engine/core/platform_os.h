#pragma once
// What each platform does its own way: platform_desktop.cpp, platform_web.cpp.
#include <string>

namespace engine::platform::os {

bool openInBrowser(const std::string& url);  // an http or https address, checked
void vibrate();
std::string name();
bool isAndroid();

}  // namespace engine::platform::os
