// From a tap on "NextPokemon" to the next monster drawn, against pokeapi-mirror on loopback
// serving the data tree: the frames it takes and the time. Paced: frames 1/60 s apart, as
// on a phone. Unpaced: frames back to back, which shows the latency of the requests.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/online/poke_api.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/net/http.h"
#include "engine/ui/event_system.h"
#include "tools/pokeapi-mirror/mirror.h"

namespace app {
void registerOnlineScene();
}

namespace {

using Clock = std::chrono::steady_clock;

// Holds what one benchmark run needs: the mirror server, which it owns, and a borrowed pointer to
// the page's PokeApi, which must not be used after close().
struct Page {
    std::unique_ptr<mirror::Server> server;
    app::PokeApi* api = nullptr;

    // Brings the page up against the local mirror and runs frames until its list has loaded. The
    // API base is set before the scene loads, so the page's requests go to the mirror. On false
    // the server may already be running, so the caller still has to call close().
    bool open() {
        if (!std::filesystem::is_directory(GALARDEX_DEX_SOURCE)) return false;
        engine::log::setEcho(false);
        mirror::Options options;
        options.root = GALARDEX_DEX_SOURCE;
        server = std::make_unique<mirror::Server>(options);
        server->setLogSink([](const std::string&) {});
        if (!server->start().ok()) return false;
        engine::settings::setApiBase(server->base() + "/");
        engine::World::reset();
        engine::ui::install();
        engine::net::install();
        app::registerOnlineScene();
        engine::scenes::load("Online");
        api = app::PokeApi::api;
        auto until = Clock::now() + std::chrono::seconds(30);
        // Loading advances by running frames, so this loop drives it itself, with no pacing. The
        // 30 s limit ends the wait when the list never arrives.
        while (api && (api->pokemon.empty() || api->loading()) && Clock::now() < until)
            engine::World::frame(1.0f / 60);
        return api && !api->pokemon.empty();
    }
    // Also serves after a failed open(), where the server may be null. The world goes first, then
    // the pending requests, and the server they talk to last.
    void close() {
        engine::World::reset();
        engine::net::cancelAll();
        if (server) server->stop();
    }
};

void nextPokemonToDrawn(benchmark::State& state, bool paced) {
    Page page;
    if (!page.open()) {
        state.SkipWithError("the page did not load against the mirror (is the data source a folder?)");
        page.close();
        return;
    }
    const auto frameTime = std::chrono::microseconds(16667);
    long long frames = 0;
    for (auto _ : state) {
        page.api->NextPokemon();
        // The pacing deadline starts anew at each tap and then moves by fixed steps, so the time a
        // frame takes comes out of its wait: the third frame starts no earlier than 50 ms after
        // the tap.
        auto next = Clock::now();
        // The body runs before loading() is tested, so a tap counts at least one frame.
        do {
            if (paced) {
                next += frameTime;
                std::this_thread::sleep_until(next);
            }
            engine::World::frame(1.0f / 60);
            ++frames;
        } while (page.api->loading());
    }
    // Divided by the iterations: 120 frames over 40 taps would show as 3.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    page.close();
}

void BM_NextPokemonToDrawnPaced(benchmark::State& state) { nextPokemonToDrawn(state, true); }
void BM_NextPokemonToDrawnUnpaced(benchmark::State& state) { nextPokemonToDrawn(state, false); }

BENCHMARK(BM_NextPokemonToDrawnPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_NextPokemonToDrawnUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
