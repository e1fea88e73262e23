#pragma once
#include <string>

// What the title manager and the page controller share of the advertising service.
namespace app {

// The game identifier is passed on Android, and on the desktop when the setting is given.
bool advertisingGameIdApplies();
std::string advertisingGameId();

// Shows the placement when an advertisement is ready; otherwise only logs that none is.
void showInterstitialAd(const std::string& placement);

}  // namespace app
