/*
 * Checks how taps and the back key find their target, how the selection follows, and how events
 * treat listeners that change the list or throw. The input tests build a scene, queue or perform
 * taps, let a frame handle them and then read click counters and the current selection. The last
 * two tests use an Event on its own, without a scene.
 */
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class EventsTest : public UiTest {};

TEST_F(EventsTest, TopmostInDrawingOrderWins) {
    int under = 0, over = 0, overlay = 0;
    Object* canvas = nullptr;
    makeScene([&](Scene& s) {
        // The overlay canvas comes first in the scene but sorts above the other.
        Object* top = createCanvas(s, "Overlay", 5);
        button(s, "OverlayButton", top, 0, 1000, 200, 100, &overlay);
        canvas = createCanvas(s, "Canvas");
        button(s, "Under", canvas, 0, 0, 200, 200, &under);
        button(s, "Over", canvas, 100, 100, 200, 200, &over);  // a later sibling: on top
        button(s, "UnderOverlay", canvas, 0, 1000, 200, 100, &under);
    });
    // The point lies in both buttons, which overlap from 100 to 200 on each axis, so only the
    // drawing order decides.
    tap({150, 150});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    tap({50, 50});
    EXPECT_EQ(under, 1);
    // Both canvases have a button with this same rectangle. The overlay's takes the tap, and the
    // count of the one below stays at 1.
    tap({50, 1050});
    EXPECT_EQ(overlay, 1);
    EXPECT_EQ(under, 1);

    // A child is drawn over its parent; its tap reaches the parent's button.
    Object* label = box(*canvas->scene(), "Label", canvas->scene()->find("Over"), 120, 120, 50, 50);
    label->addComponent<Image>();
    tap({250, 250});
    EXPECT_EQ(over, 2);
    EXPECT_EQ(events::currentSelected(), canvas->scene()->find("Over"));
    // The hit test names the control that takes the tap, not the label's graphic lying on top.
    EXPECT_EQ(events::hitTest({250, 250}), canvas->scene()->find("Over"));
}

TEST_F(EventsTest, GroupsAndGraphicsStopTaps) {
    int clicks = 0;
    Object* canvas = nullptr;
    Button* target = nullptr;
    makeScene([&](Scene& s) {
        canvas = createCanvas(s, "Canvas");
        target = button(s, "Target", canvas, 0, 0, 300, 300, &clicks);
    });
    Scene& s = *canvas->scene();
    const Vec2 p{150, 150};

    // A non-interactable group: its controls take no taps.
    auto* group = target->object().addComponent<CanvasGroup>();
    group->interactable = false;
    tap(p);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events::hitTest(p), nullptr);
    group->interactable = true;

    // A plain image over the button (a click mask) swallows the tap.
    Object* mask = box(s, "ClickMask", canvas, 0, 0, 720, 1280);
    auto* maskImage = mask->addComponent<Image>();
    // Being fully transparent does not let taps through, which is what makes an invisible click
    // mask work.
    maskImage->color = Color::clear();
    tap(p);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events::currentSelected(), nullptr);

    struct Case { const char* what; std::function<void()> pass; std::function<void()> undo; };
    // Each row lifts the mask in a different way and then restores it, so the rows do not depend
    // on each other.
    const Case passing[] = {
        {"mask hidden", [&] { mask->setActive(false); }, [&] { mask->setActive(true); }},
        {"not a raycast target", [&] { maskImage->raycastTarget = false; }, [&] { maskImage->raycastTarget = true; }},
        {"graphic disabled", [&] { maskImage->setEnabled(false); }, [&] { maskImage->setEnabled(true); }},
        {"group lets taps through", [&] { mask->addComponent<CanvasGroup>()->blocksRaycasts = false; },
         [&] { mask->destroyComponent(mask->getComponent<CanvasGroup>()); }},
    };
    for (const Case& c : passing) {
        SCOPED_TRACE(c.what);
        const int before = clicks;
        c.pass();
        tap(p);
        EXPECT_EQ(clicks, before + 1);
        c.undo();
        frame();
        // With the mask back in place this tap must be swallowed, so the count remains one above
        // its value before the row.
        tap(p);
        EXPECT_EQ(clicks, before + 1);
    }

    // A disabled button and a button clipped away by its mask take nothing either.
    mask->setActive(false);
    target->interactable = false;
    tap(p);
    // One click from each of the four rows above, and none from the disabled button.
    EXPECT_EQ(clicks, 4);
    target->interactable = true;
    Object* clip = box(s, "Clip", canvas, 400, 0, 100, 100);
    clip->addComponent<Mask>();
    int clipped = 0;
    // Covers 400 to 500 by 200 to 300 on the canvas, while its mask ends at 100. The tap below
    // hits the button's centre but lies outside the mask.
    button(s, "Outside", clip, 0, 200, 100, 100, &clipped);
    tap({450, 250});
    EXPECT_EQ(clipped, 0);
}

