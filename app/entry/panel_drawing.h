#pragma once
#include <string>

#include "engine/core/object.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

// What the page's parts draw with: their objects are placed by their top-left corner, as
// the scene's boxes are.
namespace app::drawing {

// Moves an object to (x, y) of its parent.
void place(engine::Object* o, float x, float y);
// Sizes an object, its top-left corner staying where it is.
void resize(engine::Object* o, float w, float h);
// The text of child `child` of an object, null without one.
engine::ui::Text* labelOf(engine::Object* o, int child = 0);
// Only a changed text is laid out again.
void setText(engine::ui::Text* t, const std::string& text);
// A note shows only while it has a text.
void setNote(engine::ui::Text* note, const std::string& text);

}  // namespace app::drawing
