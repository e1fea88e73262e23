#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// Base of the controls that take taps.
class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // tinted by state
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedSeconds = 0.12f;  // how long a tap shows the pressed tint
    virtual void onTap(Vec2 canvasPosition) {}
    void update() override;  // tints targetGraphic
    // interactable, enabled, active, and no non-interactable group above it.
    bool isInteractable() const;
    // Walked by the controls' own lists.
    template <class F>
    void fields(F& f) {
        f.ref("targetGraphic", targetGraphic);
    }

protected:
    void markPressed();
    bool pressed() const;

private:
    double pressedUntil_ = -1;
};

}  // namespace engine::ui
