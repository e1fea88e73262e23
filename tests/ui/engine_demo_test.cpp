/*
 * Loads the engine's demo scene and uses it as a person would, checking that its button, dropdown
 * and input field update their labels and that its long scrolling list keeps only the items near
 * the view active.
 */
#include "engine/ui/engine_demo.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class EngineDemoTest : public UiTest {
protected:
    Scene* scene = nullptr;
    void SetUp() override {
        UiTest::SetUp();
        registerEngineDemo();
        scene = scenes::load("EngineDemo");
        ASSERT_NE(scene, nullptr);
        frame();
    }
    Object* find(const std::string& name) const { return scene->find(name); }
    // The name must exist in the scene, as the object found is dereferenced without a check.
    Text* text(const std::string& name) const { return find(name)->getComponent<Text>(); }
};

TEST_F(EngineDemoTest, ControlsWork) {
    for (int i = 0; i < 3; ++i) tapCenter(*find("TapButton"));
    EXPECT_EQ(text("TapCount")->text, "Taps: 3");

    tapCenter(*find("Dropdown"));
    Object* list = find("Dropdown List");
    ASSERT_NE(list, nullptr);
    tapCenter(*findText(list, "Pikachu"));
    EXPECT_EQ(text("Choice")->text, "Chose: Pikachu");
    EXPECT_EQ(text("DropdownCaption")->text, "Pikachu");

    tapCenter(*find("InputField"));
    type("Galar");
    EXPECT_EQ(text("Echo")->text, "You typed: Galar");
}

TEST_F(EngineDemoTest, ScrollShowsOnlyTheVisibleItems) {
    Object* content = find("Content");
    ASSERT_EQ(content->childCount(), 1000);
    // The first label found belongs to the first item, before any scrolling.
    EXPECT_EQ(text("Label")->text, "Item 0");
    auto* helper = find("ScrollView")->getComponent<ScrollOcclusion>();
    ASSERT_TRUE(helper->initialized());
    EXPECT_EQ(helper->items().size(), 1000u);

    const Rect view = find("ScrollView")->worldRect();
    scroll(view.center(), 20000);
    int shown = 0;
    for (Object* item : content->children()) {
        if (!item->activeSelf()) continue;
        ++shown;
        const Rect r = item->worldRect();
        // An item may be shown while outside the view, but by less than the helper's margin.
        EXPECT_GT(r.y + r.h, view.y - helper->margin) << item->name();
        EXPECT_LT(r.y, view.y + view.h + helper->margin) << item->name();
    }
    // Loose bounds: enough items to fill the view, yet only a few of the 1000.
    EXPECT_GT(shown, 5);
    EXPECT_LT(shown, 30);
    // The helper's own count must agree with the objects that are really active.
    EXPECT_EQ(helper->shownCount(), shown);
    // The view is still covered: the first shown item starts above its top.
    Object* firstShown = nullptr;
    for (Object* item : content->children())
        if (item->activeSelf() && !firstShown) firstShown = item;
    EXPECT_LE(firstShown->worldRect().y, view.y);
}

}  // namespace
}  // namespace uitest
