// One frame of the EngineDemo scene's 1000-item scroll view while it scrolls, with and
// without the occlusion helper: update + layout, the draw list made of it, and drawn;
// heap allocations per frame beside the times.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/alloc_counter.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/ui/draw.h"
#include "engine/ui/engine_demo.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60;

// The loaded scene and borrowed pointers into it. Constructor and destructor both reset the one
// global World, so two of these must not be alive at once.
struct Demo {
    Object* view = nullptr;
    Object* content = nullptr;
    ui::ScrollRect* scroll = nullptr;
    float step = 37;

    explicit Demo(bool withHelper) {
        World::reset();
        log::setEcho(false);
        ui::install();
        ui::registerEngineDemo();
        scenes::load("EngineDemo");
        view = findObject("ScrollView");
        content = findObject("Content");
        scroll = view->getComponent<ui::ScrollRect>();
        if (!withHelper) view->destroyComponent(view->getComponent<ui::ScrollOcclusion>());
        // The first frame runs here, ahead of the callers' allocation marks and timed loops, so
        // its costs stay out of their figures.
        World::frame(kDt);
    }
    ~Demo() { World::reset(); }

    // Scrolls back and forth through the whole list, one step a frame.
    void scrollFrame() {
        // Turns round before a step would leave the range from 0 to the maximum. With a maximum of
        // 100 and an offset of 74, 74 + 37 is 111, so the step becomes -37 and the list heads for
        // 37.
        const float offset = scroll->scrollOffset();
        if (offset + step > scroll->maxScrollOffset() || offset + step < 0) step = -step;
        input::addScroll(view->worldRect().center(), step);
        World::frame(kDt);
    }

    // Counts by each item's own active flag, not by position: a row scrolled out of sight but
    // still active is included.
    int shownItems() const {
        int n = 0;
        for (Object* item : content->children()) n += item->activeSelf() ? 1 : 0;
        return n;
    }
};

void BM_ScrollFrame(benchmark::State& state) {
    Demo demo(state.range(0) != 0);
    // Marked after the scene is built, so only the frames' own allocations are counted.
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) demo.scrollFrame();
    benchalloc::report(state, from);
    state.counters["shownItems"] = demo.shownItems();
}
BENCHMARK(BM_ScrollFrame)->ArgName("occlusion")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) {
    Demo demo(state.range(0) != 0);
    // One scroll step before the mark leaves the list moved; the timed frames then get no new
    // input.
    demo.scrollFrame();
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) World::frame(kDt);
    benchalloc::report(state, from);
    state.counters["shownItems"] = demo.shownItems();
}
BENCHMARK(BM_IdleFrame)->ArgName("occlusion")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The visible tree turned into the frame's draw list, idle or after a scroll step.
void BM_BuildDrawList(benchmark::State& state) {
    const bool scrolling = state.range(0) != 0;
    Demo demo(true);
    render::DrawList list;
    // A first build ahead of the mark keeps first-time costs out of the count. The same list
    // object is then passed to each later build.
    ui::buildDrawList(list);
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) {
        if (scrolling) {
            // The scroll step only prepares a changed tree, so the clock is stopped for it and the
            // time shown is that of buildDrawList() alone.
            state.PauseTiming();
            demo.scrollFrame();
            state.ResumeTiming();
        }
        ui::buildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    // Pausing the timer does not pause the allocation count. While scrolling, the count would
    // include the scroll frames' allocations, so it is reported for the idle case only.
    if (!scrolling) benchalloc::report(state, from);
    state.counters["commands"] = static_cast<double>(list.commands.size());
    state.counters["culled"] = list.culled;
    state.SetLabel(scrolling ? "scrolling" : "idle");
}
BENCHMARK(BM_BuildDrawList)->ArgName("scrolling")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ScrollFrameDrawn(benchmark::State& state) {
    Demo demo(state.range(0) != 0);
    // Declared after the demo, so it is destroyed first, before the demo's destructor resets the
    // World.
    auto renderer = render::Renderer::createHeadless();
    if (!renderer) {
        state.SkipWithError("no headless renderer");
        return;
    }
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) {
        demo.scrollFrame();
        ui::drawFrame(*renderer);
    }
    benchalloc::report(state, from);
    state.counters["shownItems"] = demo.shownItems();
    // The drawn figures are those of the last frame, not averages over the run.
    state.counters["imagesDrawn"] = renderer->lastFrame().images;
    state.counters["textsDrawn"] = renderer->lastFrame().texts;
}
BENCHMARK(BM_ScrollFrameDrawn)->ArgName("occlusion")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
