#pragma once
#include <string>

namespace engine::render {
struct DrawList;
class Renderer;
}  // namespace engine::render

namespace engine::ui {

// Drawing. Each frame the active objects under the canvases, in drawing order, become one
// flat list: their rectangles, rounded panels, pictures, texts and clips, with groups'
// alpha and turns applied and what lies outside the canvas or its clip left out. Text is
// laid out at pixelsPerUnit output pixels per canvas unit. out keeps its storage.
void buildDrawList(render::DrawList& out, float pixelsPerUnit = 1);
// Builds the frame's list (in storage kept for it) and draws it.
void drawFrame(render::Renderer& renderer);
// The frame as PNG: headless the one drawn last, in a window the current one drawn again.
bool saveScreenshot(render::Renderer& renderer, const std::string& path);

}  // namespace engine::ui
