#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/sprite.h"

// The app's own small pictures, drawn in code as pixel art: the title logo, the ball, the
// grass, the backgrounds and a few icons. Made once per run and shared.
namespace app::art {

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, row by row
    Pixels(int width, int height) : w(width), h(height), rgba(static_cast<std::size_t>(width) * height, 0) {}
    void set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) rgba[static_cast<std::size_t>(y) * w + x] = c;
    }
    std::uint32_t get(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? rgba[static_cast<std::size_t>(y) * w + x] : 0;
    }
};

constexpr std::uint32_t rgb(std::uint32_t hex, std::uint32_t alpha = 0xFF) { return (hex << 8) | alpha; }
void fillCircle(Pixels& p, float cx, float cy, float r, std::uint32_t c);
// A cloud of three puffs on a flat base, centred on its largest puff at (x, y).
void drawCloud(Pixels& p, float x, float y, float scale, std::uint32_t c);

engine::SpritePtr sprite(const Pixels& p, const std::string& name, bool pixelArt = true);

engine::SpritePtr logo();            // "GALAR DEX" in chunky letters
engine::SpritePtr ball();            // the turning ball (also the loading spinner)
Pixels windowIcon();                 // the ball, 64 x 64, for the window's title bar
Pixels appIcon(int size);            // the same ball at size x size (16 to 1024), for home screens
engine::SpritePtr grass();           // the strip at the foot of the title
engine::SpritePtr titleBackground(); // sky, clouds and hills
engine::SpritePtr pageBackground();  // the entry page's backdrop
engine::SpritePtr searchIcon();
engine::SpritePtr sortIcon();
engine::SpritePtr formIcon();

}  // namespace app::art
