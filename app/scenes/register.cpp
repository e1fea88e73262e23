#include "app/scenes/scenes.h"

#include "app/language/language.h"
#include "app/store/user_data.h"
#include "engine/runtime/runtime.h"

// Each scene file declares its register function here and adds one call below.

namespace app {

void registerTitleScene();
void registerDexScene();
void registerLoadingScene();
void registerDexJsonScene();
void registerOnlineScene();
void registerMusicRoomScene();

void registerAllScenes() {
    registerTitleScene();
    registerDexScene();
    registerLoadingScene();
    registerDexJsonScene();
    registerOnlineScene();
    registerMusicRoomScene();
}

void registerLanguages() { engine::runtime::setLanguageCodes(language::codes()); }
void registerDataCommands() { engine::runtime::setDataCommands({exportUserData, importUserData}); }

}  // namespace app
