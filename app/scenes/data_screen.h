#pragma once
#include "engine/core/scene.h"

namespace app {

class PokeDataFromJSON;

// The player's data screen over the list: the collections (choose, add, rename, remove) and
// the export and import of the whole data (a path typed or picked from the files found in
// the data folder and the home folder; an import shows what it will change before it merges
// or replaces). Made hidden under `canvas`; `opener` shows it.
void buildDataScreen(engine::Scene& scene, engine::Object* canvas, engine::Object* opener, PokeDataFromJSON* store);

}  // namespace app
