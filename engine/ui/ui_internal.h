#pragma once
// Helpers shared by the controls' implementation files.
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui::detail {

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
