/*
 * Builds small scenes with a dropdown, an input field or a whole panel of controls, feeds them
 * simulated taps, keys and typed text, and checks what they report afterwards. The fixtures build
 * their scene in SetUp, attach listeners and run one frame, so a test body starts with controls
 * that have already been updated. Tests then drive input through the shared UI fixture and read
 * back values, captions, focus and the notifications collected in the fixture's vectors. Copying
 * is checked twice: on a single object, and on a tree whose controls refer to each other, where
 * the copy's references must stay inside the copy.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class DropdownTest : public UiTest {
protected:
    Object* canvas = nullptr;
    Dropdown* drop = nullptr;
    Text* caption = nullptr;
    // Counts clicks on a button well outside the dropdown, which tells whether a tap went past an
    // open list.
    int otherClicks = 0;
    // The values passed to onValueChanged, in order, so a missing and a surplus notification both
    // fail a comparison.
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
            // No value is set here. The tests rely on index 0 being chosen from the start, which
            // makes the caption read "Alpha".
            drop->addOptions({"Alpha", "Bravo", "Charlie"});
            // Attached after the options are added, so changes holds only what the test itself
            // causes.
            drop->onValueChanged.addListener([this](int v) { changes.push_back(v); });
            button(s, "Other", canvas, 100, 1000, 300, 100, &otherClicks);
        });
        frame();
    }

    // Searches the open list only, because the caption can show the same text as an option.
    // Returns nullptr while the list is closed or when no option has that text, so a caller that
    // dereferences the result must have opened the list first.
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
    // Options count from 0, so "Charlie" is 2. The single entry in changes below shows that one
    // tap notifies once.
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(caption->text, "Charlie");
    EXPECT_EQ(changes, (std::vector<int>{2}));
    // The selection ends on the dropdown itself, not on the option that was tapped inside the
    // list.
    EXPECT_EQ(events::currentSelected(), &drop->object());
    // A frame passes before the search, as isOpen() being false does not by itself say that the
    // list's objects are gone. "Bravo" is a good probe because the caption now reads "Charlie".
    frame();
    EXPECT_EQ(findText(canvas, "Bravo"), nullptr);  // the overlay is gone

    // Choosing the option already chosen fires nothing.
    tapCenter(drop->object());
    tapCenter(*option("Charlie"));
    // Still the one entry from the first choice.
    EXPECT_EQ(changes, (std::vector<int>{2}));
}

TEST_F(DropdownTest, TapElsewhereClosesWithoutReachingWhatIsBeneath) {
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    // The tap lands on the button, but the open list uses it up: the list closes and the click
    // count stays 0.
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
    // With three options the last index is 2, so 7 becomes 2. The listener receives the 2 that was
    // stored, not the 7 that was asked for.
    drop->setValue(7);  // held within the options
    EXPECT_EQ(drop->value(), 2);
    // Skips the listener, so changes keeps its single entry, but the caption is still updated.
    drop->setValueWithoutNotify(0);
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(caption->text, "Alpha");

    // Replacing the options keeps the index; the caption follows the new options.
    drop->setValueWithoutNotify(2);
    // Without options there is nothing to show and the caption empties, yet index 2 survives. Once
    // four new options arrive, that index names "Z".
    drop->clearOptions();
    EXPECT_EQ(caption->text, "");
    drop->addOptions({"X", "Y", "Z", "W"});
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(caption->text, "Z");

    // Hiding the control closes its open list.
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    // No frame runs before the next check, so the list has to close within setActive itself.
    drop->object().setActive(false);
    EXPECT_FALSE(drop->isOpen());
}

TEST_F(DropdownTest, LongListScrollsInsideTheScreen) {
    std::vector<std::string> many;
    // Forty options are meant to be more than the screen can show at once, so the list has to
    // limit its height and scroll.
    for (int i = 0; i < 40; ++i) many.push_back("Option " + std::to_string(i));
    drop->clearOptions();
    drop->addOptions(many);
    // Starts far down the list, so that opening it must bring option 30 into view without any
    // scrolling by the test.
    drop->setValueWithoutNotify(30);
    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    // Relies on the order of the list's children: the one at index 1 is the visible panel.
    const Rect panel = drop->openList()->child(1)->worldRect();
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.y + panel.h, kCanvasHeight);
    // The chosen option is in view and takes a tap.
    Object* chosen = option("Option 30");
    ASSERT_NE(chosen, nullptr);
    // Only the centre has to lie within the panel, so an option partly cut off at an edge would
    // still pass.
    EXPECT_TRUE(panel.contains(chosen->worldRect().center()));
    // The next option is tapped without scrolling, which works only if the rows around the chosen
    // one are reachable as well.
    tapCenter(*option("Option 31"));
    EXPECT_EQ(drop->value(), 31);
}

class InputFieldTest : public UiTest {
protected:
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    // The full text passed with each notification, in order.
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
            // Gives the tests something to tap outside the field. Its clicks are not counted,
            // hence the null counter.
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
    // The two type calls are separate on purpose: each one yields a single entry in changes,
    // however many characters it brings.
    type("Pik");
    type("\xC3\xA9\xE2\x82\xAC");  // two characters of two and three bytes
    EXPECT_EQ(field->text(), "Pik\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(shown->text, field->text());
    EXPECT_FALSE(placeholder->object().activeSelf());

    // The text is 3 + 2 + 3 = 8 bytes long here. Removing the last character takes three bytes and
    // leaves five.
    backspace(1);  // one character, all of its bytes
    EXPECT_EQ(field->text(), "Pik\xC3\xA9");
    // Takes the two-byte character and the "k", so two characters but three bytes.
    backspace(2);
    EXPECT_EQ(field->text(), "Pi");
    backspace(5);  // more than there is
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->object().activeSelf());
    // Five edits give five entries. The text typed before the field had focus gives none, and
    // backspacing past the start notifies once, for the change to the empty text.
    EXPECT_EQ(changes, (std::vector<std::string>{"Pik", "Pik\xC3\xA9\xE2\x82\xAC", "Pik\xC3\xA9", "Pi", ""}));

    tapCenter(*field->object().scene()->find("Elsewhere"));
    EXPECT_FALSE(field->isFocused());
    type("x");
    EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, FocusNeedsAnInteractableField) {
    auto* group = field->object().addComponent<CanvasGroup>();
    // The group sits on the field's own object. It must block both ways to focus: the direct call
    // and the tap.
    group->interactable = false;
    field->activateInputField();
    EXPECT_FALSE(field->isFocused());
    tapCenter(field->object());
    EXPECT_FALSE(field->isFocused());

    group->interactable = true;
    field->activateInputField();
    EXPECT_TRUE(field->isFocused());
    // The key is held across a frame because the frame is what handles input. It is released
    // afterwards so that it does not stay down for the next step.
    input::pressKey(input::Key::Enter);  // ends the editing
    frame();
    input::releaseKey(input::Key::Enter);
    EXPECT_FALSE(field->isFocused());

    field->activateInputField();
    // Checked without a frame in between, so the focus has to go as part of the deactivation.
    field->object().setActive(false);  // a hidden field loses the focus
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, TheCaretBlinksWhileFocusedAndStaysOnWhileTyping) {
    // Runs n frames and writes one character for each, '|' with the caret shown and '.' without,
    // so a stretch of blinking can be compared as a string.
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
    // Changes are due near frames 30 and 60. The windows compared, 0 to 27, 31 to 58 and 61 to 74,
    // leave out the frames around them, so the exact frame of a change is not fixed by the test.
    EXPECT_EQ(blink.substr(0, 28), std::string(28, '|'));
    EXPECT_EQ(blink.substr(31, 28), std::string(28, '.'));
    EXPECT_EQ(blink.substr(61, 14), std::string(14, '|'));
    // 75 + 25 = 100 frames after the recording began, which falls inside the off half from about
    // 90 to 120.
    caretOverFrames(25);  // into an off half
    EXPECT_FALSE(shown->caret);
    type("a");
    EXPECT_TRUE(shown->caret) << "typing shows the caret at once";
    tapCenter(*field->object().scene()->find("Elsewhere"));
    EXPECT_FALSE(shown->caret);
    // Forty frames are longer than one half of the blink, so a caret that went on blinking without
    // focus would be seen.
    EXPECT_EQ(caretOverFrames(40), std::string(40, '.'));
}

TEST(ControlCopies, CopiesKeepFieldsButNotRunTimeListeners) {
    // There is no fixture here, so the test makes its own engine and keeps it for its whole
    // length.
    engine::Engine engine(testsupport::quietEngine());
    scenes::registerScene("CopyScene", [](Scene& s) {
        Object* o = s.createObject("Template");
        auto* b = o->addComponent<Button>();
        // Set away from the value a usable button has, as is the dropdown's index below, so a copy
        // that fell back to defaults would be noticed.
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
    // Copying must not move or drop the original's listener either.
    EXPECT_EQ(original->getComponent<Button>()->onClick.listenerCount(), 1);
}

// A control panel with every kind of reference the controls hold, all inside one tree.
class ControlTree : public UiTest {
protected:
    // The object that gets copied. The canvas is its parent and so lies outside the copied tree.
    Object* root = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        makeScene([this](Scene& s) {
            Object* canvas = createCanvas(s, "Canvas");
            root = box(s, "Panel", canvas, 0, 0, 720, 1280);
            Object* o = box(s, "Button", root, 0, 0, 200, 80);
            auto* b = o->addComponent<Button>();
            b->targetGraphic = o->addComponent<Image>();
            // The empty listeners in this tree are there only to be counted: the copy must have
            // none of them.
            b->onClick.addListener([] {});

            o = box(s, "Drop", root, 0, 100, 300, 80);
            auto* drop = o->addComponent<Dropdown>();
            drop->targetGraphic = o->addComponent<Image>();
            drop->captionText = box(s, "Caption", o, 0, 0, 300, 80)->addComponent<Text>();
            drop->addOptions({"Alpha", "Bravo"});
            drop->onValueChanged.addListener([](int) {});

            o = box(s, "Field", root, 0, 200, 300, 80);
            auto* field = o->addComponent<InputField>();
            field->targetGraphic = o->addComponent<Image>();
            field->textComponent = box(s, "Typed", o, 0, 0, 300, 80)->addComponent<Text>();
            field->placeholder = box(s, "Hint", o, 0, 0, 300, 80)->addComponent<Text>();
            field->onValueChanged.addListener([](const std::string&) {});

            Object* view = box(s, "View", root, 0, 300, 300, 300);
            Object* viewport = box(s, "Viewport", view, 0, 0, 300, 300);
            // Content 900 high in a viewport 300 high leaves 600 to scroll, the maxOffset expected
            // by the description test.
            Object* content = box(s, "Content", viewport, 0, 0, 300, 900);
            for (int i = 0; i < 3; ++i) box(s, "Item" + std::to_string(i), content, 0, i * 300.0f, 300, 300);
            auto* sr = view->addComponent<ScrollRect>();
            sr->content = content;
            sr->viewport = viewport;
            sr->onValueChanged.addListener([](Vec2) {});
            view->addComponent<ScrollOcclusion>(false)->scrollRect = sr;
            Object* track = box(s, "Track", view, 290, 0, 10, 300);
            auto* bar = track->addComponent<Scrollbar>();
            // The bar refers to a component on its parent object and, on the next line, to its own
            // child, so a copy has to redirect references both up and down the tree.
            bar->scrollRect = sr;
            bar->thumb = box(s, "Thumb", track, 0, 0, 10, 40);

            Object* carousel = box(s, "Carousel", root, 0, 700, 300, 300);
            Object* pages = box(s, "Pages", carousel, 0, 0, 300, 300);
            for (int i = 0; i < 2; ++i) box(s, "Page" + std::to_string(i), pages, 0, 0, 300, 300);
            auto* snap = carousel->addComponent<HorizontalScrollSnap>();
            snap->content = pages;
            snap->onPageChanged.addListener([](int) {});
        });
        frame();
    }

    // The object at path below top ("A/B"), or nullptr.
    static Object* at(Object* top, const std::string& path) {
        Object* o = top;
        std::size_t from = 0;
        // Goes down one level for each name. For "View/Track" the first turn takes characters 0 to
        // 3, the second starts at 5 and runs to the end, and from then becomes 11, past the length
        // of 10, which ends the loop. A name not found makes o null and ends it early.
        while (o && from <= path.size()) {
            // find returns npos, the largest size_t, when no slash is left, and min turns that
            // into the end of the path.
            const std::size_t to = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, to - from);
            Object* next = nullptr;
            // The search does not stop at a match, so among siblings of the same name the last one
            // is taken.
            for (Object* c : o->children())
                if (c->name() == name) next = c;
            o = next;
            from = to + 1;
        }
        return o;
    }
};

TEST_F(ControlTree, ACopysControlsPointIntoTheCopyAndStartWithoutListeners) {
    // The setting is remembered and put back right after the copy, so turning the check on affects
    // this one instantiate call.
    const bool checking = detail::checkingCopies();
    checkCopies(true);  // a reference left pointing at the original stops the test
    Object* copy = instantiate(*root);
    checkCopies(checking);
    ASSERT_NE(copy, nullptr);

    auto* b = at(copy, "Button")->getComponent<Button>();
    // Compared by address with the component found under the copy, so a pointer to the original's
    // equal-looking image would fail.
    EXPECT_EQ(b->targetGraphic, at(copy, "Button")->getComponent<Image>());
    EXPECT_EQ(b->onClick.listenerCount(), 0);

    auto* drop = at(copy, "Drop")->getComponent<Dropdown>();
    EXPECT_EQ(drop->targetGraphic, at(copy, "Drop")->getComponent<Image>());
    EXPECT_EQ(drop->captionText, at(copy, "Drop/Caption")->getComponent<Text>());
    EXPECT_EQ(drop->options, (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_EQ(drop->onValueChanged.listenerCount(), 0);

    auto* field = at(copy, "Field")->getComponent<InputField>();
    EXPECT_EQ(field->targetGraphic, at(copy, "Field")->getComponent<Image>());
    EXPECT_EQ(field->textComponent, at(copy, "Field/Typed")->getComponent<Text>());
    EXPECT_EQ(field->placeholder, at(copy, "Field/Hint")->getComponent<Text>());
    EXPECT_EQ(field->onValueChanged.listenerCount(), 0);

    auto* sr = at(copy, "View")->getComponent<ScrollRect>();
    EXPECT_EQ(sr->content, at(copy, "View/Viewport/Content"));
    EXPECT_EQ(sr->viewport, at(copy, "View/Viewport"));
    EXPECT_EQ(sr->onValueChanged.listenerCount(), 0);
    EXPECT_EQ(at(copy, "View")->getComponent<ScrollOcclusion>()->scrollRect, sr);
    auto* bar = at(copy, "View/Track")->getComponent<Scrollbar>();
    EXPECT_EQ(bar->scrollRect, sr);
    EXPECT_EQ(bar->thumb, at(copy, "View/Track/Thumb"));

    auto* snap = at(copy, "Carousel")->getComponent<HorizontalScrollSnap>();
    EXPECT_EQ(snap->content, at(copy, "Carousel/Pages"));
    // The count comes out of the copied tree: its "Pages" object has two children.
    EXPECT_EQ(snap->pageCount(), 2);
    EXPECT_EQ(snap->onPageChanged.listenerCount(), 0);
}

TEST_F(ControlTree, EachControlShowsItsStateUnderItsKeysInOrder) {
    at(root, "Drop")->getComponent<Dropdown>()->setValueWithoutNotify(1);
    at(root, "Field")->getComponent<InputField>()->setText("pika");
    // Within the range of 0 to 600, so the offset is described as exactly 100.
    at(root, "View")->getComponent<ScrollRect>()->scrollBy(100);
    frame();
    auto described = [](const Component* c) {
        Description d;
        c->describe(d);
        return d.toJson();
    };
    // The path only labels failures. The component is looked up separately in each row, so the two
    // must be kept in step by hand.
    struct Case {
        const char* path;
        const Component* component;
        const char* json;
    };
    // The JSON is compared as whole text, so renaming, adding or reordering a described key fails
    // here even when the values are right.
    const Case cases[] = {
        {"Button", at(root, "Button")->getComponent<Button>(), R"({"interactable":true})"},
        {"Button", at(root, "Button")->getComponent<Image>(), R"({"sprite":"","fill":1,"color":[1,1,1,1]})"},
        {"Drop", at(root, "Drop")->getComponent<Dropdown>(),
         R"({"options":["Alpha","Bravo"],"value":1,"open":false,"interactable":true})"},
        {"Field", at(root, "Field")->getComponent<InputField>(),
         R"({"text":"pika","focused":false,"interactable":true})"},
        {"Field/Typed", at(root, "Field/Typed")->getComponent<Text>(),
         R"({"text":"pika","overflow":false,"outsideCanvas":false})"},
        {"View", at(root, "View")->getComponent<ScrollRect>(), R"({"offset":100,"maxOffset":600})"},
        {"View", at(root, "View")->getComponent<ScrollOcclusion>(),
         R"({"initialized":false,"items":0,"shown":0,"hidden":0,"layoutOff":false})"},
        {"View/Track", at(root, "View/Track")->getComponent<Scrollbar>(), "{}"},
        {"Carousel", at(root, "Carousel")->getComponent<HorizontalScrollSnap>(), R"({"page":0,"pages":2})"},
        {"Canvas", root->parent()->getComponent<Canvas>(), R"({"sortOrder":0})"},
    };
    for (const Case& c : cases) {
        // Stops before a null component would be dereferenced by the description below.
        ASSERT_NE(c.component, nullptr) << c.path;
        EXPECT_EQ(described(c.component), c.json) << c.path << " " << c.component->typeName();
    }
}

}  // namespace
}  // namespace uitest
