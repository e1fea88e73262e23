// The extras file read and mapped (budget: 5 ms), and the entry page opened with all its
// panels drawn (budget: 2 ms of work): the page scene made and filled, laid out, its texts
// measured; drawing the pixels is the renderer's and not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/dex/dex_loader.h"
#include "app/entry/dex_handler.h"
#include "app/list/card_index.h"
#include "app/store/poke_data_from_json.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/user_data.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/runtime/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"

namespace app {
void registerDexScene();
void registerLoadingScene();
void registerDexJsonScene();
}  // namespace app

namespace {

namespace fs = std::filesystem;
using namespace engine;

const fs::path kBuilt = GALARDEX_RESOURCES_DIR;

bool haveBuilt(benchmark::State& state) {
    if (fs::exists(kBuilt / "Data" / "DexExtras.json")) return true;
    state.SkipWithError("the dex resources are not built");
    return false;
}

// From the file on disk (the resource cache emptied each time) to the look-ups in place.
void ReadExtras(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    log::setEcho(false);
    resources::setRoot(kBuilt);
    std::size_t bytes = 0;
    for (auto _ : state) {
        resources::clearCache();
        const app::TextResource file = app::TextResource::load("Data/DexExtras");
        app::DexExtras extras;
        if (!app::loadExtras(file, extras)) {
            state.SkipWithError("the extras do not load");
            break;
        }
        bytes = file.text->size();
        benchmark::DoNotOptimize(extras.moves().data());
    }
    state.counters["file_KB"] = static_cast<double>(bytes) / 1024;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(ReadExtras)->Unit(benchmark::kMillisecond);

// The list up, the extras read, a headless renderer for the fonts the texts are laid out with.
struct ListUp {
    std::optional<Engine> engine;
    std::unique_ptr<render::Renderer> renderer;
    app::PokeDataFromJSON* store = nullptr;

    bool start() {
        EngineOptions options;
        options.resources = kBuilt;
        options.echoLog = false;
        options.ui = true;
        engine.emplace(options);
        // The player's data of a run of its own, never the user's.
        userdata::setDir((std::filesystem::temp_directory_path() / ("page-bench-data-" + std::to_string(::getpid()))).string());
        renderer = render::Renderer::createHeadless();
        app::registerDexScene();
        app::registerLoadingScene();
        app::registerDexJsonScene();
        scenes::load("Dex");
        for (int i = 0; i < 400 && !scenes::get("Loading"); ++i) World::frame(1.0f / 60);
        for (int i = 0; i < 600 && scenes::get("Loading"); ++i) World::frame(1.0f / 60);
        store = app::PokeDataFromJSON::dex;
        return renderer && store && store->extras.loaded();
    }
    ~ListUp() {
        renderer.reset();
        engine.reset();
    }
};

// Lays out every text under root, as the first frame drawn after it does: the shown ones,
// or with `hiddenToo` those of the panels the tabs have not shown yet as well.
int layOutTexts(const Object& o, bool hiddenToo) {
    if (!o.activeSelf() && !hiddenToo) return 0;
    int n = 0;
    if (auto* t = o.getComponent<ui::Text>(); t && !t->text.empty()) {
        benchmark::DoNotOptimize(t->layout().width);
        ++n;
    }
    for (const Object* child : o.children()) n += layOutTexts(*child, hiddenToo);
    return n;
}

int layOutPage(bool hiddenToo = false) {
    ui::layoutPass();
    int n = 0;
    if (Scene* page = scenes::get("DexJSON"))
        for (const Object* root : page->roots()) n += layOutTexts(*root, hiddenToo);
    return n;
}

// The monsters the runs go through: a long learnset, a branched chain, a Galarian form's
// species, a regional record, a single type.
const int kMonsters[] = {151, 133, 52, 898, 25, 6, 265, 890};

// A card tapped: the page scene made, its controller drawing the monster with every panel,
// the layout pass and the texts laid out; then the page taken down again (not timed).
// Arg 1: the texts of every panel laid out, as if each tab had been shown once.
void OpenPageWithAllPanels(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    ListUp up;
    if (!up.start()) {
        state.SkipWithError("the list did not come up with its extras");
        return;
    }
    int k = 0, texts = 0;
    for (auto _ : state) {
        const int id = kMonsters[k++ % std::size(kMonsters)];
        app::CardIndex* card = nullptr;
        for (app::CardIndex* c : up.store->currentList)
            if (c->id == id) card = c;
        up.store->currentPoke = static_cast<int>(std::find(up.store->currentList.begin(), up.store->currentList.end(), card) -
                                                 up.store->currentList.begin());
        scenes::load("DexJSON", LoadMode::Additive);
        texts = layOutPage(state.range(0) != 0);
        state.PauseTiming();
        scenes::unloadAsync("DexJSON");
        World::frame(1.0f / 60);
        state.ResumeTiming();
    }
    state.counters["texts"] = texts;
}
BENCHMARK(OpenPageWithAllPanels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Next on an open page: the next monster drawn into every panel, laid out.
void NextWithAllPanels(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    ListUp up;
    if (!up.start()) {
        state.SkipWithError("the list did not come up with its extras");
        return;
    }
    up.store->currentPoke = 0;
    scenes::load("DexJSON", LoadMode::Additive);
    layOutPage();
    int k = 0;
    for (auto _ : state) {
        up.store->currentPoke = kMonsters[k++ % std::size(kMonsters)] - 2;
        up.store->Next();
        layOutPage();
    }
}
BENCHMARK(NextWithAllPanels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
