#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine::ui {

class ScrollRect;

// The occlusion helper for long scroll lists, on the scroll view's object. Initialise takes
// the children of the scroll content that are shown at that moment as its items. On the
// first scroll after that it switches the content's layout group and size fitter off, so
// the items keep their places; on every scroll it shows the items within the visible area
// plus a margin and hides the rest. Removing it leaves items and layout as they are.
// It does nothing per frame: it works on the scroll view's onValueChanged.
class ScrollOcclusion : public ComponentOf<ScrollOcclusion> {
public:
    ScrollOcclusion() = default;
    explicit ScrollOcclusion(bool initAtAwake) : initOnAwake(initAtAwake) {}
    // A copy takes the settings and none of the items.
    ScrollOcclusion(const ScrollOcclusion& other)
        : ComponentOf(other), initOnAwake(other.initOnAwake), margin(other.margin), scrollRect(other.scrollRect) {}
    bool initOnAwake = true;           // false: waits for an explicit init()
    float margin = 200;                // canvas units above and below the view
    ScrollRect* scrollRect = nullptr;  // found on the object (or above or below it) when empty
    // Called with an item's index before the helper shows it, and at a placed init for every
    // item in view: a caller that places its items when they come into view places it then.
    std::function<void(std::size_t)> beforeShown;
    void init();
    // Takes `items` as its items, placed by the caller: `tops` and `bottoms` are their edges
    // in content units from the content's top. Nothing is measured and the layout is left as
    // it is. The view applies at once: the items in it are shown, the others hidden. Handed
    // items again, it hides only those it showed that are out of view now or no longer
    // items, so a caller keeps its other items hidden and a long list costs nothing per item.
    void init(std::span<const Handle<Object>> items, std::span<const float> tops, std::span<const float> bottoms);
    // The same for `count` items that itemAt(i) finds (nullptr for one that is gone) whenever
    // the helper shows or hides one: a long list is taken without a look at each item. The
    // caller keeps itemAt valid until the next init or dropItems().
    void init(std::size_t count, std::span<const float> tops, std::span<const float> bottoms,
              std::function<Object*(std::size_t)> itemAt);
    // Lets go of the items, leaving them as they are.
    void dropItems();
    bool initialized() const { return initialized_; }
    bool layoutSwitchedOff() const { return layoutOff_; }
    const std::vector<Object*>& items() const;
    // The items [first, second) are the ones shown (all of them before the first scroll).
    std::pair<int, int> shownRun() const { return {first_, last_}; }
    int shownCount() const { return shown_; }
    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "ScrollOcclusion"; }
    template <class F>
    void fields(F& f) {
        f.show("initialized", initialized_);
        f.state("items", [this] { return count(); });
        f.state("shown", [this] { return initialized_ ? shown_ : 0; });
        f.state("hidden", [this] { return initialized_ ? count() - shown_ : 0; });
        f.show("layoutOff", layoutOff_);
        f.ref("scrollRect", scrollRect);
    }

private:
    void onScroll();
    void onScrollPass(bool everyItem);
    Object* itemAt(int i) const;
    int count() const;
    bool takePlaced(std::size_t n, std::span<const float> tops, std::span<const float> bottoms);
    void applyPlaced();
    void detach();
    void switchLayoutOff();
    void visibleRange(int& first, int& last) const;
    void attach(ScrollRect* sr);
    bool initialized_ = false;
    bool layoutOff_ = false;
    bool placed_ = false;                 // the caller placed the items and gave their edges
    mutable std::vector<Object*> items_;  // itemHandles_' targets, made when asked for
    mutable bool itemsKnown_ = false;
    std::vector<Handle<Object>> itemHandles_;
    std::vector<Handle<Object>> shownBefore_;
    std::vector<Handle<Object>> shownRun_;  // the items of a placed run that it shows
    void rememberShown();
    std::function<Object*(std::size_t)> itemAt_;  // when set, the items are found through it
    std::size_t itemCount_ = 0;
    bool wasPlacing_ = false;
    std::vector<float> tops_, bottoms_;  // item edges relative to the content's top
    bool sorted_ = true;
    int first_ = 0, last_ = 0;  // items [first_, last_) are the shown ones
    int shown_ = 0;
    int listener_ = -1;
    Handle<Component> listenedTo_;
};

}  // namespace engine::ui
