/*
 * Opens the player's collection store for the app and carries its data to and from files for the
 * command line. Export waits for the store to load, then writes CSV or JSON by the file's ending.
 * Import reads the file and checks it against the dex's record ids before it opens the store, then
 * submits a plan of changes and waits for them to settle. A failure is logged with its reason and
 * becomes the exit code.
 */
#include "app/store/user_data.h"

#include <ctime>
#include <unordered_map>

#include "app/collection/transfer.h"
#include "app/dex/dex_loader.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/user_data.h"

namespace app {

namespace {

// How long the command line waits for the file.
constexpr double kSettleSeconds = 30;

// Every record's id and name: the monsters, their forms and the later varieties.
struct RecordNames {
    std::unordered_map<int, std::string> names;
    // Stays false when the four main files do not load; the extras have no say in it.
    bool read = false;
};

RecordNames readRecords() {
    RecordNames out;
    DexRecords records;
    GalarDex galar;
    std::vector<PokeSpecieData> info;
    const TextResource pokemon = TextResource::load("Data/pokemonData"),
                       details = TextResource::load("Data/DetailsData"),
                       galarFile = TextResource::load("Data/GalarData"), ab = TextResource::load("Data/AbData");
    if (!loadDex({pokemon, details, galarFile, ab}, records, galar, info)) return out;
    // The extras are optional: without them the later varieties are absent from the names, so
    // import does not know their ids.
    if (const TextResource extras = TextResource::load("Data/DexExtras"); extras.text)
        loadExtras(extras, records.extras);
    // emplace keeps the name already there, so for an id met twice a monster's name wins over a
    // form's, and a form's over a variety's.
    for (const PokemonData& p : records.pokemon) out.names.emplace(p.id, p.N);
    for (const PokemonData& p : records.formPokemon) out.names.emplace(p.id, p.N);
    for (const PokemonData& p : records.extras.varieties()) out.names.emplace(p.id, p.N);
    out.read = true;
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size is tested first because the subtraction would wrap round for a string shorter than
    // the tail. Case counts: ".CSV" does not match ".csv".
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string collectionFile() { return engine::userdata::dir() + "/collection.db"; }

std::unique_ptr<collection::Store> openUserStore() {
    engine::userdata::mount();
#ifdef __EMSCRIPTEN__
    constexpr auto writer = collection::Store::Writer::Pump;
#else
    constexpr auto writer = collection::Store::Writer::Thread;
#endif
    return std::make_unique<collection::Store>(collectionFile(), writer);
}

int exportUserData(const std::string& file) {
    collection::Store store(collectionFile());
    // Both tests are needed: a store that has settled without loading must not be exported as if
    // the player had no marks.
    if (!store.settle(kSettleSeconds) || !store.loaded()) {
        engine::log::error("Cannot read the player's data in " + collectionFile() + ": " + store.status().fault);
        return 1;
    }
    std::string text;
    if (endsWith(file, ".csv")) {
        // Only the CSV carries names, so the dex is not read for JSON. An id without a record gets
        // an empty name.
        const RecordNames records = readRecords();
        text = collection::exportCsv(store.data(), [&](int id) {
            const auto it = records.names.find(id);
            return it == records.names.end() ? std::string() : it->second;
        });
    } else {
        text = collection::exportJson(store.data(), static_cast<std::int64_t>(std::time(nullptr)));
    }
    if (const engine::Status written = engine::files::writeWhole(file, text); !written.ok()) {
        engine::log::error("Cannot write " + file + ": " + written.message());
        return 1;
    }
    std::size_t marks = 0;
    for (const collection::Collection& c : store.data().collections) marks += c.marks.size();
    const std::size_t collections = store.data().collections.size();
    engine::log::info("Exported " + std::to_string(collections) +
                      (collections == 1 ? " collection with " : " collections with ") + std::to_string(marks) +
                      (marks == 1 ? " mark to " : " marks to ") + file);
    return 0;
}

int importUserData(const std::string& file, bool replace) {
    const engine::Result<std::string> read = engine::files::readRegular(file, collection::kImportCap);
    if (!read.ok()) {
        engine::log::error("Cannot import " + file + ": " + read.message());
        return 2;
    }
    const RecordNames records = readRecords();
    if (!records.read) {
        engine::log::error("Cannot import " + file + ": the dex's records cannot be read to check it");
        return 1;
    }
    collection::UserData incoming;
    // readImport gives back an error or nothing, so the branch is the refusal. The store is not
    // open yet, and a refused file leaves the player's data as it was.
    if (const auto error = collection::readImport(
            *read, [&](int id) { return records.names.count(id) > 0; }, incoming)) {
        engine::log::error("Cannot import " + file + ": " + error->text() + "; nothing changed");
        return 2;
    }
    collection::Store store(collectionFile());
    if (!store.settle(kSettleSeconds) || !store.loaded()) {
        engine::log::error("Cannot read the player's data in " + collectionFile() + ": " + store.status().fault);
        return 1;
    }
    // The plan is worked out against the stored data, so it has to come after the load has
    // settled.
    collection::ImportPlan plan = collection::planImport(
        store.data(), incoming, replace ? collection::ImportMode::Replace : collection::ImportMode::Merge);
    engine::log::info("Importing " + file + (replace ? " (replacing): " : " (merging): ") + plan.summary());
    // The changes are moved out of the plan here, which is why its summary is logged first.
    store.submit(std::move(plan.changes));
    if (!store.settle(kSettleSeconds)) {
        engine::log::error("Cannot save the import: " + store.status().fault);
        return 1;
    }
    return 0;
}

}  // namespace app
