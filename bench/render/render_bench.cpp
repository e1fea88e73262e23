// Drawing figures of the renderer: the EngineDemo list and a screen of cards, headless and
// on the window path, with the heap allocations per frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/alloc_counter.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/picture_data.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw.h"
#include "engine/ui/engine_demo.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/text.h"

namespace {

using namespace engine;

void report(benchmark::State& state, const render::Renderer& r) {
    state.counters["images"] = r.lastFrame().images;
    state.counters["texts"] = r.lastFrame().texts;
    state.counters["culled"] = r.lastFrame().culled;
}

std::unique_ptr<render::Renderer> demo(bool occlusion) {
    log::setEcho(false);
    World::reset();
    ui::install();
    ui::registerEngineDemo();
    scenes::load("EngineDemo");
    if (!occlusion)
        if (Object* view = findObject("ScrollView"))
            if (auto* helper = view->getComponent<ui::ScrollOcclusion>()) view->destroyComponent(helper);
    World::runFrames(3);
    auto r = render::Renderer::createHeadless();
    ui::drawFrame(*r);
    return r;
}

// One frame of the demo drawn, nothing changing.
void BM_DrawEngineDemo(benchmark::State& state) {
    auto r = demo(true);
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) ui::drawFrame(*r);
    benchalloc::report(state, from);
    report(state, *r);
    World::reset();
}
BENCHMARK(BM_DrawEngineDemo)->Unit(benchmark::kMillisecond);

