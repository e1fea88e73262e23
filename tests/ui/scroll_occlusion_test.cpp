#include <algorithm>
#include <set>

#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

// A 400 x 500 view at y = 100 over 100 items of 50 units; the helper's margin is 100.
class OcclusionTest : public UiTest {
protected:
    static constexpr int kItems = 100;
    static constexpr float kItemHeight = 50;
    Object* view = nullptr;
    Object* content = nullptr;
    ScrollRect* scrollRect = nullptr;
    VerticalLayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
    std::vector<Object*> items;

    void build(bool withHelper = true, bool initOnAwake = true) {
        makeScene([=, this](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            view = box(s, "View", canvas, 0, 100, 400, 500);
            view->addComponent<Image>();
            view->addComponent<Mask>();
            scrollRect = view->addComponent<ScrollRect>();
            content = box(s, "Content", view, 0, 0, 400, 0);
            group = content->addComponent<VerticalLayoutGroup>();
            fitter = content->addComponent<ContentSizeFitter>();
            scrollRect->content = content;
            for (int i = 0; i < kItems; ++i) {
                Object* item = box(s, "Item " + std::to_string(i), content, 0, 0, 400, kItemHeight);
                item->addComponent<Image>();
                items.push_back(item);
            }
            if (withHelper) addHelper(initOnAwake);
        });
        frame();  // the layout pass places the items
    }

    ScrollOcclusion* addHelper(bool initOnAwake = true) {
        auto* h = view->addComponent<ScrollOcclusion>(initOnAwake);
        h->margin = 100;
        return h;
    }

    ScrollOcclusion* helper() const { return view->getComponent<ScrollOcclusion>(); }

    std::set<int> shown() const {
        std::set<int> out;
        for (int i = 0; i < kItems; ++i)
            if (items[i]->activeSelf()) out.insert(i);
        return out;
    }
    static std::set<int> range(int from, int to) {  // [from, to]
        std::set<int> out;
        for (int i = from; i <= to; ++i) out.insert(i);
        return out;
    }
    void scrollTo(float offset) { scroll({200, 300}, offset - scrollRect->scrollOffset()); }
};

