/*
 * Names the broken property on stderr, then aborts, never returning.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz.h"

namespace fuzz {

void broken(const char* what) {
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
