#pragma once
// The drawing back end: draws a frame's draw list through SDL2, in a window or headless
// onto a 720 x 1280 surface, and saves screenshots as PNG.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine::render {

// Where the 720 x 1280 canvas sits in an output of some size: scaled to fit, centred,
// with bars on the sides that do not fit (letterboxing).
struct CanvasMapping {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    Vec2 toCanvas(Vec2 pixel) const { return {(pixel.x - offsetX) / scale, (pixel.y - offsetY) / scale}; }
    Vec2 toPixels(Vec2 unit) const { return {offsetX + unit.x * scale, offsetY + unit.y * scale}; }
};
CanvasMapping fitCanvas(int outputWidth, int outputHeight);

// Where a window of the canvas's aspect goes on a display whose usable area (without task
// bars and docks) is `usable`, in pixels: as tall as wanted but at most 90% of the usable
// height and width, centred in it.
struct WindowPlace {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};
WindowPlace placeWindow(const WindowPlace& usable, int wantedHeight);

// A window's icon: w x h pixels, each 0xRRGGBBAA, row by row.
struct WindowIcon {
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgba;
};

// What the last frame drew; tests and benchmarks read it.
struct FrameStats {
    int images = 0;       // rectangles and pictures drawn
    int texts = 0;        // texts drawn
    int culled = 0;       // graphics the list left out for lying outside the canvas or the clip
    int textCacheSize = 0;
    std::size_t textCacheBytes = 0;
    int textRenders = 0;  // texts rasterised this frame (cache misses)
};

class Renderer {
public:
    // No display needed: a software renderer on a 720 x 1280 RGBA surface.
    static std::unique_ptr<Renderer> createHeadless();
    // A resizable window with a vsynced renderer, placed on the first display by
    // placeWindow; nullptr (and an error line) on failure. SDL's video subsystem must be
    // initialised.
    static std::unique_ptr<Renderer> createWindow(const std::string& title, int wantedHeight,
                                                  const WindowIcon& icon = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where the canvas goes in the output as it is now (a window may have changed size):
    // what the next frame's list is laid out for.
    CanvasMapping frameMapping();
    // Draws a frame's list in order; in a window the frame is presented. Nothing is
    // allocated once the textures the list needs are made.
    void drawFrame(const DrawList& list);
    // Counts a frame that is not drawn (a headless run draws only for screenshots), so that
    // the texture caches still let go of what has not been used for a while.
    void skipFrame();
    // The frame drawn last, as PNG (720 x 1280 headless, the window's pixels otherwise). A
    // window's frame is gone once presented: frame is drawn again for it.
    bool saveScreenshot(const std::string& path, const DrawList* frame = nullptr) const;

    // Window coordinates (as SDL's mouse events give them) to canvas units.
    Vec2 windowToCanvas(Vec2 windowPoint) const;
    CanvasMapping mapping() const;

    bool headless() const;
    SDL_Window* window() const;
    SDL_Renderer* sdlRenderer() const;
    const FrameStats& lastFrame() const;

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
