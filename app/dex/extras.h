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
// of the abilities and the records of the later varieties (pokemon 10158 on). The app reads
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
};

// One member of a chain: its species, the member it evolves from (an index into the same
// chain, -1 for the first) and how, in words ("Level 16", "Use Water Stone").
struct ChainMember {
    int s = 0;
    int f = -1;
    std::string m;
};

// The members in the order of the tree, each after the one it evolves from: a branch's
// members stand side by side in that order.
struct EvolutionChain {
    std::vector<ChainMember> m;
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
    bool loaded_ = false;
};

}  // namespace app
