#pragma once
#include <string>

// The system's settings, set from the command line or the environment by the program.
namespace engine::settings {
// The web service's base address, ending in "/". Default "https://pokeapi.co/";
// --api-base or GALARDEX_API_BASE.
const std::string& apiBase();
void setApiBase(std::string url);
// The advertising game identifier: seven decimal digits, or "" when unset.
// --ad-game-id or GALARDEX_AD_GAME_ID.
const std::string& adGameId();
void setAdGameId(std::string id);
// The language asked for on the command line (one of the app's codes, "ja"), or "" when the
// app follows the player's choice and the system. --language.
const std::string& language();
void setLanguage(std::string code);
}  // namespace engine::settings
