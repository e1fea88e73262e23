#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json/json.h"

namespace fs = std::filesystem;

namespace {

// Every species answer of the data tree, read into memory once so that only parsing is timed.
const std::vector<std::string>& speciesTexts() {
    // Filled on the first call and kept for the process, so the disk reads happen before a timed
    // loop starts.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        fs::path dir = fs::path(GALARDEX_DEX_SOURCE) / "api/v2/pokemon-species";
        // With the error code, a folder that cannot be opened gives an empty range instead of an
        // exception; the benchmarks then see no texts and skip.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            fs::path file = entry.path() / "index.json";
            if (entry.path().filename() == "index.json" || !fs::exists(file)) continue;
            std::ifstream in(file, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }();
    return texts;
}

// Parses every text once per iteration.
void parseEach(benchmark::State& state, const std::vector<std::string>& texts) {
    if (texts.empty()) {
        state.SkipWithError("no species files under " GALARDEX_DEX_SOURCE);
        return;
    }
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    // One document is reused for every text and iteration.
    engine::json::Document doc;
    for (auto _ : state) {
        for (const auto& t : texts) {
            auto err = engine::json::parse(t, doc);
            benchmark::DoNotOptimize(err);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["files"] = static_cast<double>(texts.size());
}

void BM_ParseSpeciesFiles(benchmark::State& state) { parseEach(state, speciesTexts()); }
BENCHMARK(BM_ParseSpeciesFiles)->Unit(benchmark::kMillisecond);

// Every species answer with its last comma gone: each is refused, and where its fault lies
// is found by walking the text up to it.
void BM_PlaceTheFaultInSpeciesFiles(benchmark::State& state) {
    // A copy, since the shared texts must stay intact for the other benchmarks.
    std::vector<std::string> broken = speciesTexts();
    // A space takes the comma's place, so the length and the byte count stay the same:
    // {"a":1,"b":2} becomes {"a":1 "b":2}. A text with no comma is left as it is.
    for (auto& t : broken)
        if (auto comma = t.rfind(','); comma != std::string::npos) t[comma] = ' ';
    parseEach(state, broken);
}
BENCHMARK(BM_PlaceTheFaultInSpeciesFiles)->Unit(benchmark::kMillisecond);

struct FlavorEntry {
    std::string flavor_text;
    struct Named {
        std::string name;
    } language, version;
};
struct Species {
    int id = 0;
    std::string name;
    std::vector<FlavorEntry> flavor_text_entries;
};

// Parse plus mapping onto records: what a reader of the service's answers pays.
void BM_ParseAndMapSpecies(benchmark::State& state) {
    const auto& texts = speciesTexts();
    if (texts.empty()) {
        state.SkipWithError("no species files under " GALARDEX_DEX_SOURCE);
        return;
    }
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    engine::json::Document doc;
    Species s;
    for (auto _ : state) {
        for (const auto& t : texts) {
            if (engine::json::parse(t, doc).ok()) benchmark::DoNotOptimize(engine::json::read(doc.root(), s));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseAndMapSpecies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
