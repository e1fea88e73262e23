// The engine's calls to components: their order, fixed steps, failures and destruction.
#include <stdexcept>

#include "core_fixture.h"
#include "engine/core/time.h"
#include "tests/support/log_lines.h"

using namespace engine;
using coretest::CoreTest;
using testsupport::errorLines;
using coretest::Recorder;
using Journal = std::vector<std::string>;

namespace {

// Pins down when the engine calls components, by running frames by hand and comparing a shared
// journal with an exact list. The journal is cleared between stages, so each expectation covers
// one stage. Within a frame, pending starts come first, then the fixed steps that are due, then
// starts for what those steps woke, then updates, and last the freeing of destroyed objects.
// Frames of 0.01 s are used often because two of them make one fixed step. Thrower, Counter and
// Lifetime observe failures, step counts and the moment memory goes.
class Thrower : public ComponentOf<Thrower> {
public:
    bool throwInUpdate = true;
    int updates = 0;
    void awake() override { throw std::runtime_error("awake broke"); }
    void update() override {
        // Counted before the throw, so a call that fails still shows in updates.
        ++updates;
        if (throwInUpdate) throw std::runtime_error("update broke");
    }
    const char* typeName() const override { return "Thrower"; }
    template <class F>
    void fields(F&) {}
};

class Counter : public ComponentOf<Counter> {
public:
    int updates = 0, fixed = 0;
    float fixedDelta = 0;
    void update() override { ++updates; }
    void fixedUpdate() override {
        ++fixed;
        // Read inside the step, deltaTime gives the step's length and not the frame's, and the
        // frame rate test compares it with 0.02.
        fixedDelta = time::deltaTime();
    }
    const char* typeName() const override { return "Counter"; }
    template <class F>
    void fields(F&) {}
};

// Counts how many of its kind are alive, to see when memory is freed.
class Lifetime : public ComponentOf<Lifetime> {
public:
    static inline int alive = 0;
    Lifetime() { ++alive; }
    // A copy has to count itself too, since its destructor subtracts one like any other.
    Lifetime(const Lifetime& o) : ComponentOf<Lifetime>(o) { ++alive; }
    ~Lifetime() override { --alive; }
    const char* typeName() const override { return "Lifetime"; }
    template <class F>
    void fields(F&) {}
};

}  // namespace

TEST_F(CoreTest, SceneSetUpCallsAwakeAfterItReturnsThenStartBeforeTheFirstUpdate) {
    scenes::registerScene("Order", [&](Scene& s) {
        Object* a = s.createObject("A");
        a->addComponent<Recorder>(&j, "a1");
        Object* b = s.createObject("B", a);
        b->addComponent<Recorder>(&j, "b1");
        a->addComponent<Recorder>(&j, "a2");
        Object* hidden = s.createObject("Hidden");
        hidden->setActive(false);
        hidden->addComponent<Recorder>(&j, "h");
        j.push_back("set-up returns");
    });
    scenes::load("Order");
    // Awake follows the order in which components were added, so b1 comes before a2. Start and the
    // updates below go through the tree instead: both components of A, then its child B. Hidden is
    // inactive and gets no call.
    EXPECT_EQ(j, (Journal{"set-up returns", "a1.awake", "a1.enable", "b1.awake", "b1.enable", "a2.awake",
                          "a2.enable"}));

    j.clear();
    World::frame(0.02f);
    // One fixed step at 0.02 s; starts come first, updates follow in scene order.
    EXPECT_EQ(j, (Journal{"a1.start", "a2.start", "b1.start", "a1.fixed", "a2.fixed", "b1.fixed", "a1.update",
                          "a2.update", "b1.update"}));

    j.clear();
    findWithTag("none");  // look-ups call nothing
    // B is a child of A, so Hidden is the second root.
    Object* hidden = scenes::active()->roots()[1];
    hidden->setActive(true);
    EXPECT_EQ(j, (Journal{"h.awake", "h.enable"}));
    j.clear();
    World::frame(0.01f);
    // The last frame used up its 0.02 s, so 0.01 s makes no fixed step. Only the newly woken
    // component starts, before the updates, and its update comes last because Hidden follows A in
    // the scene.
    EXPECT_EQ(j, (Journal{"h.start", "a1.update", "a2.update", "b1.update", "h.update"}));
}

