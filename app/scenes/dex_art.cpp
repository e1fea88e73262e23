/*
 * Draws small pictures pixel by pixel into Pixels buffers, with y growing downwards, and turns
 * them into named sprites. Every picture function keeps its result in a function-local static, so
 * the drawing runs on the first call and later calls hand out the same shared pointer. Shapes are
 * laid down back to front, a later set replacing an earlier one. Colour gradients go through mix,
 * the scatter of the grass through hash, and the finished buffer through sprite.
 */
#include "app/scenes/dex_art.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app::art {

namespace {

// Blends the four bytes one by one, so no channel carries into its neighbour: 0x00 and 0xFF at t
// 0.5 give 127.5, rounded to 128. t must lie in 0 to 1, since a result outside 0 to 255 would
// spill into other channels; callers clamp where their ratio can pass 1.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
    auto ch = [&](int shift) {
        const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<std::uint32_t>(std::lround(x + (y - x) * t)) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// Deterministic noise for scattering grass blades and clouds.
std::uint32_t hash(std::uint32_t x) {
    // The shifts and the odd multipliers are reversible steps on wrapping 32-bit numbers, so
    // different inputs stay different until a caller takes a remainder.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Seven rows of five characters, '#' for ink. The logo's loops index exactly that size, so a
// shorter row would be read past its end.
constexpr std::array<const char*, 7> kG = {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."};
constexpr std::array<const char*, 7> kA = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
constexpr std::array<const char*, 7> kL = {"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
constexpr std::array<const char*, 7> kR = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
constexpr std::array<const char*, 7> kD = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
constexpr std::array<const char*, 7> kE = {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
constexpr std::array<const char*, 7> kX = {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"};

}  // namespace

// A null result is passed on. For a smooth sprite the flag is changed on a copy, which leaves the
// sprite that spriteFromPixels returned as it was.
engine::SpritePtr sprite(const Pixels& p, const std::string& name, bool pixelArt) {
    auto made = engine::spriteFromPixels(p.w, p.h, p.rgba, name);
    if (!made || pixelArt) return made;
    auto smooth = std::make_shared<engine::Sprite>(*made);
    smooth->pixelArt = false;
    return smooth;
}

engine::SpritePtr logo() {
    static engine::SpritePtr made = [] {
        const std::array<const std::array<const char*, 7>*, 8> letters = {&kG, &kA, &kL, &kA, &kR, &kD, &kE, &kX};
        // Each glyph pixel is 2 x 2; letters 2 glyph pixels apart, a word gap of 4.
        constexpr int cell = 2, pad = 2;
        const int glyphW = 5 * cell, step = glyphW + 2 * cell;
        // 8 * 14 less the last gap, plus the word gap and both pads, is 116. The X ends at column
        // 113, which leaves 114 for its outline and 115 for its shadow.
        const int width = 8 * step - 2 * cell + 2 * cell + 2 * pad, height = 7 * cell + 2 * pad + 1;
        // A mask of the letters, kept apart from the coloured picture so that the neighbour tests
        // below see letters and not outline or shadow.
        Pixels shape(width, height);
        int x = pad;
        for (int k = 0; k < 8; ++k) {
            // Index 5 is the D, the first letter of the second word.
            if (k == 5) x += 2 * cell;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if ((*letters[k])[row][col] == '#')
                        for (int dy = 0; dy < cell; ++dy)
                            for (int dx = 0; dx < cell; ++dx) shape.set(x + col * cell + dx, pad + row * cell + dy, 1);
            x += step;
        }
        const std::uint32_t outline = rgb(0x1B2A4A), shadow = rgb(0x0B1530, 0x99);
        // Called with coordinates down to -2 at the picture's edge, so it relies on Pixels::get
        // accepting places outside the buffer.
        auto inLetter = [&](int lx, int ly) { return shape.get(lx, ly) != 0; };
        auto nearLetter = [&](int lx, int ly) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (inLetter(lx + dx, ly + dy)) return true;
            return false;
        };
        Pixels out(width, height);
        for (int y = 0; y < height; ++y)
            for (int x2 = 0; x2 < width; ++x2) {
                if (inLetter(x2, y)) {
                    // Both pixel rows of a glyph row share a shade: y 2 and 3 give row 0, y 14 and
                    // 15 give row 6, the full second colour.
                    const int row = (y - pad) / cell;
                    std::uint32_t c = mix(rgb(0xFFE45C), rgb(0xFF7A1A), row / 6.0f);
                    // A letter pixel with no letter above it is a top edge and gets a highlight.
                    if (!inLetter(x2, y - 1)) c = mix(c, rgb(0xFFFFFF), 0.55f);
                    out.set(x2, y, c);
                } else if (nearLetter(x2, y)) {
                    out.set(x2, y, outline);
                } else if (nearLetter(x2 - 1, y - 1)) {
                    // The shadow is the outlined shape moved one pixel right and down; tested
                    // last, it shows just where neither letter nor outline lies.
                    out.set(x2, y, shadow);
                }
            }
        return sprite(out, "art/logo");
    }();
    return made;
}

engine::SpritePtr ball() {
    static engine::SpritePtr made = [] {
        Pixels p(26, 26);
        drawAppBall(p, 1, 1, 24);
        return sprite(p, "art/ball");
    }();
    return made;
}

engine::SpritePtr grass() {
    static engine::SpritePtr made = [] {
        const int w = 180, h = 36;
        Pixels p(w, h);
        const std::uint32_t dark = rgb(0x2E7D32), mid = rgb(0x43A047), light = rgb(0x7CCF5A), soil = rgb(0x285E2B);
        for (int x = 0; x < w; ++x) {
            const int base = 16 + static_cast<int>(2 * std::sin(x * 0.11f));
            for (int y = base; y < h; ++y) p.set(x, y, y > h - 6 ? soil : (y < base + 2 ? mid : dark));
        }
        // Each blade draws its column, its height (6 to 16) and its lean (-1 to 1) from hash, so
        // the strip looks the same on every run.
        for (int k = 0; k < 70; ++k) {
            const int x = static_cast<int>(hash(k * 3 + 1) % w);
            const int tall = 6 + static_cast<int>(hash(k * 7 + 5) % 11);
            const int lean = static_cast<int>(hash(k * 11 + 2) % 3) - 1;
            // One row lower than the ground's top edge, so that a blade is rooted in the ground
            // without a gap.
            const int base = 17 + static_cast<int>(2 * std::sin(x * 0.11f));
            for (int t = 0; t < tall; ++t) {
                // A leaning blade shifts one column for five rows of height: t 10 with lean -1
                // gives x - 2. Near the sides this can fall outside the buffer.
                const int bx = x + (t * lean) / 5;
                const std::uint32_t c = t > tall - 3 ? light : (t % 2 ? mid : dark);
                p.set(bx, base - t, c);
                if (t < tall / 2) p.set(bx + 1, base - t, mid);
            }
        }
        return sprite(p, "art/grass");
    }();
    return made;
}

engine::SpritePtr titleBackground() {
    static engine::SpritePtr made = [] {
        const int w = 180, h = 320;
        Pixels p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.set(x, y, mix(rgb(0x3D6FD8), rgb(0xBFE6FF), y / static_cast<float>(h * 0.8f) > 1 ? 1 : y / (h * 0.8f)));
        // Clouds: clusters of circles.
        const float clouds[][3] = {{30, 70, 1.0f}, {140, 40, 0.8f}, {120, 120, 1.2f}, {40, 165, 0.7f}};
        for (auto& c : clouds) drawCloud(p, c[0], c[1], c[2], rgb(0xFFFFFF, 0xE6));
        // Two rows of hills, the nearer one darker.
        for (int x = 0; x < w; ++x) {
            // The far ridge lies between rows 195 and 235, the near one between 229 and 261. The
            // near one is filled second and covers the far one's foot.
            const int far = 215 + static_cast<int>(14 * std::sin(x * 0.035f + 1.0f) + 6 * std::sin(x * 0.09f));
            const int near = 245 + static_cast<int>(12 * std::sin(x * 0.05f + 2.5f) + 4 * std::sin(x * 0.13f));
            for (int y = far; y < h; ++y) p.set(x, y, mix(rgb(0x6FB98F), rgb(0x4F9A70), (y - far) / 60.0f > 1 ? 1 : (y - far) / 60.0f));
            for (int y = near; y < h; ++y) p.set(x, y, y == near ? rgb(0x7ED957) : rgb(0x3E8E4F));
        }
        return sprite(p, "art/titleBackground");
    }();
    return made;
}

engine::SpritePtr pageBackground() {
    static engine::SpritePtr made = [] {
        const int w = 90, h = 160;
        Pixels p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.set(x, y, mix(rgb(0xF6F7FB), rgb(0xE3E9F5), y / static_cast<float>(h)));
        Pixels watermark(70, 70);
        drawBall(watermark, 0, 0, 70, rgb(0xD5DCEB), rgb(0xEEF1F8), rgb(0xEEF1F8), rgb(0xEEF1F8), rgb(0xEEF1F8));
        // The ball is copied 45 right and 18 up, so it runs off the top and the right edge. Its
        // empty pixels are skipped to keep the gradient behind them.
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 70; ++x)
                if (watermark.get(x, y)) p.set(x + 45, y - 18, watermark.get(x, y));
        return sprite(p, "art/pageBackground");
    }();
    return made;
}

engine::SpritePtr searchIcon() {
    static engine::SpritePtr made = [] {
        Pixels p(14, 14);
        const std::uint32_t white = rgb(0xFFFFFF);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Distances are taken from pixel centres, which keeps the ring symmetric about 5,
                // 5.
                const float dx = x + 0.5f - 5, dy = y + 0.5f - 5;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d <= 5 && d >= 3.2f) p.set(x, y, white);
            }
        for (int k = 0; k < 5; ++k) {
            p.set(8 + k, 8 + k, white);
            p.set(9 + k, 8 + k, white);
            p.set(8 + k, 9 + k, white);
        }
        return sprite(p, "art/searchIcon");
    }();
    return made;
}

engine::SpritePtr sortIcon() {
    static engine::SpritePtr made = [] {
        Pixels p(14, 14);
        const std::uint32_t white = rgb(0xFFFFFF);
        for (int y = 1; y < 13; ++y) {
            p.set(3, y, white);
            p.set(4, y, white);
            p.set(9, y, white);
            p.set(10, y, white);
        }
        // The heads widen from 2 to 8 pixels. The left one points up from row 1, the right one
        // down from row 12, so their shared columns 6 and 7 do not collide.
        for (int k = 0; k < 4; ++k)
            for (int x = 3 - k; x <= 4 + k; ++x) {
                p.set(x, 1 + k, white);
                p.set(x + 6, 12 - k, white);
            }
        return sprite(p, "art/sortIcon");
    }();
    return made;
}

engine::SpritePtr formIcon() {
    static engine::SpritePtr made = [] {
        Pixels p(14, 14);
        const std::uint32_t white = rgb(0xFFFFFF);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) {
                const float dx = x + 0.5f - 7, dy = y + 0.5f - 7;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The last condition cuts nearly the whole upper right quarter out of the ring,
                // where the arrowhead below goes.
                if (d <= 6 && d >= 4.2f && !(dx > 0 && dy < 0 && dx > -dy * 0.2f)) p.set(x, y, white);
            }
        for (int k = 0; k < 4; ++k)
            for (int x = 8; x <= 11 - k + 2 && x < 14; ++x) p.set(x, 1 + k, white);
        return sprite(p, "art/formIcon");
    }();
    return made;
}

}  // namespace app::art
