#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/json/json.h"

// The dex records: plain data whose field names are the JSON keys of the packed data
// files. dexbuild writes those files with these types and the app reads them back with them.
namespace app {

struct AbilityData {
    std::string n;
    int id = 0;
    bool isH = false;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("n", &AbilityData::n), engine::json::field("id", &AbilityData::id),
                               engine::json::field("isH", &AbilityData::isH));
    }
};

struct StatsData {
    int bs = 0;
    static constexpr auto fields() { return std::make_tuple(engine::json::field("bs", &StatsData::bs)); }
};

struct TypeData {
    std::string n;
    static constexpr auto fields() { return std::make_tuple(engine::json::field("n", &TypeData::n)); }
};

struct FlavorText {
    std::string v;  // game version label
    std::string e;  // the text, line and form feeds as the source has them
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("v", &FlavorText::v), engine::json::field("e", &FlavorText::e));
    }
};

struct Forms {
    int id = 0;
    std::string n;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("id", &Forms::id), engine::json::field("n", &Forms::n));
    }
};

struct PokeSpecieData {
    std::vector<FlavorText> FTE;  // read it through flavors(): the loader maps it when first asked
    std::vector<Forms> varieties;
    std::string Gen;
    std::string G;

    // The flavour texts; mapped from the species file on the first call when the loader left
    // them there (only the page reads them, and they are most of the file).
    const std::vector<FlavorText>& flavors() const;
    // The loader's hand-over: `fte`, checked to map without an error, in `doc`, which stays
    // alive until the texts are mapped.
    void deferFlavors(std::shared_ptr<const engine::json::Document> doc, engine::json::Value fte);
    // All but the flavour texts: what the loader maps at start-up when it leaves those.
    static constexpr auto headFields() {
        return std::make_tuple(engine::json::field("varieties", &PokeSpecieData::varieties),
                               engine::json::field("Gen", &PokeSpecieData::Gen),
                               engine::json::field("G", &PokeSpecieData::G));
    }
    static constexpr auto fields() {
        return std::tuple_cat(std::make_tuple(engine::json::field("FTE", &PokeSpecieData::FTE)), headFields());
    }

private:
    mutable std::shared_ptr<const engine::json::Document> flavorDoc_;
    mutable engine::json::Value flavorValue_;
};

struct PokemonData {
    int id = 0;
    std::string N;
    std::vector<AbilityData> Ab;
    std::vector<StatsData> St;
    std::vector<TypeData> T;
    PokeSpecieData info;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("id", &PokemonData::id), engine::json::field("N", &PokemonData::N),
                               engine::json::field("Ab", &PokemonData::Ab), engine::json::field("St", &PokemonData::St),
                               engine::json::field("T", &PokemonData::T),
                               engine::json::field("info", &PokemonData::info));
    }
};

struct GalarPokemon {
    int id = 0;
    std::string name;
    std::vector<int> base_stats;
    std::vector<std::string> abilities;  // the hidden one last
    std::vector<std::string> types;
    std::string description;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("id", &GalarPokemon::id),
                               engine::json::field("name", &GalarPokemon::name),
                               engine::json::field("base_stats", &GalarPokemon::base_stats),
                               engine::json::field("abilities", &GalarPokemon::abilities),
                               engine::json::field("types", &GalarPokemon::types),
                               engine::json::field("description", &GalarPokemon::description));
    }
};

struct GalarDex {
    std::vector<GalarPokemon> pokedex;
    static constexpr auto fields() { return std::make_tuple(engine::json::field("pokedex", &GalarDex::pokedex)); }
};

struct AbEffectData {
    std::string effect;
    std::string short_effect;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("effect", &AbEffectData::effect),
                               engine::json::field("short_effect", &AbEffectData::short_effect));
    }
};

struct AbEffectInfo {
    int id = 0;
    AbEffectData effect_entries;
    static constexpr auto fields() {
        return std::make_tuple(engine::json::field("id", &AbEffectInfo::id),
                               engine::json::field("effect_entries", &AbEffectInfo::effect_entries));
    }
};

struct AbEffect {
    std::vector<AbEffectInfo> abilities;
    static constexpr auto fields() { return std::make_tuple(engine::json::field("abilities", &AbEffect::abilities)); }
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
