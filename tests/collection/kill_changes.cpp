/*
 * Turns a seed into a repeatable list of change batches, and folds changes into a plain map of
 * marks. The test replays the batches through take and compares the result with modelOf on what
 * the file held, so both keep one rule: a mark equal to a default Fields has no entry.
 */
#include "tests/collection/kill_changes.h"

#include <random>
#include <string>

namespace killtest {

using app::collection::Change;
using app::collection::MarkField;

std::vector<std::vector<Change>> batches(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    // A plain modulo over the engine's raw output gives the same numbers in both processes. Every
    // call moves the sequence on, so adding or reordering draws changes all later batches.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    std::vector<std::vector<Change>> out(count);
    for (auto& batch : out) {
        const int size = below(4) == 0 ? 2 + below(6) : 1;
        for (int k = 0; k < size; ++k) {
            Change c;
            c.pokemon = 1 + below(40);
            c.field = static_cast<MarkField>(below(4));
            c.flag = below(3) != 0;
            if (c.field == MarkField::Note) c.text = below(4) == 0 ? "" : "note " + std::to_string(random() % 100000);
            c.at = 1000 + below(1000);
            batch.push_back(std::move(c));
        }
    }
    return out;
}

void Model::take(const Change& change) {
    Fields& f = marks[change.pokemon];
    switch (change.field) {
        case MarkField::Caught: f.caught = change.flag; break;
        case MarkField::Shiny: f.shiny = change.flag; break;
        case MarkField::Favourite: f.favourite = change.flag; break;
        case MarkField::Note: f.note = change.text; break;
    }
    if (f == Fields{}) marks.erase(change.pokemon);
}

Model modelOf(const app::collection::Collection& collection) {
    Model m;
    for (const auto& [id, mark] : collection.marks) {
        Model::Fields f{mark.caught, mark.shiny, mark.favourite, mark.note};
        if (!(f == Model::Fields{})) m.marks[id] = f;
    }
    return m;
}

}  // namespace killtest
