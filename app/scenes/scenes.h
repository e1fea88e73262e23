#pragma once

// Registers every scene set-up of the app under its name. The title scene is the first.
namespace app {
void registerAllScenes();
// Tells the program the codes --language takes. Before engine::runtime::main().
void registerLanguages();
// What --export and --import do (engine::runtime::setDataCommands).
void registerDataCommands();
inline constexpr const char* kFirstScene = "Title";
inline constexpr const char* kWindowTitle = "Galar Dex";
}  // namespace app
