// Window events become engine input: taps, drags, the wheel, text and keys.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/runtime/window_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_snap.h"
#include "tests/support/engine_test.h"

namespace engine::runtime {
namespace {

// Feeds hand-made SDL events to a WindowInput and reads the result from the engine's global input
// state. Small builders fill in the events, and the fixture's mapping halves window points, so
// expected positions and distances are half of those sent. Input gathers until input::beginFrame()
// clears it, so a test over several frames handles its events, calls endFrame() and then begins
// the next frame. The press itself is remembered by the WindowInput across frames.
SDL_Event button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k) {
    // Everything not set here is zero, including the repeat flag, so the event counts as a new
    // press unless a test changes it.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

class WindowInputTest : public testsupport::EngineTest {
protected:
    WindowInputTest() : EngineTest(testsupport::quietEngine(true)) {}
    void SetUp() override {
        EngineTest::SetUp();
        input::beginFrame();
    }
    void TearDown() override {
        input::beginFrame();
        // Held keys are global state that beginFrame() does not release. One test leaves Escape
        // and Backspace down, and the next would start with them held.
        for (auto k : {input::Key::Escape, input::Key::Backspace, input::Key::D}) input::releaseKey(k);
        EngineTest::TearDown();
    }
    // A window twice the canvas size: window points halve.
    WindowInput in{[](Vec2 p) { return Vec2{p.x / 2, p.y / 2}; }};
};

TEST_F(WindowInputTest, APressThatStaysIsATapInCanvasUnitsOnRelease) {
    in.handle(button(SDL_MOUSEBUTTONDOWN, 200, 400));
    EXPECT_TRUE(input::tapsThisFrame().empty());
    in.handle(motion(210, 406));  // a finger's wobble
    in.handle(button(SDL_MOUSEBUTTONUP, 210, 406));
    ASSERT_EQ(input::tapsThisFrame().size(), 1u);
    // The tap is placed where the finger lifted, (210, 406) halved, and not where it went down.
    // The wobble of 5 by 3 canvas units was too small to make it a drag.
    EXPECT_EQ(input::tapsThisFrame()[0].position, (Vec2{105, 203}));
    EXPECT_TRUE(input::scrollsThisFrame().empty());
}

TEST_F(WindowInputTest, ADragScrollsWhereItBeganAndIsNoTap) {
    in.handle(button(SDL_MOUSEBUTTONDOWN, 400, 1000));
    in.handle(motion(400, 900));  // finger up by 50 units: later content
    in.handle(motion(400, 960));  // and back down by 30
    in.handle(button(SDL_MOUSEBUTTONUP, 400, 960));
    EXPECT_TRUE(input::tapsThisFrame().empty());
    const auto& s = input::scrollsThisFrame();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].position, (Vec2{200, 500}));
    // From 1000 to 900 is 100 window points, so 50 canvas units; going back to 960 gives -30. Each
    // entry holds the step since the last motion, not the distance from the start, and both keep
    // the position of the press.
    EXPECT_FLOAT_EQ(s[0].dy, 50);
    EXPECT_FLOAT_EQ(s[1].dy, -30);
    // Motion without a press does nothing.
    in.handle(motion(10, 10));
    EXPECT_EQ(input::scrollsThisFrame().size(), 2u);
}

TEST_F(WindowInputTest, APressHeldWithoutMovingScrollsByNothingEachFrameUntilReleased) {
    in.handle(button(SDL_MOUSEBUTTONDOWN, 400, 1000));
    in.endFrame();  // held still: a scroll of 0 where it began
    ASSERT_EQ(input::scrollsThisFrame().size(), 1u);
    EXPECT_EQ(input::scrollsThisFrame()[0].position, (Vec2{200, 500}));
    EXPECT_FLOAT_EQ(input::scrollsThisFrame()[0].dy, 0);
    // This clears the scroll list but not the press, so the motion below still continues the same
    // drag.
    input::beginFrame();
    in.handle(motion(400, 900));
    in.endFrame();  // it moved: that scroll alone
    ASSERT_EQ(input::scrollsThisFrame().size(), 1u);
    EXPECT_FLOAT_EQ(input::scrollsThisFrame()[0].dy, 50);
    input::beginFrame();
    in.handle(button(SDL_MOUSEBUTTONUP, 400, 900));
    in.endFrame();  // released: nothing
    EXPECT_TRUE(input::scrollsThisFrame().empty());
}

