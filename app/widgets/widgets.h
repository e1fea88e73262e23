#pragma once
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/ui.h"

// Small builders for the dex scenes: boxes placed by their top-left corner, panels, labels,
// buttons and drop-downs in the app's colours.
namespace app::widgets {

constexpr engine::Color hex(unsigned rgb, float alpha = 1) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

inline constexpr engine::Color kRed = hex(0xDC0A2D);
inline constexpr engine::Color kRedDark = hex(0xA8071F);
inline constexpr engine::Color kInk = hex(0x1D2130);
inline constexpr engine::Color kMuted = hex(0x6B7185);
inline constexpr engine::Color kPaper = hex(0xF2F3F7);
inline constexpr engine::Color kLine = hex(0xE2E5EE);
inline constexpr engine::Color kSoft = hex(0xEEF1F8);

engine::Object* box(engine::Scene& scene, const std::string& name, engine::Object* parent, float x, float y, float w,
                    float h);
// Covers the parent's rectangle, inset by the margins.
void stretch(engine::Object& obj, float left = 0, float top = 0, float right = 0, float bottom = 0);
engine::ui::Image* panel(engine::Object* obj, engine::Color color, float radius = 0, bool catchesTaps = false);
engine::ui::Image* picture(engine::Object* obj, engine::SpritePtr sprite);
// A label filling its parent (inset horizontally).
engine::ui::Text* label(engine::Scene& scene, const std::string& name, engine::Object* parent, const std::string& text,
                        float size, engine::Color color, engine::ui::TextAlign align, bool bold = false,
                        float insetX = 0);
engine::ui::Text* labelAt(engine::Scene& scene, const std::string& name, engine::Object* parent,
                          const std::string& text, float x, float y, float w, float h, float size,
                          engine::Color color, engine::ui::TextAlign align, bool bold = false);
// A rounded button with a centred caption (omitted when text is empty).
engine::ui::Button* button(engine::Scene& scene, const std::string& name, engine::Object* parent, float x, float y,
                           float w, float h, engine::Color color, float radius, const std::string& text = "",
                           float textSize = 30, engine::Color textColor = engine::Color::white());
// A thin bar along the right edge of a scroll view's viewport showing where the view is.
engine::ui::Scrollbar* scrollBar(engine::Scene& scene, engine::Object* viewport, engine::ui::ScrollRect* scroll);
engine::ui::Dropdown* dropdown(engine::Scene& scene, const std::string& name, engine::Object* parent, float x, float y,
                               float w, float h, float textSize = 28);

}  // namespace app::widgets
