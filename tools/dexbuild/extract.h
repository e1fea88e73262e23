#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/dex/records.h"
#include "engine/json/json.h"

// What dexbuild takes from each kind of answer of the service. Each extract function
// returns what is wrong with the answer, or nothing when it had all it needs.
namespace dexbuild {

using Problem = std::optional<std::string>;

// The number at the end of a resource address: "/api/v2/pokemon/25/" -> 25.
std::optional<int> idFromUrl(std::string_view url);

struct ListEntry {
    int id = 0;
    std::string name;
};
Problem extractList(const engine::json::Value& root, std::vector<ListEntry>& out);

// The species numbers a regional index lists.
Problem extractPokedex(const engine::json::Value& root, std::vector<int>& speciesIds);

struct TypeRef {
    int id = 0;
    std::string name;
};

struct Monster {
    int id = 0;
    std::string name;
    std::string speciesName;
    std::vector<app::AbilityData> abilities;  // slot order
    std::array<int, 6> stats{};               // hp, attack, defense, special-attack, special-defense, speed
    std::vector<TypeRef> types;               // slot order
};
Problem extractMonster(const engine::json::Value& root, Monster& out);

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
};
Problem extractSpecies(const engine::json::Value& root, Species& out);

struct Named {
    int id = 0;
    std::string name;
    std::string englishName;  // the service's name when it has no English one
};
// Versions and types: id, name and English name.
Problem extractNamed(const engine::json::Value& root, Named& out);

struct Ability {
    Named names;
    bool hasEnglishEffect = false;
    std::string effect;
    std::string shortEffect;
};
Problem extractAbility(const engine::json::Value& root, Ability& out);

}  // namespace dexbuild
