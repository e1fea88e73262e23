#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/sprite.h"
#include "engine/json/json.h"

// The web service's answers as records. Field names are the answers' keys; keys the
// records do not declare are ignored, absent ones leave a field as it is.
namespace app {

using engine::json::field;

struct Sprites {
    std::string front_default;
    std::string front_shiny;
    static constexpr auto fields() {
        return std::make_tuple(field("front_default", &Sprites::front_default),
                               field("front_shiny", &Sprites::front_shiny));
    }
};

struct Type {
    std::string name;
    static constexpr auto fields() { return std::make_tuple(field("name", &Type::name)); }
};

struct Types {
    Type type;
    int slot = 0;
    static constexpr auto fields() {
        return std::make_tuple(field("type", &Types::type), field("slot", &Types::slot));
    }
};

struct Stat {
    int base_stat = 0;
    static constexpr auto fields() { return std::make_tuple(field("base_stat", &Stat::base_stat)); }
};

struct Ability {
    std::string name;
    std::string url;
    static constexpr auto fields() {
        return std::make_tuple(field("name", &Ability::name), field("url", &Ability::url));
    }
};

struct Abilities {
    Ability ability;
    int slot = 0;
    bool is_hidden = false;
    static constexpr auto fields() {
        return std::make_tuple(field("ability", &Abilities::ability), field("slot", &Abilities::slot),
                               field("is_hidden", &Abilities::is_hidden));
    }
};

// The language of a flavour text, for the description's fallback to an English one.
struct Language {
    std::string name;
    static constexpr auto fields() { return std::make_tuple(field("name", &Language::name)); }
};

struct Description {
    std::string flavor_text;
    Language language;
    static constexpr auto fields() {
        return std::make_tuple(field("flavor_text", &Description::flavor_text),
                               field("language", &Description::language));
    }
};

struct Info {
    std::vector<Description> flavor_text_entries;
    static constexpr auto fields() {
        return std::make_tuple(field("flavor_text_entries", &Info::flavor_text_entries));
    }
};

struct Pokemon {
    int id = 0;
    std::string name;
    std::string url;
    Sprites sprites;
    std::vector<Types> types;
    std::vector<Stat> stats;
    std::vector<Abilities> abilities;
    Info info;                     // from the species answer, never from the record answer
    engine::SpritePtr pokeIcon;    // the downloaded front picture
    engine::SpritePtr icon;        // the drawable picture made from it
    bool Loaded = false;
    static constexpr auto fields() {
        return std::make_tuple(field("id", &Pokemon::id), field("name", &Pokemon::name),
                               field("url", &Pokemon::url), field("sprites", &Pokemon::sprites),
                               field("types", &Pokemon::types), field("stats", &Pokemon::stats),
                               field("abilities", &Pokemon::abilities));
    }
};

struct Result {
    std::vector<Pokemon> results;
    static constexpr auto fields() { return std::make_tuple(field("results", &Result::results)); }
};

}  // namespace app
