#pragma once
#include <string>

// The interstitial-advertising service. There is no advertising network on the desktop, so
// this is a local house-advertising service: initialised with a game identifier it loads an
// advertisement (ready one second of game time later, as a network would); shown, it covers
// the screen with a full-screen interstitial of our own (the object "Interstitial") whose
// close control appears after three seconds, and it is ready again a while after it closes.
// Initialised without an identifier it is never ready.
namespace engine::ads {

inline constexpr const char* kDefaultPlacement = "TimedAds";
inline constexpr double kLoadSeconds = 1.0;
inline constexpr double kCloseDelaySeconds = 3.0;
inline constexpr double kReloadSeconds = 20.0;

bool isInitialized();
void initialize(const std::string& gameId, bool testMode);
// An advertisement of the default placement is loaded and can be shown.
bool isReady();
// Shows the placement; does nothing (with a warning line) when nothing is ready.
void show(const std::string& placementId);
bool isShowing();
// Closes the interstitial as its close control does; for the control and for tests.
void close();
// How many times initialize() ran in this run (the app must not initialise twice from a page).
int initializeCount();

// Accepts exactly seven decimal digits; anything else is "".
std::string validGameId(const std::string& candidate);

// Hooks the service's timer into the frame loop and its back key into the event system;
// the runtime calls it once after ui::install(), tests after World::reset() and ui::install().
void install();
void reset();

}  // namespace engine::ads