TEST_F(CoreTest, ActivationDisableAndDestroyCallsFollowActiveInHierarchy) {
    Scene* s = scenes::load("Untitled");  // unknown: nothing loads
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(log::contains("Scene \"Untitled\" is not registered"));
    scenes::registerScene("Empty", [](Scene&) {});
    s = scenes::load("Empty");
    Object* parent = s->createObject("Parent");
    Object* child = s->createObject("Child", parent);
    auto* rec = child->addComponent<Recorder>(&j, "c");
    EXPECT_EQ(j, (Journal{"c.awake", "c.enable"}));  // outside a set-up: at once

    j.clear();
    parent->setActive(false);
    // The two flags differ here: the child's own flag stays on while the inactive parent takes it
    // out of the hierarchy.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    child->setActive(false);  // already out of the hierarchy: no second call
    child->setActive(true);
    parent->setActive(true);
    // Four flag changes give two calls, because only the parent's changes alter whether the child
    // is active in the hierarchy.
    EXPECT_EQ(j, (Journal{"c.disable", "c.enable"}));

    j.clear();
    rec->setEnabled(false);
    World::frame(0.01f);  // a disabled component neither starts nor updates
    rec->setEnabled(true);
    World::frame(0.01f);  // the two frames make the first 0.02 s step
    // Time adds up while the component is disabled, so the second frame already holds a whole
    // step. The start that was held back comes before that step, and awake is not repeated.
    EXPECT_EQ(j, (Journal{"c.disable", "c.enable", "c.start", "c.fixed", "c.update"}));

    j.clear();
    Object* other = s->createObject("Other");
    other->setActive(false);
    child->setParent(other);  // moved under an inactive parent
    child->setParent(nullptr);
    // Moving under an inactive parent and out again counts as a disable and an enable, though the
    // child's own flag was not touched.
    EXPECT_EQ(j, (Journal{"c.disable", "c.enable"}));

    j.clear();
    destroy(child);
    // Both calls happen inside destroy, with disable first, and do not wait for the end of the
    // frame. The size check below shows that freeing the memory calls nothing more.
    EXPECT_EQ(j, (Journal{"c.disable", "c.destroy"}));
    World::frame(0.01f);
    EXPECT_EQ(j.size(), 2u);
}

TEST_F(CoreTest, FixedStepsRunEveryFiftiethOfASecondWhateverTheFrameRate) {
    struct Case {
        float fps;
        int frames;
        int steps;
    };
    // The expected steps are the whole fiftieths in frames / fps: 3 frames at 200 fps are 0.015 s
    // and give 0, while 600 at 60 fps are 10 s and give 500. One frame of a whole second has to
    // run all 50 steps. At 7 fps the frame length is not exact in binary, and the rounding must
    // not lose the fiftieth step.
    for (Case c : {Case{60, 60, 50}, Case{7, 7, 50}, Case{30, 30, 50}, Case{144, 144, 50}, Case{1, 1, 50},
                   Case{200, 3, 0}, Case{60, 600, 500}}) {
        // Each case needs the clock and the frame count back at zero, because the checks below
        // compare them with this case alone.
        World::reset();
        scenes::registerScene("Empty", [](Scene&) {});
        Object* o = scenes::load("Empty")->createObject("Clock");
        auto* counter = o->addComponent<Counter>();
        World::runFrames(c.frames, 1.0f / c.fps);
        EXPECT_EQ(counter->fixed, c.steps) << c.fps << " fps, " << c.frames << " frames";
        EXPECT_EQ(counter->updates, c.frames);
        if (c.steps) {
            EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
        }
        // Once the frame is over, deltaTime reads as the frame's length again, not the 0.02 of its
        // fixed steps.
        EXPECT_FLOAT_EQ(time::deltaTime(), 1.0f / c.fps);
        EXPECT_NEAR(time::sinceStart(), c.frames / c.fps, 1e-4);
        EXPECT_EQ(time::frameCount(), c.frames);
    }
}

