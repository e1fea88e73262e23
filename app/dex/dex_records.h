#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "app/dex/records.h"

namespace app {

// Every record the dex holds once the packed files are read: the national records with the
// regional ones after them, the form records and the ability effects, with look-ups by id.
struct DexRecords {
    std::vector<PokemonData> pokemon;
    std::vector<PokemonData> formPokemon;
    AbEffect AbilityList;

    // The first record with this id in `pokemon` (or `formPokemon`), the first effect with
    // this ability id; null when there is none.
    const PokemonData* findPokemon(int id) const;
    const PokemonData* findForm(int id) const;
    const AbEffectInfo* findEffect(int abilityId) const;
    // Rebuilds the look-ups after the lists were filled or changed from outside.
    void indexRecords();

private:
    std::unordered_map<int, int> pokemonById_;
    std::unordered_map<int, int> formById_;
};

}  // namespace app
