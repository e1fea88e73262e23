// Scripts: parsing every command, finding targets, and playing them into the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/runtime/script.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"
#include "tests/support/scene.h"

namespace engine::runtime {
namespace {

using testsupport::box;

using Kind = Command::Kind;

// Checks scripts from text to effect. The parser turns lines into commands that remember their
// line number, or gives the first bad line as an error; selectors then pick objects in a live
// scene. The fixture builds that scene and plays scripts through a runner, whose beforeFrame() and
// afterFrame() calls enclose each world frame. Tests judge a script by the number of frames it
// ran, the runner's final status and the input or clicks that reached the scene.
TEST(ScriptParseTest, EveryCommandWithItsArguments) {
    const auto parsed = parseScript(
        "# a comment\n"
        "\n"
        "wait 0.5\n"
        "frames 3\n"
        "tap name:Start Button\n"
        "tapxy 360 640.5\n"
        "key back\n"
        "key backspace\n"
        "type Pika chu\n"
        "scroll path:Canvas/List -250\n"
        "axis Horizontal -1\n"
        "screenshot out/a.png\n"
        "dump t.json\n"
        "   quit   \r\n");
    ASSERT_FALSE(parsed.error) << parsed.error->describe();
    const auto& c = parsed.commands;
    // Fourteen lines, less the comment and the blank one.
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(c[0].seconds, 0.5);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].kind, Kind::Frames);
    EXPECT_EQ(c[1].frames, 3);
    EXPECT_EQ(c[2].kind, Kind::Tap);
    EXPECT_EQ(c[2].target.kind, Selector::Kind::Name);
    // The name runs to the end of the line, spaces included.
    EXPECT_EQ(c[2].target.value, "Start Button");
    EXPECT_EQ(c[3].kind, Kind::TapXY);
    EXPECT_EQ(c[3].point, (Vec2{360, 640.5f}));
    // The word "back" stands for the Escape key, which the engine treats as its back key.
    EXPECT_EQ(c[4].key, input::Key::Escape);
    EXPECT_EQ(c[5].key, input::Key::Backspace);
    EXPECT_EQ(c[6].kind, Kind::Type);
    EXPECT_EQ(c[6].text, "Pika chu");
    EXPECT_EQ(c[7].kind, Kind::Scroll);
    EXPECT_EQ(c[7].target.kind, Selector::Kind::Path);
    // The amount at the end of the line is split off, so it does not become part of the path.
    EXPECT_EQ(c[7].target.value, "Canvas/List");
    EXPECT_FLOAT_EQ(c[7].amount, -250);
    EXPECT_EQ(c[8].kind, Kind::Axis);
    EXPECT_EQ(c[8].text, "Horizontal");
    EXPECT_FLOAT_EQ(c[8].amount, -1);
    EXPECT_EQ(c[9].kind, Kind::Screenshot);
    EXPECT_EQ(c[9].text, "out/a.png");
    EXPECT_EQ(c[10].kind, Kind::Dump);
    EXPECT_EQ(c[11].kind, Kind::Quit);
    // The spaces around the word and the carriage return before the newline are dropped, so files
    // with Windows line ends parse as well.
    EXPECT_EQ(c[11].line, 14);
}

