#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/dex/records.h"
#include "engine/json/json.h"

// The dex extras: what the four packed files do not carry, in a fifth file of dexbuild's
// ("Data/DexExtras.json", its keys in the README): the type chart, the moves and the
// Sword/Shield learnsets, the evolution chains, the Galar dex numbers, the English names
// of the abilities, the records of the later varieties (pokemon 10158 on), breeding and
// training data, and where each pokemon is met in Sword/Shield. The app reads
// it after the list is up. Field names are the file's keys.
namespace app {

// A species in the Galar games: its numbers in the three Galar dexes (0 where a dex does
// not list it), whether it is in Sword/Shield at all (it has a learnset there), its
// evolution chain (an index into "chains", -1 for none) and, for a regional species (whose
// packed record has no details), its varieties, the default first.
struct SpeciesExtra {
    int id = 0;
    int g = 0;   // Galar
    int ia = 0;  // Isle of Armor
    int ct = 0;  // Crown Tundra
    bool sw = false;
    int ch = -1;
    std::vector<Forms> v;
    // Breeding and training: egg groups (ids into "eggGroups"), growth rate (an id into
    // "growthRates", 0 for none), egg cycles, base friendship and catch rate (-1 where the
    // data has none), and the share of females in eighths (-1 genderless, -2 unknown).
    std::vector<int> eg;
    int gr = 0;
    int hc = -1;
    int bh = -1;
    int cr = -1;
    int gd = -2;
};

// Where a pokemon is met in Sword/Shield: in versions `v` (VersionBits), in the location
// areas `a`, by method `m`, at levels `lo` to `hi`, with the chance `c` (in percent); under
// the conditions `k`, each a list of condition values of which one holds (weather: fog or
// rain), all lists at once. The file holds a pokemon's rows as one text of numbers split by
// commas (a row: v, m, lo, hi, c, the count of areas and the areas, the count of lists and
// each list as its count and values), read when its page asks: the thousands of rows cost
// the start-up one copy of a text.
struct Encounter {
    int v = 0;
    int m = 0;
    int lo = 0;
    int hi = 0;
    int c = 0;
    std::vector<int> a;
    std::vector<std::vector<int>> k;
};

// The Sword/Shield versions, a bit each, as "v" holds them.
enum VersionBits : int {
    kSword = 1,
    kShield = 2,
    kIsleOfArmorSword = 4,
    kIsleOfArmorShield = 8,
    kCrownTundraSword = 16,
    kCrownTundraShield = 32
};

// A pokemon (a species' default variety or a form): height in decimetres, weight in
// hectograms, its EV yield (six numbers in the order of the stats), whether it is in
// Sword/Shield, the chain its page shows (-1: its species') and where it is met there
// (the rows of Encounter as numbers).
struct PokemonExtra {
    int id = 0;
    int h = 0;
    int w = 0;
    std::vector<int> ev;
    bool sw = false;
    int ch = -1;
    std::string en;
};

// The rows of a pokemon's "en"; what does not hold together ends the list (dexbuild writes them).
std::vector<Encounter> readEncounters(std::string_view numbers);


// A name of the data by its id: egg groups, growth rates, location areas, encounter
// methods and condition values, in English.
struct NamedId {
    int id = 0;
    std::string n;
};

// One member of a chain: its species (or one of its forms), the member it evolves from (an index into the same
// chain, -1 for the first) and how, in words ("Level 16", "Use Water Stone").
struct ChainMember {
    int s = 0;
    int p = 0;  // the variety shown, a pokemon id; 0 for the species' default (a regional form's chain)
    int f = -1;
    std::string m;
};

// The members in the order of the tree, each after the one it evolves from: a branch's
// members stand side by side in that order.
struct EvolutionChain {
    std::vector<ChainMember> m;
    std::string n;  // what the page says of the chain instead of "It does not evolve", "" for nothing
};

enum class MoveCategory { physical = 0, special = 1, status = 2 };

inline bool readJson(const engine::json::Value& v, MoveCategory& out) {
    const std::string_view s = v.asString();
    if (s == "physical") out = MoveCategory::physical;
    else if (s == "special") out = MoveCategory::special;
    else if (s == "status") out = MoveCategory::status;
    else return false;
    return true;
}

inline void writeJson(engine::json::Writer& w, MoveCategory c) {
    w.value(c == MoveCategory::physical ? "physical" : c == MoveCategory::special ? "special" : "status");
}

// A move as it stood in Sword/Shield; 0 stands for "none" in power, accuracy and PP.
struct MoveData {
    int id = 0;
    std::string n;  // English name
    TypeName t = TypeName::normal;
    MoveCategory c = MoveCategory::status;
    int p = 0;
    int a = 0;
    int pp = 0;
    int pr = 0;         // priority
    int ec = 0;         // the chance of its added effect in percent, 0 for none
    std::string tg;     // its target, as the service names it ("selected-pokemon")
    std::string e;      // its effect, in English
    std::string mc;     // the machine that teaches it ("TM24", "TR08"), "" for none
};

// The Sword/Shield learnset of one pokemon (a species' default variety or a form), its
// moves as indices into "moves": `L` by level as pairs (level, move), then the moves by
// machine (TM/TR), by egg and from tutors.
struct Learnset {
    int id = 0;
    std::vector<int> L;
    std::vector<int> M;
    std::vector<int> E;
    std::vector<int> T;
};

struct AbilityName {
    int id = 0;
    std::string n;  // English
};

// A later variety (pokemon 10158 on), shaped as the packed files' records without details.
struct VarietyRecord {
    int id = 0;
    std::string N;
    std::vector<AbilityData> Ab;
    std::vector<StatsData> St;
    std::vector<TypeData> T;
};

// The file as written. `chart[a][d]` is twice the damage factor of attacking type a on
// defending type d, both in TypeName order (0, 1, 2 or 4 for x0, x1/2, x1, x2).
struct DexExtrasFile {
    std::vector<std::vector<int>> chart;
    std::vector<MoveData> moves;
    std::vector<SpeciesExtra> species;
    std::vector<EvolutionChain> chains;
    std::vector<Learnset> learnsets;
    std::vector<AbilityName> abilities;
    std::vector<VarietyRecord> varieties;
    std::vector<PokemonExtra> pokemon;
    std::vector<NamedId> eggGroups;
    std::vector<NamedId> growthRates;
    std::vector<NamedId> areas;
    std::vector<NamedId> methods;
    std::vector<NamedId> conditions;
};

// What an attacking type does to a monster: the damage factor times four (0, 1, 2, 4, 8 or
// 16 for x0, x1/4, x1/2, x1, x2, x4), so two types multiply without fractions.
using DamageFactors = std::array<int, typeNameCount>;

// The extras once read, with look-ups. Empty (loaded() false) until the file is read.
class DexExtras {
public:
    // Takes the file's contents; an error (and nothing kept) when a part does not hold together:
    // a chart that is not 18 by 18, a move, chain member or learnset that points outside its list.
    engine::Status assign(DexExtrasFile file);
    bool loaded() const { return loaded_; }

