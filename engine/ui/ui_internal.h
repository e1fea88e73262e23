#pragma once
// Helpers shared by the controls' implementation files.
#include <algorithm>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui::detail {

// The part of a that lies in b (empty: no width or no height).
inline Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Calls f with each live T on obj, in order, allocating nothing (getComponents makes a
// list); f returns true to stop.
template <class T, class F>
void forEach(const Object& obj, F&& f) {
    for (const auto& c : obj.components())
        if (!c->destroyed() && engine::detail::isA<T>(*c))
            if (f(*dynamic_cast<T*>(c.get()))) return;
}

// Places obj with its top-left corner at (x, y) of its parent's rectangle, w x h in size.
void placeTopLeft(Object& obj, float x, float y, float w, float h);
// Makes obj cover its parent's rectangle, inset by the given margins.
void stretch(Object& obj, float left = 0, float top = 0, float right = 0, float bottom = 0);

// The object whose Canvas is the outermost one above obj (obj's own tree root when none).
Object& rootCanvasObject(Object& obj);

// False when an enabled CanvasGroup on obj or above it is not interactable.
bool groupsAllowInteraction(const Object& obj);

}  // namespace engine::ui::detail

namespace engine::ui {
class Dropdown;
class InputField;
class Text;
}

namespace engine::ui::detail {
// The event system's single open drop-down list and focused field.
void setOpenDropdown(Dropdown* d);
void setFocusedField(InputField* f);
// Texts whose objects take the height of their laid-out text, for the layout pass.
void registerFittingText(Text* t);
void unregisterFittingText(Text* t);
}  // namespace engine::ui::detail
