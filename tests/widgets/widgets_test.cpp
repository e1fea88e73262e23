// The scene builders: where each puts what it makes, and what it makes does on a tap.
#include <string>
#include <vector>

#include "app/widgets/widgets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace engine;
using namespace app::widgets;
using uitest::UiTest;

// Compares the four sides separately and without stopping, so one run shows each side that is off,
// labelled with the object's name.
void expectRect(const Object& o, Rect expected) {
    const Rect r = o.worldRect();
    EXPECT_FLOAT_EQ(r.x, expected.x) << o.name();
    EXPECT_FLOAT_EQ(r.y, expected.y) << o.name();
    EXPECT_FLOAT_EQ(r.w, expected.w) << o.name();
    EXPECT_FLOAT_EQ(r.h, expected.h) << o.name();
}

class WidgetsTest : public UiTest {
protected:
    Object* canvas = nullptr;

    // Makes the canvas before parts runs, so parts can name it as a parent, then runs one frame so
    // that layout is done before a test reads rectangles. The registered scene keeps copies of
    // both lambdas, and these refer to the fixture and the test's locals, so it must not be loaded
    // again once the test is over.
    void build(const std::function<void(Scene&)>& parts) {
        uitest::UiTest::makeScene([this, parts](Scene& s) {
            canvas = ui::createCanvas(s, "Canvas");
            parts(s);
        });
        frame();
    }
};

TEST_F(WidgetsTest, BoxesArePlacedByTheirTopLeftCornerInTheirParent) {
    Object *outer = nullptr, *inner = nullptr, *strip = nullptr, *filling = nullptr;
    build([&](Scene& s) {
        outer = box(s, {.name = "Outer", .parent = canvas, .at = {40, 60}, .size = {300, 200}});
        inner = box(s, {.name = "Inner", .parent = outer, .at = {10, 20}, .size = {100, 50}});
        strip = anchored(
            s, {.name = "Strip",
                .parent = canvas,
                .transform = {
                    .sizeDelta = {720, 144}, .pivot = {0.5f, 1}, .anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}}});
        filling = s.createObject("Filling", outer);
        stretch(*filling, {.left = 5, .top = 6, .right = 7, .bottom = 8});
    });
    expectRect(*outer, {40, 60, 300, 200});
    // A child's place counts from its parent's corner: 40 + 10 = 50 and 60 + 20 = 80.
    expectRect(*inner, {50, 80, 100, 50});
    // Pivot and anchors sit at the middle of the bottom edge, as y grows downwards. On a canvas of
    // 720 x 1280 the strip starts at 360 - 720 / 2 = 0 and 1280 - 144 = 1136.
    expectRect(*strip, {0, 1280 - 144, 720, 144});
    // The margins come off the outer box: 40 + 5 = 45, 60 + 6 = 66, 300 - 5 - 7 = 288 and 200 - 6
    // - 8 = 186.
    expectRect(*filling, {45, 66, 288, 186});
}

TEST_F(WidgetsTest, ALabelWithoutASizeFillsItsParentLessItsInset) {
    ui::Text *placed = nullptr, *filling = nullptr;
    build([&](Scene& s) {
        Object* holder = box(s, {.name = "Holder", .parent = canvas, .at = {100, 200}, .size = {400, 60}});
        placed = label(s, {.name = "Placed",
                           .parent = holder,
                           .text = "Pokédex entry",
                           .at = {24, 14},
                           .size = {300, 48},
                           .font = 28,
                           .color = kMuted,
                           .align = TextAlign::Right,
                           .bold = true,
                           .minFont = 14});
        filling = label(s, {.name = "Filling", .parent = holder, .text = "000", .inset = 12});
    });
    expectRect(placed->object(), {124, 214, 300, 48});
    // The inset counts at the left and right and not at the top or bottom: 100 + 12 = 112 and 400
    // - 2 * 12 = 376, while the height stays the holder's 60.
    expectRect(filling->object(), {112, 200, 376, 60});
    EXPECT_EQ(placed->text, "Pokédex entry");
    EXPECT_EQ(placed->fontSize, 28);
    EXPECT_EQ(placed->minFontSize, 14);
    EXPECT_EQ(placed->color, kMuted);
    EXPECT_EQ(placed->alignment, TextAlign::Right);
    EXPECT_TRUE(placed->bold);
    EXPECT_FALSE(placed->wrap);
    // Left alone, the floor and the rest are the app's usual one-line text in ink.
    EXPECT_EQ(filling->minFontSize, ui::Text().minFontSize);
    EXPECT_EQ(filling->color, kInk);
    EXPECT_EQ(filling->alignment, TextAlign::Left);
    EXPECT_FALSE(filling->bold);
    EXPECT_FALSE(filling->wrap);
    EXPECT_FALSE(filling->fitHeight);
}

