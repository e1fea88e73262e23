#pragma once
// The changes the kill test's child writes, made the same from a seed in the child and in
// the test, and the test's own model of what they leave: a mark per monster.
#include <cstdint>
#include <map>
#include <vector>

#include "app/collection/marks.h"

namespace killtest {

// Batch k (from 0) of the run of this seed: one change, or a few in one transaction.
std::vector<std::vector<app::collection::Change>> batches(std::uint64_t seed, int count);

// Record id -> what its mark holds, written from the changes' meaning: a flag set or
// cleared, a note replaced; a mark with nothing set is none.
struct Model {
    struct Fields {
        bool caught = false, shiny = false, favourite = false;
        std::string note;
        bool operator==(const Fields&) const = default;
    };
    std::map<int, Fields> marks;
    void take(const app::collection::Change& change);
    bool operator==(const Model&) const = default;
};

Model modelOf(const app::collection::Collection& collection);

}  // namespace killtest
