/*
 * Holds the extras file and answers questions about it by id. assign() checks the file before it
 * touches the object, so a refused file leaves the previous contents in place; an accepted one
 * replaces them and builds the maps from ids to list positions. The getters go through those maps
 * and return pointers or views into the stored lists, which last until the next assign().
 * readEncounters() stands apart and decodes encounter rows from comma-separated numbers.
 */
#include "app/dex/extras.h"

#include <charconv>

namespace app {

namespace {

// Species numbers stay below the form numbers; a larger one in the file is a fault.
constexpr int kLastSpecies = 10000;

// Factors are in halves: 0 is no effect, 1 is x1/2, 2 is x1 and 4 is x2.
bool validFactor(int f) { return f == 0 || f == 1 || f == 2 || f == 4; }

}  // namespace

engine::Status DexExtras::assign(DexExtrasFile file) {
    const int moveCount = static_cast<int>(file.moves.size());
    const auto validMove = [moveCount](int index) { return index >= 0 && index < moveCount; };

    if (file.chart.size() != typeNameCount) {
        return engine::Error("\"chart\" has " + std::to_string(file.chart.size()) + " rows, not " +
                             std::to_string(typeNameCount));
    }
    // factor() indexes rows and columns without looking at their size, so each row's length is
    // checked here.
    for (std::size_t a = 0; a < file.chart.size(); ++a) {
        const auto& row = file.chart[a];
        bool ok = row.size() == typeNameCount;
        for (int f : row) ok = ok && validFactor(f);
        if (!ok) {
            return engine::Error("\"chart\"[" + std::to_string(a) + "] is not 18 factors of 0, 1, 2 or 4");
        }
    }
    for (std::size_t c = 0; c < file.chains.size(); ++c) {
        const auto& members = file.chains[c].m;
        // The first member must have f = -1 and each later one an index below its own, which rules
        // out loops. The f values -1, 0, 0, 1 pass; -1, 2 fails at member 1. An empty chain
        // passes.
        for (std::size_t k = 0; k < members.size(); ++k)
            if (members[k].f < -1 || members[k].f >= static_cast<int>(k) || (k == 0) != (members[k].f == -1)) {
                return engine::Error("\"chains\"[" + std::to_string(c) + "] member " + std::to_string(k) +
                                     " does not evolve from a member before it");
            }
    }
    for (const Learnset& l : file.learnsets) {
        // L holds pairs with the move index second, so its length must be even and positions 1, 3,
        // 5 and so on are checked. With 5 moves, 1,0,7,4 passes and 1,5 fails.
        bool ok = l.L.size() % 2 == 0;
        for (std::size_t k = 1; k < l.L.size(); k += 2) ok = ok && validMove(l.L[k]);
        for (const auto* group : {&l.M, &l.E, &l.T})
            for (int m : *group) ok = ok && validMove(m);
        if (!ok) {
            return engine::Error("the learnset of " + std::to_string(l.id) + " names a move outside \"moves\"");
        }
    }
    for (std::size_t k = 0; k < file.pokemon.size(); ++k)
        if (file.pokemon[k].ch < -1 || file.pokemon[k].ch >= static_cast<int>(file.chains.size())) {
            return engine::Error("\"pokemon\"[" + std::to_string(k) + "] has a chain outside \"chains\"");
        }
    std::vector<int> speciesAt;
    for (std::size_t k = 0; k < file.species.size(); ++k) {
        const SpeciesExtra& s = file.species[k];
        // Must come before the resize below: the id sizes and indexes speciesAt, so a negative or
        // huge one has to be stopped here.
        if (s.id < 1 || s.id > kLastSpecies || s.ch < -1 || s.ch >= static_cast<int>(file.chains.size())) {
            return engine::Error("\"species\"[" + std::to_string(k) +
                                 "] has no species number or a chain outside \"chains\"");
        }
        // Grows to the largest id seen, with -1 in the gaps: ids 3 and 5 as the first two elements
        // give -1, -1, -1, 0, -1, 1. A repeated id keeps its first element.
        if (static_cast<int>(speciesAt.size()) <= s.id) speciesAt.resize(s.id + 1, -1);
        if (speciesAt[s.id] < 0) speciesAt[s.id] = static_cast<int>(k);
    }

    *this = DexExtras{};
    speciesAt_ = std::move(speciesAt);
    for (std::size_t k = 0; k < file.learnsets.size(); ++k)
        learnsetById_.try_emplace(file.learnsets[k].id, static_cast<int>(k));
    for (const AbilityName& a : file.abilities) abilityByName_.try_emplace(a.n, a.id);
    varieties_.reserve(file.varieties.size());
    for (VarietyRecord& v : file.varieties) {
        PokemonData p;
        p.id = v.id;
        p.N = std::move(v.N);
        p.Ab = std::move(v.Ab);
        p.St = std::move(v.St);
        p.T = std::move(v.T);
        varietyById_.try_emplace(p.id, static_cast<int>(varieties_.size()));
        varieties_.push_back(std::move(p));
    }
    file.varieties.clear();
    file_ = std::move(file);
    for (std::size_t k = 0; k < file_.pokemon.size(); ++k) pokemonById_.try_emplace(file_.pokemon[k].id, static_cast<int>(k));
    // These point into file_, so the loop over them has to come after the move that fills it.
    const std::pair<const std::vector<NamedId>*, std::unordered_map<int, int>*> names[] = {
        {&file_.eggGroups, &eggGroupNames_},
        {&file_.growthRates, &growthRateNames_},
        {&file_.areas, &areaNames_},
        {&file_.methods, &methodNames_},
        {&file_.conditions, &conditionNames_}};
    for (auto [list, byId] : names)
        for (std::size_t k = 0; k < list->size(); ++k) byId->try_emplace((*list)[k].id, static_cast<int>(k));
    loaded_ = true;
    return {};
}

const SpeciesExtra* DexExtras::species(int speciesId) const {
    if (speciesId < 0 || speciesId >= static_cast<int>(speciesAt_.size()) || speciesAt_[speciesId] < 0) return nullptr;
    return &file_.species[speciesAt_[speciesId]];
}

const EvolutionChain* DexExtras::chainOf(int speciesId) const {
    const SpeciesExtra* s = species(speciesId);
    return s && s->ch >= 0 ? &file_.chains[s->ch] : nullptr;
}

const Learnset* DexExtras::learnset(int pokemonId) const {
    auto it = learnsetById_.find(pokemonId);
    return it == learnsetById_.end() ? nullptr : &file_.learnsets[it->second];
}

const MoveData* DexExtras::move(int index) const {
    return index >= 0 && index < static_cast<int>(file_.moves.size()) ? &file_.moves[index] : nullptr;
}

int DexExtras::abilityId(std::string_view englishName) const {
    auto it = abilityByName_.find(std::string(englishName));
    return it == abilityByName_.end() ? 0 : it->second;
}

const PokemonData* DexExtras::variety(int pokemonId) const {
    auto it = varietyById_.find(pokemonId);
    return it == varietyById_.end() ? nullptr : &varieties_[it->second];
}

const PokemonExtra* DexExtras::pokemon(int pokemonId) const {
    auto it = pokemonById_.find(pokemonId);
    return it == pokemonById_.end() ? nullptr : &file_.pokemon[it->second];
}

const EvolutionChain* DexExtras::chain(int index) const {
    return index >= 0 && index < static_cast<int>(file_.chains.size()) ? &file_.chains[index] : nullptr;
}

bool DexExtras::inGames(int pokemonId, int speciesId) const {
    // A form with an entry of its own answers for itself; a form without one goes by its species.
    if (pokemonId != speciesId)
        if (const PokemonExtra* p = pokemon(pokemonId)) return p->sw;
    const SpeciesExtra* s = species(speciesId);
    return s && s->sw;
}

const EvolutionChain* DexExtras::chainFor(int pokemonId, int speciesId) const {
    // The record's own chain comes first; a ch of -1 means none and leads to the species' chain.
    if (const PokemonExtra* p = pokemon(pokemonId); p && p->ch >= 0) return chain(p->ch);
    return chainOf(speciesId);
}

// Each row is v, m, lo, hi, c, then a counted list for a, then the number of lists in k, each with
// its own count. The text 1,2,3,4,100,1,9,1,2,5,6 gives v 1, m 2, lo 3, hi 4, c 100, a {9} and k
// {{5, 6}}.
std::vector<Encounter> readEncounters(std::string_view text) {
    std::vector<int> numbers;
    for (std::size_t at = 0; at < text.size();) {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), v);
        if (ec != std::errc{}) break;
        numbers.push_back(v);
        at = static_cast<std::size_t>(end - text.data());
        // Reading ends at the first separator that is not a comma and keeps the numbers so far:
        // 1,2;3 gives 1 and 2.
        if (at < text.size() && text[at] != ',') break;
        ++at;
    }
    std::vector<Encounter> rows;
    std::size_t at = 0;
    const std::size_t n = numbers.size();
    // A count that is negative or runs past the end ends the list there.
    const auto count = [&](std::size_t& out) {
        // at >= n is tested first because n - at - 1 is unsigned and would wrap. The number of
        // lists passes the same test, since each list takes up at least one number, its own count.
        if (at >= n || numbers[at] < 0 || static_cast<std::size_t>(numbers[at]) > n - at - 1) return false;
        out = static_cast<std::size_t>(numbers[at++]);
        return true;
    };
    const auto take = [&](std::vector<int>& into) {
        std::size_t c = 0;
        if (!count(c)) return false;
        into.assign(numbers.begin() + static_cast<std::ptrdiff_t>(at), numbers.begin() + static_cast<std::ptrdiff_t>(at + c));
        at += c;
        return true;
    };
    // Seven numbers make the shortest row: five fields and two counts of zero.
    while (n - at >= 7) {
        Encounter e;
        e.v = numbers[at];
        e.m = numbers[at + 1];
        e.lo = numbers[at + 2];
        e.hi = numbers[at + 3];
        e.c = numbers[at + 4];
        at += 5;
        std::size_t lists = 0;
        if (!take(e.a) || !count(lists)) break;
        bool whole = true;
        for (std::size_t k = 0; k < lists && whole; ++k) whole = take(e.k.emplace_back());
        // A row cut short is dropped whole; the rows before it are still returned.
        if (!whole) break;
        rows.push_back(std::move(e));
    }
    return rows;
}

