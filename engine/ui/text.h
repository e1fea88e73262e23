#pragma once
#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

// A text in its rectangle. One that does not fit is drawn smaller, down to minFontSize,
// then cut short with an ellipsis; soft hyphens show only where a line breaks at them.
class Text : public ComponentOf<Text, Graphic> {
public:
    std::string text;
    float fontSize = 32;
    float minFontSize = 18;  // the readable floor (fontSize when that is smaller)
    bool bold = false;
    TextAlign alignment = TextAlign::Center;
    bool wrap = true;
    bool caret = false;  // a text cursor after the last character (a focused input field's)
    // A line too long shows its end ("…end"), with room kept for the caret: a field's text.
    bool keepEnd = false;
    // The object's height follows the laid-out text, up to maxHeight: text in a scroll view.
    // Set before the object wakes.
    bool fitHeight = false;
    float maxHeight = 6000;
    Text() {
        raycastTarget = false;
        color = Color::black();
    }
    Text(const Text&) = default;
    ~Text() override;

    // The text laid out in its rectangle, in canvas units. Kept until the text, its settings
    // or its rectangle change. A window draws these lines at its own pixels, so a text
    // breaks and fits alike at every window size.
    const TextLayout& layout() const;
    // Where that block of lines is drawn, in canvas units.
    Rect drawnRect() const;
    // Drawn past the canvas's edges; text in a scroll view's content only counts sideways,
    // since scrolling brings the rest into view.
    bool outsideCanvas() const;

    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "Text"; }
    void addDrawParts(DrawParts& parts) const override;
    // Shown: what it says and how it fits, all computed from its layout.
    template <class F>
    void fields(F& f) {
        f.state([this](Description& d) { describeLayout(d); });
    }

private:
    void describeLayout(Description& d) const;
    mutable std::string laidOutText_;  // what the layout was made from
    mutable TextBox laidOutBox_{};
    mutable TextLayout laidOut_;
    mutable bool laidOutValid_ = false;
};

}  // namespace engine::ui
