#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "app/dex/extras.h"
#include "app/dex/records.h"

namespace app {

// Every record the dex holds once the packed files are read: the national records with the
// regional ones after them, the form records and the ability effects, with look-ups by id.
struct DexRecords {
    std::vector<PokemonData> pokemon;
    std::vector<PokemonData> formPokemon;
    AbEffect AbilityList;
    // The fifth file, read after the list is up: empty (extras.loaded() false) until then.
    DexExtras extras;

    // The first record with this id in `pokemon` (or among the varieties: `formPokemon`,
    // then the extras' later ones), the first effect with this ability id; null when there
    // is none.
    const PokemonData* findPokemon(int id) const;
    const PokemonData* findForm(int id) const;
    const AbEffectInfo* findEffect(int abilityId) const;
    // The effect of an ability as a record holds it: by its id, or, for an id of 0 (the
    // regional records'), by its English name once the extras are read.
    const AbEffectInfo* findEffect(const AbilityData& ability) const;

    // The Galar games' side of a species (its Galar dex numbers, whether it is in
    // Sword/Shield); null before the extras are read and for a species they do not list.
    const SpeciesExtra* galarInfo(int speciesId) const { return extras.species(speciesId); }
    // The varieties of a species' record, the default first: its details', or for a
    // regional record the extras' (none before they are read).
    const std::vector<Forms>& varietiesOf(const PokemonData& species) const;
    // Rebuilds the look-ups after the lists were filled or changed from outside.
    void indexRecords();

private:
    std::unordered_map<int, int> pokemonById_;
    std::unordered_map<int, int> formById_;
};

}  // namespace app
