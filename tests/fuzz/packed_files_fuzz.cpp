// The four packed data files as the dex store reads them. An input holds up to four parts,
// separated by a line "%%": the national data, the species details, the regional index and
// the ability effects. Each part is mapped onto its records on its own (so that a fault in
// one file is reached without the others being whole), then the store's start-up load runs
// on the four together.
#include <array>

#include "app/dex/records.h"
#include "app/store/poke_data_from_json.h"
#include "engine/core/log.h"
#include "engine/json/json.h"
#include "tests/fuzz/fuzz.h"

namespace json = engine::json;

namespace {

constexpr std::string_view kSeparator = "\n%%\n";

std::array<std::string, 4> split(std::string_view in) {
    std::array<std::string, 4> parts;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t cut = k + 1 < parts.size() ? in.find(kSeparator) : std::string_view::npos;
        parts[k].assign(in.substr(0, cut));
        if (cut == std::string_view::npos) break;
        in.remove_prefix(cut + kSeparator.size());
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::array<std::string, 4> parts = split(fuzz::text(data, size));

    json::Document doc;
    if (json::parse(parts[0], doc).ok())
        for (json::Member m : doc.root()["pokemon"].members()) {
            app::PokemonData p;
            (void)json::read(m.value, p);
        }
    if (json::parse(parts[1], doc).ok())
        for (json::Value v : doc.root()["pokemon-species"].items()) {
            app::PokeSpecieData s;
            (void)json::read(v, s);
        }
    app::GalarDex galar;
    (void)json::fromText(parts[2], galar);
    app::AbEffect effects;
    (void)json::fromText(parts[3], effects);

    app::PokeDataFromJSON store;  // not in a scene: the load touches only its data
    store.ConvertGalarToNational(galar.pokedex);
    store.pokemon.clear();
    store.pokemonData = app::TextResource::of("Data/pokemonData", parts[0]);
    store.DetailsData = app::TextResource::of("Data/DetailsData", parts[1]);
    store.GalarData = app::TextResource::of("Data/GalarData", parts[2]);
    store.AbData = app::TextResource::of("Data/AbData", parts[3]);
    if (store.GetAllPokemon() && store.formPokemon.size() != 157) fuzz::broken("a load without every form record");
    for (const app::PokemonData& p : store.pokemon) (void)p.info.flavors();  // the texts left for the page
    engine::log::clear();
    return 0;
}
