/*
 * Replaces the program's global new and delete with malloc and free, and adds one to a shared
 * counter per request while the flag is on. The array forms pass on to the single-object forms,
 * which do the counting, so a request is counted once.
 */
#include "tests/support/alloc_counter.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace testsupport {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace testsupport

namespace {
void count() {
    // Relaxed order is enough for a tally: no increment is lost between threads, but it orders no
    // other memory.
    if (testsupport::counting.load(std::memory_order_relaxed))
        testsupport::allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void* operator new(std::size_t n) {
    count();
    // malloc(0) may return null, which would read as a failure here, so zero asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The library's temporary buffers (stable_sort) come through the nothrow forms.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    count();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
