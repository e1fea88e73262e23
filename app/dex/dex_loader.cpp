/*
 * Turns the packed JSON files into dex records, logging an error line and returning false at the
 * first part that cannot be used. loadDex sorts the national file's members into slots by number,
 * joins each national record with the species details at the matching position, appends the
 * converted regional entries, then reads the forms and the ability effects and has the look-ups
 * rebuilt. loadExtras reads a further file by itself, so its failure leaves the other records as
 * they were.
 */
#include "app/dex/dex_loader.h"

#include <charconv>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/json/json.h"
#include "engine/text/collation.h"

namespace app {

namespace {

constexpr int kNationalCount = 807;
constexpr int kFirstForm = 10001;
constexpr int kLastForm = 10157;

// The member name as a number, when it is written in decimal without leading zeros.
std::optional<int> memberNumber(std::string_view key) {
    int n = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    if (ec != std::errc{} || end != key.data() + key.size() || key.empty()) return std::nullopt;
    // Gives each number a single spelling: "025" is refused, so it cannot compete with "25" for
    // the same slot.
    if (key.size() > 1 && key[0] == '0') return std::nullopt;
    // from_chars accepts a minus sign, so "-5" gets this far as a number.
    if (key[0] == '-' || key[0] == '+') return std::nullopt;
    return n;
}

bool parseFile(const TextResource& file, engine::json::Document& doc) {
    if (!file.text) {
        engine::log::error(file.name + ": the file is missing");
        return false;
    }
    if (const engine::Status parsed = engine::json::parse(*file.text, doc); !parsed.ok()) {
        engine::log::error(file.name + ": not valid JSON at byte " + std::to_string(parsed.error().offset) + ": " +
                           parsed.message());
        return false;
    }
    return true;
}

// `where` names the place in the file for the error line; it is only called on an error.
// Given the document `v` lies in, the members that can wait are left in it (json::Deferred).
template <class T, class Where>
bool mapValue(const TextResource& file, Where where, const engine::json::Value& v, T& out,
              const engine::json::KeptDocument& document = nullptr) {
    if (const engine::Status read = engine::json::read(v, out, document); !read.ok()) {
        std::string at = where();
        if (!read.error().field.empty()) at += (at.empty() ? "" : " ") + read.error().field;
        engine::log::error(file.name + ": " + (at.empty() ? "" : at + ": ") + read.message());
        return false;
    }
    return true;
}

// The regional index and the ability effects add to a list that stands without them: a file
// that lacks its array gets one line, and start-up goes on without what it would have given.
bool hasArray(const TextResource& file, const engine::json::Value& root, const char* key, const char* without) {
    // Callers put this before mapValue with &&: a missing array skips the mapping and loading goes
    // on, while an array that is present but malformed still fails the load.
    if (root[key].isArray()) return true;
    engine::log::error(file.name + ": no array \"" + key + "\"" + (root.isObject() ? "" : " (the file holds no object)") +
                       "; " + without);
    return false;
}

}  // namespace

TextResource TextResource::load(const std::string& resourceName) {
    return {resourceName, engine::resources::loadText(resourceName)};
}

TextResource TextResource::of(std::string name, std::string text) {
    return {std::move(name), std::make_shared<const std::string>(std::move(text))};
}

bool loadDex(const DexFiles& files, DexRecords& out, GalarDex& galar, std::vector<PokeSpecieData>& infoData) {
    std::vector<PokemonData>& pokemon = out.pokemon;
    std::vector<PokemonData>& formPokemon = out.formPokemon;
    engine::json::Document national;
    // Shared, unlike the other documents, because the species records keep hold of it for the
    // members they map later, after this function has returned.
    auto details = std::make_shared<engine::json::Document>();
    if (!parseFile(files.pokemonData, national)) return false;
    if (!parseFile(files.DetailsData, *details)) return false;

    engine::json::Document regional;
    galar = GalarDex{};
    if (!parseFile(files.GalarData, regional)) return false;
    if (hasArray(files.GalarData, regional.root(), "pokedex", "the list goes on without regional records") &&
        !mapValue(files.GalarData, [] { return std::string(); }, regional.root(), galar))
        return false;

    const engine::json::Value species = details->root()["pokemon-species"];
    if (!species.isArray()) {
        engine::log::error(files.DetailsData.name + ": no array \"pokemon-species\"");
        return false;
    }
    // The national records are paired with these by position, so infoData has to be empty on
    // entry; elements already there would shift the pairing.
    infoData.reserve(species.size());
    const engine::json::KeptDocument kept = details;
    std::size_t index = 0;
    for (engine::json::Value element : species.items()) {
        // index is copied here, before the increment, so an error names the zero-based place of
        // the element being read.
        const auto where = [index] { return "\"pokemon-species\"[" + std::to_string(index) + "]"; };
        ++index;
        PokeSpecieData info;
        if (!mapValue(files.DetailsData, where, element, info, kept)) return false;
        infoData.push_back(std::move(info));
    }

    const engine::json::Value members = national.root()["pokemon"];
    if (!members.isObject()) {
        engine::log::error(files.pokemonData.name + ": no object \"pokemon\"");
        return false;
    }
    engine::log::info(std::to_string(members.size()));

    // One pass over the members; the first member of each name counts, as a look-up would.
    std::vector<engine::json::Value> nationalSlots(kNationalCount + 1);
    // Slot 0 stands for 10001 and slot 156 for 10157, while the national slots use the number
    // itself and leave 0 unused.
    std::vector<engine::json::Value> formSlots(kLastForm - kFirstForm + 1);
    for (engine::json::Member member : members.members()) {
        const auto n = memberNumber(member.key);
        // Names that are no plain number are passed over without an error, and so are numbers in
        // neither range, such as 808.
        if (!n) continue;
        engine::json::Value* slot = nullptr;
        if (*n >= 1 && *n <= kNationalCount) slot = &nationalSlots[*n];
        if (*n >= kFirstForm && *n <= kLastForm) slot = &formSlots[*n - kFirstForm];
        if (slot && !slot->valid()) *slot = member.value;
    }

    pokemon.reserve(kNationalCount + galar.pokedex.size());
    for (int i = 1; i <= kNationalCount; ++i) {
        const std::string key = std::to_string(i);
        if (!nationalSlots[i].valid()) {
            engine::log::error(files.pokemonData.name + ": member \"" + key + "\" of \"pokemon\" is missing");
            return false;
        }
        // Species i takes element i - 1: number 1 uses infoData[0] and number 807 needs
        // infoData[806]. Further elements are dropped by the clear at the end.
        if (static_cast<std::size_t>(i - 1) >= infoData.size()) {
            engine::log::error(files.DetailsData.name + ": \"pokemon-species\" has " + std::to_string(infoData.size()) +
                               " elements, " + std::to_string(kNationalCount) + " are needed");
            return false;
        }
        PokemonData poke;
        const auto where = [&key] { return "member \"" + key + "\""; };
        if (!mapValue(files.pokemonData, where, nationalSlots[i], poke)) return false;
        poke.info = std::move(infoData[i - 1]);
        pokemon.push_back(std::move(poke));
    }

    // Runs after the national loop, so the regional records follow and, where an id occurs in
    // both, indexRecords() keeps the national one.
    convertGalarToNational(galar.pokedex, pokemon);
    galar.pokedex.clear();

    formPokemon.reserve(formSlots.size());
    for (int j = kFirstForm; j <= kLastForm; ++j) {
        const std::string key = std::to_string(j);
        if (!formSlots[j - kFirstForm].valid()) {
            engine::log::error(files.pokemonData.name + ": member \"" + key + "\" of \"pokemon\" is missing");
            return false;
        }
        PokemonData poke;
        const auto where = [&key] { return "member \"" + key + "\""; };
        if (!mapValue(files.pokemonData, where, formSlots[j - kFirstForm], poke)) return false;
        formPokemon.push_back(std::move(poke));
    }

    engine::json::Document effects;
    out.AbilityList = AbEffect{};
    if (!parseFile(files.AbData, effects)) return false;
    if (hasArray(files.AbData, effects.root(), "abilities", "abilities show no effect texts") &&
        !mapValue(files.AbData, [] { return std::string(); }, effects.root(), out.AbilityList))
        return false;

    infoData.clear();
    // Comes last because it stores positions in the finished lists. A failure above skips it, and
    // look-ups can then fall back on scanning the lists.
    out.indexRecords();
    return true;
}

bool loadExtras(const TextResource& file, DexExtras& out) {
    out = DexExtras{};
    engine::json::Document doc;
    if (!parseFile(file, doc)) return false;
    // Read into a local first. assign() checks it before changing `out`, so after the reset above
    // a failure at any stage leaves `out` empty.
    DexExtrasFile read;
    if (!mapValue(
            file, [] { return std::string(); }, doc.root(), read))
        return false;
    if (const engine::Status assigned = out.assign(std::move(read)); !assigned.ok()) {
        engine::log::error(file.name + ": " + assigned.message());
        return false;
    }
    return true;
}

void convertGalarToNational(const std::vector<GalarPokemon>& galardex, std::vector<PokemonData>& pokemon) {
    for (const GalarPokemon& g : galardex) {
        PokemonData p;
        p.id = g.id;
        p.N = engine::text::lowerCase(g.name);
        for (int value : g.base_stats) {
            StatsData stat;
            stat.bs = value;
            p.St.push_back(stat);
        }
        for (const std::string& a : g.abilities) {
            bool known = false;
            for (const AbilityData& have : p.Ab) known = known || have.n == a;
            if (known) continue;
            AbilityData ability;
            ability.n = a;
            // An id of 0 makes DexRecords::findEffect go by the name, through the extras.
            ability.id = 0;
            // Compared by text, not by position: "A", "B", "B" gives A and a hidden B, while "A",
            // "A" gives one entry marked hidden, which the check after the loop clears.
            ability.isH = a == g.abilities.back();
            p.Ab.push_back(std::move(ability));
        }
        // The last ability listed is the hidden one only beside others: a lone one is not hidden.
        if (p.Ab.size() == 1) p.Ab[0].isH = false;
        for (const std::string& t : g.types) {
            TypeData type;
            type.n = engine::text::lowerCase(t);
            p.T.push_back(std::move(type));
        }
        app::FlavorText flavor;
        flavor.v = "SW/SH";
        flavor.e = g.description;
        // The other species details stay at their defaults. With no varieties here, varietiesOf()
        // turns to the extras for these records.
        p.info = PokeSpecieData{};
        p.info.FTE.edit().push_back(std::move(flavor));
        pokemon.push_back(std::move(p));
    }
}

}  // namespace app
