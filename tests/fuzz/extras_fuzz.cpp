// The extras file as the dex store reads it, and what the page draws from it: the look-ups
// the panels make (chains, learnsets and their rows, the matchups of every type pair, the
// Galar numbers) run over whatever the file held, once it loaded.
#include "app/dex/dex_loader.h"
#include "app/entry/galar_numbers.h"
#include "app/entry/matchups_panel.h"
#include "app/entry/moves_panel.h"
#include "engine/core/log.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app::DexExtras extras;
    const bool loaded = app::loadExtras(app::TextResource::of("Data/DexExtras", std::string(fuzz::text(data, size))), extras);
    // Empties the log after each load, so that messages do not pile up over the many inputs one
    // process runs.
    engine::log::clear();
    // Checked before the early return, so a refused load that leaves the extras marked as loaded
    // is caught as well as the reverse.
    if (loaded != extras.loaded()) fuzz::broken("a load that says otherwise than its result");
    if (!loaded) return 0;

    // Ordered pairs: two types are tried both ways round, and a == d gives a list that names the
    // same type twice.
    for (int a = 0; a < app::typeNameCount; ++a)
        for (int d = 0; d < app::typeNameCount; ++d) {
            const std::vector<app::TypeData> types{{std::string(app::typeNames[a])}, {std::string(app::typeNames[d])}};
            // Zero and the powers of two up to 16 pass; a 3 or a 32 breaks the harness.
            for (int q : extras.matchups(types))
                if (q != 0 && q != 1 && q != 2 && q != 4 && q != 8 && q != 16) fuzz::broken("a matchup no chart gives");
        }
    // Ids are probed blindly, 0 included; one the file does not hold comes back null and is passed
    // over.
    for (int id = 0; id <= 1000; ++id) {
        if (const app::SpeciesExtra* s = extras.species(id)) (void)app::galarNumberTexts(*s);
        // Member k has to name an earlier member in f: for k = 2 that is 0 or 1, while -1 or 2
        // breaks. Following f therefore goes strictly down and ends at member 0, which is exempt.
        if (const app::EvolutionChain* chain = extras.chainOf(id))
            for (std::size_t k = 1; k < chain->m.size(); ++k)
                if (chain->m[k].f < 0 || chain->m[k].f >= static_cast<int>(k)) fuzz::broken("a member before the one it evolves from");
        const app::Learnset* learnset = extras.learnset(id);
        if (!learnset) continue;
        for (int g = 0; g < app::kMoveGroupCount; ++g)
            for (const app::MoveRow& row : app::moveRows(extras, *learnset, static_cast<app::MoveGroup>(g))) {
                // Has to come before moveRowTexts, which is handed the same row.
                if (!row.move) fuzz::broken("a learnset row without its move");
                (void)app::moveRowTexts(row);
            }
    }
    for (const app::PokemonData& v : extras.varieties()) (void)app::abilityMatchupNotes(v);
    // The range runs past 10000 to take in form ids such as 10001.
    for (int id = 0; id <= 11000; ++id) {
        const app::PokemonExtra* p = extras.pokemon(id);
        if (!p) continue;
        if (const app::EvolutionChain* chain = extras.chainFor(id, id))
            for (std::size_t k = 1; k < chain->m.size(); ++k)
                if (chain->m[k].f < 0 || chain->m[k].f >= static_cast<int>(k)) fuzz::broken("a member before the one it evolves from");
        // Area, condition and method numbers come straight from the input, so the name look-ups
        // must cope with numbers that have no name; only their surviving the call is tested.
        for (const app::Encounter& e : app::readEncounters(p->en)) {
            for (int area : e.a) (void)extras.areaName(area);
            for (const auto& list : e.k)
                for (int value : list) (void)extras.conditionName(value);
            (void)extras.methodName(e.m);
        }
    }
    return 0;
}
