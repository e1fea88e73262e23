#pragma once
#include <string>
#include <vector>

#include "engine/core/sprite.h"
#include "engine/json/json.h"

// The web service's answers as records. Field names are the answers' keys; keys the
// records do not declare are ignored, absent ones leave a field as it is.
namespace app {

struct Sprites {
    std::string front_default;
    std::string front_shiny;
};

struct Type {
    std::string name;
};

struct Types {
    Type type;
    int slot = 0;
};

struct Stat {
    int base_stat = 0;
};

struct Ability {
    std::string name;
    std::string url;
};

struct Abilities {
    Ability ability;
    int slot = 0;
    bool is_hidden = false;
};

// The language of a flavour text, for the description's fallback to an English one.
struct Language {
    std::string name;
};

struct Description {
    std::string flavor_text;
    Language language;
};

struct Info {
    std::vector<Description> flavor_text_entries;
};

struct Pokemon {
    int id = 0;
    std::string name;
    std::string url;
    Sprites sprites;
    std::vector<Types> types;
    std::vector<Stat> stats;
    std::vector<Abilities> abilities;
    // Not from the record answer: the species answer, the pictures and the page's own mark.
    engine::json::Unmapped<Info> info;
    engine::json::Unmapped<engine::SpritePtr> pokeIcon;  // the downloaded front picture
    engine::json::Unmapped<engine::SpritePtr> icon;      // the drawable picture made from it
    engine::json::Unmapped<bool> Loaded = false;
};

struct Result {
    std::vector<Pokemon> results;
};

}  // namespace app
