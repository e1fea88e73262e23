#pragma once
#include <memory>
#include <string>

#include "engine/ui/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine::ui {

// A one-line text field. Typed text from engine::input goes to the focused field; a
// backspace deletes one UTF-8 character; Enter ends the editing. A tap focuses the field,
// a tap elsewhere unfocuses it. While focused, textComponent shows a blinking caret.
class InputField : public ComponentOf<InputField, Selectable> {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;                // shown while the text is empty
    Color focusedColor{0.90f, 0.94f, 1.0f, 1};  // the target graphic's tint while focused
    Event<const std::string&> onValueChanged;
    const std::string& text() const { return text_; }
    void setText(const std::string& t);  // calls onValueChanged when it changes
    bool isFocused() const;
    void activateInputField();  // takes the focus (the keyboard opens)
    void deactivateInputField();
    void onTap(Vec2 p) override;
    void start() override;
    void update() override;
    void onDisable() override;
    // Applies this frame's typed text and backspaces (the event system calls it for the
    // focused field).
    void takeTypedInput(const std::string& typed, int backspaces);
    const char* typeName() const override { return "InputField"; }
    template <class F>
    void fields(F& f) {
        f.show("text", text_);
        f.state("focused", [this] { return isFocused(); });
        f.show("interactable", interactable);
        Selectable::fields(f);
        f.ref("textComponent", textComponent);
        f.ref("placeholder", placeholder);
        f.fresh(onValueChanged);
    }

private:
    void refresh();
    void showCaret(bool on);
    std::string text_;
    double caretFrom_ = 0;  // when the caret last came on solid (focus, typing)
};

}  // namespace engine::ui
