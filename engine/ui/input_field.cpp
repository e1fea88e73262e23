/*
 * Keeps the typed text and mirrors it into the text and placeholder components. The focus is held
 * outside the field, so isFocused() compares a shared pointer with this one. Typing goes through
 * setText(), which stores, refreshes, then notifies, while update() works out the caret and focus
 * tint again from the focus and the clock.
 */
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {

constexpr double kCaretBlinkSeconds = 0.5;  // on, then off, as long again

// Steps back over bytes of the form 10xxxxxx to the lead byte: for C3 A9, i goes from 1 to 0 and
// both bytes go.
void popUtf8Character(std::string& s) {
    if (s.empty()) return;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;  // continuation bytes
    s.erase(i);
}

}  // namespace

void InputField::setText(const std::string& t) {
    if (t == text_) {
        refresh();
        return;
    }
    text_ = t;
    refresh();
    const std::string copy = text_;  // a listener may set the text again
    onValueChanged.invoke(copy);
}

void InputField::refresh() {
    if (textComponent) {
        textComponent->text = text_;
        textComponent->keepEnd = true;  // what is being typed stays in view
    }
    if (!placeholder) return;
    const bool show = text_.empty();
    // Switching off an object shared with the field would switch off the field too, so there only
    // the component is toggled.
    if (&placeholder->object() != &object()) {
        if (placeholder->object().activeSelf() != show) placeholder->object().setActive(show);
    } else if (placeholder->enabled() != show) {
        placeholder->setEnabled(show);
    }
}

bool InputField::isFocused() const { return events::focusedField() == this; }

void InputField::activateInputField() {
    if (!isInteractable()) return;
    if (InputField* other = events::focusedField(); other && other != this) other->deactivateInputField();
    detail::setFocusedField(this);
    caretFrom_ = time::sinceStart();
    showCaret(true);
}

void InputField::deactivateInputField() {
    // A field that is not focused must not clear another field's focus when it is disabled.
    if (isFocused()) detail::setFocusedField(nullptr);
    showCaret(false);
}

void InputField::showCaret(bool on) {
    if (textComponent && textComponent->caret != on) textComponent->caret = on;
}

void InputField::onTap(Vec2) {
    if (!isInteractable()) return;
    markPressed();
    activateInputField();
}

void InputField::start() { refresh(); }

void InputField::update() {
    Selectable::update();
    if (isFocused() && input::keyDown(input::Key::Enter)) deactivateInputField();
    // Comes after Selectable::update() so that the focus colour is the last one written.
    if (targetGraphic && interactable && isFocused() && !pressed()) targetGraphic->tint = focusedColor;
    const double shown = time::sinceStart() - caretFrom_;
    // At 0.7 s the remainder is 0.7 and the caret is off; at 1.2 s it is 0.2 and on.
    showCaret(isFocused() && std::fmod(shown, 2 * kCaretBlinkSeconds) < kCaretBlinkSeconds);
}

void InputField::onDisable() { deactivateInputField(); }

void InputField::takeTypedInput(const std::string& typed, int backspaces) {
    if (typed.empty() && backspaces <= 0) return;
    // Backspaces apply after the typed text: "ab" with "c" typed and two backspaces becomes "a",
    // with one notification.
    std::string next = text_ + typed;
    for (int i = 0; i < backspaces; ++i) popUtf8Character(next);
    caretFrom_ = time::sinceStart();  // solid while typing
    setText(next);
}

}  // namespace engine::ui
