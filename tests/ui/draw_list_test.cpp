// The draw list a frame is made of: shapes in drawing order with alpha and turns applied,
// clips around what masks cut, nothing of what cannot show, in storage kept between frames.
#include <string>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using render::DrawCommand;
using render::DrawKind;

// Reduces the list to its kinds, so a test can compare the number and order of commands in one
// step.
std::vector<DrawKind> kinds(const render::DrawList& list) {
    std::vector<DrawKind> out;
    for (const DrawCommand& c : list.commands) out.push_back(c.kind);
    return out;
}

// With the default radius of 0 a panel is expected as a plain Rect; a radius above 0 makes it a
// RoundedRect unless the object is turned.
Image* panelOn(Object* o, Color c, float radius = 0) {
    auto* image = o->addComponent<Image>();
    image->color = c;
    image->cornerRadius = radius;
    return image;
}

class DrawListTest : public UiTest {};

TEST_F(DrawListTest, ShapesComeInDrawingOrderWithGroupAlphaAndClipsAroundMaskedChildren) {
    Text* label = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        panelOn(canvas, {0.9f, 0.9f, 0.9f, 1});
        Object* faded = box(s, "Faded", canvas, 0, 0, 720, 200);
        // Set on the parent, which has no graphic of its own, so the effect can only show on the
        // card and the label beneath it.
        faded->addComponent<CanvasGroup>()->setAlpha(0.5f);
        panelOn(box(s, "Card", faded, 20, 20, 300, 100), {1, 1, 1, 0.8f}, 12);
        label = box(s, "Label", faded, 20, 20, 300, 100)->addComponent<Text>();
        label->text = "Card";
        Object* view = box(s, "View", canvas, 0, 300, 720, 400);
        panelOn(view, {1, 0, 0, 1});
        view->addComponent<Mask>();
        panelOn(box(s, "Inside", view, 0, 0, 720, 100), {0, 1, 0, 1});
        panelOn(box(s, "Below", view, 0, 500, 720, 100), {0, 0, 1, 1});  // cut away by the mask
        Object* turned = box(s, "Turned", canvas, 100, 800, 200, 100);
        turned->transform().localEulerAngles.z = 30;
        panelOn(turned, {1, 1, 0, 1}, 20);  // turned: drawn square, as before
        Object* hidden = box(s, "Hidden", canvas, 0, 1000, 100, 100);
        panelOn(hidden, {1, 1, 1, 1});
        hidden->setActive(false);
        panelOn(box(s, "Clear", canvas, 0, 1100, 100, 100), {1, 1, 1, 0});
    });
    frame();
    render::DrawList list;
    buildDrawList(list);
    // In order: the canvas, the card, its label, the view, the clip around "Inside", and the
    // turned panel. The view's own panel comes before PushClip, so the mask cuts its children and
    // not itself.
    EXPECT_EQ(kinds(list), (std::vector<DrawKind>{DrawKind::Rect, DrawKind::RoundedRect, DrawKind::Text, DrawKind::Rect,
                                                  DrawKind::PushClip, DrawKind::Rect, DrawKind::PopClip, DrawKind::Rect}));
    // Only "Below" counts as culled: it starts at 500 in a view 400 high. The inactive panel and
    // the one with alpha 0 yield no command and are not counted.
    EXPECT_EQ(list.culled, 1);
    const DrawCommand& card = list.commands[1];
    // The panel's own 0.8 times the group's 0.5.
    EXPECT_FLOAT_EQ(card.color.a, 0.4f);
    EXPECT_FLOAT_EQ(card.radius, 12);
    EXPECT_EQ(card.rect, (Rect{20, 20, 300, 100}));
    const DrawCommand& text = list.commands[2];
    EXPECT_EQ(text.text, "Card");
    EXPECT_FLOAT_EQ(text.color.a, 0.5f);
    EXPECT_EQ(text.pixelSize, 32);
    EXPECT_EQ(text.align, TextAlign::Center);
    // The clip is the view's rectangle in canvas coordinates.
    EXPECT_EQ(list.commands[4].rect, (Rect{0, 300, 720, 400}));
    EXPECT_TRUE(list.commands[7].turn.turned);

    // Laid out for the output's pixels: a window at half the canvas's size.
    buildDrawList(list, 0.5f);
    // 32 * 0.5 = 16. Reading it at the same index also shows that building again replaces the
    // earlier commands; had they been appended to, this would still be 32.
    EXPECT_EQ(list.commands[2].pixelSize, 16);
    EXPECT_EQ(list.commands[2].rect, (Rect{20, 20, 300, 100})) << "shapes stay in canvas units";
}

TEST_F(DrawListTest, AMaskShowingNothingHidesItsChildrenAndAFieldsCaretComesWithItsText) {
    Text* field = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        // A width of 0 leaves the mask no area, although its height is 100. The child disappears,
        // and no clip pair is left behind for it.
        Object* empty = box(s, "Empty", canvas, 0, 0, 0, 100);
        empty->addComponent<Mask>();
        panelOn(box(s, "Child", empty, 0, 0, 100, 100), {1, 1, 1, 1});
        field = box(s, "Field", canvas, 0, 200, 400, 80)->addComponent<Text>();
        // Set directly on the text, so no input field or focus is needed here.
        field->caret = true;
    });
    frame();
    render::DrawList list;
    buildDrawList(list);
    ASSERT_EQ(kinds(list), (std::vector<DrawKind>{DrawKind::Text}));
    // A text without characters still gets a command here, which carries the caret.
    EXPECT_TRUE(list.commands[0].text.empty());
    EXPECT_GT(list.commands[0].caretWidth, 0);
}

TEST_F(DrawListTest, ABuiltListKeepsItsStorageFromFrameToFrame) {
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        // The last row ends at 39 * 30 + 28 = 1198, and each of the 40 rows gives one command.
        for (int i = 0; i < 40; ++i) panelOn(box(s, "Row", canvas, 0, i * 30.0f, 720, 28), {1, 1, 1, 1}, 8);
    });
    frame();
    render::DrawList list;
    buildDrawList(list);
    ASSERT_EQ(list.commands.size(), 40u);
    // An unchanged address after later builds means that the vector kept its buffer. The scene
    // stays the same, so the list never needs to grow.
    const DrawCommand* storage = list.commands.data();
    for (int i = 0; i < 5; ++i) {
        frame();
        buildDrawList(list);
    }
    EXPECT_EQ(list.commands.data(), storage);
    EXPECT_EQ(list.commands.size(), 40u);
}

}  // namespace
}  // namespace uitest
