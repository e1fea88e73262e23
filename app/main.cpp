/*
 * Registers the languages and data commands, sets the window's title and icon, then hands control
 * to the engine's main loop.
 */
#include "app/scenes/dex_art.h"
#include "app/scenes/scenes.h"
#include "engine/runtime/runtime.h"

int main(int argc, char** argv) {
    app::art::Pixels icon = app::art::windowIcon();
    app::registerLanguages();
    app::registerDataCommands();
    engine::runtime::setWindowLook(app::kWindowTitle, icon.w, icon.h, std::move(icon.rgba));
    return engine::runtime::main(argc, argv, app::registerAllScenes, app::kFirstScene);
}
