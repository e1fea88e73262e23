#pragma once
#include <memory>

#include "engine/core/object.h"
#include "engine/ui/event.h"

namespace engine::input {
enum class Key;
}

namespace engine::ui {

// A scroll view: drags, the wheel and inertia move content vertically inside viewport,
// held within the content's bounds. Scroll input dy > 0 moves the content up, bringing
// later content into view (a wheel turned toward the user, a finger dragging upwards).
// Scrolls arriving on consecutive frames are a drag (a finger held still sends scrolls of
// 0): when they stop, inertia carries the content on at the drag's smoothed velocity. onValueChanged fires after every move, also when someone else moved the
// content (noticed in update).
class ScrollRect : public ComponentOf<ScrollRect> {
public:
    Object* content = nullptr;
    Object* viewport = nullptr;  // the clipping area (the object itself when none)
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float stepSize = 150;        // what an arrow key moves; a page key moves a view less one step
    bool topWhenShown = false;   // back at the top each time it is shown
    Event<Vec2> onValueChanged;  // the normalised position after a move (y: 1 top, 0 bottom)
    float velocity = 0;          // canvas units per second, positive downwards through the content
    void scrollBy(float dy);     // moves content, clamps, fires onValueChanged
    void scrollToTop();
    void scrollToBottom();
    void onScrollInput(float dy);  // the event system's delivery of wheel and drag
    // The event system's delivery of the arrow, page and Home/End keys.
    void onScrollKey(input::Key key);
    float scrollOffset() const;  // how far the content's top is above the viewport's top
    float maxScrollOffset() const;
    Vec2 normalizedPosition() const;
    Object& viewportObject() const { return viewport ? *viewport : object(); }
    void onEnable() override;
    void update() override;
    const char* typeName() const override { return "ScrollRect"; }
    template <class F>
    void fields(F& f) {
        f.state("offset", [this] { return scrollOffset(); });
        f.state("maxOffset", [this] { return maxScrollOffset(); });
        f.ref("content", content);
        f.ref("viewport", viewport);
        f.fresh(onValueChanged);
        f.fresh(velocity);
        f.fresh(tracking_);
        f.fresh(inputFrame_, -2LL);
        f.fresh(lastInputFrame_, -2LL);
    }

private:
    void moveContent(float delta);
    float lastOffset_ = 0;
    bool tracking_ = false;
    long long inputFrame_ = -2;
    long long lastInputFrame_ = -2;
    float inputThisFrame_ = 0;
};

// A scroll view's position as a thumb on a track: the object is the track, thumb its child.
// Both hide while the content fits the view.
class Scrollbar : public ComponentOf<Scrollbar> {
public:
    ScrollRect* scrollRect = nullptr;
    Object* thumb = nullptr;
    float minThumb = 40;  // canvas units
    void update() override;
    const char* typeName() const override { return "Scrollbar"; }
    template <class F>
    void fields(F& f) {
        f.ref("scrollRect", scrollRect);
        f.ref("thumb", thumb);
    }
};

}  // namespace engine::ui
