#pragma once
#include <string>

#include "app/art/pixel_art.h"
#include "engine/core/math.h"
#include "engine/core/sprite.h"

// The app's own small pictures as sprites, drawn in code as pixel art (app/art): the title
// logo, the ball, the grass, the backgrounds and a few icons. Made once per run and shared.
namespace app::art {

engine::SpritePtr sprite(const Pixels& p, const std::string& name, bool pixelArt = true);

engine::SpritePtr logo();            // "GALAR DEX" in chunky letters
engine::SpritePtr ball();            // the turning ball (also the loading spinner)
engine::SpritePtr grass();           // the strip at the foot of the title
engine::SpritePtr titleBackground(); // sky, clouds and hills
engine::SpritePtr pageBackground();  // the entry page's backdrop
engine::SpritePtr searchIcon();
engine::SpritePtr sortIcon();
engine::SpritePtr formIcon();

}  // namespace app::art
