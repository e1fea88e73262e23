// The player's data: opening a file of 10,000 marks (budget 5 ms, on the writer's thread,
// off the start-up path), a mark as the frame makes it (budget 0.2 ms: it is applied and
// handed to the writer), and a commit as the writer makes it (WAL, synchronous=FULL: what
// the disk takes to keep it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/collection/database.h"
#include "app/collection/store.h"

namespace {

namespace fs = std::filesystem;
using namespace app::collection;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("collection-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file with `marks` marks over a few collections, notes on a tenth of them.
fs::path fileWith(int marks) {
    const fs::path file = scratch("marks" + std::to_string(marks)) / "collection.db";
    Database::Opened opened = Database::open(file);
    std::vector<Change> all;
    for (std::int64_t c = 2; c <= 10; ++c)
        all.push_back({.kind = Change::Kind::AddCollection, .collection = c, .text = "Run " + std::to_string(c)});
    for (int k = 0; k < marks; ++k) {
        const std::int64_t c = 1 + k % 10;
        const int id = 1 + (k / 10) % 1200;
        all.push_back({.field = MarkField::Caught, .flag = true, .pokemon = id, .collection = c, .at = 1767225600});
        if (k % 10 == 0)
            all.push_back({.field = MarkField::Note,
                           .pokemon = id,
                           .collection = c,
                           .at = 1767225600,
                           .text = "caught near the lake"});
    }
    if (opened.db) opened.db->write(all);
    return file;
}

void OpenWith10000Marks(benchmark::State& state) {
    const fs::path file = fileWith(10000);
    std::size_t read = 0;
    for (auto _ : state) {
        Database::Opened opened = Database::open(file);
        const UserData data = opened.db->load();
        read = 0;
        for (const Collection& c : data.collections) read += c.marks.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["marks"] = static_cast<double>(read);
}
BENCHMARK(OpenWith10000Marks)->Unit(benchmark::kMillisecond);

// The store made and its file read on the writer's thread, until the frame has it.
void StoreReadyWith10000Marks(benchmark::State& state) {
    const fs::path file = fileWith(10000);
    for (auto _ : state) {
        Store store(file.string());
        store.settle(10);
        benchmark::DoNotOptimize(store.loaded());
    }
}
BENCHMARK(StoreReadyWith10000Marks)->Unit(benchmark::kMillisecond);

// What a tap on a mark control costs the frame: the change applied and handed on.
void MarkOnTheFrame(benchmark::State& state) {
    const fs::path file = fileWith(10000);
    Store store(file.string());
    store.settle(10);
    int id = 0;
    for (auto _ : state) {
        id = id % 1200 + 1;
        store.setMark(id, MarkField::Favourite, (id & 1) != 0);
        store.pump();
    }
    store.settle(60);
}
BENCHMARK(MarkOnTheFrame)->Unit(benchmark::kMicrosecond);

// One change committed, as the writer does it.
void CommitOneChange(benchmark::State& state) {
    const fs::path file = fileWith(10000);
    Database::Opened opened = Database::open(file);
    int id = 0;
    for (auto _ : state) {
        id = id % 1200 + 1;
        const Change c{.field = MarkField::Shiny, .flag = (id & 1) != 0, .pokemon = id, .at = 1767225600};
        opened.db->write(std::span<const Change>(&c, 1));
    }
}
BENCHMARK(CommitOneChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