TEST_F(OcclusionTest, ShowsOnlyItemsInViewPlusMarginWhileScrolling) {
    build();
    ASSERT_TRUE(helper()->initialized());
    EXPECT_EQ(helper()->items().size(), 100u);
    EXPECT_EQ(shown().size(), 100u);  // nothing hidden before the first scroll
    EXPECT_TRUE(group->enabled());

    // Offset o shows the items overlapping [o - 100, o + 600).
    struct Case { float offset; int first, last; };
    const Case cases[] = {
        {1000, 18, 31},
        {1010, 18, 32},
        {0, 0, 11},
        {4500, 88, 99},   // the bottom: 5000 of content, 500 of view
        {9000, 88, 99},   // held at the bottom
        {2525, 48, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        scrollTo(c.offset);
        EXPECT_EQ(shown(), range(c.first, c.last));
        EXPECT_EQ(helper()->shownCount(), c.last - c.first + 1);
    }
    // The hidden items kept their places: the layout was switched off at the first scroll.
    EXPECT_FALSE(group->enabled());
    EXPECT_FALSE(fitter->enabled());
    EXPECT_FLOAT_EQ(content->worldRect().h, 5000);
    EXPECT_FLOAT_EQ(items[0]->worldRect().y - content->worldRect().y, 0);
    EXPECT_FLOAT_EQ(items[99]->worldRect().y - content->worldRect().y, 4950);
}

TEST_F(OcclusionTest, FollowsContentMovedByOthersAndInertia) {
    build();
    scrollTo(3000);
    // Someone else puts the content back at the top (as a reorder does).
    content->transform().localPosition.y = 0;
    frame();
    EXPECT_EQ(shown(), range(0, 11));

    // A drag over two frames glides on after the finger stops.
    input::addScroll({200, 300}, 40);
    frame();
    input::addScroll({200, 300}, 40);
    frame();
    const float released = scrollRect->scrollOffset();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_GT(scrollRect->scrollOffset(), released + 100);
    const int first = static_cast<int>((scrollRect->scrollOffset() - 100) / kItemHeight);
    EXPECT_TRUE(items[first + 1]->activeSelf());
    EXPECT_FALSE(items[0]->activeSelf());
}

TEST_F(OcclusionTest, RemovalLeavesItemsAndLayoutAsTheyAre) {
    build();
    scrollTo(1000);
    const std::set<int> before = shown();
    view->destroyComponent(helper());
    frame();
    scrollTo(2000);
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(group->enabled());
    EXPECT_FALSE(fitter->enabled());
}

TEST_F(OcclusionTest, ReaddedHelperTakesOnlyShownChildren) {
    build();
    scrollTo(1000);
    view->destroyComponent(helper());

    // As the name search does: show the matching items, hide the rest, re-lay out, new helper.
    for (int i = 0; i < kItems; ++i) items[i]->setActive(i % 2 == 0);
    group->setEnabled(true);
    fitter->setEnabled(true);
    ScrollOcclusion* fresh = addHelper();
    forceLayout();
    ASSERT_TRUE(fresh->initialized());
    ASSERT_EQ(fresh->items().size(), 50u);
    for (Object* item : fresh->items()) EXPECT_TRUE(item->activeSelf());
    EXPECT_FLOAT_EQ(content->worldRect().h, 2500);

    scrollRect->scrollToTop();
    scrollTo(500);  // shows [400, 1100) of the even items: items 16 .. 42
    std::set<int> expected;
    for (int i = 16; i <= 42; i += 2) expected.insert(i);
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(group->enabled());
}

// A caller that places its items itself hands them over with their places: nothing is
// measured and the layout is left alone; items are shown and hidden by those places, from
// the handing over on.
TEST_F(OcclusionTest, PlacedItemsAreShownByTheGivenPlacesAndTheLayoutIsLeftAlone) {
    build(false);
    std::vector<Handle<Object>> handles;
    std::vector<float> tops, bottoms;
    for (int i = 0; i < kItems; i += 2) {  // the even items, at twice their places
        handles.push_back(items[i]->handle());
        tops.push_back(i * 2 * kItemHeight);
        bottoms.push_back(i * 2 * kItemHeight + kItemHeight);
    }
    const float firstItemY = items[2]->worldRect().y;
    ScrollOcclusion* h = addHelper(false);
    h->init(handles, tops, bottoms);
    ASSERT_TRUE(h->initialized());
    EXPECT_EQ(h->items().size(), 50u);
    std::set<int> odd;  // not items: left as they are
    for (int i = 1; i < kItems; i += 2) odd.insert(i);
    std::set<int> expected = odd;
    for (int i : {0, 2, 4}) expected.insert(i);  // placed at 0 to 400, in [-100, 600)
    EXPECT_EQ(shown(), expected);

    scrollTo(1000);  // shows [900, 1600): the items placed at 900 to 1500, items 10 to 14 (even)
    expected = odd;
    for (int i = 10; i <= 14; i += 2) expected.insert(i);
    EXPECT_EQ(shown(), expected);
    EXPECT_TRUE(group->enabled());
    EXPECT_FLOAT_EQ(items[2]->worldRect().y + 1000, firstItemY);  // moved with the content only

    // Handed over again with a change: the new places count from the next scroll on.
    tops[5] = 0;
    bottoms[5] = kItemHeight;
    h->init(handles, tops, bottoms);
    scrollTo(0);
    scrollTo(50);
    EXPECT_TRUE(items[10]->activeSelf());  // item 10 is the sixth item, now at the top
    EXPECT_FALSE(items[12]->activeSelf());

    // In order again: the view [-50, 650) shows items 0 to 6. An item it showed that is
    // handed over no more goes hidden; an item it did not show is the caller's to hide.
    tops[5] = 1000;
    bottoms[5] = 1050;
    h->init(handles, tops, bottoms);
    items[40]->setActive(true);
    handles.erase(handles.begin() + 1);
    tops.erase(tops.begin() + 1);
    bottoms.erase(bottoms.begin() + 1);
    h->init(handles, tops, bottoms);
    expected = odd;
    for (int i : {0, 4, 6, 40}) expected.insert(i);
    EXPECT_EQ(shown(), expected);
}

// Items found through a look-up: the helper asks only for those it shows or hides, and
// hides the ones it showed even when the caller's look-up finds others by then.
TEST_F(OcclusionTest, LookedUpItemsAreAskedForOnlyWhereTheViewChanges) {
    build(false);
    for (Object* item : items) item->setActive(false);
    std::vector<int> order(kItems);  // the caller's list: item indices, in display order
    for (int i = 0; i < kItems; ++i) order[i] = i;
    std::vector<float> tops, bottoms;
    for (int i = 0; i < kItems; ++i) {
        tops.push_back(i * kItemHeight);
        bottoms.push_back(i * kItemHeight + kItemHeight);
    }
    int asked = 0;
    auto itemAt = [&](std::size_t k) -> Object* {
        ++asked;
        return k < order.size() ? items[order[k]] : nullptr;
    };
    std::vector<std::size_t> placed;
    ScrollOcclusion* h = addHelper(false);
    h->beforeShown = [&](std::size_t k) { placed.push_back(k); };
    h->init(kItems, tops, bottoms, itemAt);  // the view [-100, 600): items 0 to 11
    EXPECT_EQ(shown(), range(0, 11));
    EXPECT_EQ(placed.size(), 12u);

    // The list turned round: the twelve shown go, the last twelve come, and only those 24
    // and the run in view are asked for (not all 100).
    std::reverse(order.begin(), order.end());
    asked = 0;
    h->init(kItems, tops, bottoms, itemAt);
    EXPECT_EQ(shown(), range(88, 99));
    EXPECT_LT(asked, 40);

    scrollTo(1000);  // [900, 1600): display places 18 to 31, items 81 down to 68
    EXPECT_EQ(shown(), range(68, 81));
    h->dropItems();
    scrollTo(0);
    EXPECT_EQ(shown(), range(68, 81));  // let go of: left as they are
}

TEST_F(OcclusionTest, WaitsForInitWhenNotInitialisingOnAwake) {
    build(true, false);
    EXPECT_FALSE(helper()->initialized());
    scrollTo(1000);
    EXPECT_EQ(shown().size(), 100u);
    EXPECT_TRUE(group->enabled());

    items[5]->setActive(false);
    helper()->init();
    EXPECT_EQ(helper()->items().size(), 99u);
    scrollTo(0);
    EXPECT_FALSE(group->enabled());
    EXPECT_FALSE(items[5]->activeSelf());  // not an item: it stays hidden in range
    EXPECT_TRUE(items[4]->activeSelf());
    EXPECT_FALSE(items[30]->activeSelf());
}

}  // namespace
}  // namespace uitest
