#include "app/scenes/scenes.h"
#include "engine/runtime/runtime.h"

int main(int argc, char** argv) {
    return engine::runtime::main(argc, argv, app::registerAllScenes, app::kFirstScene);
}
