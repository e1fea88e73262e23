#pragma once
// Counts a benchmark program's heap allocations: every operator new, and every allocation
// SDL, SDL_ttf and SDL_image make through SDL's allocator. Included by one file of a
// program; report() puts the allocations per iteration since mark() into the counters.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace benchalloc {

inline std::atomic<long> calls{0};
inline std::atomic<long> bytes{0};

inline void add(std::size_t n) {
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(static_cast<long>(n), std::memory_order_relaxed);
}

inline SDL_malloc_func sdlMalloc;
inline SDL_calloc_func sdlCalloc;
inline SDL_realloc_func sdlRealloc;
inline SDL_free_func sdlFree;

// Before anything of SDL's runs.
inline const bool sdlCounted = [] {
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    return SDL_SetMemoryFunctions([](size_t n) { return add(n), sdlMalloc(n); },
                                  [](size_t k, size_t n) { return add(k * n), sdlCalloc(k, n); },
                                  [](void* p, size_t n) { return add(n), sdlRealloc(p, n); }, sdlFree) == 0;
}();

struct Mark {
    long calls = 0, bytes = 0;
};
inline Mark mark() { return {calls.load(), bytes.load()}; }

inline void report(benchmark::State& state, const Mark& from) {
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["allocs"] = static_cast<double>(calls.load() - from.calls) / n;
    state.counters["allocKB"] = static_cast<double>(bytes.load() - from.bytes) / 1024.0 / n;
}

}  // namespace benchalloc

void* operator new(std::size_t n) {
    benchalloc::add(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