// A panel that takes no taps lets them through to the button under it; one that does,
// and a caption over its own button, do not.
TEST_F(WidgetsTest, TapsPassThroughPanelsThatTakeNone) {
    int under = 0, captioned = 0;
    build([&](Scene& s) {
        button(s, {.name = "Under", .parent = canvas, .at = {0, 0}, .size = {720, 600}})->onClick.addListener([&] {
            ++under;
        });
        panel(s, {.name = "Glass", .parent = canvas, .at = {0, 0}, .size = {360, 300}, .color = kSoft});
        panel(s, {.name = "Wall", .parent = canvas, .at = {360, 0}, .size = {360, 300}, .catchesTaps = true});
        auto* b = button(s, {.name = "Start",
                             .parent = canvas,
                             .at = {150, 826},
                             .size = {420, 104},
                             .color = kRed,
                             .radius = 52,
                             .text = "Start",
                             .font = 46});
        b->onClick.addListener([&] { ++captioned; });
    });
    // This point lies on Glass, which spans 0 to 360 across, so the tap goes on to Under.
    tap({100, 100});
    EXPECT_EQ(under, 1);
    // This one lies on Wall, which starts at 360 across; Under's count must stay at 1.
    tap({500, 100});
    EXPECT_EQ(under, 1);
    // The centre of Start, 150 + 420 / 2 and 826 + 104 / 2, where its caption is drawn. Under ends
    // at 600, so it plays no part here.
    tap({360, 878});
    EXPECT_EQ(captioned, 1);
}

TEST_F(WidgetsTest, AButtonHasItsFaceAndACentredCaptionOnlyWhenItHasAText) {
    ui::Button *plain = nullptr, *captioned = nullptr;
    build([&](Scene& s) {
        plain = button(s, {.name = "Search", .parent = canvas, .at = {608, 16}, .size = {88, 88}, .color = kRedDark});
        captioned = button(s, {.name = "Close",
                               .parent = canvas,
                               .at = {100, 500},
                               .size = {220, 68},
                               .color = kInk,
                               .radius = 34,
                               .text = "Close",
                               .font = 28});
    });
    // Without a text no caption object is made at all, rather than an empty one.
    EXPECT_TRUE(plain->object().children().empty());
    auto* face = captioned->object().getComponent<ui::Image>();
    // The pointer is used right below, so a missing face has to end the test here.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(captioned->targetGraphic, face);
    EXPECT_EQ(face->color, kInk);
    EXPECT_EQ(face->cornerRadius, 34);
    ASSERT_EQ(captioned->object().children().size(), 1u);
    const Object& caption = *captioned->object().child(0);
    // The caption takes its button's name with "Label" added, so it can be found by name in a
    // scene.
    EXPECT_EQ(caption.name(), "CloseLabel");
    // The caption covers the whole button, which is what lets its centred text sit in the middle
    // of the face.
    expectRect(caption, {100, 500, 220, 68});
    auto* text = caption.getComponent<ui::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Close");
    EXPECT_EQ(text->fontSize, 28);
    EXPECT_EQ(text->color, Color::white());
    EXPECT_EQ(text->alignment, TextAlign::Center);
    EXPECT_TRUE(text->bold);
}

// The caption stops 1.4 font sizes short of the arrow's inset, so a long option shrinks
// instead of running under the arrow; options given show at once and a tap picks one.
TEST_F(WidgetsTest, ADropdownShowsItsOptionsBesideItsArrow) {
    ui::Dropdown* drop = nullptr;
    build([&](Scene& s) {
        drop = dropdown(s, {.name = "sortDrop",
                            .parent = canvas,
                            .at = {16, 46},
                            .size = {304, 64},
                            .font = 20,
                            .color = kSoft,
                            .itemHeight = 52,
                            .options = {"No. ascending", "A to Z"}});
    });
    EXPECT_EQ(drop->itemHeight, 52);
    // No radius was given: the builder rounds by half the height, 64 / 2 = 32.
    EXPECT_EQ(drop->object().getComponent<ui::Image>()->cornerRadius, 32);
    EXPECT_EQ(drop->object().getComponent<ui::Image>()->color, kSoft);
    ASSERT_NE(drop->captionText, nullptr);
    EXPECT_EQ(drop->captionText->object().name(), "sortDropCaption");
    EXPECT_EQ(drop->captionText->text, "No. ascending");
    // The arrow's inset is 22 and 1.4 * 20 = 28, so the caption runs from 42 to 270, which is 28
    // short of the arrow's right edge at 298.
    expectRect(drop->captionText->object(), {16 + 26, 46, 304 - 26 - (22 + 28), 64});
    // The arrow is found by its position as the second child, so the order in which the builder
    // makes the children matters here.
    Object* arrow = drop->object().child(1);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->name(), "sortDropArrow");
    // Inset by 22 on both sides: 304 - 2 * 22 = 260 wide. Its text is aligned right, so the arrow
    // ends at 298.
    expectRect(*arrow, {16 + 22, 46, 304 - 44, 64});
    EXPECT_EQ(arrow->getComponent<ui::Text>()->alignment, TextAlign::Right);

    tap(drop->object().worldRect().center());
    // The list is searched next, so the test cannot go on unless the first tap opened it.
    ASSERT_TRUE(drop->isOpen());
    Object* option = testsupport::findText(drop->openList(), "A to Z");
    ASSERT_NE(option, nullptr);
    tap(option->worldRect().center());
    // Values count from 0, so the second option is 1.
    EXPECT_EQ(drop->value(), 1);
    EXPECT_EQ(drop->captionText->text, "A to Z");
}

