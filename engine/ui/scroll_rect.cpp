/*
 * Moves a scroll view's content vertically, sizes and places its scrollbar thumb, and runs a
 * carousel that snaps sideways to pages. The vertical offset is measured from the world rectangles
 * each time, not stored, so moves made elsewhere are noticed. Wheel, drag, keys and glide all pass
 * through scrollBy, which clamps and fires onValueChanged; update then derives the velocity,
 * glides, and clamps again. Input has to arrive before update within a frame to count as a drag.
 * The carousel keeps its own offset_, which input drags and update eases toward the current page.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"

namespace engine::ui {

namespace {
// Smaller differences count as no move, so rounding in the measured offsets fires no event.
constexpr float kSameOffset = 0.01f;
constexpr float kStopSpeed = 1.0f;  // canvas units per second
// How fast the drag's velocity follows the finger (share per second): uneven event rates
// average out, and a finger held still brings it to rest before the release.
constexpr float kVelocityFollow = 25.0f;
}  // namespace

float ScrollRect::scrollOffset() const {
    if (!content) return 0;
    // World y grows downwards: a viewport at y 100 and content at y -50 give an offset of 150.
    return viewportObject().worldRect().y - content->worldRect().y;
}

float ScrollRect::maxScrollOffset() const {
    if (!content) return 0;
    return std::max(0.0f, content->worldRect().h - viewportObject().worldRect().h);
}

Vec2 ScrollRect::normalizedPosition() const {
    const float range = maxScrollOffset();
    // Content that fits reports the top, which also keeps the division below from a zero range.
    if (range <= 0) return {0, 1};
    return {0, 1 - std::clamp(scrollOffset() / range, 0.0f, 1.0f)};
}

// Takes delta in world units and divides by the parent's scale, since localPosition is in the
// parent's units: 30 under a scale of 0.5 changes it by 60. Callers check content first.
void ScrollRect::moveContent(float delta) {
    const Object* parent = content->parent();
    const float scale = parent ? parent->lossyScale().y : 1.0f;
    content->transform().localPosition.y -= delta / (scale != 0 ? scale : 1.0f);
}

void ScrollRect::scrollBy(float dy) {
    if (!content || !vertical) return;
    const float offset = scrollOffset();
    const float target = std::clamp(offset + dy, 0.0f, maxScrollOffset());
    if (std::fabs(target - offset) < kSameOffset) return;
    moveContent(target - offset);
    // Recorded before the event fires, so the next update doesn't report the same move again.
    lastOffset_ = scrollOffset();
    tracking_ = true;
    onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::scrollToTop() {
    // Without this, a glide still running would carry the content away from the top again.
    velocity = 0;
    scrollBy(-scrollOffset());
}

void ScrollRect::scrollToBottom() {
    velocity = 0;
    scrollBy(maxScrollOffset() - scrollOffset());
}

void ScrollRect::onScrollKey(input::Key key) {
    if (!content || !vertical) return;
    velocity = 0;
    // A view of 900 with a step of 150 pages by 750; a view of 200 would leave 50, so it pages by
    // a whole step.
    const float page = std::max(stepSize, viewportObject().worldRect().h - stepSize);
    switch (key) {
        case input::Key::Up: scrollBy(-stepSize); break;
        case input::Key::Down: scrollBy(stepSize); break;
        case input::Key::PageUp: scrollBy(-page); break;
        case input::Key::PageDown: scrollBy(page); break;
        case input::Key::Home: scrollToTop(); break;
        case input::Key::End: scrollToBottom(); break;
        default: break;
    }
}

void ScrollRect::onEnable() {
    if (topWhenShown) scrollToTop();
}

void ScrollRect::onScrollInput(float dy) {
    if (!content || !vertical) return;
    const long long frame = time::frameCount();
    // Several scrolls in one frame add up, and update turns their sum into a velocity.
    if (inputFrame_ != frame) {
        inputFrame_ = frame;
        inputThisFrame_ = 0;
    }
    inputThisFrame_ += dy;
    scrollBy(dy);
}

void ScrollRect::update() {
    if (!content || !vertical) return;
    const long long frame = time::frameCount();
    const float dt = time::deltaTime();

    if (inputFrame_ == frame) {
        // A drag: scrolls on consecutive frames. A single step (a wheel notch) has no glide.
        if (lastInputFrame_ == frame - 1 && dt > 0) {
            const float measured = inputThisFrame_ / dt;
            // The first measurement is taken whole, later ones blend in: at a dt of 0.02 the share
            // is 0.5, so 1000 with 500 measured becomes 750.
            velocity = velocity == 0 ? measured : velocity + (measured - velocity) * std::min(1.0f, dt * kVelocityFollow);
        } else {
            velocity = 0;
        }
        lastInputFrame_ = frame;
    } else if (inertia && velocity != 0 && dt > 0) {
        const float before = scrollOffset();
        scrollBy(velocity * dt);
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, 13.5%
        // of the speed is left after one second, however many frames it had.
        velocity *= std::pow(decelerationRate, dt);
        // At either end scrollBy no longer moves the content, which ends the glide too.
        if (std::fabs(velocity) < kStopSpeed || std::fabs(scrollOffset() - before) < kSameOffset) velocity = 0;
    } else if (!inertia) {
        velocity = 0;
    }

    // Held within bounds, and a move made by someone else is reported like our own.
    float offset = scrollOffset();
    // Matters when the content shrinks: at offset 500 with a new maximum of 300 it is moved back
    // by 200, and the comparison below reports it.
    const float clamped = std::clamp(offset, 0.0f, maxScrollOffset());
    if (std::fabs(clamped - offset) >= kSameOffset) {
        moveContent(clamped - offset);
        offset = scrollOffset();
    }
    // The first update only notes where the content starts, so its initial place isn't reported as
    // a move.
    if (!tracking_) {
        tracking_ = true;
        lastOffset_ = offset;
        return;
    }
    if (std::fabs(offset - lastOffset_) >= kSameOffset) {
        lastOffset_ = offset;
        onValueChanged.invoke(normalizedPosition());
    }
}

void Scrollbar::update() {
    if (!scrollRect || !thumb || !scrollRect->content) return;
    const float view = scrollRect->viewportObject().worldRect().h;
    const float whole = scrollRect->content->worldRect().h;
    const bool shown = whole > view + 0.5f && view > 0;
    if (thumb->activeSelf() != shown) thumb->setActive(shown);
    if (!shown) return;
    const float track = object().rectSize().y;
    // A track of 400 with a view of 400 over content of 1600 gives a thumb of 100. The inner min
    // keeps the lower bound from exceeding the track, as std::clamp requires.
    const float length = std::clamp(track * view / whole, std::min(minThumb, track), track);
    const float share = 1 - scrollRect->normalizedPosition().y;  // 0 at the top
    Transform& t = thumb->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.sizeDelta = {object().rectSize().x, length};
    t.localPosition.x = t.pivot.x * t.sizeDelta.x;
    t.localPosition.y = (track - length) * share + t.pivot.y * length;
}

int HorizontalScrollSnap::pageCount() const {
    if (!content) return 0;
    int n = 0;
    for (const Object* c : content->children()) n += c->activeSelf() ? 1 : 0;
    return n;
}

// Mixes each child's address and active state in order, so adding, removing, reordering or
// toggling a child changes the result; resizing one doesn't. Needs content to be set.
unsigned long long HorizontalScrollSnap::pagesSignature() const {
    unsigned long long h = 1469598103934665603ull;
    for (const Object* c : content->children()) {
        h = (h ^ reinterpret_cast<std::uintptr_t>(c)) * 1099511628211ull;
        h = (h ^ (c->activeSelf() ? 1u : 2u)) * 1099511628211ull;
    }
    return h;
}

void HorizontalScrollSnap::setPage(int page) {
    if (page == page_) return;
    page_ = page;
    onPageChanged.invoke(page_);
}

void HorizontalScrollSnap::goToPage(int page) {
    const int n = pageCount();
    if (n == 0) return;
    // Changes only the page number and fires the event; update slides the content there over the
    // next frames.
    setPage(std::clamp(page, 0, n - 1));
}

void HorizontalScrollSnap::nextPage() { goToPage(page_ + 1); }
void HorizontalScrollSnap::previousPage() { goToPage(page_ - 1); }

void HorizontalScrollSnap::onScrollInput(float dy) {
    const int n = pageCount();
    if (n == 0) return;
    const float width = object().rectSize().x;
    offset_ = std::clamp(offset_ + dy, 0.0f, width * static_cast<float>(n - 1));
    dragFrame_ = time::frameCount();
    if (content) content->transform().localPosition.x = -offset_ + content->transform().pivot.x * content->rectSize().x;
}

void HorizontalScrollSnap::layoutPages() {
    const Vec2 size = object().rectSize();
    const int n = pageCount();
    Transform& ct = content->transform();
    ct.anchorMin = ct.anchorMax = {0, 0};
    ct.sizeDelta = {size.x * static_cast<float>(std::max(n, 1)), size.y};
    ct.localPosition.y = ct.pivot.y * size.y;
    int i = 0;
    for (Object* item : content->children()) {
        if (!item->activeSelf()) continue;  // an inactive child (a template) is no page
        Transform& t = item->transform();
        // Read before the anchors are collapsed to one point, then written to sizeDelta, so the
        // item keeps its size.
        const Vec2 itemSize = item->rectSize();
        t.anchorMin = t.anchorMax = {0, 0};
        t.sizeDelta = itemSize;
        const float w = itemSize.x * t.localScale.x, h = itemSize.y * t.localScale.y;
        // Centres the item in its page: with pages 800 wide, the centre of item 1 lands at 1200,
        // whatever its pivot.
        t.localPosition.x = size.x * (static_cast<float>(i) + 0.5f) - w / 2 + t.pivot.x * w;
        t.localPosition.y = size.y / 2 - h / 2 + t.pivot.y * h;
        ++i;
    }
    laidOutCount_ = n;
    laidOutSignature_ = pagesSignature();
    laidOutSize_ = size;
    // Pages may have gone: the last one left takes over, or page 0 when there are none.
    if (page_ >= n) setPage(std::max(0, n - 1));
}

void HorizontalScrollSnap::update() {
    if (!content) return;
    const Vec2 size = object().rectSize();
    // A negative count, set by onEnable, forces a new layout even when nothing else has changed.
    if (laidOutCount_ < 0 || laidOutSignature_ != pagesSignature() || !(laidOutSize_ == size)) layoutPages();
    const int n = pageCount();
    const long long frame = time::frameCount();
    if (dragFrame_ == frame - 1 && n > 0 && size.x > 0) {
        // The drag has ended: the nearest page takes it.
        setPage(std::clamp(static_cast<int>(std::lround(offset_ / size.x)), 0, n - 1));
    }
    if (dragFrame_ != frame) {
        const float target = size.x * static_cast<float>(page_);
        // Capped at 1 so that a long frame lands on the page instead of overshooting it.
        const float step = std::min(1.0f, snapSpeed * time::deltaTime());
        offset_ += (target - offset_) * step;
        if (std::fabs(target - offset_) < 0.5f) offset_ = target;
    }
    Transform& ct = content->transform();
    ct.localPosition.x = -offset_ + ct.pivot.x * ct.sizeDelta.x;
}

}  // namespace engine::ui
