/*
 * Times the whole data build, called in-process, at one job, two jobs and one per hardware thread,
 * stopping at the first run that returns nonzero.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "tools/dexbuild/dexbuild.h"

namespace fs = std::filesystem;

// The whole data tree from the folder into a scratch output, with state.range(0) jobs.
void BM_DexbuildWholeTree(benchmark::State& state) {
    const fs::path out = fs::path(GALARDEX_BINARY_DIR) / "bench-scratch" / "dexbuild";
    dexbuild::Options o;
    o.source = GALARDEX_DEX_SOURCE;
    o.out = out;
    o.jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::ostringstream log, errors;
        if (dexbuild::run(o, log, errors, false) != 0) {
            state.SkipWithError(errors.str().c_str());
            break;
        }
    }
    // Removes the whole bench-scratch folder, after a failed run too.
    fs::remove_all(out.parent_path());
}
// Wall time is reported because the calling thread's CPU time would miss work done on other
// threads.
BENCHMARK(BM_DexbuildWholeTree)
    ->Arg(1)
    ->Arg(2)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
