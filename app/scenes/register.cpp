#include "app/scenes/scenes.h"

// Each scene file declares its register function here and adds one call below.

namespace app {

void registerAllScenes() {
}

}  // namespace app
