/*
 * Finds records, forms, effects and varieties by id, turning to the extras where the packed
 * records have no answer. The two id maps hold list positions and are a shortcut over the lists,
 * which remain the authority.
 */
#include "app/dex/dex_records.h"

namespace app {

namespace {

const PokemonData* findIn(const std::vector<PokemonData>& records, const std::unordered_map<int, int>& byId, int id) {
    auto it = byId.find(id);
    // The stored position is tested against the list as it is now; if the list has changed since
    // indexRecords(), the scan below decides.
    if (it != byId.end() && it->second < static_cast<int>(records.size()) && records[it->second].id == id)
        return &records[it->second];
    for (const PokemonData& p : records)  // records added without indexRecords()
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace

void DexRecords::indexRecords() {
    pokemonById_.clear();
    formById_.clear();
    pokemonById_.reserve(pokemon.size());
    formById_.reserve(formPokemon.size());
    // try_emplace keeps the first position of a repeated id, the same record a scan would find.
    for (int k = 0; k < static_cast<int>(pokemon.size()); ++k) pokemonById_.try_emplace(pokemon[k].id, k);
    for (int k = 0; k < static_cast<int>(formPokemon.size()); ++k) formById_.try_emplace(formPokemon[k].id, k);
}

const PokemonData* DexRecords::findPokemon(int id) const { return findIn(pokemon, pokemonById_, id); }

const PokemonData* DexRecords::findForm(int id) const {
    if (const PokemonData* form = findIn(formPokemon, formById_, id)) return form;
    return extras.variety(id);
}

const AbEffectInfo* DexRecords::findEffect(int abilityId) const {
    for (const AbEffectInfo& entry : AbilityList.abilities)
        if (entry.id == abilityId) return &entry;
    return nullptr;
}

const std::vector<Forms>& DexRecords::varietiesOf(const PokemonData& species) const {
    if (!species.info.varieties.empty()) return species.info.varieties;
    const SpeciesExtra* extra = extras.species(species.id);
    // The result is a reference, so the fallback is the record's own empty list, not a temporary.
    return extra ? extra->v : species.info.varieties;
}

const AbEffectInfo* DexRecords::findEffect(const AbilityData& ability) const {
    if (ability.id != 0) return findEffect(ability.id);
    const int byName = extras.abilityId(ability.n);
    // abilityId() gives 0 for an unknown name and before the extras are read.
    return byName != 0 ? findEffect(byName) : nullptr;
}

}  // namespace app
