/*
 * Draws circles, a cloud and a two-tone ball into a Pixels buffer by testing pixel centres against
 * the shapes. There is no blending, so edges are hard and later drawing replaces earlier.
 * Pixels::set drops points outside the buffer, which lets a shape hang over its edge. The icons
 * clamp their size, leave a margin and draw the ball in fixed colours.
 */
#include "app/art/pixel_art.h"

#include <algorithm>
#include <cmath>

namespace app::art {

void fillCircle(Pixels& p, float cx, float cy, float r, std::uint32_t c) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) p.set(x, y, c);
        }
}

void drawCloud(Pixels& p, float x, float y, float scale, std::uint32_t c) {
    fillCircle(p, x, y, 9 * scale, c);
    fillCircle(p, x + 10 * scale, y + 2, 7 * scale, c);
    fillCircle(p, x - 10 * scale, y + 3, 6 * scale, c);
    for (int px = static_cast<int>(x - 16 * scale); px < x + 17 * scale; ++px)
        for (int py = static_cast<int>(y + 3); py < y + 8 * scale; ++py) p.set(px, py, c);
}

void drawBall(Pixels& p, int ox, int oy, int n, std::uint32_t outline, std::uint32_t top, std::uint32_t topLight,
              std::uint32_t bottom, std::uint32_t bottomShade) {
    const float c = n / 2.0f;
    const float r = n / 2.0f;
    const float band = n / 16.0f + 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            std::uint32_t col;
            const float button = d;  // distance from the centre button
            // The first match wins, so the button has to be tested before the band that crosses
            // it. With n = 64, the outer ring starts 29.1 from the centre, the button's ring spans
            // 7.3 to 10.2 and the band reaches 4.5 above and below the middle.
            if (d > r - std::max(1.0f, n / 22.0f))
                col = outline;
            else if (button < n * 0.16f && button > n * 0.16f - std::max(1.0f, n / 22.0f))
                col = outline;
            else if (button <= n * 0.16f - std::max(1.0f, n / 22.0f))
                col = button < n * 0.07f ? bottom : bottomShade;
            else if (std::fabs(dy) < band)
                col = outline;
            else if (dy < 0) {
                const float hx = dx + r * 0.38f, hy = dy + r * 0.45f;
                col = hx * hx + hy * hy < (r * 0.2f) * (r * 0.2f) ? topLight : top;
            } else {
                col = dx + dy > r * 0.75f ? bottomShade : bottom;
            }
            p.set(ox + x, oy + y, col);
        }
}

void drawAppBall(Pixels& p, int ox, int oy, int n) {
    drawBall(p, ox, oy, n, rgb(0x1F1F2B), rgb(0xE8382A), rgb(0xFF9C8F), rgb(0xF7F7F7), rgb(0xC9CDD6));
}

Pixels appIcon(int size) {
    size = std::clamp(size, 16, 1024);
    Pixels p(size, size);
    // Integer division: 64 gives a margin of 2 and a ball of 60, while sizes below 32 get no
    // margin.
    const int margin = size / 32;
    drawAppBall(p, margin, margin, size - 2 * margin);
    return p;
}

Pixels windowIcon() { return appIcon(64); }

}  // namespace app::art
