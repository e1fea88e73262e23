#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/audio/audio.h"
#include "tools/music-render/render_session.h"

namespace {

// music-render of the demo: a minute with requests of every kind, the mix streamed to a
// file. "x_realtime" is seconds of music rendered per second of wall time.
void BM_RenderTheDemoForAMinute(benchmark::State& state) {
    const std::filesystem::path piece = std::filesystem::path(GALARDEX_RESOURCES_DIR) / "Music/demo/demo.json";
    if (!std::filesystem::exists(piece)) {
        state.SkipWithError("no demo piece");
        return;
    }
    musicrender::Session session;
    session.piece = piece;
    session.seconds = 60;
    session.seed = 7;
    session.requests = {{11, "stinger", "Hit"},     {14, "section", "Dreamy"}, {30, "mode", "Calm"},
                        {37, "stinger", "Fanfare"}, {40, "section", "Groove"}, {52, "section", "Ending"}};
    session.out = std::filesystem::temp_directory_path() / "galardex_render_bench.wav";
    for (auto _ : state) {
        const musicrender::Result result = musicrender::render(session);
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    std::filesystem::remove(session.out);
    state.counters["x_realtime"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderTheDemoForAMinute)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
