// A steady frame over many objects allocates nothing. This program counts every
// allocation made through operator new while a frame runs.
#include "engine/core/input.h"
#include "engine/core/task.h"
#include "tests/core/core_fixture.h"
#include "tests/support/alloc_counter.h"

using testsupport::allocations;
using testsupport::counting;

using namespace engine;
using coretest::CoreTest;

namespace {

// Runs a scene of a thousand objects until its buffers have settled, then counts allocations over
// twenty more frames and expects none. Spinner gives the frames update and fixed-step work, Ticker
// gives them a coroutine to resume, and the taps and the late hook add input and hook handling.
class Spinner : public ComponentOf<Spinner> {
public:
    float angle = 0;
    void update() override { transform().localEulerAngles.z = angle += 1; }
    void fixedUpdate() override { angle -= 0.5f; }
    const char* typeName() const override { return "Spinner"; }
    template <class F>
    void fields(F&) {}
};

class Ticker : public ComponentOf<Ticker> {
public:
    int ticks = 0;
    void start() override { startTask(loop()); }
    // The loop has no end, so the coroutine is created once in start and afterwards only resumed,
    // adding one tick a frame.
    Task loop() {
        for (;;) {
            ++ticks;
            co_await waitFrame();
        }
    }
    const char* typeName() const override { return "Ticker"; }
    template <class F>
    void fields(F&) {}
};

}  // namespace

TEST_F(CoreTest, ASteadyFrameOverAThousandObjectsAllocatesNothing) {
    scenes::registerScene("Many", [](Scene& s) {
        Object* root = s.createObject("Content");
        for (int i = 0; i < 1000; ++i) {
            Object* o = s.createObject("Item", root);
            o->addComponent<Spinner>();
            // Ten objects get a Ticker, but numbers 0 and 700 are also multiples of 7 and
            // inactive, so eight run.
            if (i % 100 == 0) o->addComponent<Ticker>();
            if (i % 7 == 0) o->setActive(false);
        }
    });
    scenes::load("Many");
    World::addLateHook([] {});
    for (int i = 0; i < 3; ++i) {  // first frames start components and grow buffers
        input::addTap({10, 10});
        World::frame(1.0f / 60);
    }

    Ticker* ticker = findComponent<Ticker>();
    ASSERT_NE(ticker, nullptr);
    const int ticksBefore = ticker->ticks;
    counting = true;
    allocations = 0;
    for (int i = 0; i < 20; ++i) {
        input::addTap({10, 10});
        World::frame(1.0f / 60);
    }
    // Counting stops before the expectations, whose own allocations must not be included.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(ticker->ticks - ticksBefore, 20);  // the frames did their work
}
