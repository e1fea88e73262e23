/*
 * Converts between top-left corners and the pivot-based positions that transforms store, and
 * updates texts only where they differ.
 */
#include "app/entry/panel_drawing.h"
#include "engine/ui/text.h"

namespace app::drawing {

using namespace engine;

void place(Object* o, float x, float y) {
    Transform& t = o->transform();
    // With pivot 0.5 and width 100, x = 10 is stored as 60.
    t.localPosition.x = x + t.pivot.x * t.sizeDelta.x;
    t.localPosition.y = y + t.pivot.y * t.sizeDelta.y;
}

void resize(Object* o, float w, float h) {
    Transform& t = o->transform();
    // The corner must be worked out before sizeDelta changes, as it depends on the old size.
    const float x = t.localPosition.x - t.pivot.x * t.sizeDelta.x;
    const float y = t.localPosition.y - t.pivot.y * t.sizeDelta.y;
    t.sizeDelta = {w, h};
    place(o, x, y);
}

ui::Text* labelOf(Object* o, int child) {
    Object* c = o ? o->child(child) : nullptr;
    return c ? c->getComponent<ui::Text>() : nullptr;
}

void setText(ui::Text* t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

void setNote(ui::Text* note, const std::string& text) {
    if (!note) return;
    setText(note, text);
    // Switches the whole object, so a later non-empty text brings it back.
    note->object().setActive(!text.empty());
}

}  // namespace app::drawing
