#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

// The dex records: plain data whose field names are the JSON keys of the packed data
// files. dexbuild writes those files with these types and the app reads them back with them.
namespace app {

struct AbilityData {
    std::string n;
    int id = 0;
    bool isH = false;
};

struct StatsData {
    int bs = 0;
};

struct TypeData {
    std::string n;
};

struct FlavorText {
    std::string v;  // game version label
    std::string e;  // the text, line and form feeds as the source has them
};

struct Forms {
    int id = 0;
    std::string n;
};

struct PokeSpecieData {
    // Read it through flavors(): the loader leaves it in the species file until a page asks.
    engine::json::Deferred<std::vector<FlavorText>> FTE;
    std::vector<Forms> varieties;
    std::string Gen;
    std::string G;

    // The flavour texts, mapped from the species file on the first call when the loader left
    // them there (only the page reads them, and they are most of the file).
    const std::vector<FlavorText>& flavors() const { return FTE.get(); }
};

struct PokemonData {
    int id = 0;
    std::string N;
    std::vector<AbilityData> Ab;
    std::vector<StatsData> St;
    std::vector<TypeData> T;
    PokeSpecieData info;
};

struct GalarPokemon {
    int id = 0;
    std::string name;
    std::vector<int> base_stats;
    std::vector<std::string> abilities;  // the hidden one last
    std::vector<std::string> types;
    std::string description;
};

struct GalarDex {
    std::vector<GalarPokemon> pokedex;
};

struct AbEffectData {
    std::string effect;
    std::string short_effect;
};

struct AbEffectInfo {
    int id = 0;
    AbEffectData effect_entries;
};

struct AbEffect {
    std::vector<AbEffectInfo> abilities;
};

// The values are fixed: they index the type-icon sheet and order the type filter.
enum class TypeName {
    bug = 0,
    dark = 1,
    dragon = 2,
    electric = 3,
    steel = 4,
    fairy = 5,
    fighting = 6,
    fire = 7,
    flying = 8,
    water = 9,
    ghost = 10,
    grass = 11,
    ground = 12,
    ice = 13,
    normal = 14,
    poison = 15,
    psychic = 16,
    rock = 17,
};

inline constexpr int typeNameCount = 18;

inline constexpr std::array<std::string_view, typeNameCount> typeNames{
    "bug",   "dark",  "dragon", "electric", "steel", "fairy",  "fighting", "fire",    "flying",
    "water", "ghost", "grass",  "ground",   "ice",   "normal", "poison",   "psychic", "rock",
};

// The name of a value ("" for a value outside the enumeration).
constexpr std::string_view typeNameText(TypeName t) {
    int i = static_cast<int>(t);
    return i >= 0 && i < typeNameCount ? typeNames[i] : std::string_view{};
}

// The value of a name, compared exactly ("Grass" is no type name).
constexpr std::optional<TypeName> typeNameFromText(std::string_view name) {
    for (int i = 0; i < typeNameCount; ++i)
        if (typeNames[i] == name) return static_cast<TypeName>(i);
    return std::nullopt;
}

inline bool readJson(const engine::json::Value& v, TypeName& out) {
    auto t = typeNameFromText(v.asString());
    if (!t) return false;
    out = *t;
    return true;
}

inline void writeJson(engine::json::Writer& w, TypeName t) { w.value(typeNameText(t)); }

}  // namespace app
