// Drawn frames allocate nothing once warm, on the window path (SDL's dummy video driver):
// the list idle, scrolling back and forth, and taking taps and keys that reach no control;
// the entry page and its ability panel idle. Counts every allocation made through operator
// new and through SDL's allocator (SDL, SDL_ttf and SDL_image allocate through it).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/ui/draw.h"
#include "engine/ui/scroll_rect.h"
#include "tests/dex/dex_fixture.h"
#include "tests/support/alloc_counter.h"

using testsupport::allocations;
using testsupport::counting;

namespace {
std::atomic<long> sdlAllocations{0};

SDL_malloc_func sdlMalloc;
SDL_calloc_func sdlCalloc;
SDL_realloc_func sdlRealloc;
SDL_free_func sdlFree;

void* countedMalloc(size_t n) {
    if (counting) ++sdlAllocations;
    return sdlMalloc(n);
}
void* countedCalloc(size_t k, size_t n) {
    if (counting) ++sdlAllocations;
    return sdlCalloc(k, n);
}
void* countedRealloc(void* p, size_t n) {
    if (counting) ++sdlAllocations;
    return sdlRealloc(p, n);
}

// Before anything of SDL's runs.
const bool countingSdl = [] {
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    return SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, sdlFree) == 0;
}();
}  // namespace

namespace dextest {
namespace {

using namespace engine;

struct Allocations {
    long news = 0, sdl = 0;
};

class DrawnFrames : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        ASSERT_TRUE(countingSdl);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        renderer_ = render::Renderer::createWindow("galardex", 960);
        ASSERT_NE(renderer_, nullptr);
        ASSERT_FALSE(renderer_->headless());
    }
    void TearDown() override {
        renderer_.reset();
        World::reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        DexTest::TearDown();
    }

    void drawn() {
        frame();
        ui::drawFrame(*renderer_);
    }
    // Back and forth over 600 canvas units of the list, 30 a frame.
    void scrollStep(int i) {
        input::addScroll(listCentre_, (i / 20) % 2 == 0 ? 30.0f : -30.0f);
        drawn();
    }
    // A tap on the header's title and the list's arrow keys: none of it reaches a control.
    void inputStep(int i) {
        input::addTap({200, 60});
        const input::Key key = i % 2 == 0 ? input::Key::Down : input::Key::Up;
        input::pressKey(key);
        drawn();
        input::releaseKey(key);
    }
    template <class F>
    Allocations count(int frames, F&& each) {
        allocations = 0;
        sdlAllocations = 0;
        counting = true;
        for (int i = 0; i < frames; ++i) each(i);
        counting = false;
        return {allocations.load(), sdlAllocations.load()};
    }

    std::unique_ptr<render::Renderer> renderer_;
    Vec2 listCentre_{};
};

TEST_F(DrawnFrames, TheListIdleScrollingAndTakingInputAllocatesNothing) {
    if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
    openDex();
    Object* list = object("DexList");
    ASSERT_NE(list, nullptr);
    auto* scroll = list->parent()->getComponent<ui::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    listCentre_ = list->parent()->worldRect().center();
    // The first frames make the textures, scaled copies and buffers the later ones reuse.
    for (int i = 0; i < 80; ++i) scrollStep(i);

    float furthest = 0;
    const Allocations scrolling = count(40, [&](int i) {
        scrollStep(i);
        furthest = std::max(furthest, scroll->scrollOffset());
    });
    EXPECT_EQ(scrolling.news, 0);
    EXPECT_EQ(scrolling.sdl, 0);
    EXPECT_GT(furthest, 300) << "the list scrolled";

    ASSERT_TRUE(runUntil([&] { return scroll->velocity == 0; }, 120)) << "the list's inertia runs out";
    drawn();
    const Allocations idle = count(20, [&](int) { drawn(); });
    EXPECT_EQ(idle.news, 0);
    EXPECT_EQ(idle.sdl, 0);

    for (int i = 0; i < 4; ++i) inputStep(i);
    const Allocations input = count(10, [&](int i) { inputStep(i); });
    EXPECT_EQ(input.news, 0);
    EXPECT_EQ(input.sdl, 0);
    EXPECT_GT(renderer_->lastFrame().images, 20);
    EXPECT_GT(renderer_->lastFrame().texts, 10);
}

TEST_F(DrawnFrames, AnOpenPageAndItsAbilityPanelIdleAllocateNothing) {
    if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
    openDex();
    openPage("001");
    for (int i = 0; i < 30; ++i) drawn();
    const Allocations page = count(20, [&](int) { drawn(); });
    EXPECT_EQ(page.news, 0);
    EXPECT_EQ(page.sdl, 0);
    EXPECT_GT(renderer_->lastFrame().texts, 10);

    // Its effect text takes the height of its lines: laid out for the layout pass in canvas
    // units and for the drawing at the window's pixels, each once.
    tap("Ability0");
    for (int i = 0; i < 60; ++i) drawn();
    const Allocations panel = count(20, [&](int) { drawn(); });
    EXPECT_EQ(panel.news, 0);
    EXPECT_EQ(panel.sdl, 0);
}

}  // namespace
}  // namespace dextest
