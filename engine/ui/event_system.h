#pragma once
#include <functional>

#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace engine::input {
enum class Key;
}

namespace engine::ui {

class Dropdown;
class InputField;

// The event system: taps reach the topmost interactable control under the finger (an
// open drop-down list first); a non-interactable or blocking group on the way stops
// them. The control tapped last is the currently selected object.
namespace events {
Object* currentSelected();
void setSelected(Object* object);
void deliverFrameInput();              // the core input hook; installed by ui::install()
Object* hitTest(Vec2 canvasPosition);  // the object a tap there would reach, or nullptr
// The topmost object under the point that catches taps (a raycast-target graphic or a
// control), whether or not a control takes them; nullptr when none.
Object* raycast(Vec2 canvasPosition);
void deliverTap(Vec2 canvasPosition);  // what a tap there does, now
void deliverScroll(Vec2 canvasPosition, float dy);
// Scrolls the scroll view or carousel on target, above it or (failing those) below it;
// false when there is none. For scripts that name the view rather than a point.
bool deliverScrollTo(Object* target, float dy);
// A sideways drag (dx > 0: the finger moved left, toward later pages) reaches the carousel
// under the point and no vertical scroll view. A window's drags are queued with addSideways
// and delivered with the frame's other input.
void deliverSidewaysScroll(Vec2 canvasPosition, float dx);
// An arrow, page or Home/End key scrolls the vertical scroll view under the point (the
// middle of the screen for the keyboard), as a desktop user expects; false when none.
bool deliverScrollKey(input::Key key, Vec2 canvasPosition);
void addSidewaysScroll(Vec2 canvasPosition, float dx);
InputField* focusedField();
Dropdown* openDropdown();
// Something that covers the app (an advertisement) takes the back key before it: after an
// open drop-down list and the keyboard, each handler in the order added is asked; the first
// that answers true has used the key up. ui::install() starts with none. The number names
// the handler for removeBackKeyHandler (a part of a scene that goes before the engine).
int addBackKeyHandler(std::function<bool()> handler);
void removeBackKeyHandler(int id);
}  // namespace events

// Installs the event system and the layout pass into the frame loop.
void install();

}  // namespace engine::ui
