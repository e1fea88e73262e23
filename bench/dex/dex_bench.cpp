// The dex store's start-up (alone and with the list's first frame drawn), the program's
// way to the first frame of the list, drawing the entry page, and the list's sort (the
// Galar dex order too), filter, "In Sword/Shield" switch and search at 898 cards and on
// synthetic lists of 10,000 and 100,000 records.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/list/card_index.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/store/poke_data_from_json.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/user_data.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "engine/render/render.h"
#include "engine/runtime/tree_dump.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"

namespace app {
void registerTitleScene();
void registerDexScene();
void registerLoadingScene();
void registerDexJsonScene();
}  // namespace app

namespace {

namespace fs = std::filesystem;
using namespace engine;
using app::PokeDataFromJSON;

const fs::path kBuilt = GALARDEX_RESOURCES_DIR;

void freshWorld(const fs::path& root, bool newRoot = true) {
    World::reset();
    log::setEcho(false);
    log::clear();
    ui::install();
    app::registerTitleScene();
    app::registerDexScene();
    app::registerLoadingScene();
    app::registerDexJsonScene();
    if (newRoot) resources::setRoot(root);  // which also empties the resource cache
    // The player's data of a run of its own, never the user's.
    userdata::setDir((fs::temp_directory_path() / ("dex-bench-data-" + std::to_string(::getpid()))).string());
}

void frame() { World::frame(1.0f / 60); }

// Loads the list and lets the overlay go.
PokeDataFromJSON& openDex() {
    scenes::load("Dex");
    for (int i = 0; i < 400 && scenes::get("Loading") == nullptr; ++i) frame();
    for (int i = 0; i < 600 && scenes::get("Loading") != nullptr; ++i) frame();
    return *PokeDataFromJSON::dex;
}

// The built data files with `total` records in all: the 807 national ones, then synthetic
// regional entries numbered on from 808 that reuse the national names in a scrambled
// order (so every card has its picture, as with the real data).
fs::path syntheticData(int total) {
    const fs::path dir = fs::temp_directory_path() / ("dex-bench-" + std::to_string(total) + "-" + std::to_string(::getpid()));
    if (fs::exists(dir / "Data" / "GalarData.json")) return dir;
    fs::create_directories(dir / "Data");
    for (const char* f : {"pokemonData", "DetailsData", "AbData", "DexExtras"})
        fs::copy_file(kBuilt / "Data" / (std::string(f) + ".json"), dir / "Data" / (std::string(f) + ".json"),
                      fs::copy_options::overwrite_existing);
    fs::create_directory_symlink(kBuilt / "Sprites", dir / "Sprites");
    fs::create_directory_symlink(kBuilt / "Type", dir / "Type");
    fs::create_directory_symlink(kBuilt / "Atlas", dir / "Atlas");
    std::vector<std::string> names;
    {
        engine::json::Document doc;
        resources::setRoot(kBuilt);
        const auto national = resources::loadText("Data/pokemonData");
        if (national && engine::json::parse(*national, doc).ok())
            for (int id = 1; id <= 807; ++id)
                names.emplace_back(doc.root()["pokemon"][std::to_string(id)]["N"].asString());
    }
    const char* types[] = {"Bug", "Dark", "Dragon", "Electric", "Steel", "Fairy", "Fighting", "Fire", "Flying",
                           "Water", "Ghost", "Grass", "Ground", "Ice", "Normal", "Poison", "Psychic", "Rock"};
    std::ofstream out(dir / "Data" / "GalarData.json");
    out << "{\"pokedex\":[";
    for (int id = 808; id <= total; ++id) {
        const unsigned h = static_cast<unsigned>(id) * 2654435761u;
        out << (id > 808 ? "," : "") << "{\"id\":" << id << ",\"name\":" << engine::json::quote(names[h % names.size()])
            << ",\"base_stats\":[50,60,70,80,90,100],\"abilities\":[\"Run Away\",\"Keen Eye\"],\"types\":[\""
            << types[id % 18] << "\"" << (id % 3 == 0 ? std::string(",\"") + types[(id * 5) % 18] + "\"" : "")
            << "],\"description\":\"A synthetic record.\"}";
    }
    out << "]}";
    return dir;
}

bool haveBuilt(benchmark::State& state) {
    if (fs::exists(kBuilt / "Data" / "pokemonData.json")) return true;
    state.SkipWithError("the dex resources are not built");
    return false;
}

// Start-up: read and map the four files, convert the regional index, make the cards.
// Warm: the text files and pictures are in the resource cache from the run before.
void StoreStartUp(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    const bool cold = state.range(0) != 0;
    freshWorld(kBuilt);
    scenes::load("Dex");  // fills the resource cache for the warm runs
    for (auto _ : state) {
        state.PauseTiming();
        freshWorld(kBuilt, cold);
        state.ResumeTiming();
        scenes::load("Dex");
        benchmark::DoNotOptimize(PokeDataFromJSON::dex->currentList.size());
    }
    state.SetLabel(cold ? "cold cache" : "warm cache");
    World::reset();
}
BENCHMARK(StoreStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Start-up with nothing cached, then the list's first frame drawn (headless): pictures are
// decoded when first drawn, so this frame decodes the pictures of the cards in view.
void StartUpToFirstDrawnFrame(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    auto renderer = render::Renderer::createHeadless();
    if (!renderer) {
        state.SkipWithError("no headless renderer");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        freshWorld(kBuilt);
        state.ResumeTiming();
        scenes::load("Dex");
        frame();
        ui::drawFrame(*renderer);
    }
    state.counters["images_drawn"] = renderer->lastFrame().images;
    renderer.reset();
    World::reset();
}
BENCHMARK(StartUpToFirstDrawnFrame)->Unit(benchmark::kMillisecond);

// The data half of start-up alone: read the documents, map the records, convert.
void GetAllPokemon(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(kBuilt);
    PokeDataFromJSON& base = openDex();
    PokeDataFromJSON store;
    store.pokemonData = base.pokemonData;
    store.DetailsData = base.DetailsData;
    store.GalarData = base.GalarData;
    store.AbData = base.AbData;
    for (auto _ : state) {
        store.pokemon.clear();
        store.formPokemon.clear();
        benchmark::DoNotOptimize(store.GetAllPokemon());
    }
    World::reset();
}
BENCHMARK(GetAllPokemon)->Unit(benchmark::kMillisecond);

// The program from its start to the first frame of the list (the list scene opened
// directly, so none of the title's waits), as a separate process; its peak memory too.
void ProcessToFirstListFrame(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    const std::string program = std::string(GALARDEX_BINARY_DIR) + "/galardex";
    const std::string resources = kBuilt.string();
    long peakKb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            freopen("/dev/null", "w", stderr);
            execl(program.c_str(), program.c_str(), "--headless", "--scene", "Dex", "--resources", resources.c_str(),
                  "--seconds", "0.0166", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        peakKb = std::max(peakKb, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(ProcessToFirstListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Peak memory of this process after a start-up of the list (the store with its records and cards).
void StorePeakMemory(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    for (auto _ : state) {
        freshWorld(kBuilt);
        openDex();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    World::reset();
}
BENCHMARK(StorePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

app::DexHandler* openPage(PokeDataFromJSON& d, int& frames) {
    engine::ui::events::setSelected(&d.currentList[5]->object());
    d.LoadDexPage();
    frames = 0;
    for (; frames < 600; ++frames) {
        frame();
        Object* o = findObject("DexHandler");
        auto* h = o ? o->getComponent<app::DexHandler>() : nullptr;
        if (h && h->fade && h->fade->ui && h->fade->ui->alpha >= 1) return h;
    }
    return nullptr;
}

void DrawDex(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(kBuilt);
    PokeDataFromJSON& d = openDex();
    int frames = 0;
    if (!openPage(d, frames)) {
        state.SkipWithError("no page");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        d.currentPoke = (k++ * 37) % static_cast<int>(d.currentList.size());
        d.DrawDex();
    }
    World::reset();
}
BENCHMARK(DrawDex)->Unit(benchmark::kMicrosecond);

// From the tap on a card to the page fully faded in: frames and time (with the frames'
// engine work, no drawing).
void TapToPageShown(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(kBuilt);
    PokeDataFromJSON& d = openDex();
    int frames = 0;
    for (auto _ : state) {
        if (!openPage(d, frames)) {
            state.SkipWithError("no page");
            break;
        }
        state.PauseTiming();
        input::pressKey(input::Key::Escape);
        frame();
        input::releaseKey(input::Key::Escape);
        for (int i = 0; i < 600 && scenes::get("DexJSON"); ++i) frame();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    World::reset();
}
BENCHMARK(TapToPageShown)->Unit(benchmark::kMillisecond);

// Lists of 898 (the real data), 10,000 and 100,000 records.
fs::path dataFor(int total) { return total == 898 ? kBuilt : syntheticData(total); }

// The time per card of one operation, to hold the sizes side by side.
void reportPerCard(benchmark::State& state, double cards) {
    state.counters["cards"] = cards;
    state.counters["per_card"] =
        benchmark::Counter(cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sorting(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* query = findComponent<app::queryDex>();
    const app::Filter orders[] = {app::Filter::AtoZ, app::Filter::NumberDesc, app::Filter::ZtoA, app::Filter::NumberAsc};
    // The name order's keys are made at its first use; the loop measures the orders from then on.
    query->Sorting(query->optionOf(app::Filter::AtoZ));
    query->Sorting(query->optionOf(app::Filter::NumberAsc));
    int k = 0;
    for (auto _ : state) query->Sorting(query->optionOf(orders[k++ % 4]));
    reportPerCard(state, static_cast<double>(d.DexList->childCount()));
    World::reset();
}
BENCHMARK(Sorting)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The Galar dex order (the extras list the 898 real species; the synthetic ones are "the rest").
void SortingGalarDex(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* query = findComponent<app::queryDex>();
    const app::Filter orders[] = {app::Filter::GalarDex, app::Filter::NumberAsc};
    int k = 0;
    for (auto _ : state) query->Sorting(query->optionOf(orders[k++ % 2]));
    state.counters["cards"] = static_cast<double>(d.DexList->childCount());
    World::reset();
}
BENCHMARK(SortingGalarDex)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The "In Sword/Shield" switch turned on and off: the rebuild of a filter change.
void SwordShieldSwitch(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* query = findComponent<app::queryDex>();
    for (auto _ : state) {
        query->onlySwordShield = !query->onlySwordShield;
        d.DrawReorderedDex(query->filterRecords(0));
        query->Sorting(0);
        query->FixList();
    }
    state.counters["cards"] = static_cast<double>(d.pokemon.size());
    World::reset();
}
BENCHMARK(SwordShieldSwitch)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A filter change's rebuild: the records of a type drawn through the pool, the order kept,
// the list laid out again.
void FilterRebuild(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* query = findComponent<app::queryDex>();
    const int options[] = {8, 10, 0, 12};  // fire, water, all types, grass
    int k = 0;
    for (auto _ : state) {
        const auto records = query->filterRecords(options[k++ % 4]);
        d.DrawReorderedDex(records);
        query->Sorting(0);
        query->FixList();
    }
    reportPerCard(state, static_cast<double>(d.pokemon.size()));
    World::reset();
}
BENCHMARK(FilterRebuild)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The marks filter's rebuild, as the type filter's: every other record caught, the list
// drawn with the caught, the not caught, then all of them.
void CaughtFilter(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* query = findComponent<app::queryDex>();
    app::collection::Store& user = *d.userStore();
    user.settle(30);
    std::vector<app::collection::Change> marks;
    for (std::size_t r = 0; r < d.pokemon.size(); r += 2)
        marks.push_back({.field = app::collection::MarkField::Caught, .flag = true, .pokemon = d.pokemon[r].id});
    user.submit(std::move(marks));
    const app::MarkFilter filters[] = {app::MarkFilter::Caught, app::MarkFilter::NotCaught, app::MarkFilter::All};
    int k = 0;
    for (auto _ : state) {
        query->markFilter = filters[k++ % 3];
        d.DrawReorderedDex(query->filterRecords(0));
        query->Sorting(0);
        query->FixList();
    }
    reportPerCard(state, static_cast<double>(d.pokemon.size()));
    query->markFilter = app::MarkFilter::All;
    user.settle(30);
    World::reset();
}
BENCHMARK(CaughtFilter)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One keystroke in the search field.
void SearchKeystroke(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(dataFor(static_cast<int>(state.range(0))));
    PokeDataFromJSON& d = openDex();
    auto* search = findComponent<app::SearchHandler>();
    const char* texts[] = {"c", "ch", "cha", "char", "cha", "ch"};
    int k = 0;
    for (auto _ : state) search->search->setText(texts[k++ % 6]);
    reportPerCard(state, static_cast<double>(d.pokemon.size()));
    World::reset();
}
BENCHMARK(SearchKeystroke)->Arg(898)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The tree dump of the list with its 898 cards (what --dump-tree writes at the end of a run).
void TreeDumpOfTheList(benchmark::State& state) {
    if (!haveBuilt(state)) return;
    freshWorld(kBuilt);
    openDex();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string dump = runtime::treeDumpJson();
        bytes = dump.size();
        benchmark::DoNotOptimize(dump.data());
    }
    state.counters["dump_KB"] = static_cast<double>(bytes) / 1024;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    World::reset();
}
BENCHMARK(TreeDumpOfTheList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
