#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class DropdownTest : public UiTest {
protected:
    Object* canvas = nullptr;
    Dropdown* drop = nullptr;
    Text* caption = nullptr;
    int otherClicks = 0;
    std::vector<int> changes;

    void SetUp() override {
        UiTest::SetUp();
        makeScene([this](Scene& s) {
            canvas = createCanvas(s, "Canvas");
            Object* o = box(s, "Drop", canvas, 100, 100, 300, 80);
            o->addComponent<Image>();
            drop = o->addComponent<Dropdown>();
            Object* c = box(s, "Caption", o, 0, 0, 300, 80);
            caption = c->addComponent<Text>();
            drop->captionText = caption;
            drop->addOptions({"Alpha", "Bravo", "Charlie"});
            drop->onValueChanged.addListener([this](int v) { changes.push_back(v); });
            button(s, "Other", canvas, 100, 1000, 300, 100, &otherClicks);
        });
        frame();
    }

    Object* option(const std::string& text) const {
        Object* list = drop->openList();
        return list ? findText(list, text) : nullptr;
    }
};

TEST_F(DropdownTest, TapOpensListOverlayThenOptionTapSelects) {
    EXPECT_EQ(caption->text, "Alpha");
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    // The list is the canvas's last child: drawn over everything else of the canvas.
    EXPECT_EQ(canvas->children().back(), drop->openList());
    for (const char* o : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(option(o), nullptr) << o;

    tapCenter(*option("Charlie"));
    EXPECT_FALSE(drop->isOpen());
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(caption->text, "Charlie");
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(events::currentSelected(), &drop->object());
    frame();
    EXPECT_EQ(findText(canvas, "Bravo"), nullptr);  // the overlay is gone

    // Choosing the option already chosen fires nothing.
    tapCenter(drop->object());
    tapCenter(*option("Charlie"));
    EXPECT_EQ(changes, (std::vector<int>{2}));
}

TEST_F(DropdownTest, TapElsewhereClosesWithoutReachingWhatIsBeneath) {
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    tapCenter(*canvas->scene()->find("Other"));
    EXPECT_FALSE(drop->isOpen());
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(changes.empty());
    tapCenter(*canvas->scene()->find("Other"));  // closed: taps reach the controls again
    EXPECT_EQ(otherClicks, 1);

    // A tap on the control itself while open closes the list too.
    tapCenter(drop->object());
    tapCenter(drop->object());
    EXPECT_FALSE(drop->isOpen());
}

TEST_F(DropdownTest, ValueAndOptionChanges) {
    drop->setValue(7);  // held within the options
    EXPECT_EQ(drop->value(), 2);
    drop->setValueWithoutNotify(0);
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(caption->text, "Alpha");

    // Replacing the options keeps the index; the caption follows the new options.
    drop->setValueWithoutNotify(2);
    drop->clearOptions();
    EXPECT_EQ(caption->text, "");
    drop->addOptions({"X", "Y", "Z", "W"});
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(caption->text, "Z");

    // Hiding the control closes its open list.
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    drop->object().setActive(false);
    EXPECT_FALSE(drop->isOpen());
}

TEST_F(DropdownTest, LongListScrollsInsideTheScreen) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("Option " + std::to_string(i));
    drop->clearOptions();
    drop->addOptions(many);
    drop->setValueWithoutNotify(30);
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    const Rect panel = drop->openList()->child(1)->worldRect();
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.y + panel.h, kCanvasHeight);
    // The chosen option is in view and takes a tap.
    Object* chosen = option("Option 30");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(panel.contains(chosen->worldRect().center()));
    tapCenter(*option("Option 31"));
    EXPECT_EQ(drop->value(), 31);
}

class InputFieldTest : public UiTest {
protected:
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changes;

    void SetUp() override {
        UiTest::SetUp();
        makeScene([this](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            Object* o = box(s, "Field", canvas, 50, 100, 500, 80);
            field = o->addComponent<InputField>();
            field->targetGraphic = o->addComponent<Image>();
            shown = box(s, "Text", o, 0, 0, 500, 80)->addComponent<Text>();
            placeholder = box(s, "Placeholder", o, 0, 0, 500, 80)->addComponent<Text>();
            placeholder->text = "Search...";
            field->textComponent = shown;
            field->placeholder = placeholder;
            field->onValueChanged.addListener([this](const std::string& t) { changes.push_back(t); });
            button(s, "Elsewhere", canvas, 50, 600, 200, 100, nullptr);
        });
        frame();
    }
};

