// The kill test's child: writes the batches of a seed through the store, and prints
// "ready" once the store is open, then "c N" once batch N (from 1) is reported committed,
// until it is killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/collection/store.h"
#include "tests/collection/kill_changes.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: collection_kill_child FILE SEED COUNT\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const int count = std::atoi(argv[3]);
    app::collection::Store store(argv[1]);
    // The parent's clock for the kill starts here, so a slow start (a sanitizer build) does
    // not move every kill before the first batch.
    std::printf("ready\n");
    std::fflush(stdout);
    std::uint64_t told = 0;
    auto tell = [&] {
        const std::uint64_t now = store.committed();
        if (now == told) return;
        told = now;
        std::printf("c %llu\n", static_cast<unsigned long long>(now));
        std::fflush(stdout);
    };
    int k = 0;
    for (auto& batch : killtest::batches(seed, count)) {
        store.submit(std::move(batch));
        ++k;
        // Now and then it waits for the batch, else it runs ahead of the writer.
        if (k % 3 == 0)
            while (store.committed() < static_cast<std::uint64_t>(k)) {
                tell();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        tell();
    }
    store.settle(60);
    tell();
    return 0;
}
