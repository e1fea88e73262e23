#pragma once
#include "engine/core/scene.h"

namespace app {

class DexHandler;

// The entry page's tabs in the top bar, the Galar numbers in the hero and the Matchups,
// Evolution and Moves panels beside `about` (the About panel, which holds the flavour text,
// the stats and the abilities), all in the area below the hero; wires them to the page.
void buildPagePanels(engine::Scene& scene, engine::Object* page, engine::Object* hero, engine::Object* about,
                     DexHandler& h);

// Where the panels sit on the page.
inline constexpr float kPanelTop = 568;
inline constexpr float kPanelHeight = 692;
inline constexpr float kHeroTop = 100;
inline constexpr float kHeroHeight = 456;

}  // namespace app
