#pragma once
#include <string>
#include <vector>

// The languages the user's system asks for, most wanted first, written as the system
// writes them: on the desktop the locale of messages ("ja_JP.UTF-8", from LC_ALL, else
// LC_MESSAGES, else LANG: the first that is set and not empty), in the browser
// navigator.languages ("fr-CA", "en"). Empty when the system names none.
namespace engine::text {

std::vector<std::string> systemLanguages();

}  // namespace engine::text
