// Copying card-like object trees, running frames over many objects and moving children
// between long lists.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class Label : public ComponentOf<Label> {
public:
    std::string text;
    Color color;
    const char* typeName() const override { return "Label"; }
    template <class F>
    void fields(F&) {}
};

class Picture : public ComponentOf<Picture> {
public:
    Color color;
    float fill = 1;
    const char* typeName() const override { return "Picture"; }
    template <class F>
    void fields(F&) {}
};

// Like a button: a tint target inside the tree and a listener list.
class Clickable : public ComponentOf<Clickable> {
public:
    Picture* target = nullptr;
    bool interactable = true;
    std::vector<int> listeners;
    const char* typeName() const override { return "Clickable"; }
    template <class F>
    void fields(F& f) {
        f.ref("target", target);
        f.fresh(listeners);
    }
};

class CardIndex : public ComponentOf<CardIndex> {
public:
    int index = 0;
    Label* number = nullptr;
    Label* name = nullptr;
    Picture* sprite = nullptr;
    void update() override { index += 1; }
    const char* typeName() const override { return "CardIndex"; }
    template <class F>
    void fields(F& f) {
        f.show("index", index);
        f.ref("number", number);
        f.ref("name", name);
        f.ref("sprite", sprite);
    }
};

class Mover : public ComponentOf<Mover> {
public:
    void update() override { transform().localPosition.x += 0.1f; }
    void fixedUpdate() override { transform().localPosition.y += 0.1f; }
    const char* typeName() const override { return "Mover"; }
    template <class F>
    void fields(F&) {}
};

// A root with a button-like component and four children.
Object* makeCardTemplate(Scene& s) {
    Object* card = s.createObject("CardTemplate");
    auto* background = card->addComponent<Picture>();
    auto* button = card->addComponent<Clickable>();
    button->target = background;
    auto* index = card->addComponent<CardIndex>();
    Object* number = s.createObject("Number", card);
    index->number = number->addComponent<Label>();
    index->number->text = "#001";
    Object* name = s.createObject("Name", card);
    index->name = name->addComponent<Label>();
    index->name->text = "Bulbasaur";
    Object* sprite = s.createObject("Sprite", card);
    index->sprite = sprite->addComponent<Picture>();
    s.createObject("Frame", card)->addComponent<Picture>();
    return card;
}

void setUp() {
    log::setEcho(false);
    World::reset();
    scenes::registerScene("Bench", [](Scene&) {});
    scenes::load("Bench");
}

void BM_CopyThousandCardTrees(benchmark::State& state) {
    setUp();
    Scene& s = *scenes::active();
    Object* templ = makeCardTemplate(s);
    Object* list = s.createObject("List");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(instantiate(*templ, list));
        state.PauseTiming();
        for (Object* c : std::vector<Object*>(list->children())) destroy(c);
        World::frame(0);
        state.ResumeTiming();
    }
    World::reset();
}
BENCHMARK(BM_CopyThousandCardTrees)->Unit(benchmark::kMillisecond);

void BM_FrameOverThousandObjects(benchmark::State& state) {
    setUp();
    Scene& s = *scenes::active();
    Object* content = s.createObject("Content");
    for (int i = 0; i < 1000; ++i) {
        Object* o = s.createObject("Item", content);
        o->addComponent<Mover>();
    }
    World::runFrames(3);
    for (auto _ : state) World::frame(1.0f / 60);
    World::reset();
}
BENCHMARK(BM_FrameOverThousandObjects)->Unit(benchmark::kMicrosecond);

// A thousand card trees (5000 objects): the frame walk plus worldRect for every object,
// as the renderer asks for each drawn one.
void BM_FrameAndRectsOverThousandCards(benchmark::State& state) {
    setUp();
    Scene& s = *scenes::active();
    Object* templ = makeCardTemplate(s);
    Object* list = s.createObject("List");
    for (int i = 0; i < 1000; ++i) instantiate(*templ, list);
    destroy(templ);
    World::runFrames(3);
    for (auto _ : state) {
        World::frame(1.0f / 60);
        float sum = 0;
        for (Object* card : list->children()) {
            sum += card->worldRect().x;
            for (Object* c : card->children()) sum += c->worldRect().y;
        }
        benchmark::DoNotOptimize(sum);
    }
    World::reset();
}
BENCHMARK(BM_FrameAndRectsOverThousandCards)->Unit(benchmark::kMicrosecond);

// worldRect of an object six levels down (canvas, page, scroll view, content, card, label).
void BM_WorldRectSixDeep(benchmark::State& state) {
    setUp();
    Scene& s = *scenes::active();
    Object* o = s.createObject("Canvas");
    for (const char* name : {"Page", "ScrollView", "Content", "Card", "Label"}) {
        o = s.createObject(name, o);
        o->transform().anchorMin = {0, 0};
        o->transform().anchorMax = {1, 0};
        o->transform().localPosition = {2, 3, 0};
    }
    for (auto _ : state) benchmark::DoNotOptimize(o->worldRect());
    World::reset();
}
BENCHMARK(BM_WorldRectSixDeep);

// A list rebuilt through a pool: every child of the list moved to the pool from the front,
// then every pooled child moved back from the front, hidden and shown on the way; the cost
// of one child's round trip should not grow with the list.
void BM_MoveEveryChildThroughAPool(benchmark::State& state) {
    setUp();
    Scene& s = *scenes::active();
    Object* list = s.createObject("List");
    Object* pool = s.createObject("Pool");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) s.createObject("Item", list)->addComponent<Picture>();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            Object* o = list->child(0);
            o->setActive(false);
            o->setParent(pool);
        }
        for (int i = 0; i < n; ++i) {
            Object* o = pool->child(0);
            o->setActive(true);
            o->setParent(list);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    World::reset();
}
BENCHMARK(BM_MoveEveryChildThroughAPool)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