TEST(ScriptParseTest, TheFirstBadLineIsTheErrorWithItsNumberAndText) {
    struct Case {
        const char* script;
        int line;
        const char* text;
    };
    // Numbers must fill the whole word and stay in range: "1s" has a letter left over, 2.5 is no
    // whole frame count, and 1000001 and 1e308 are too large. Commands without arguments refuse
    // extra words, as "quit now" shows. The last case has a good line and a blank one before the
    // bad line, which is number 3 and is reported without the spaces around it.
    const Case cases[] = {
        {"jump 3", 1, "jump 3"},
        {"wait\n", 1, "wait"},
        {"wait -1", 1, "wait -1"},
        {"wait 1s", 1, "wait 1s"},
        {"wait 1e308", 1, "wait 1e308"},
        {"wait nan", 1, "wait nan"},
        {"wait 1000001", 1, "wait 1000001"},
        {"frames 2.5", 1, "frames 2.5"},
        {"# ok\nwait 1\ntap Start", 3, "tap Start"},
        {"tap label:Start", 1, "tap label:Start"},
        {"tap name:", 1, "tap name:"},
        {"tapxy 10", 1, "tapxy 10"},
        {"key space", 1, "key space"},
        {"type", 1, "type"},
        {"scroll name:List", 1, "scroll name:List"},
        {"scroll name:List far", 1, "scroll name:List far"},
        {"axis Horizontal", 1, "axis Horizontal"},
        {"screenshot", 1, "screenshot"},
        {"quit now", 1, "quit now"},
        {"wait 1\n\n  bogus  \nquit", 3, "bogus"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseScript(c.script);
        // This must stop the test on failure, since the error is dereferenced right below.
        ASSERT_TRUE(parsed.error) << c.script;
        EXPECT_EQ(parsed.error->line, c.line) << c.script;
        EXPECT_EQ(parsed.error->source, c.text) << c.script;
        const std::string message = parsed.error->describe();
        EXPECT_NE(message.find("line " + std::to_string(c.line)), std::string::npos) << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
}

TEST(ScriptParseTest, Selectors) {
    struct Case {
        const char* text;
        bool valid;
        Selector::Kind kind;
        const char* value;
    };
    // The text is split at the first colon, so "a:b" stays whole as a value. A missing prefix, an
    // unknown one and an empty value are all refused; their kind and value here are fillers,
    // because the loop moves on before comparing them.
    const Case cases[] = {
        {"name:Button", true, Selector::Kind::Name, "Button"},
        {"text:Tap me", true, Selector::Kind::Text, "Tap me"},
        {"text:a:b", true, Selector::Kind::Text, "a:b"},
        {"path:Canvas/Header/Title", true, Selector::Kind::Path, "Canvas/Header/Title"},
        {"Button", false, {}, ""},
        {"id:3", false, {}, ""},
        {"name:", false, {}, ""},
    };
    for (const Case& c : cases) {
        const auto s = parseSelector(c.text);
        ASSERT_EQ(s.has_value(), c.valid) << c.text;
        if (!s) continue;
        EXPECT_EQ(s->kind, c.kind) << c.text;
        EXPECT_EQ(s->value, c.value) << c.text;
    }
}

// A scene of two canvases with look-alike names and texts, and a button that counts.
class ScriptSceneTest : public testsupport::EngineTest {
protected:
    ScriptSceneTest() : EngineTest(testsupport::quietEngine(true)) {}
    void SetUp() override {
        EngineTest::SetUp();
        scenes::registerScene("Script", [this](Scene& s) {
            Object* canvas = ui::createCanvas(s, "Canvas");
            hidden_ = box(s, "Twin", canvas, 0, 0, 100, 100);
            // The inactive twin comes first in the scene and shares both name and path with the
            // active one. A search that ignored the active state would return the wrong object.
            hidden_->setActive(false);
            twin_ = box(s, "Twin", canvas, 0, 100, 100, 100);
            Object* button = box(s, "Button", canvas, 200, 200, 200, 100);
            button->addComponent<ui::Image>();
            button->addComponent<ui::Button>()->onClick.addListener([this] { ++clicks_; });
            // The label covers the whole button, so a tap at its centre has to find its way to the
            // button around it.
            Object* label = box(s, "Label", button, 0, 0, 200, 100);
            label->addComponent<ui::Text>()->text = "Press";
            Object* other = box(s, "Other", canvas, 0, 400, 100, 100);
            // This contains the other label's text, which would show up a search that matches
            // parts of a text.
            other->addComponent<ui::Text>()->text = "Press here";
            Object* inactiveParent = box(s, "Shelf", canvas, 0, 600, 100, 100);
            shelfItem_ = box(s, "Item", inactiveParent, 0, 0, 50, 50);
            // The item under the shelf stays active itself and is out of play through its parent
            // alone, which makes it a different case from the hidden twin.
            inactiveParent->setActive(false);
            box(s, "Item", canvas, 0, 800, 50, 50);
        });
        scenes::load("Script");
        World::frame(kDt);
    }

    // Plays a script as the program does; returns the frames it ran.
    int play(const std::string& text, ScriptRunner::Actions actions = {}) {
        auto parsed = parseScript(text);
        EXPECT_FALSE(parsed.error);
        // The runner is kept in the fixture so that a test can ask for its status and error after
        // play() has returned. The next play() replaces it.
        runner_ = std::make_unique<ScriptRunner>(std::move(parsed.commands), std::move(actions));
        int frames = 0;
        // Commands act inside beforeFrame(), and the loop ends as soon as it returns anything but
        // Running. A script whose commands need no frame therefore returns 0, even though they
        // were carried out.
        while (runner_->beforeFrame(kDt) == ScriptRunner::Status::Running) {
            World::frame(kDt);
            runner_->afterFrame();
            ++frames;
        }
        return frames;
    }

    static constexpr float kDt = 1.0f / 60;
    Object* hidden_ = nullptr;
    Object* twin_ = nullptr;
    Object* shelfItem_ = nullptr;
    int clicks_ = 0;
    std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(ScriptSceneTest, SelectorsFindActiveObjectsInSceneOrder) {
    EXPECT_EQ(findTarget({Selector::Kind::Name, "Twin"}), twin_);
    EXPECT_EQ(findTarget({Selector::Kind::Text, "Press"})->name(), "Label");
    EXPECT_EQ(findTarget({Selector::Kind::Text, "Press here"})->name(), "Other");
    // A text selector compares the whole text, so the start of one finds nothing.
    EXPECT_EQ(findTarget({Selector::Kind::Text, "Pres"}), nullptr);
    EXPECT_EQ(findTarget({Selector::Kind::Path, "Canvas/Button/Label"})->name(), "Label");
    // Two objects have this path. The first is inactive and is passed over.
    EXPECT_EQ(findTarget({Selector::Kind::Path, "Canvas/Twin"}), twin_);
    // A path names an object even under an inactive parent; tapping it is the error.
    EXPECT_EQ(findTarget({Selector::Kind::Path, "Canvas/Shelf/Item"}), shelfItem_);
    // A path starts at the root of the scene, so its tail alone does not match.
    EXPECT_EQ(findTarget({Selector::Kind::Path, "Button/Label"}), nullptr);
    EXPECT_EQ(findTarget({Selector::Kind::Name, "Nothing"}), nullptr);
    EXPECT_EQ(pathOf(*shelfItem_), "Canvas/Shelf/Item");
}

TEST_F(ScriptSceneTest, WaitAndFramesRunFramesOfTheFixedTime) {
    struct Case {
        const char* script;
        int frames;
    };
    // At 1/60 s a frame, 0.5 s takes 30 frames, and 0.01 s is rounded up to one whole frame. Frame
    // counts add up over lines, as in 60 + 1 = 61, while axis and dump take no frame of their own.
    const Case cases[] = {
        {"wait 0.5", 30}, {"wait 0", 0}, {"wait 0.01", 1}, {"frames 3\nframes 0\nframes 2", 5},
        {"wait 1\nframes 1", 61}, {"", 0}, {"axis Horizontal 1\ndump x", 0},
    };
    for (const Case& c : cases) {
        // The second action handles dumps and reports success. The screenshot action stays null,
        // as none of these scripts takes one.
        EXPECT_EQ(play(c.script, {nullptr, [](const std::string&) { return true; }}), c.frames) << c.script;
        EXPECT_EQ(runner_->status(), ScriptRunner::Status::Finished) << c.script;
    }
    // The last case set this axis, and the value outlives the end of the script.
    EXPECT_FLOAT_EQ(input::getAxis("Horizontal"), 1);
}

TEST_F(ScriptSceneTest, TapsReachTheControlUnderTheTargetsCentre) {
    // The label is not a control: its button gets the tap, once per tap line.
    EXPECT_EQ(play("tap text:Press\ntap name:Button\ntapxy 300 250\ntapxy 10 10"), 4);
    // The button spans 200 to 400 across and 200 to 300 down, so its centre is (300, 250) and the
    // first three taps hit it. The tap at (10, 10) lands where the hidden twin lies and clicks
    // nothing, but it still takes a frame, hence four frames and three clicks.
    EXPECT_EQ(clicks_, 3);
}

struct Probe : ComponentOf<Probe> {
    // These lead to local variables of the test. They must be set before the next frame, as
    // update() writes through them without a check.
    bool* sawBack;
    std::string* typed;
    int* backspaces;
    // Results are gathered over frames instead of overwritten, because a key press or typed text
    // is reported for one frame and would be lost by the next.
    void update() override {
        *sawBack = *sawBack || input::backKeyDown();
        *typed += input::typedText();
        *backspaces += input::backspacesThisFrame();
    }
    const char* typeName() const override { return "Probe"; }
    template <class F>
    void fields(F&) {}
};

TEST_F(ScriptSceneTest, AKeyIsDownForOneFrameAndTypedTextArrives) {
    bool sawBack = false, heldAfter = true;
    std::string typed;
    int backspaces = 0;
    auto* probe = findObject("Button")->addComponent<Probe>();
    probe->sawBack = &sawBack;
    probe->typed = &typed;
    probe->backspaces = &backspaces;
    EXPECT_EQ(play("key back\ntype Eevee\nkey backspace"), 3);
    // Escape went down in the first of three frames and must be up again by now. The variable
    // starts as true, so the check cannot pass on its initial value.
    heldAfter = input::keyHeld(input::Key::Escape);
    EXPECT_TRUE(sawBack);
    EXPECT_FALSE(heldAfter);
    EXPECT_EQ(typed, "Eevee");
    EXPECT_EQ(backspaces, 1);
}

TEST_F(ScriptSceneTest, MissingOrInactiveTargetsFailTheLineAndQuitStops) {
    struct Case {
        const char* script;
        int line;
        int framesBefore;
    };
    const Case cases[] = {
        {"frames 2\ntap name:Nothing", 2, 2},
        {"tap path:Canvas/Shelf/Item", 1, 0},
        {"# first\nscroll text:Nobody 100", 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.script), c.framesBefore) << c.script;
        ASSERT_EQ(runner_->status(), ScriptRunner::Status::Failed) << c.script;
        EXPECT_EQ(runner_->error()->line, c.line) << c.script;
    }
    // The line after quit would fail if it were reached, so the status Quit proves that it was
    // not.
    EXPECT_EQ(play("frames 1\nquit\ntap name:Nothing"), 1);
    EXPECT_EQ(runner_->status(), ScriptRunner::Status::Quit);

    std::vector<std::string> shots;
    // The action notes each file before it answers, so b.png appears in the list although its
    // false return fails the script.
    play("screenshot a.png\nframes 1\nscreenshot b.png",
         {[&](const std::string& f) { shots.push_back(f); return f != "b.png"; }, nullptr});
    EXPECT_EQ(shots, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(runner_->status(), ScriptRunner::Status::Failed);  // b.png could not be written
    EXPECT_EQ(runner_->error()->line, 3);
}

}  // namespace
}  // namespace engine::runtime