TEST_F(WindowInputTest, ADragThatSetsOffSidewaysTurnsACarouselOnly) {
    ui::HorizontalScrollSnap* snap = nullptr;
    scenes::registerScene("Carousel", [&](Scene& s) {
        Object* view = s.createObject("Carousel", ui::createCanvas(s, "Canvas"));
        view->transform().sizeDelta = {720, 400};
        view->addComponent<ui::Image>();
        snap = view->addComponent<ui::HorizontalScrollSnap>();
        snap->content = s.createObject("Content", view);
        for (int i = 0; i < 3; ++i) s.createObject("Page", snap->content)->transform().sizeDelta = {300, 300};
    });
    scenes::load("Carousel");
    const Vec2 at = snap->object().worldRect().center();
    auto frame = [&](std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) in.handle(e);
        // The order matters: endFrame() completes the input, the world reads it during its frame,
        // and beginFrame() then clears it for the next one.
        in.endFrame();
        EXPECT_TRUE(input::scrollsThisFrame().empty());  // nothing for vertical scroll views
        World::frame(1.0f / 60);
        input::beginFrame();
    };
    // The fixture halves window points, so the canvas centre is doubled to make the press land on
    // the carousel.
    const int x = static_cast<int>(at.x * 2), y = static_cast<int>(at.y * 2);
    frame({button(SDL_MOUSEBUTTONDOWN, x, y), motion(x - 40, y + 6)});  // mostly leftwards
    // The last step is 960 window points to the left of the press, or 480 canvas units, and the
    // release below happens at that same point.
    for (int k = 2; k <= 12; ++k) frame({motion(x - 80 * k, y + 6)});
    for (int k = 0; k < 30; ++k) frame({});  // held: no snapping yet
    EXPECT_EQ(snap->currentPage(), 0);
    frame({button(SDL_MOUSEBUTTONUP, x - 960, y + 6)});
    // Two seconds of empty frames give the snap time to settle.
    for (int k = 0; k < 120; ++k) frame({});
    EXPECT_EQ(snap->currentPage(), 1);  // 480 units of a 720-unit page, then the snap
    EXPECT_TRUE(input::tapsThisFrame().empty());
}

TEST_F(WindowInputTest, TheWheelTextKeysAndClose) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1;  // toward the user
    wheel.wheel.mouseX = 100;
    wheel.wheel.mouseY = 300;
    in.handle(wheel);
    ASSERT_EQ(input::scrollsThisFrame().size(), 1u);
    // The sign turns round: a wheel value of -1 becomes a positive scroll, the same direction as a
    // finger moving up. The position is the mouse's, passed through the same halving as a press.
    EXPECT_FLOAT_EQ(input::scrollsThisFrame()[0].dy, 150) << "a notch moves about one list card";
    EXPECT_EQ(input::scrollsThisFrame()[0].position, (Vec2{50, 150}));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL delivers typed text as UTF-8 in a fixed array inside the event. This letter takes two
    // bytes and a terminator, which fits easily.
    std::strcpy(text.text.text, "é");
    in.handle(text);
    EXPECT_EQ(input::typedText(), "é");

    in.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    in.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    in.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE));  // a repeat deletes again
    in.handle(key(SDL_KEYDOWN, SDLK_d));
    // A key with no counterpart among the engine's keys must pass through without upsetting the
    // checks below.
    in.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    EXPECT_TRUE(input::backKeyDown());
    EXPECT_EQ(input::backspacesThisFrame(), 2);
    EXPECT_TRUE(input::keyHeld(input::Key::D));
    in.handle(key(SDL_KEYUP, SDLK_d));
    EXPECT_FALSE(input::keyHeld(input::Key::D));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A false return from handle() tells the caller that the window was asked to close.
    EXPECT_FALSE(in.handle(quit));
}

TEST_F(WindowInputTest, ScrollKeysGoThroughAndTheirRepeatsCountEachFrame) {
    const std::pair<SDL_Keycode, input::Key> keys[] = {{SDLK_UP, input::Key::Up},         {SDLK_DOWN, input::Key::Down},
                                                       {SDLK_PAGEUP, input::Key::PageUp}, {SDLK_PAGEDOWN, input::Key::PageDown},
                                                       {SDLK_HOME, input::Key::Home},     {SDLK_END, input::Key::End}};
    for (const auto& [sdl, k] : keys) {
        // Drops what the key before left for this frame, so each one starts from a clean press.
        input::beginFrame();
        in.handle(key(SDL_KEYDOWN, sdl));
        EXPECT_TRUE(input::keyDown(k));
        EXPECT_TRUE(input::keyDownOrRepeat(k));
        input::beginFrame();
        EXPECT_FALSE(input::keyDownOrRepeat(k)) << "held without a repeat";
        // SDL marks the events of a key that is held down with this flag, and it is all that
        // separates a repeat from a second press.
        SDL_Event repeat = key(SDL_KEYDOWN, sdl);
        repeat.key.repeat = 1;
        in.handle(repeat);
        EXPECT_FALSE(input::keyDown(k)) << "a repeat is no new press";
        EXPECT_TRUE(input::keyDownOrRepeat(k));
        in.handle(key(SDL_KEYUP, sdl));
        EXPECT_FALSE(input::keyHeld(k));
    }
}

}  // namespace
}  // namespace engine::runtime
