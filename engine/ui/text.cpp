#include <cmath>

#include "engine/core/description.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

namespace {
constexpr float kEdgeSlack = 0.5f;  // canvas units a block may stick out by rounding alone
}  // namespace

const TextLayout& Text::layout() const {
    const Rect r = object().worldRect();
    const float scaleY = std::fabs(object().lossyScale().y);
    TextBox box;
    box.width = static_cast<int>(std::floor(r.w + 1e-3f));
    box.height = static_cast<int>(std::floor((fitHeight ? std::max(r.h, maxHeight) : r.h) + 1e-3f));
    box.pixelSize = static_cast<int>(std::lround(fontSize * scaleY));
    box.minPixelSize = std::min(box.pixelSize, static_cast<int>(std::lround(minFontSize * scaleY)));
    // A field keeps room for its caret whether it blinks on or off, so its text holds still.
    if (keepEnd || caret) box.width -= static_cast<int>(std::ceil(fontSize * scaleY * 0.14f));
    box.bold = bold;
    box.wrap = wrap;
    box.keepEnd = keepEnd;
    if (laidOutValid_ && laidOutBox_ == box && laidOutText_ == text) return laidOut_;
    // Said once per text, not once for each box it is laid out in.
    const bool saidCut = laidOutValid_ && laidOut_.capped && laidOutText_ == text;
    laidOutText_ = text;
    laidOut_ = layoutText(text, box, fontMetrics());
    laidOutBox_ = box;
    laidOutValid_ = true;
    if (laidOut_.capped && !saidCut)
        log::warning("The text of " + object().name() + " (" + std::to_string(text.size()) + " bytes) is drawn from its first " +
                     std::to_string(kMaxTextBytes) + " bytes");
    return laidOut_;
}

Rect Text::drawnRect() const {
    const TextLayout& l = layout();
    return placeText(object().worldRect(), static_cast<float>(l.width), static_cast<float>(l.height), alignment);
}

bool Text::outsideCanvas() const {
    if (layout().shown.empty()) return false;
    const Rect d = drawnRect();
    // Scrolled content lies outside by design, clipped by its view: upright in a scroll
    // view, sideways in a carousel (its other pages).
    bool scrollsUpright = false, scrollsSideways = false;
    for (const Object* o = &object(); o->parent(); o = o->parent()) {
        for (auto* scroll : o->parent()->getComponents<ScrollRect>()) scrollsUpright = scrollsUpright || scroll->content == o;
        for (auto* snap : o->parent()->getComponents<HorizontalScrollSnap>())
            scrollsSideways = scrollsSideways || snap->content == o;
    }
    const bool sideways = d.x < -kEdgeSlack || d.x + d.w > kCanvasWidth + kEdgeSlack;
    const bool upright = d.y < -kEdgeSlack || d.y + d.h > kCanvasHeight + kEdgeSlack;
    return (sideways && !scrollsSideways) || (upright && !scrollsUpright);
}

Text::~Text() { detail::unregisterFittingText(this); }

void Text::awake() {
    if (fitHeight) detail::registerFittingText(this);
}

void Text::onDestroy() { detail::unregisterFittingText(this); }

void Text::describeLayout(Description& d) const {
    d.add("text", text.size() > kMaxTextBytes ? text.substr(0, kMaxTextBytes) : text);
    const TextLayout& l = layout();
    d.add("overflow", l.overflow);
    d.add("outsideCanvas", outsideCanvas());
    if (l.pixelSize != static_cast<int>(std::lround(fontSize * std::fabs(object().lossyScale().y))) && !l.shown.empty())
        d.add("shownSize", l.pixelSize);
    if (l.ellipsis) d.add("shown", l.shown);
}

}  // namespace engine::ui