TEST_F(InputFieldTest, TapFocusesTypingEditsTapElsewhereUnfocuses) {
    EXPECT_TRUE(placeholder->object().activeSelf());
    type("lost");  // not focused: nothing happens
    EXPECT_EQ(field->text(), "");

    tapCenter(field->object());
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(events::currentSelected(), &field->object());
    type("Pik");
    type("\xC3\xA9\xE2\x82\xAC");  // two characters of two and three bytes
    EXPECT_EQ(field->text(), "Pik\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(shown->text, field->text());
    EXPECT_FALSE(placeholder->object().activeSelf());

    backspace(1);  // one character, all of its bytes
    EXPECT_EQ(field->text(), "Pik\xC3\xA9");
    backspace(2);
    EXPECT_EQ(field->text(), "Pi");
    backspace(5);  // more than there is
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->object().activeSelf());
    EXPECT_EQ(changes, (std::vector<std::string>{"Pik", "Pik\xC3\xA9\xE2\x82\xAC", "Pik\xC3\xA9", "Pi", ""}));

    tapCenter(*field->object().scene()->find("Elsewhere"));
    EXPECT_FALSE(field->isFocused());
    type("x");
    EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, FocusNeedsAnInteractableField) {
    auto* group = field->object().addComponent<CanvasGroup>();
    group->interactable = false;
    field->activateInputField();
    EXPECT_FALSE(field->isFocused());
    tapCenter(field->object());
    EXPECT_FALSE(field->isFocused());

    group->interactable = true;
    field->activateInputField();
    EXPECT_TRUE(field->isFocused());
    input::pressKey(input::Key::Enter);  // ends the editing
    frame();
    input::releaseKey(input::Key::Enter);
    EXPECT_FALSE(field->isFocused());

    field->activateInputField();
    field->object().setActive(false);  // a hidden field loses the focus
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, TheCaretBlinksWhileFocusedAndStaysOnWhileTyping) {
    auto caretOverFrames = [this](int n) {
        std::string seen;
        for (int i = 0; i < n; ++i) {
            frame();
            seen += shown->caret ? '|' : '.';
        }
        return seen;
    };
    EXPECT_EQ(caretOverFrames(3), "...");
    tapCenter(field->object());
    EXPECT_TRUE(shown->caret);
    // On for half a second, off for as long, on again (30 frames of 1/60 s each).
    const std::string blink = caretOverFrames(75);
    EXPECT_EQ(blink.substr(0, 28), std::string(28, '|'));
    EXPECT_EQ(blink.substr(31, 28), std::string(28, '.'));
    EXPECT_EQ(blink.substr(61, 14), std::string(14, '|'));
    caretOverFrames(25);  // into an off half
    EXPECT_FALSE(shown->caret);
    type("a");
    EXPECT_TRUE(shown->caret) << "typing shows the caret at once";
    tapCenter(*field->object().scene()->find("Elsewhere"));
    EXPECT_FALSE(shown->caret);
    EXPECT_EQ(caretOverFrames(40), std::string(40, '.'));
}

TEST(ControlCopies, CopiesKeepFieldsButNotRunTimeListeners) {
    engine::Engine engine(testsupport::quietEngine());
    scenes::registerScene("CopyScene", [](Scene& s) {
        Object* o = s.createObject("Template");
        auto* b = o->addComponent<Button>();
        b->interactable = false;
        b->onClick.addListener([] {});
        auto* d = o->addComponent<Dropdown>();
        d->addOptions({"a", "b"});
        d->setValueWithoutNotify(1);
        d->onValueChanged.addListener([](int) {});
    });
    Scene* scene = scenes::load("CopyScene");
    Object* original = scene->find("Template");
    Object* copy = instantiate(*original);
    EXPECT_EQ(copy->getComponent<Button>()->onClick.listenerCount(), 0);
    EXPECT_FALSE(copy->getComponent<Button>()->interactable);
    EXPECT_EQ(copy->getComponent<Dropdown>()->value(), 1);
    EXPECT_EQ(copy->getComponent<Dropdown>()->onValueChanged.listenerCount(), 0);
    EXPECT_EQ(original->getComponent<Button>()->onClick.listenerCount(), 1);
}

}  // namespace
}  // namespace uitest