    // Null for a species the file does not describe.
    const SpeciesExtra* species(int speciesId) const;
    const EvolutionChain* chainOf(int speciesId) const;
    // The learnset of a pokemon id (a species' default variety shares the species' number);
    // null when it has none of its own.
    const Learnset* learnset(int pokemonId) const;
    const MoveData* move(int index) const;
    const std::vector<MoveData>& moves() const { return file_.moves; }
    // The English name's ability id, 0 when the name is unknown.
    int abilityId(std::string_view englishName) const;
    const std::vector<PokemonData>& varieties() const { return varieties_; }
    const PokemonData* variety(int pokemonId) const;
    // A pokemon's own data, null when the file has none.
    const PokemonExtra* pokemon(int pokemonId) const;
    const EvolutionChain* chain(int index) const;
    // Whether a pokemon is in Sword/Shield: a form by its own data (a Mega or a Hisuian form
    // is not, a Gigantamax form is), anything else as its species.
    bool inGames(int pokemonId, int speciesId) const;
    // The chain a pokemon's page shows: its own (a regional form's), else its species'.
    const EvolutionChain* chainFor(int pokemonId, int speciesId) const;
    // Names by id; "" for an id the file does not name.
    std::string_view eggGroupName(int id) const;
    std::string_view growthRateName(int id) const;
    std::string_view areaName(int id) const;
    std::string_view methodName(int id) const;
    std::string_view conditionName(int id) const;

    // Twice the damage factor of one attacking type on one defending type (2 for unknown).
    int factor(TypeName attacking, TypeName defending) const;
    // What each attacking type (in TypeName order) does to these defending types; names
    // that are no type count as none.
    DamageFactors matchups(const std::vector<TypeData>& defending) const;

private:
    DexExtrasFile file_;
    std::vector<PokemonData> varieties_;
    std::vector<int> speciesAt_;  // by species number: index into file_.species, or -1
    std::unordered_map<int, int> learnsetById_;
    std::unordered_map<int, int> varietyById_;
    std::unordered_map<std::string, int> abilityByName_;
    std::unordered_map<int, int> pokemonById_;
    std::unordered_map<int, int> eggGroupNames_, growthRateNames_, areaNames_, methodNames_, conditionNames_;
    bool loaded_ = false;
};

}  // namespace app
