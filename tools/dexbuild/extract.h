#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/dex/records.h"
#include "engine/core/error.h"
#include "engine/json/json.h"

// What dexbuild takes from each kind of answer of the service. Each extract function
// returns what is wrong with the answer, or success when it had all it needs.
namespace dexbuild {

// The number at the end of a resource address: "/api/v2/pokemon/25/" -> 25.
std::optional<int> idFromUrl(std::string_view url);

struct ListEntry {
    int id = 0;
    std::string name;
};
engine::Status extractList(const engine::json::Value& root, std::vector<ListEntry>& out);

// The species numbers a regional index lists, and their numbers in it when asked.
engine::Status extractPokedex(const engine::json::Value& root, std::vector<int>& speciesIds,
                              std::vector<int>* entryNumbers = nullptr);

struct TypeRef {
    int id = 0;
    std::string name;
};

enum class LearnMethod { level = 0, machine = 1, egg = 2, tutor = 3 };

// One way a move is learnt in the Sword/Shield version groups.
struct LearnEntry {
    int moveId = 0;
    LearnMethod method = LearnMethod::level;
    int level = 0;
    bool operator==(const LearnEntry&) const = default;
};

struct Monster {
    int id = 0;
    std::string name;
    std::string speciesName;
    int speciesId = 0;
    std::vector<app::AbilityData> abilities;  // slot order
    std::array<int, 6> stats{};               // hp, attack, defense, special-attack, special-defense, speed
    std::vector<TypeRef> types;               // slot order
    std::vector<LearnEntry> learnset;         // Sword/Shield only, each way once, in the answer's order
    int height = 0, weight = 0;               // decimetres, hectograms
    std::array<int, 6> effort{};              // the EV yield, in the order of the stats
    int formId = 0;                           // its first pokemon-form, 0 when it names none
};
engine::Status extractMonster(const engine::json::Value& root, Monster& out);

struct Flavor {
    int versionId = 0;
    std::string versionName;  // the service's name ("sword")
    std::string text;
};

struct Species {
    int id = 0;
    std::string name;
    std::string englishName;
    std::string genus;            // English
    std::string generation;       // the generation's name
    std::vector<Flavor> flavors;  // English, in the service's order
    std::vector<app::Forms> varieties;
    int defaultVariety = 0;  // pokemon id of the default variety
    int evolutionChain = 0;  // 0: the answer names none
    // Breeding and training; -1 where the answer has no value.
    std::vector<int> eggGroups;  // egg-group ids
    int growthRate = 0;          // growth-rate id, 0 for none
    int hatchCounter = -1, baseHappiness = -1, captureRate = -1;
    int genderRate = -2;  // eighths female, -1 genderless
};
engine::Status extractSpecies(const engine::json::Value& root, Species& out);

struct Named {
    int id = 0;
    std::string name;
    std::string englishName;  // the service's name when it has no English one
};
// Versions and types: id, name and English name.
engine::Status extractNamed(const engine::json::Value& root, Named& out);

// A type as an attacker: the types it hits twice as hard, half as hard and not at all.
struct TypeChart {
    Named names;
    std::vector<std::string> doubleTo, halfTo, noneTo;
};
engine::Status extractType(const engine::json::Value& root, TypeChart& out);

struct Move {
    int id = 0;
    std::string name;
    std::string englishName;
    std::string type;
    std::string damageClass;  // physical, special, status
    int power = 0, accuracy = 0, pp = 0;  // 0: none
    int priority = 0, effectChance = 0;   // effectChance 0: none
    std::string target;                   // the service's name ("selected-pokemon")
    std::string effect;                   // the English short effect, its chance written in
    std::vector<int> machines;            // machine ids of the Sword/Shield version groups
};
engine::Status extractMove(const engine::json::Value& root, Move& out);

// A pokemon-form: where it was introduced (its version group's name).
struct Form {
    int id = 0;
    std::string versionGroup;
};
engine::Status extractForm(const engine::json::Value& root, Form& out);

// A machine: its item ("TM24", "TR08") in a version group.
struct Machine {
    int id = 0;
    std::string item;  // as the game writes it
    std::string versionGroup;
};
engine::Status extractMachine(const engine::json::Value& root, Machine& out);

// The versions of Sword/Shield and their two expansions, a bit each.
enum VersionBit : int {
    sword = 1,
    shield = 2,
    isleOfArmorSword = 4,
    isleOfArmorShield = 8,
    crownTundraSword = 16,
    crownTundraShield = 32
};
// 0 for a version of another game.
int versionBit(std::string_view serviceName);

// One way a pokemon is met in one version.
struct EncounterDetail {
    int area = 0;  // location-area id
    int version = 0;  // its VersionBit
    int method = 0;   // encounter-method id
    int minLevel = 0, maxLevel = 0, chance = 0;
    std::vector<int> conditions;  // encounter-condition-value ids, sorted
};
// The answer of pokemon/<id>/encounters, the Sword/Shield versions only.
engine::Status extractEncounters(const engine::json::Value& root, std::vector<EncounterDetail>& out);

// A named resource with the resource it belongs to (a location area's location, a
// condition value's condition), 0 for none.
struct NamedPart {
    Named names;
    int of = 0;
};
// Location areas, encounter methods and condition values; egg groups; growth rates (named
// by their English description).
engine::Status extractNamedPart(const engine::json::Value& root, NamedPart& out);

// One way of a step of an evolution chain, as the service gives it ("" and 0 for unset).
struct EvolutionWay {
    std::string trigger;
    int minLevel = 0;
    std::string item, heldItem, knownMove, knownMoveType, location, timeOfDay, partySpecies, partyType, tradeSpecies;
    int minHappiness = 0, minAffection = 0, minBeauty = 0;
    int gender = 0;                      // 1 female, 2 male
    std::optional<int> physicalStats;    // 1: Attack above Defense, -1 below, 0 equal
    bool rain = false, upsideDown = false;
};

struct ChainNode {
    int speciesId = 0;
    int from = -1;  // index of the node it evolves from
    std::vector<EvolutionWay> ways;
};
// The chain's nodes in the order of the tree, each after the one it evolves from.
engine::Status extractChain(const engine::json::Value& root, std::vector<ChainNode>& out);

struct Ability {
    Named names;
    bool hasEnglishEffect = false;
    std::string effect;
    std::string shortEffect;
};
engine::Status extractAbility(const engine::json::Value& root, Ability& out);

}  // namespace dexbuild
