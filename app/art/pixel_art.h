#pragma once
#include <cstdint>
#include <vector>

// The app's pixel art as plain pixels, drawn with nothing of the engine: the scenes make
// sprites of it (app/scenes/dex_art.h), the window and app-icon take its icon as it is.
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
// A ball of diameter n at (ox, oy): outline and band, top half with its highlight, bottom
// half with its shade.
void drawBall(Pixels& p, int ox, int oy, int n, std::uint32_t outline, std::uint32_t top, std::uint32_t topLight,
              std::uint32_t bottom, std::uint32_t bottomShade);
// The app's own ball, red over white.
void drawAppBall(Pixels& p, int ox, int oy, int n);

Pixels windowIcon();       // the ball, 64 x 64, for the window's title bar
Pixels appIcon(int size);  // the same ball at size x size (16 to 1024), for home screens

}  // namespace app::art
