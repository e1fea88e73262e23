#pragma once
// Counts the allocations made through operator new, in every form and on every thread,
// while `counting` is on. A program that links test_alloc_counter has the operators
// replaced; it is a program of its own, as the replacement holds for the whole program.
#include <atomic>

namespace testsupport {

extern std::atomic<bool> counting;
extern std::atomic<long> allocations;

// Counts while it lives.
struct Counted {
    Counted() { counting = true; }
    ~Counted() { counting = false; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

}  // namespace testsupport
