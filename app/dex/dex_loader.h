#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/dex/dex_records.h"
#include "app/dex/records.h"

// The data loader: the four packed files turned into records. No user interface; every
// failure is one log line naming the file and the place in it.
namespace app {

// A text file set on the store in the scene: its resource name (for the log) and its
// contents, null when the file is missing.
struct TextResource {
    std::string name;
    std::shared_ptr<const std::string> text;
    static TextResource load(const std::string& resourceName);
    static TextResource of(std::string name, std::string text);
};

// The four packed files, as the scene sets them on the store.
struct DexFiles {
    const TextResource& pokemonData;
    const TextResource& DetailsData;
    const TextResource& GalarData;
    const TextResource& AbData;
};

// Reads the four files into `out`: the national records 1 to 807 with their species
// details, then the regional index converted, the form records 10001 to 10157 and the
// ability effects; logs the national member count. The species' flavour texts are checked
// and left to map on their first flavors(). `galar` and `infoData` hold the regional
// index and the species details while they are read and are empty afterwards. False (and
// one error line) at the first missing or malformed part; what was read before it stays.
bool loadDex(const DexFiles& files, DexRecords& out, GalarDex& galar, std::vector<PokeSpecieData>& infoData);

// Reads the extras file into `out` (left empty on a failure, with one error line naming
// the file and what is wrong); the four files' records stand without it.
bool loadExtras(const TextResource& file, DexExtras& out);

// Appends one record per regional entry to `pokemon`, in order.
void convertGalarToNational(const std::vector<GalarPokemon>& galardex, std::vector<PokemonData>& pokemon);

}  // namespace app
