/*
 * Checks the vertical layout group and the content size fitter together on a small list whose
 * positions can be worked out by hand. Each test calls build once, changes children or components,
 * lets forceLayout or an ordinary frame run the layout, and compares world rectangles. The fixture
 * keeps pointers into the live scene, so a test can alter it between passes. The content starts
 * only 10 high, so the heights asserted later come from the fitter.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class LayoutTest : public UiTest {
protected:
    Object* content = nullptr;
    VerticalLayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
    // In child order, so kids[i] has heights[i]; children a test adds later are not in it.
    std::vector<Object*> kids;

    // A 300-wide list at (100, 50) with children of the given heights, all 120 wide.
    void build(const std::vector<float>& heights) {
        makeScene([&](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            content = box(s, "Content", canvas, 100, 50, 300, 10);
            group = content->addComponent<VerticalLayoutGroup>();
            group->spacing = 10;
            group->paddingTop = 20;
            group->paddingBottom = 30;
            group->paddingLeft = 15;
            group->paddingRight = 5;
            fitter = content->addComponent<ContentSizeFitter>();
            for (std::size_t i = 0; i < heights.size(); ++i) {
                Object* k = s.createObject("Kid " + std::to_string(i), content);
                k->transform().sizeDelta = {120, heights[i]};
                kids.push_back(k);
            }
        });
    }
};

TEST_F(LayoutTest, StacksActiveChildrenAndFitsTheHeight) {
    build({50, 80, 40});
    kids[1]->setActive(false);  // hidden children take no room
    forceLayout();

    // Centred in the inner width: 100 + 15 + (280 - 120) / 2.
    EXPECT_EQ(kids[0]->worldRect(), (Rect{195, 70, 120, 50}));
    EXPECT_EQ(kids[2]->worldRect(), (Rect{195, 130, 120, 40}));
    EXPECT_FLOAT_EQ(content->worldRect().h, 20 + 50 + 10 + 40 + 30);
    EXPECT_FLOAT_EQ(content->worldRect().y, 50);  // the fitter grows it from its pivot (its top here)

    // With their width controlled, children take the whole inner width, 300 - 15 - 5 = 280, from x
    // = 100 + 15. The child switched on again pushes the last one down to 130 + 80 + 10 = 220.
    group->childControlWidth = true;
    group->childAlignCenter = false;
    kids[1]->setActive(true);
    forceLayout();
    EXPECT_EQ(kids[1]->worldRect(), (Rect{115, 130, 280, 80}));
    EXPECT_EQ(kids[2]->worldRect(), (Rect{115, 220, 280, 40}));
    EXPECT_FLOAT_EQ(content->worldRect().h, 20 + 50 + 10 + 80 + 10 + 40 + 30);
}

TEST_F(LayoutTest, LateHookRelaysOutWhenChildrenChange) {
    build({50, 50});
    // No forceLayout in this test: the frame itself has to notice each change.
    frame();
    EXPECT_FLOAT_EQ(kids[1]->worldRect().y, 130);

    kids[0]->transform().sizeDelta.y = 100;  // a child grows
    frame();
    EXPECT_FLOAT_EQ(kids[1]->worldRect().y, 180);

    Object* added = content->scene()->createObject("Added", content);
    added->transform().sizeDelta = {120, 60};
    frame();
    EXPECT_FLOAT_EQ(added->worldRect().y, 240);
    EXPECT_FLOAT_EQ(content->worldRect().h, 20 + 100 + 10 + 50 + 10 + 60 + 30);

    // A move by hand is not undone while nothing the layout depends on changed.
    kids[0]->transform().localPosition.x += 7;
    const float x = kids[0]->worldRect().x;
    frame();
    EXPECT_FLOAT_EQ(kids[0]->worldRect().x, x);
}

TEST_F(LayoutTest, SwitchedOffKeepsPositionsUntilSwitchedOn) {
    build({50, 50, 50});
    forceLayout();
    const Rect last = kids[2]->worldRect();
    const float height = content->worldRect().h;

    // With both off, neither a frame nor a forced layout may react to the changes below: kids[2]
    // stays at 190.
    group->setEnabled(false);
    fitter->setEnabled(false);
    kids[0]->setActive(false);
    kids[1]->transform().sizeDelta.y = 200;
    frame();
    forceLayout();
    EXPECT_EQ(kids[2]->worldRect(), last);
    EXPECT_FLOAT_EQ(content->worldRect().h, height);

    // The changes made meanwhile count now: the hidden child gives up its place, so kids[1] starts
    // at 50 + 20 and kids[2] at 70 + 200 + 10.
    group->setEnabled(true);
    fitter->setEnabled(true);
    frame();
    EXPECT_FLOAT_EQ(kids[1]->worldRect().y, 70);
    EXPECT_FLOAT_EQ(kids[2]->worldRect().y, 280);
    EXPECT_FLOAT_EQ(content->worldRect().h, 20 + 200 + 10 + 50 + 30);
}

TEST_F(LayoutTest, InnerGroupsAreFittedBeforeOuterOnes) {
    build({50});
    Scene& s = *content->scene();
    Object* inner = s.createObject("Inner", content);
    // Starts with no height: if the outer group were laid out first, After would land at 140
    // instead of 230.
    inner->transform().sizeDelta = {120, 0};
    inner->addComponent<VerticalLayoutGroup>();
    inner->addComponent<ContentSizeFitter>();
    for (int i = 0; i < 3; ++i) s.createObject("Leaf", inner)->transform().sizeDelta = {100, 30};
    Object* after = s.createObject("After", content);
    after->transform().sizeDelta = {120, 10};

    forceLayout();  // one pass gives the final result
    EXPECT_FLOAT_EQ(inner->worldRect().h, 90);
    EXPECT_FLOAT_EQ(after->worldRect().y, 50 + 20 + 50 + 10 + 90 + 10);
    EXPECT_FLOAT_EQ(content->worldRect().h, 20 + 50 + 10 + 90 + 10 + 10 + 30);
}

}  // namespace
}  // namespace uitest
