#pragma once
// The user-interface controls are components. They live under an object carrying a
// Canvas; the canvas is 720 x 1280 reference units (a portrait phone), scaled into the
// window with letterboxing. Coordinates are canvas units, y down (see engine/core/object.h).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine::ui {

constexpr float kCanvasWidth = 720;
constexpr float kCanvasHeight = 1280;

// The root of a drawn user interface. Objects under it are drawn in tree order (later
// siblings on top); sortOrder orders canvases (higher on top: overlays).
class Canvas : public ComponentOf<Canvas> {
public:
    int sortOrder = 0;
    const char* typeName() const override { return "Canvas"; }
    template <class F>
    void fields(F& f) {
        f.show("sortOrder", sortOrder);
    }
};

// Canvases (objects carrying a Canvas, not under another one) of every loaded scene in
// drawing order: by sortOrder, then scene order. Taps are tested in the reverse order.
std::vector<Object*> canvasesInDrawOrder();
void canvasesInDrawOrder(std::vector<Object*>& out);

// A root object with a Canvas covering the whole 720 x 1280 canvas.
Object* createCanvas(Scene& scene, const std::string& name, int sortOrder = 0);

}  // namespace engine::ui