TEST_F(CoreTest, AFailingCallEndsOnlyThatCallAndTheFrameGoesOn) {
    scenes::registerScene("Faulty", [&](Scene& s) {
        s.createObject("First")->addComponent<Recorder>(&j, "first");
        s.createObject("Broken Card")->addComponent<Thrower>();
        s.createObject("Last")->addComponent<Recorder>(&j, "last");
    });
    scenes::load("Faulty");
    EXPECT_TRUE(log::contains("Exception in Thrower.awake on object \"Broken Card\": awake broke"));
    // The throw between the two recorders does not keep the last one from waking.
    EXPECT_EQ(j, (Journal{"first.awake", "first.enable", "last.awake", "last.enable"}));

    j.clear();
    World::frame(0.01f);
    World::frame(0.01f);
    // The first frame has no fixed step and the second has one. The recorder after the thrower
    // gets its update in both.
    EXPECT_EQ(j, (Journal{"first.start", "last.start", "first.update", "last.update", "first.fixed", "last.fixed",
                          "first.update", "last.update"}));
    // A failed awake leaves the component on its object, still enabled and still updated.
    auto* thrower = findObject("Broken Card")->getComponent<Thrower>();
    EXPECT_EQ(thrower->updates, 2);  // called again next frame
    EXPECT_TRUE(log::contains("Exception in Thrower.update on object \"Broken Card\": update broke"));
    // One line for the awake and one for each of the two updates: a repeated failure is logged
    // again.
    EXPECT_EQ(errorLines(), 3);
}

TEST_F(CoreTest, HandlesSeeDestroyedObjectsAtOnceAndMemoryGoesAtTheEndOfTheFrame) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    Object* root = s->createObject("Root");
    Object* leaf = s->createObject("Leaf", root);
    // The count is static and shared by the whole program, so it is set to zero before the one
    // component that this test adds.
    Lifetime::alive = 0;
    auto* life = leaf->addComponent<Lifetime>();
    auto* keep = root->addComponent<Counter>();
    Handle<Object> rootHandle = root->handle();
    Handle<Object> leafHandle(leaf);
    Handle<Lifetime> lifeHandle(life);
    Handle<Counter> keepHandle(keep);
    ASSERT_TRUE(leafHandle && lifeHandle);

    // A component alone: its handle goes, the object stays.
    root->destroyComponent(keep);
    EXPECT_FALSE(keepHandle);
    EXPECT_EQ(root->getComponent<Counter>(), nullptr);
    EXPECT_TRUE(rootHandle);

    destroy(root);
    EXPECT_FALSE(rootHandle);
    EXPECT_FALSE(leafHandle);  // children go with their parent
    EXPECT_FALSE(lifeHandle);
    EXPECT_EQ(leafHandle.get(), nullptr);
    // Handles made afterwards, while the memory is still there, see nothing either.
    EXPECT_FALSE(Handle<Object>(leaf));
    // Using these raw pointers after destroy works only because the memory stays until the frame
    // ends. The checks have to come before the World::frame call below, after which root, leaf,
    // life and keep must not be touched.
    EXPECT_FALSE(Handle<Lifetime>(life));
    EXPECT_FALSE(keep->handle());
    EXPECT_TRUE(s->roots().empty());
    EXPECT_EQ(findObject("Leaf"), nullptr);
    EXPECT_EQ(Lifetime::alive, 1);  // still in memory for whoever is mid-frame
    destroy(root);                  // twice is harmless
    World::frame(0.01f);
    EXPECT_EQ(Lifetime::alive, 0);
}

namespace {
struct Killer : ComponentOf<Killer> {
    Object* victim = nullptr;
    // After the last destroy the function still has to return into the engine's loop, which relies
    // on the object staying in memory until the end of the frame.
    void update() override {
        if (victim) destroy(victim);
        victim = nullptr;
        destroy(&object());  // itself, mid-call
    }
    const char* typeName() const override { return "Killer"; }
    template <class F>
    void fields(F& f) {
        f.ref("victim", victim);
    }
};
}  // namespace