namespace {
std::string_view nameIn(const std::vector<NamedId>& list, const std::unordered_map<int, int>& at, int id) {
    auto it = at.find(id);
    return it == at.end() ? std::string_view() : std::string_view(list[it->second].n);
}
}  // namespace

std::string_view DexExtras::eggGroupName(int id) const { return nameIn(file_.eggGroups, eggGroupNames_, id); }
std::string_view DexExtras::growthRateName(int id) const { return nameIn(file_.growthRates, growthRateNames_, id); }
std::string_view DexExtras::areaName(int id) const { return nameIn(file_.areas, areaNames_, id); }
std::string_view DexExtras::methodName(int id) const { return nameIn(file_.methods, methodNames_, id); }
std::string_view DexExtras::conditionName(int id) const { return nameIn(file_.conditions, conditionNames_, id); }

int DexExtras::factor(TypeName attacking, TypeName defending) const {
    const int a = static_cast<int>(attacking), d = static_cast<int>(defending);
    // 2 is the neutral factor, so before the file is read each matchup comes out as x1.
    if (!loaded_ || a < 0 || a >= typeNameCount || d < 0 || d >= typeNameCount) return 2;
    return file_.chart[a][d];
}

DamageFactors DexExtras::matchups(const std::vector<TypeData>& defending) const {
    DamageFactors out{};
    for (int a = 0; a < typeNameCount; ++a) {
        int times = 4;  // x1, in quarters
        int types = 0;
        for (const TypeData& t : defending) {
            const auto d = typeNameFromText(t.n);
            // Names that are no known type are skipped without using up one of the two places.
            if (!d || types == 2) continue;
            // A factor in halves times quarters, divided by 2, stays in quarters: factors 4 and 4
            // give 4, 8, 16 (x4), and 1 and 1 give 4, 2, 1 (x1/4). With two types at most, the
            // division is exact.
            times = times * factor(static_cast<TypeName>(a), *d) / 2;
            ++types;
        }
        out[a] = times;
    }
    return out;
}

}  // namespace app
