#pragma once
#include "engine/core/scene.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

// The title screen's moving decoration: clouds drifting behind the logo, a small ball that
// spins on the advertisement control, and a trainer who walks along the grass with the
// arrow keys or A/D, under a hint that keeps facing the camera.
namespace app::title_decor {

// The drifting clouds: call right after the sky so they are drawn behind everything else.
void addClouds(engine::Scene& scene, engine::Object* canvas);
// The "ShowAd" control with its spinning ball; returns the control's button.
engine::ui::Button* addShowAdControl(engine::Scene& scene, engine::Object* canvas);
// The walking trainer and the camera the hint faces; call after the grass.
void addWalker(engine::Scene& scene, engine::Object* canvas);

}  // namespace app::title_decor