// The content keeps its top at the viewport's top however tall it grows, as wide as the
// viewport less its margins; what sticks out below scrolls into view, clipped.
TEST_F(WidgetsTest, AScrollViewScrollsItsContentUnderItsTop) {
    ScrollView view;
    build([&](Scene& s) {
        view = scrollView(s, {.name = "MoveView",
                              .parent = canvas,
                              .at = {24, 200},
                              .size = {600, 400},
                              .content = "MoveContent",
                              .contentX = 20,
                              .step = 120,
                              .topWhenShown = true});
        // Set while the scene is being built, so the frame in build() already lays out content
        // taller than the 400 of the viewport.
        view.content->transform().sizeDelta.y = 1000;
    });
    ASSERT_NE(view.scroll, nullptr);
    EXPECT_EQ(view.content->name(), "MoveContent");
    // contentX is a margin on both sides: 24 + 20 = 44 and 600 - 2 * 20 = 560.
    expectRect(*view.content, {44, 200, 560, 1000});
    EXPECT_EQ(view.scroll->content, view.content);
    EXPECT_EQ(view.scroll->viewport, view.viewport);
    EXPECT_EQ(view.scroll->stepSize, 120);
    EXPECT_TRUE(view.scroll->topWhenShown);
    EXPECT_NE(view.viewport->getComponent<ui::Mask>(), nullptr);
    auto* bar = view.viewport->getComponentInChildren<ui::Scrollbar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->scrollRect, view.scroll);
    // The bar starts 14 before the right edge and is 6 wide, which leaves 8 beside it; 10 are left
    // free above and below, so 400 - 20 = 380 high.
    expectRect(bar->object(), {24 + 600 - 14, 210, 6, 380});

    view.scroll->scrollBy(250);
    EXPECT_FLOAT_EQ(view.scroll->scrollOffset(), 250);
    EXPECT_FLOAT_EQ(view.content->worldRect().y, 200 - 250);
    view.scroll->scrollBy(5000);
    // Scrolling stops when the content's end meets the viewport's: 1000 - 400 = 600, however much
    // more is asked for.
    EXPECT_FLOAT_EQ(view.scroll->scrollOffset(), 600);
}

TEST_F(WidgetsTest, AColumnStacksChildrenAndFitsTheirHeight) {
    Object* holder = nullptr;
    std::vector<Object*> rows;
    build([&](Scene& s) {
        // Pinned by its top, as a scroll view's content is: the fitted height grows downwards.
        holder = anchored(s, {.name = "Holder",
                              .parent = canvas,
                              .transform = {.localPosition = {200, 100, 0},
                                            .sizeDelta = {400, 10},
                                            .pivot = {0.5f, 0},
                                            .anchorMin = {0, 0},
                                            .anchorMax = {0, 0}}});
        // controlWidth makes the rows take the column's inner width, and fit replaces the holder's
        // height of 10 by what the rows need.
        column(holder, {.spacing = 16,
                        .paddingTop = 18,
                        .paddingBottom = 24,
                        .paddingLeft = 28,
                        .paddingRight = 28,
                        .controlWidth = true,
                        .alignCenter = false,
                        .fit = true});
        for (int k = 0; k < 3; ++k)
            rows.push_back(box(s, {.name = "Row" + std::to_string(k), .parent = holder, .size = {100, 40}}));
    });
    // With the frame in build() this makes two before the rectangles are read.
    frame();
    ASSERT_EQ(rows.size(), 3u);
    // The holder is 400 wide around x = 200, so it starts at 0 and the row at 28; 400 - 28 - 28 =
    // 344 replaces the row's own 100. The top is 100 + 18 = 118, and the next rows follow at steps
    // of 40 + 16 = 56.
    expectRect(*rows[0], {28, 118, 344, 40});
    expectRect(*rows[1], {28, 174, 344, 40});
    expectRect(*rows[2], {28, 230, 344, 40});
    // Two gaps between three rows: 18 + 120 + 32 + 24 = 194.
    EXPECT_FLOAT_EQ(holder->worldRect().h, 18 + 3 * 40 + 2 * 16 + 24);
}

}  // namespace
