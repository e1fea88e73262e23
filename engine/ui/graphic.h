#pragma once
#include "engine/core/object.h"

namespace engine::ui {

// Anything drawn: a colour and whether it catches taps. A control tints its target
// graphic by state (pressed, disabled); the renderer draws drawColor().
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    Color tint = Color::white();  // set by the control whose targetGraphic this is
    Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

}  // namespace engine::ui
