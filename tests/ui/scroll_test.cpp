/*
 * Exercises vertical scroll views, the snapping carousel and the dissolve effect by feeding input
 * and counting frames of 1/60 second. Wheel and drag steps go in through scroll, keys through the
 * input functions, named and sideways scrolls through events; the tests then read the offset,
 * velocity or page. Listeners record what the scroll view and the carousel report, so a missing or
 * surplus report shows up. Gliding and snapping take many frames, so a fixed number of them runs
 * before a resting place is checked.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class ScrollTest : public UiTest {
protected:
    ScrollRect* scrollRect = nullptr;
    Object* content = nullptr;
    std::vector<float> reported;  // normalised y after each move

    // A 400-high view at y = 100 over 1000 units of content.
    void build() {
        makeScene([this](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            Object* view = box(s, "View", canvas, 0, 100, 400, 400);
            view->addComponent<Image>();
            scrollRect = view->addComponent<ScrollRect>();
            content = box(s, "Content", view, 0, 0, 400, 1000);
            scrollRect->content = content;
        });
        scrollRect->onValueChanged.addListener([this](Vec2 v) { reported.push_back(v.y); });
        frame();
    }
};

TEST_F(ScrollTest, MovesAreClampedAndReported) {
    build();
    scrollRect->scrollBy(300);
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 300);
    EXPECT_FLOAT_EQ(content->worldRect().y, 100 - 300);
    scrollRect->scrollBy(1000);
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 600);
    scrollRect->scrollBy(50);  // already at the bottom: no move, no report
    scrollRect->scrollToTop();
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 0);
    // The range is 1000 - 400 = 600 and the report is 1 - offset / 600, so offsets 300, 600 and 0
    // give 0.5, 0 and 1. The blocked scrollBy(50) must add no entry.
    EXPECT_EQ(reported, (std::vector<float>{0.5f, 0.0f, 1.0f}));

    // The wheel over the view scrolls it; a single step does not glide on.
    scroll({200, 300}, 120);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 120);
    scroll({600, 300}, 120);  // outside the view
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 120);
    EXPECT_TRUE(events::deliverScrollTo(content, 30));  // named: from the content up to its view
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 150);
    EXPECT_TRUE(events::deliverScrollTo(content->scene()->find("Canvas"), -30));  // or down to it
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 120);

    // Content that shrinks below the offset is pulled back within bounds.
    content->transform().sizeDelta.y = 450;
    // Only 450 - 400 = 50 units are left to scroll, so the offset of 120 cannot stand; the frame
    // corrects it.
    frame();
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 50);
}

TEST_F(ScrollTest, ScrollKeysMoveTheViewUnderTheMiddleOfTheScreen) {
    InputField* field = nullptr;
    Object* cover = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        Object* view = box(s, "View", canvas, 0, 0, 720, 1280);
        view->addComponent<Image>();
        scrollRect = view->addComponent<ScrollRect>();
        scrollRect->stepSize = 150;
        content = box(s, "Content", view, 0, 0, 720, 5000);
        scrollRect->content = content;
        Object* fieldObj = box(s, "Field", canvas, 0, 0, 300, 60);
        field = fieldObj->addComponent<InputField>();
        field->textComponent = fieldObj->addComponent<Text>();
        // Spans the whole view and stays hidden until the last check, so that the earlier keys
        // reach the view.
        cover = box(s, "Cover", canvas, 0, 0, 720, 1280);
        cover->addComponent<Image>();
        cover->setActive(false);
    });
    frame();
    // The key is down while the frame runs and up again afterwards, so that pressing the same key
    // twice in a row counts as two presses.
    const auto press = [](input::Key k) {
        input::pressKey(k);
        frame();
        input::releaseKey(k);
    };
    struct Step {
        input::Key key;
        float offset;
    };
    // A page is the view's height less one step.
    const Step steps[] = {{input::Key::Down, 150},    {input::Key::Down, 300},     {input::Key::Up, 150},
                          {input::Key::PageDown, 1280}, {input::Key::End, 3720},  {input::Key::PageUp, 2590},
                          {input::Key::Home, 0},      {input::Key::Up, 0}};
    // Each offset builds on the one before, so the order matters. A page is 1280 - 150 = 1130 and
    // the end lies at 5000 - 1280 = 3720: PageDown goes from 150 to 1280, PageUp from 3720 to
    // 2590, and Up at the top stays at 0.
    for (const Step& st : steps) {
        press(st.key);
        EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), st.offset) << static_cast<int>(st.key);
    }
    // Held, the key repeats as the keyboard does.
    input::pressKey(input::Key::Down);
    // From 0, the press moves one step to 150 and the repeat another to 300. The third frame must
    // add nothing merely because the key is still down.
    frame();
    input::repeatKey(input::Key::Down);
    frame();
    frame();  // no repeat this frame
    input::releaseKey(input::Key::Down);
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 300);

    // Typing into a field, or with something over the view, the keys scroll nothing.
    field->activateInputField();
    press(input::Key::End);
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 300);
    // The field is left before the cover comes on, so each check has a single reason for the key
    // to do nothing.
    field->deactivateInputField();
    cover->setActive(true);
    press(input::Key::End);
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), 300);
}

TEST_F(ScrollTest, DragGlidesOnAndSlowsToAStop) {
    build();
    // Moves in successive frames give the view a speed to glide on with, unlike a single wheel
    // step.
    for (int i = 0; i < 3; ++i) scroll({200, 300}, 10);
    const float released = scrollRect->scrollOffset();
    frame();
    const float firstGlide = scrollRect->scrollOffset() - released;
    EXPECT_GT(firstGlide, 5);
    for (int i = 0; i < 600; ++i) frame();
    const float rest = scrollRect->scrollOffset();
    EXPECT_GT(rest, released + firstGlide);
    // The limit is 600, so stopping short of it shows that the glide died down by itself and was
    // not ended by the clamp.
    EXPECT_LT(rest, 600);
    EXPECT_FLOAT_EQ(scrollRect->velocity, 0);

    scrollRect->inertia = false;
    scroll({200, 300}, 10);
    scroll({200, 300}, 10);
    frame();
    frame();
    EXPECT_FLOAT_EQ(scrollRect->scrollOffset(), rest + 20);
}

TEST_F(ScrollTest, AFingerHeldStillIsNoFlickAndUnevenMovesGlideAtTheirMeanSpeed) {
    build();
    // Uneven steps (events landing two, then one, to a frame) glide at about their mean.
    for (float dy : {20.0f, 10.0f, 20.0f, 10.0f, 20.0f, 10.0f}) scroll({200, 300}, dy);
    // The steps average 15 a frame, or 900 units a second. The tolerance of 150 rules out a speed
    // taken from the last step alone (600) or from one of the larger steps (1200).
    EXPECT_NEAR(scrollRect->velocity, 15 * 60, 150);
    for (int i = 0; i < 600; ++i) frame();
    const float rest = scrollRect->scrollOffset();
    EXPECT_GT(rest, 90 + 30);

    // The finger stops and stays down (scrolls of 0) before it lifts: the content stays put.
    scrollRect->scrollToTop();
    for (int i = 0; i < 4; ++i) scroll({200, 300}, 30);
    // Twenty frames of no movement must use up the speed gained from the four moves, or the
    // content would slide on from 120 after the finger lifts.
    for (int i = 0; i < 20; ++i) scroll({200, 300}, 0);
    const float lifted = scrollRect->scrollOffset();
    EXPECT_FLOAT_EQ(lifted, 120);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(scrollRect->scrollOffset(), lifted, 1);
}

// A carousel from x = 60 to 660: its middle is at 360 and its pages lie 600 apart, although each
// item is only 300 wide. The content's first child is hidden and counts as no page, so page i is
// child i + 1.
class CarouselTest : public UiTest {
protected:
    HorizontalScrollSnap* snap = nullptr;
    Object* content = nullptr;
    std::vector<int> pages;

    void SetUp() override {
        UiTest::SetUp();
        makeScene([this](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            Object* view = box(s, "Carousel", canvas, 60, 200, 600, 400);
            view->addComponent<Image>();
            view->addComponent<Mask>();
            snap = view->addComponent<HorizontalScrollSnap>();
            content = s.createObject("Content", view);
            snap->content = content;
            box(s, "Template", content, 0, 0, 300, 300)->setActive(false);  // no page
            for (int i = 0; i < 4; ++i) box(s, "Page", content, 0, 0, 300, 300)->addComponent<Image>();
        });
        snap->onPageChanged.addListener([this](int p) { pages.push_back(p); });
        frame();
    }
    float pageCenterX(int i) const { return content->child(i + 1)->worldRect().center().x; }
    // 120 frames are two seconds, enough here for the snap to come to rest.
    void settle() {
        for (int i = 0; i < 120; ++i) frame();
    }
};

TEST_F(CarouselTest, OnePagePerItemSnappingToTheNearest) {
    EXPECT_EQ(snap->pageCount(), 4);
    EXPECT_FLOAT_EQ(pageCenterX(0), 360);  // centred in the carousel
    EXPECT_FLOAT_EQ(pageCenterX(1), 960);

    scroll({360, 400}, 250);  // less than half a page: back to page 0
    settle();
    EXPECT_EQ(snap->currentPage(), 0);
    EXPECT_FLOAT_EQ(pageCenterX(0), 360);

    scroll({360, 400}, 200);
    scroll({360, 400}, 200);  // 400 of 600: page 1
    settle();
    EXPECT_EQ(snap->currentPage(), 1);
    EXPECT_FLOAT_EQ(pageCenterX(1), 360);

    snap->nextPage();
    snap->nextPage();
    snap->nextPage();  // held at the last page
    settle();
    EXPECT_EQ(snap->currentPage(), 3);
    EXPECT_FLOAT_EQ(pageCenterX(3), 360);
    snap->previousPage();
    // Only changes of page are reported: the drag that fell back to page 0 and the third nextPage
    // leave no entry. previousPage reports at once, since no frame runs before this check.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 2}));

    // Pages added later are laid out too.
    box(*content->scene(), "Page", content, 0, 0, 300, 300);
    frame();
    EXPECT_EQ(snap->pageCount(), 5);
    EXPECT_FLOAT_EQ(pageCenterX(4) - pageCenterX(3), 600);
}

TEST_F(UiTest, SidewaysDragsTurnCarouselsAndNoScrollView) {
    HorizontalScrollSnap* snap = nullptr;
    ScrollRect* list = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        Object* carousel = box(s, "Carousel", canvas, 60, 200, 600, 400);
        carousel->addComponent<Image>();
        snap = carousel->addComponent<HorizontalScrollSnap>();
        snap->content = s.createObject("Pages", carousel);
        for (int i = 0; i < 3; ++i) box(s, "Page", snap->content, 0, 0, 300, 300);
        Object* view = box(s, "List", canvas, 0, 700, 720, 400);
        view->addComponent<Image>();
        list = view->addComponent<ScrollRect>();
        // 2000 units in a view of 400 leave room to scroll, so an offset of 0 at the end means
        // that the sideways drag did not move the list.
        list->content = box(s, "Content", view, 0, 0, 720, 2000);
    });
    frame();
    events::addSidewaysScroll({360, 400}, 200);  // queued: delivered with the frame's input
    EXPECT_EQ(snap->currentPage(), 0);
    frame();
    events::addSidewaysScroll({360, 400}, 200);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(snap->currentPage(), 1);  // 400 of 600
    events::deliverSidewaysScroll({360, 900}, 300);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_FLOAT_EQ(list->scrollOffset(), 0);
    EXPECT_EQ(snap->currentPage(), 1);
}

TEST_F(UiTest, DissolveAdvancesOnlyWhileOn) {
    Dissolve* d = nullptr;
    makeScene([&](Scene& s) { d = s.createObject("Logo")->addComponent<Dissolve>(); });
    d->duration = 0.5f;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(d->progress, 0);
    d->on = true;
    // 15 frames are 0.25 seconds, half the duration. Thirty more would bring the progress to 1.5,
    // so the exact 1 checked below shows that it is held at the end.
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_NEAR(d->progress, 0.5f, 1e-4);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(d->progress, 1);
}

}  // namespace
}  // namespace uitest
