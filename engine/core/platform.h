#pragma once
#include <functional>
#include <string>

namespace engine::platform {
// The frame loop ends after this frame. A page cannot end itself: the browser build leaves
// for the page before it in the browser's history, if any, and runs on otherwise.
void quit();
bool quitRequested();
void vibrate();            // a no-op on the desktop; the phone buzzes in the browser
// Opens an http or https address in the browser (xdg-open, the address as one argument,
// never through a shell; in the browser build, a new tab). Any other scheme is refused
// with a warning line; false then.
bool openUrl(const std::string& url);
// Replaces the browser start (tests, headless runs); the scheme check still comes first.
void setUrlOpener(std::function<bool(const std::string&)> opener);
std::string name();        // "Linux" here, "Web" in the browser, "Android" there
bool isAndroid();
}  // namespace engine::platform

namespace engine {
// Two-dimensional Perlin noise with values from 0 to 1.
float perlinNoise(float x, float y);
}  // namespace engine
