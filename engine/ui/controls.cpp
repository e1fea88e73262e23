/*
 * Positions objects within their parents and gives the controls their behaviour. A tap on a button
 * must pass isInteractable, which also consults the groups above, before it marks the press and
 * fires the event. The press is stored as a deadline on the clock, so nothing has to clear it;
 * Selectable's update turns it into a tint.
 */
#include <algorithm>

#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace detail {

void placeTopLeft(Object& obj, float x, float y, float w, float h) {
    Transform& t = obj.transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.sizeDelta = {w, h};
    // localPosition is where the pivot goes: x 10, w 100 and a pivot of 0.5 give 60.
    t.localPosition.x = x + t.pivot.x * w;
    t.localPosition.y = y + t.pivot.y * h;
}

void stretch(Object& obj, float left, float top, float right, float bottom) {
    Transform& t = obj.transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    // Relative to the anchors' span: margins of 10 and 30 make the object 40 narrower than its
    // parent.
    t.sizeDelta = {-(left + right), -(top + bottom)};
    // The pivot sits at localPosition from its point in the anchor rectangle.
    t.localPosition.x = left - t.pivot.x * (left + right);
    t.localPosition.y = top - t.pivot.y * (top + bottom);
}

Object& rootCanvasObject(Object& obj) {
    Object* found = nullptr;
    Object* top = &obj;
    for (Object* o = &obj; o; o = o->parent()) {
        if (o->getComponent<Canvas>()) found = o;
        top = o;
    }
    // The outermost canvas, as the walk goes on past nearer ones; without any, the topmost object.
    return found ? *found : *top;
}

bool groupsAllowInteraction(const Object& obj) {
    bool allowed = true;
    for (const Object* o = &obj; o && allowed; o = o->parent())
        forEach<CanvasGroup>(*o, [&](CanvasGroup& g) {
            // A disabled group forbids nothing.
            allowed = !g.enabled() || g.interactable;
            return !allowed;
        });
    return allowed;
}

}  // namespace detail

void Image::setFill(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void CanvasGroup::setAlpha(float a) { alpha = std::clamp(a, 0.0f, 1.0f); }

bool Selectable::isInteractable() const {
    return interactable && enabled() && !destroyed() && object().activeInHierarchy() &&
           detail::groupsAllowInteraction(object());
}

void Selectable::markPressed() { pressedUntil_ = time::sinceStart() + pressedSeconds; }

bool Selectable::pressed() const { return time::sinceStart() < pressedUntil_; }

void Selectable::update() {
    if (!targetGraphic) return;
    // Only the control's own flag counts here, not the groups above.
    if (!interactable)
        targetGraphic->tint = disabledColor;
    else if (pressed())
        targetGraphic->tint = pressedColor;
    else
        targetGraphic->tint = normalColor;
}

void Button::onTap(Vec2) {
    if (!isInteractable()) return;
    markPressed();
    onClick.invoke();
}

void Dissolve::update() {
    if (!on || progress >= 1) return;
    // A duration of 2 adds 0.25 for a frame of 0.5; zero or less finishes at once.
    progress = duration > 0 ? std::min(1.0f, progress + time::deltaTime() / duration) : 1.0f;
}

}  // namespace engine::ui
