/*
 * Keeps active only the items of a scroll view that lie within its viewport plus a margin. Items
 * are either the content's children, whose places are measured at the first scroll, or a list
 * handed over with its places, which applies at once. Both ways end in attach(), which listens for
 * scrolling; each scroll then compares the new visible run with first_ and last_ and switches the
 * difference. tops_ and bottoms_ run parallel to the items and are measured downwards from the
 * content's top.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"

namespace engine::ui {

namespace {

ScrollRect* findScrollRect(Object& o) {
    for (Object* p = &o; p; p = p->parent())
        if (auto* s = p->getComponent<ScrollRect>()) return s;
    return o.getComponentInChildren<ScrollRect>(true);
}

}  // namespace

void ScrollOcclusion::awake() {
    if (initOnAwake) init();
}

void ScrollOcclusion::detach() {
    // The handle finds nothing if the scroll view has gone, and there is then no listener to
    // remove.
    if (auto* c = listenedTo_.get()) static_cast<ScrollRect*>(c)->onValueChanged.removeListener(listener_);
    listenedTo_.reset();
    listener_ = -1;
}

// Collects the items but hides none yet: the automatic layout goes on until the first scroll, when
// onScroll() freezes the places and looks at every item.
void ScrollOcclusion::init() {
    detach();
    initialized_ = false;
    layoutOff_ = false;
    placed_ = false;
    items_.clear();
    itemHandles_.clear();
    itemAt_ = nullptr;
    tops_.clear();
    bottoms_.clear();
    ScrollRect* sr = scrollRect ? scrollRect : findScrollRect(object());
    if (!sr || !sr->content) {
        log::warning("ScrollOcclusion on " + object().name() + ": no scroll view with content");
        return;
    }
    for (Object* child : sr->content->children()) {
        if (!child->activeSelf()) continue;  // hidden children are not items and stay hidden
        items_.push_back(child);
        itemHandles_.push_back(child->handle());
    }
    itemsKnown_ = true;
    attach(sr);
}

void ScrollOcclusion::init(std::span<const Handle<Object>> items, std::span<const float> tops,
                           std::span<const float> bottoms) {
    // The shortest input decides: 10 items with 8 tops and 10 bottoms give 8 items, so no index
    // runs past a list.
    const std::size_t n = std::min({items.size(), tops.size(), bottoms.size()});
    if (!takePlaced(n, tops, bottoms)) return;
    // Only the items that differ from the ones it had are taken: a long list handed over again
    // after a small change costs a comparison per item.
    itemHandles_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!itemHandles_[i].sameAs(items[i])) itemHandles_[i] = items[i];
    itemAt_ = nullptr;
    applyPlaced();
}

void ScrollOcclusion::init(std::size_t count, std::span<const float> tops, std::span<const float> bottoms,
                           std::function<Object*(std::size_t)> itemAt) {
    const std::size_t n = std::min({count, tops.size(), bottoms.size()});
    if (!takePlaced(n, tops, bottoms)) return;
    itemHandles_.clear();
    itemAt_ = std::move(itemAt);
    itemCount_ = n;
    applyPlaced();
}

// Leaves the items as active or hidden as they are. With initialized_ cleared, the next hand-over
// counts as a first one and looks at every item.
void ScrollOcclusion::dropItems() {
    detach();
    initialized_ = false;
    placed_ = false;
    itemHandles_.clear();
    itemAt_ = nullptr;
    itemCount_ = 0;
    items_.clear();
    itemsKnown_ = false;
    tops_.clear();
    bottoms_.clear();
    shownRun_.clear();
    first_ = last_ = shown_ = 0;
}

Object* ScrollOcclusion::itemAt(int i) const {
    if (i < 0 || i >= count()) return nullptr;
    return itemAt_ ? itemAt_(static_cast<std::size_t>(i)) : itemHandles_[i].get();
}

int ScrollOcclusion::count() const {
    return static_cast<int>(itemAt_ ? itemCount_ : itemHandles_.size());
}

bool ScrollOcclusion::takePlaced(std::size_t n, std::span<const float> tops, std::span<const float> bottoms) {
    // What it showed before: those items that are no longer shown go hidden. The first time,
    // every item is looked at once.
    wasPlacing_ = initialized_ && placed_;
    shownBefore_.clear();
    if (wasPlacing_) shownBefore_.swap(shownRun_);
    detach();
    initialized_ = false;
    placed_ = false;
    ScrollRect* sr = scrollRect ? scrollRect : findScrollRect(object());
    if (!sr || !sr->content) {
        log::warning("ScrollOcclusion on " + object().name() + ": no scroll view with content");
        return false;
    }
    scrollRect = sr;
    items_.clear();  // made when asked for
    itemsKnown_ = false;
    tops_.assign(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(n));
    bottoms_.assign(bottoms.begin(), bottoms.begin() + static_cast<std::ptrdiff_t>(n));
    sorted_ = true;
    // Both edges must never decrease, as visibleRange() searches each by halves. Items at 0 to 100
    // and 10 to 50 fail on the bottoms, although their tops are in order.
    for (std::size_t i = 1; i < n && sorted_; ++i) sorted_ = tops_[i] >= tops_[i - 1] && bottoms_[i] >= bottoms_[i - 1];
    return true;
}

void ScrollOcclusion::applyPlaced() {
    placed_ = true;
    attach(scrollRect);
    // The caller keeps the places, so there is no layout to switch off: the view applies now.
    layoutOff_ = true;
    // On a first hand-over it is unknown which items are active, and unsorted ones have no single
    // run, so every item is tested. Otherwise showing the new run and hiding the leftovers of the
    // old one is enough.
    if (!sorted_ || !wasPlacing_) {
        onScrollPass(true);
    } else {
        visibleRange(first_, last_);
        for (int i = first_; i < last_; ++i) {
            if (beforeShown) beforeShown(static_cast<std::size_t>(i));
            if (Object* item = itemAt(i); item && !item->activeSelf()) item->setActive(true);
        }
        shown_ = last_ - first_;
    }
    rememberShown();
    for (const Handle<Object>& h : shownBefore_) {
        Object* o = h.get();
        if (!o || !o->activeSelf()) continue;
        bool stays = false;
        // Matched by object and not by index, since the same object may come back at another place
        // in the list.
        for (const Handle<Object>& now : shownRun_) stays = stays || now.get() == o;
        if (!stays) o->setActive(false);
    }
    shownBefore_.clear();
}

void ScrollOcclusion::rememberShown() {
    // The caller may change what itemAt finds before it hands the items over again.
    shownRun_.clear();
    if (!placed_) return;
    for (int i = first_; i < last_; ++i)
        if (Object* item = itemAt(i); item && item->activeSelf()) shownRun_.push_back(item->handle());
}

void ScrollOcclusion::attach(ScrollRect* sr) {
    scrollRect = sr;
    first_ = 0;
    // Every item counts as shown until a pass has run.
    last_ = shown_ = count();
    listenedTo_ = Handle<Component>(sr);
    // The listener holds a handle instead of this, so a call after the component has gone does
    // nothing.
    listener_ = sr->onValueChanged.addListener([self = handle()](Vec2) {
        if (auto* c = self.get()) static_cast<ScrollOcclusion*>(c)->onScroll();
    });
    initialized_ = true;
}

void ScrollOcclusion::switchLayoutOff() {
    if (placed_) {  // the caller keeps the items in their places
        layoutOff_ = true;
        return;
    }
    Object* content = scrollRect->content;
    // The items keep the places the automatic layout gives them now.
    if (auto* group = content->getComponent<VerticalLayoutGroup>()) {
        // Brings pending changes into the places before they are measured below.
        if (group->enabled()) group->layoutNow();
        // Left on, the group would give hidden items no room and move the others up, away from the
        // measured places.
        group->setEnabled(false);
    }
    if (auto* fitter = content->getComponent<ContentSizeFitter>()) fitter->setEnabled(false);
    layoutOff_ = true;

    const float contentTop = content->worldRect().y;
    tops_.resize(count());
    bottoms_.resize(count());
    sorted_ = true;
    for (int i = 0; i < count(); ++i) {
        Object* item = itemAt(i);
        const Rect r = item ? item->worldRect() : Rect{};
        // Relative to the content, so the value holds while the content scrolls: an item at 340
        // with the content's top at 300 gives 40.
        tops_[i] = r.y - contentTop;
        bottoms_[i] = r.y + r.h - contentTop;
        if (i > 0 && (tops_[i] < tops_[i - 1] || bottoms_[i] < bottoms_[i - 1])) sorted_ = false;
    }
}

void ScrollOcclusion::visibleRange(int& first, int& last) const {
    Object* content = scrollRect->content;
    const Rect view = scrollRect->viewportObject().worldRect();
    const float contentTop = content->worldRect().y;
    // With the view at 100 and 300 high, the content's top at -100 and a margin of 20, the range
    // is 180 to 520. For items 50 high without gaps, the first bottom past 180 is item 3 and the
    // first top at or past 520 is item 11, so items 3 to 10 show.
    const float from = view.y - contentTop - margin;
    const float to = view.y + view.h - contentTop + margin;
    // Items lie top to bottom, so the shown ones are one run: binary search its ends.
    first = static_cast<int>(std::upper_bound(bottoms_.begin(), bottoms_.end(), from) - bottoms_.begin());
    last = static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), to) - tops_.begin());
    // A negative margin of more than half the view's height puts from below to; the run is then
    // empty instead of negative.
    if (last < first) last = first;
}

void ScrollOcclusion::onScroll() {
    if (!initialized_ || !enabled() || destroyed() || !scrollRect || !scrollRect->content) return;
    const bool firstScroll = !layoutOff_;
    // Has to come before the pass, which reads the places measured here.
    if (firstScroll) switchLayoutOff();
    onScrollPass(firstScroll);
}

void ScrollOcclusion::onScrollPass(bool everyItem) {
    const int n = count();
    auto setShown = [this](int i, bool on) {
        // Called before itemAt() is asked, so the callback can still prepare the item that is
        // about to be looked up.
        if (on && beforeShown) beforeShown(static_cast<std::size_t>(i));
        if (Object* item = itemAt(i))
            if (item->activeSelf() != on) item->setActive(on);
    };

    if (!sorted_) {
        // Items placed out of order by hand: test each one.
        const Rect view = scrollRect->viewportObject().worldRect();
        const float contentTop = scrollRect->content->worldRect().y;
        const float from = view.y - contentTop - margin, to = view.y + view.h - contentTop + margin;
        shown_ = 0;
        // The shown items need not be neighbours, so the range spans the whole list and
        // rememberShown() picks out the active ones.
        first_ = 0;
        last_ = n;
        for (int i = 0; i < n; ++i) {
            // An item that only touches an edge stays hidden, as in the binary search.
            const bool on = bottoms_[i] > from && tops_[i] < to;
            setShown(i, on);
            shown_ += on ? 1 : 0;
        }
        rememberShown();
        return;
    }

    int first = 0, last = 0;
    visibleRange(first, last);
    if (everyItem) {
        for (int i = 0; i < n; ++i) setShown(i, i >= first && i < last);
        first_ = first;
        last_ = last;
        shown_ = last - first;
        rememberShown();
        return;
    }
    if (first == first_ && last == last_) return;
    // Only the items entering or leaving the shown run change.
    for (int i = first_; i < last_; ++i)
        if (i < first || i >= last) setShown(i, false);
    // Going from items 3 to 10 to items 5 to 12 hides 3 and 4 above and shows 11 and 12 here; 5 to
    // 10 are not touched.
    for (int i = first; i < last; ++i)
        if (i < first_ || i >= last_) setShown(i, true);
    first_ = first;
    last_ = last;
    shown_ = last - first;
    rememberShown();
}

const std::vector<Object*>& ScrollOcclusion::items() const {
    // Built on the first request and kept until the items are handed over again or dropped; an
    // entry is null where itemAt() finds nothing.
    if (!itemsKnown_) {
        items_.resize(count());
        for (int i = 0; i < count(); ++i) items_[i] = itemAt(i);
        itemsKnown_ = true;
    }
    return items_;
}

void ScrollOcclusion::onDestroy() { detach(); }

}  // namespace engine::ui
