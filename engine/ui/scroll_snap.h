#pragma once
#include <memory>

#include "engine/core/object.h"
#include "engine/ui/event.h"

namespace engine::ui {

// A horizontally snapping carousel: its items are the active children of content, one page each,
// a page as wide as the carousel's own rectangle. Scroll input drags it (dy > 0 toward
// the next page); when the drag stops it snaps to the nearest page.
class HorizontalScrollSnap : public ComponentOf<HorizontalScrollSnap> {
public:
    Object* content = nullptr;
    float snapSpeed = 12;  // the share of the way to the page covered per second
    int currentPage() const { return page_; }
    int pageCount() const;
    void goToPage(int page);
    void nextPage();
    void previousPage();
    void onScrollInput(float dy);
    Event<int> onPageChanged;
    void update() override;
    void onEnable() override { laidOutCount_ = -1; }
    const char* typeName() const override { return "HorizontalScrollSnap"; }
    template <class F>
    void fields(F& f) {
        f.show("page", page_);
        f.state("pages", [this] { return pageCount(); });
        f.ref("content", content);
        f.fresh(onPageChanged);
        f.fresh(laidOutCount_, -1);
        f.fresh(dragFrame_, -2LL);
    }

private:
    void layoutPages();
    void setPage(int page);
    int page_ = 0;
    float offset_ = 0;
    unsigned long long pagesSignature() const;
    int laidOutCount_ = -1;
    unsigned long long laidOutSignature_ = 0;
    Vec2 laidOutSize_{};
    long long dragFrame_ = -2;
};

}  // namespace engine::ui
