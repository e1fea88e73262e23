// The extras file read and mapped (budget: 5 ms), and the entry page opened with all its
// panels drawn (budget: 2 ms of work).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/dex/dex_loader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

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

}  // namespace

BENCHMARK_MAIN();