TEST_F(CoreTest, DestroyingDuringUpdateSkipsTheDestroyedAndKeepsTheFrameSafe) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    auto* killer = s->createObject("Killer")->addComponent<Killer>();
    auto* victimCounter = s->createObject("Victim")->addComponent<Counter>();
    // Victim was created after Killer, so its turn in this frame comes when it is already
    // destroyed.
    killer->victim = &victimCounter->object();
    World::frame(0.01f);
    // The second frame runs after both objects have been freed, so an entry left for them in the
    // engine's lists would be met here.
    World::frame(0.01f);
    EXPECT_EQ(s->roots().size(), 0u);
    EXPECT_EQ(errorLines(), 0);
}

TEST_F(CoreTest, ComponentsAreFoundByKindAndObjectsByNameOrTagWhenActive) {
    scenes::registerScene("Find", [](Scene& s) {
        Object* a = s.createObject("Panel");
        a->setTag("UI");
        Object* b = s.createObject("Button", a);
        b->addComponent<Counter>();
        Object* off = s.createObject("Off");
        off->setTag("UI");
        off->setActive(false);
        s.createObject("Button")->setTag("Second");
    });
    scenes::load("Find");
    EXPECT_EQ(findObject("Button")->parent()->name(), "Panel");  // depth-first, first wins
    EXPECT_EQ(findObject("Off"), nullptr);
    // Panel and Off both carry the tag, but Off is inactive, so one is found.
    EXPECT_EQ(findAllWithTag("UI").size(), 1u);
    EXPECT_EQ(findWithTag("Second")->name(), "Button");
    Object* panel = findObject("Panel");
    EXPECT_NE(panel->getComponentInChildren<Counter>(), nullptr);
    EXPECT_EQ(panel->getComponent<Counter>(), nullptr);
    EXPECT_EQ(findComponent<Counter>(), panel->child(0)->getComponent<Counter>());
    panel->child(0)->setActive(false);
    EXPECT_EQ(findComponent<Counter>(), nullptr);
    // The argument lets the search include inactive children, which the look-up just above leaves
    // out.
    EXPECT_NE(panel->getComponentInChildren<Counter>(true), nullptr);
}

namespace {
// In its fixed step it shows `show`; in its update it hides `hide` and adds a recorder.
struct Director : ComponentOf<Director> {
    Object* show = nullptr;
    Object* hide = nullptr;
    std::vector<std::string>* journal = nullptr;
    void fixedUpdate() override {
        if (show) show->setActive(true);
        // Cleared after use, so that the director acts once and later steps change nothing.
        show = nullptr;
    }
    void update() override {
        if (hide) hide->setActive(false);
        if (hide) object().addComponent<Recorder>(journal, "added");
        // hide guards both lines above, so it is cleared last. Clearing it earlier would leave out
        // the recorder.
        hide = nullptr;
    }
    const char* typeName() const override { return "Director"; }
    template <class F>
    void fields(F& f) {
        f.ref("show", show);
        f.ref("hide", hide);
    }
};
}  // namespace

TEST_F(CoreTest, ChangesMadeDuringAFrameReachTheLaterCallsOfThatFrame) {
    scenes::registerScene("Empty", [](Scene&) {});
    Scene* s = scenes::load("Empty");
    auto* director = s->createObject("Director")->addComponent<Director>();
    Object* later = s->createObject("Later");
    later->addComponent<Recorder>(&j, "later");
    Object* shown = s->createObject("Shown");
    // Switched off before the recorder is added, so its awake waits until the director shows the
    // object.
    shown->setActive(false);
    shown->addComponent<Recorder>(&j, "shown");
    World::frame(0.01f);  // everything starts; no fixed step yet
    director->show = shown;
    director->hide = later;
    director->journal = &j;
    j.clear();

    World::frame(0.01f);
    // The director comes first, so "shown" wakes before "later" gets its fixed step.
    EXPECT_EQ(j, (Journal{"shown.awake", "shown.enable", "later.fixed", "shown.start", "later.disable",
                          "added.awake", "added.enable", "shown.update"}));
    j.clear();
    World::frame(0.01f);
    EXPECT_EQ(j, (Journal{"added.start", "added.update", "shown.update"}));

    j.clear();
    shown->setSiblingIndex(0);
    World::frame(0.01f);
    // Moving shown to index 0 puts it ahead of the director's object in the fixed step as well as
    // in the updates.
    EXPECT_EQ(j, (Journal{"shown.fixed", "added.fixed", "shown.update", "added.update"}));
}