// A frame of the demo updated and drawn, idle or while its list scrolls back and forth
// over rows drawn before, on the window path (SDL's dummy video driver unless another is
// asked for) or headless: time and heap allocations per frame.
void BM_DrawnFrame(benchmark::State& state) {
    const bool window = state.range(0) != 0, scrolling = state.range(1) != 0;
    std::unique_ptr<render::Renderer> r;
    if (window) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) r = render::Renderer::createWindow("render_bench", 960);
    } else {
        r = render::Renderer::createHeadless();
    }
    if (!r) {
        state.SkipWithError("no renderer");
        return;
    }
    log::setEcho(false);
    World::reset();
    ui::install();
    ui::registerEngineDemo();
    scenes::load("EngineDemo");
    const Vec2 centre = findObject("ScrollView")->worldRect().center();
    int n = 0;
    const auto step = [&] {
        if (scrolling) input::addScroll(centre, (n / 15) % 2 == 0 ? 40.0f : -40.0f);
        ++n;
        World::frame(1.0f / 60);
        ui::drawFrame(*r);
    };
    while (n < 90) step();  // textures, copies and buffers made; back at the top
    const benchalloc::Mark from = benchalloc::mark();
    for (auto _ : state) step();
    benchalloc::report(state, from);
    report(state, *r);
    state.SetLabel(std::string(window ? "window" : "headless") + (scrolling ? ", scrolling" : ", idle"));
    r.reset();
    World::reset();
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_DrawnFrame)
    ->ArgNames({"window", "scrolling"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// Update, layout and draw of a frame while the 1000-item list scrolls.
void BM_ScrollingFrame(benchmark::State& state) {
    const bool occlusion = state.range(0) != 0;
    auto r = demo(occlusion);
    Object* view = findObject("ScrollView");
    const Vec2 centre = view->worldRect().center();
    float dy = 40;
    int n = 0;
    for (auto _ : state) {
        if (++n % 200 == 0) dy = -dy;  // back and forth within the list
        input::addScroll(centre, dy);
        World::frame(1.0f / 60);
        ui::drawFrame(*r);
    }
    report(state, *r);
    state.SetLabel(occlusion ? "with occlusion helper" : "without occlusion helper");
    World::reset();
}
BENCHMARK(BM_ScrollingFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Thirty cards as the dex list shows them: a rounded panel, a 96 x 96 picture scaled up, two labels.
void BM_DrawThirtyCards(benchmark::State& state) {
    log::setEcho(false);
    World::reset();
    std::vector<SpritePtr> sprites;
    for (int i = 0; i < 30; ++i) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
                const bool inside = (x - 48) * (x - 48) + (y - 48) * (y - 48) < 40 * 40;
                p[0] = static_cast<Uint8>(x * 2 + i);
                p[1] = static_cast<Uint8>(y * 2);
                p[2] = 120;
                p[3] = inside ? 255 : 0;
            }
        auto sprite = std::make_shared<Sprite>();
        sprite->picture = makePicture(s, "card" + std::to_string(i));
        sprite->w = sprite->h = 96;
        sprites.push_back(sprite);
    }
    scenes::registerScene("Cards", [&](Scene& scene) {
        Object* canvas = ui::createCanvas(scene, "Canvas");
        canvas->addComponent<ui::Image>()->color = {0.9f, 0.92f, 0.95f, 1};
        auto place = [&](const std::string& name, Object* parent, float x, float y, float w, float h) {
            Object* o = scene.createObject(name, parent);
            Transform& t = o->transform();
            t.anchorMin = t.anchorMax = {0, 0};
            t.pivot = {0, 0};
            t.localPosition = {x, y, 0};
            t.sizeDelta = {w, h};
            return o;
        };
        for (int i = 0; i < 30; ++i) {
            Object* card = place("Card", canvas, 20 + (i % 3) * 230, 20 + (i / 3) * 124, 220, 116);
            auto* panel = card->addComponent<ui::Image>();
            panel->cornerRadius = 12;
            // The picture is drawn larger than it is, as the list does.
            auto* picture = place("Picture", card, 4, 4, 108, 108)->addComponent<ui::Image>();
            picture->sprite = sprites[i];
            picture->preserveAspect = true;
            auto* number = place("Number", card, 110, 12, 104, 40)->addComponent<ui::Text>();
            number->text = "#" + std::to_string(810 + i);
            number->fontSize = 24;
            number->alignment = ui::TextAlign::Left;
            auto* name = place("Name", card, 110, 56, 104, 50)->addComponent<ui::Text>();
            name->text = "Monster " + std::to_string(i);
            name->fontSize = 20;
            name->bold = true;
            name->alignment = ui::TextAlign::Left;
        }
    });
    scenes::load("Cards");
    World::frame(1.0f / 60);
    auto r = render::Renderer::createHeadless();
    ui::drawFrame(*r);
    for (auto _ : state) ui::drawFrame(*r);
    report(state, *r);
    World::reset();
}
BENCHMARK(BM_DrawThirtyCards)->Unit(benchmark::kMillisecond);

// Laying out one text in its box with the real fonts, as a changed label is: a flavour text
// (235 characters, shrunk to fit 620 x 124), an ability's effect (1548 characters, as tall as
// its lines) and texts of a hostile size that are cut.
void BM_LayoutText(benchmark::State& state) {
    log::setEcho(false);
    auto r = render::Renderer::createHeadless();
    std::string text;
    ui::TextBox box;
    box.pixelSize = 25;
    box.minPixelSize = 18;
    switch (state.range(0)) {
        case 0:
            text = "Sandslash can roll up its body as if it were a ball covered with large spikes. In battle, this "
                   "Pok\u00E9mon will try to make the foe flinch by jabbing it with its spines. It then leaps at the "
                   "stunned foe to tear wildly with its sharp claws.";
            box.width = 620;
            box.height = 124;
            break;
        case 1:
            while (text.size() < 1548) text += "This Pok\u00E9mon's moves completely ignore abilities that could hinder them. ";
            box.width = 560;
            box.height = 6000;
            box.pixelSize = 24;
            break;
        default:
            while (text.size() < (1u << 20)) text += "A flavour text that never ends. ";
            box.width = 620;
            box.height = 124;
            break;
    }
    ui::TextLayout l;
    for (auto _ : state) {
        l = ui::layoutText(text, box, ui::fontMetrics());
        benchmark::DoNotOptimize(l.shown.data());
    }
    state.counters["lines"] = l.lines;
    state.counters["size"] = l.pixelSize;
}
BENCHMARK(BM_LayoutText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