TEST_F(EventsTest, SelectionIsTheControlTappedLast) {
    Object* a = nullptr;
    Object* b = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        a = &button(s, "A", canvas, 0, 0, 100, 100, nullptr)->object();
        b = &button(s, "B", canvas, 200, 0, 100, 100, nullptr)->object();
    });
    int seen = 0;
    // The control is selected before its listeners run.
    b->getComponent<Button>()->onClick.addListener([&] { seen += events::currentSelected() == b; });
    tapCenter(*a);
    EXPECT_EQ(events::currentSelected(), a);
    tapCenter(*b);
    EXPECT_EQ(events::currentSelected(), b);
    EXPECT_EQ(seen, 1);
    tap({600, 900});  // nothing there
    EXPECT_EQ(events::currentSelected(), nullptr);
    tapCenter(*a);
    // The destroyed object was the selected one. The selection is cleared with no frame in
    // between.
    destroy(a);
    EXPECT_EQ(events::currentSelected(), nullptr);
}

TEST_F(EventsTest, FailingListenerEndsOnlyItsTap) {
    int later = 0;
    Object* bad = nullptr;
    Object* good = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        bad = &button(s, "Bad", canvas, 0, 0, 100, 100, nullptr)->object();
        good = &button(s, "Good", canvas, 200, 0, 100, 100, &later)->object();
    });
    bad->getComponent<Button>()->onClick.addListener([] { throw std::runtime_error("boom"); });
    // Both taps are queued before a single frame, so the good button's tap has to be handled in
    // the same frame in which the bad one's listener throws.
    input::addTap(bad->worldRect().center());
    input::addTap(good->worldRect().center());
    frame();
    EXPECT_EQ(later, 1);
    bool logged = false;
    // The exception does not reach the test. Its text has to turn up in an error line of the log
    // instead.
    for (const auto& line : log::lines()) logged = logged || (line.level == LogLevel::Error && line.text.find("boom") != std::string::npos);
    EXPECT_TRUE(logged);
}

// Records whether the app saw the back key in each frame's update.
class BackKeyProbe : public ComponentOf<BackKeyProbe> {
public:
    std::vector<bool> seen;
    void update() override { seen.push_back(input::backKeyDown()); }
    const char* typeName() const override { return "BackKeyProbe"; }
    template <class F>
    void fields(F&) {}
};

TEST_F(EventsTest, BackKeyClosesAnOpenListOrTheKeyboardBeforeTheAppSeesIt) {
    Dropdown* drop = nullptr;
    InputField* field = nullptr;
    BackKeyProbe* probe = nullptr;
    makeScene([&](Scene& s) {
        Object* canvas = createCanvas(s, "Canvas");
        Object* d = box(s, "Drop", canvas, 100, 100, 300, 80);
        d->addComponent<Image>();
        drop = d->addComponent<Dropdown>();
        drop->addOptions({"Alpha", "Bravo"});
        Object* f = box(s, "Field", canvas, 100, 400, 300, 80);
        f->addComponent<Image>();
        field = f->addComponent<InputField>();
        probe = s.createObject("Probe")->addComponent<BackKeyProbe>();
    });
    frame();
    // One press lasts one frame, so the probe adds exactly one entry for each call.
    auto back = [] {
        input::pressKey(input::Key::Escape);
        frame();
        input::releaseKey(input::Key::Escape);
    };

    tapCenter(drop->object());
    ASSERT_TRUE(drop->isOpen());
    // Drops what earlier frames recorded, leaving only the entry from the key press that follows.
    probe->seen.clear();
    back();
    EXPECT_FALSE(drop->isOpen());
    // The frame did reach the probe, but the key was already used up by closing the list.
    EXPECT_EQ(probe->seen, (std::vector<bool>{false}));

    tapCenter(field->object());
    ASSERT_TRUE(field->isFocused());
    probe->seen.clear();
    back();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(probe->seen, (std::vector<bool>{false}));

    probe->seen.clear();
    back();  // nothing left to close: the app gets it
    EXPECT_EQ(probe->seen, (std::vector<bool>{true}));
}

TEST(EventList, ListenersChangedDuringInvoke) {
    Event<int> e;
    std::vector<std::string> calls;
    int second = 0;
    // Changes the list while it is being walked: it adds a listener and removes one not yet
    // reached. Neither may run in this invocation, so only "first 1" is recorded.
    e.addListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.addListener([&](int) { calls.push_back("added"); });
        // second is captured by reference and read when the listener runs. By then it holds the
        // handle assigned after this listener was added.
        e.removeListener(second);
    });
    second = e.addListener([&](int) { calls.push_back("second"); });
    e.invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    e.removeAllListeners();
    e.invoke(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(e.listenerCount(), 0);
}

// A listener that throws ends that invocation only: later removals free their listeners at
// once and later invocations call everyone.
TEST(EventList, AThrowingListenerLeavesTheEventAsItWas) {
    Event<> e;
    int calls = 0;
    // Added first, so the exception comes before the counting listener gets its turn and calls
    // stays 0.
    const int thrower = e.addListener([] { throw std::runtime_error("boom"); });
    e.addListener([&] { ++calls; });
    EXPECT_THROW(e.invoke(), std::runtime_error);
    EXPECT_EQ(calls, 0);

    auto held = std::make_shared<int>(0);
    // The lambda holds a second reference to the shared integer, so the use count shows whether
    // the listener still exists.
    const int holder = e.addListener([held] {});
    // Runs after the failed invocation. If the event still took itself to be invoking, it could
    // not free the listener here and the count would stay at 2.
    e.removeListener(holder);
    EXPECT_EQ(held.use_count(), 1) << "a removed listener is freed when no invocation runs";
    e.removeListener(thrower);
    // With the thrower gone, the counting listener is the only one left and runs once.
    e.invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.listenerCount(), 1);
}

}  // namespace
}  // namespace uitest
