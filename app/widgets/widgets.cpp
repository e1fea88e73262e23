#include "app/widgets/widgets.h"

namespace app::widgets {

using namespace engine;

Object* box(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h) {
    Object* o = scene.createObject(name, parent);
    Transform& t = o->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.sizeDelta = {w, h};
    t.localPosition.x = x + t.pivot.x * w;
    t.localPosition.y = y + t.pivot.y * h;
    return o;
}

void stretch(Object& obj, float left, float top, float right, float bottom) {
    Transform& t = obj.transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {-(left + right), -(top + bottom)};
    t.localPosition.x = left - t.pivot.x * (left + right);
    t.localPosition.y = top - t.pivot.y * (top + bottom);
}

ui::Image* panel(Object* obj, Color color, float radius, bool catchesTaps) {
    auto* image = obj->addComponent<ui::Image>();
    image->color = color;
    image->cornerRadius = radius;
    image->raycastTarget = catchesTaps;
    return image;
}

ui::Image* picture(Object* obj, SpritePtr sprite) {
    auto* image = obj->addComponent<ui::Image>();
    image->sprite = std::move(sprite);
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

ui::Text* label(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size, Color color,
                ui::TextAlign align, bool bold, float insetX) {
    Object* o = scene.createObject(name, parent);
    stretch(*o, insetX, 0, insetX, 0);
    auto* t = o->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->bold = bold;
    t->wrap = false;
    return t;
}

ui::Text* labelAt(Scene& scene, const std::string& name, Object* parent, const std::string& text, float x, float y,
                  float w, float h, float size, Color color, ui::TextAlign align, bool bold) {
    Object* o = box(scene, name, parent, x, y, w, h);
    auto* t = o->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->bold = bold;
    t->wrap = false;
    return t;
}

ui::Button* button(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h,
                   Color color, float radius, const std::string& text, float textSize, Color textColor) {
    Object* o = box(scene, name, parent, x, y, w, h);
    auto* image = panel(o, color, radius, true);
    auto* b = o->addComponent<ui::Button>();
    b->targetGraphic = image;
    if (!text.empty()) label(scene, name + "Label", o, text, textSize, textColor, ui::TextAlign::Center, true);
    return b;
}

ui::Dropdown* dropdown(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h,
                       float textSize) {
    Object* o = box(scene, name, parent, x, y, w, h);
    auto* image = panel(o, Color::white(), h / 2, true);
    auto* d = o->addComponent<ui::Dropdown>();
    d->targetGraphic = image;
    d->itemHeight = 64;
    d->captionText = label(scene, name + "Caption", o, "", textSize, kInk, ui::TextAlign::Left, true, 26);
    label(scene, name + "Arrow", o, "\u25BE", textSize, kMuted, ui::TextAlign::Right, false, 22);
    // The caption ends before the arrow: a long option shrinks rather than running under it.
    stretch(d->captionText->object(), 26, 0, 22 + textSize * 1.4f, 0);
    return d;
}

ui::Scrollbar* scrollBar(Scene& scene, Object* viewport, ui::ScrollRect* scroll) {
    const Vec2 size = viewport->rectSize();
    Object* track = box(scene, "Scrollbar", viewport, size.x - 14, 10, 6, size.y - 20);
    Object* thumb = box(scene, "Thumb", track, 0, 0, 6, 40);
    panel(thumb, hex(0x1D2130, 0.28f), 3);
    auto* bar = track->addComponent<ui::Scrollbar>();
    bar->scrollRect = scroll;
    bar->thumb = thumb;
    return bar;
}

}  // namespace app::widgets
