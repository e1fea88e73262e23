/*
 * Builds a small tree of JSON records and PNGs on disk and runs a command-line program over it. A
 * test constructs a Tree, whose constructor only fills vectors of plain structs, may alter those
 * vectors, then calls write(), which turns the records into JSON by string concatenation and saves
 * them under api/v2 and sprites. The JSON makers share ref() for links and en()/fr() for
 * languages. Strings go in without escaping, so callers pass text already fit for a JSON string.
 * runDexbuild() then returns the exit code and both output streams, and snapshot() reads a folder
 * back for comparison.
 */
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/dex/records.h"
#include "engine/json/json.h"
#include "tests/support/files.h"

// Small PokeAPI-shaped trees written by the tests, and a way to run the dexbuild program on them.
namespace fixture {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

// Fills a w by h image with one colour and saves it, replacing a picture already at p. A later
// call for the same path therefore wins, which write() relies on for one sprite.
inline void writePng(const fs::path& p, int w, int h, Uint32 rgba) {
    // IMG_SavePNG creates no folders, so the parent has to exist before the save; this is harmless
    // when it already does.
    fs::create_directories(p.parent_path());
    // RGBA32 has an alpha channel, so the alpha byte of the colour reaches the PNG. The surface is
    // owned here and freed after the save.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The colour is packed with red in the top byte and alpha in the lowest: 0x10203001 gives red
    // 16, green 32, blue 48, alpha 1.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
    IMG_SavePNG(s, p.string().c_str());
    SDL_FreeSurface(s);
}

// A folder unique to the running test, emptied first.
inline fs::path scratch(const std::string& tag = "") { return testsupport::scratchDir(tag); }

// The link shape used throughout the records: ref("fire", "type", 10) points at /api/v2/type/10/,
// which matches the folder api/v2/type/10 that write() fills. The link is only text; no check is
// made that a record stands behind it.
inline std::string ref(const std::string& name, const std::string& kind, int id) {
    return "{\"name\": \"" + name + "\", \"url\": \"/api/v2/" + kind + "/" + std::to_string(id) + "/\"}";
}

inline std::string en() { return "{\"name\": \"en\", \"url\": \"/api/v2/language/9/\"}"; }
inline std::string fr() { return "{\"name\": \"fr\", \"url\": \"/api/v2/language/5/\"}"; }

// The position in the vector becomes the order in the JSON, while slot is written as given, so the
// two may disagree. Bulbasaur lists slot 3 before slot 1, and a reader that trusts list order gets
// a different result from one that sorts by slot.
struct Ability {
    std::string name;
    int id;
    bool hidden;
    int slot;
};

// One version group's way of learning a move.
struct Learn {
    std::string move;
    // Only the id on a move's first row reaches the JSON, because monsterJson writes the link once
    // per move name.
    int moveId;
    std::string method;  // level-up, machine, egg, tutor
    std::string group;   // sword-shield, red-blue, ...
    // Rows that leave this out are written with level 0, as the machine, egg and tutor rows do.
    // Growth is a level-up row with an explicit 0, so the level alone doesn't tell the method.
    int level = 0;
};

// id and speciesId differ for varieties: 10001 and 10195 both belong to species 3. The last three
// members have defaults, so an initialiser may stop after types, as ivysaur's does; to reach more,
// moves and effort must be given too, if only as {}.
struct Mon {
    int id;
    std::string name;
    std::string species;
    int speciesId;
    std::vector<Ability> abilities;
    // Six values at most, since monsterJson takes each stat's name by position from a table of
    // six.
    std::vector<int> stats;                          // hp .. speed
    std::vector<std::pair<std::string, int>> types;  // name, type id; in slot order
    std::vector<Learn> moves = {};                   // one "moves" entry per move, in this order
    std::vector<int> effort = {};                    // the EV yield (0 without)
    std::string more = "";                           // further members, as JSON ("height": 7, ...)
};

// Assembles the pokemon record in one pass over each vector, keeping the vectors' order. Empty
// vectors give empty arrays, not absent members.
inline std::string monsterJson(const Mon& m) {
    static const char* statNames[] = {"hp", "attack", "defense", "special-attack", "special-defense", "speed"};
    std::string s = "{\"id\": " + std::to_string(m.id) + ", \"name\": \"" + m.name +
                    "\", \"order\": 1, \"species\": " + ref(m.species, "pokemon-species", m.speciesId) +
                    ", \"abilities\": [";
    for (std::size_t i = 0; i < m.abilities.size(); ++i) {
        const auto& a = m.abilities[i];
        // The std::string in the middle is needed: both neighbours are string literals, which
        // can't be joined with + by themselves.
        s += (i ? ", " : "") + std::string("{\"ability\": ") + ref(a.name, "ability", a.id) +
             ", \"is_hidden\": " + (a.hidden ? "true" : "false") + ", \"slot\": " + std::to_string(a.slot) + "}";
    }
    s += "], \"stats\": [";
    // Stat ids follow the position, from 1 for hp to 6 for speed. An effort list shorter than
    // stats is filled up with 0; bulbasaur's {0, 0, 0, 1, 0, 0} gives special-attack an effort of
    // 1.
    for (std::size_t i = 0; i < m.stats.size(); ++i)
        s += (i ? ", " : "") + std::string("{\"base_stat\": ") + std::to_string(m.stats[i]) +
             ", \"effort\": " + std::to_string(i < m.effort.size() ? m.effort[i] : 0) +
             ", \"stat\": " + ref(statNames[i], "stat", static_cast<int>(i) + 1) + "}";
    s += "], \"types\": [";
    // Slots are numbered from the position, so grass before poison gives grass slot 1 and poison
    // slot 2.
    for (std::size_t i = 0; i < m.types.size(); ++i)
        s += (i ? ", " : "") + std::string("{\"slot\": ") + std::to_string(i + 1) +
             ", \"type\": " + ref(m.types[i].first, "type", m.types[i].second) + "}";
    s += "], \"moves\": [";
    // Move names already written. Rows of one move may lie apart in the list, so comparing with
    // the previous row alone wouldn't be enough.
    std::vector<std::string> seen;
    // Groups the rows by move name: the first row of a move opens its entry, and the inner loop
    // collects every row with that name. Bulbasaur's eight rows become six entries; tackle holds
    // sword-shield at level 1 and red-blue at level 1, though vine-whip stands between them.
    for (const Learn& l : m.moves) {
        if (std::find(seen.begin(), seen.end(), l.move) != seen.end()) continue;
        seen.push_back(l.move);
        // seen already holds this move, so a size above 1 means an entry came before it. The outer
        // index wouldn't do, as skipped rows advance it as well.
        s += (seen.size() > 1 ? ", " : "") + std::string("{\"move\": ") + ref(l.move, "move", l.moveId) +
             ", \"version_group_details\": [";
        bool first = true;
        // The scan covers the whole list again, so details keep their row order. The link ids for
        // method and version group are the same in every detail (1 and 20); only the names tell
        // them apart.
        for (const Learn& d : m.moves) {
            if (d.move != l.move) continue;
            s += (first ? "" : ", ") + std::string("{\"level_learned_at\": ") + std::to_string(d.level) +
                 ", \"move_learn_method\": " + ref(d.method, "move-learn-method", 1) +
                 ", \"version_group\": " + ref(d.group, "version-group", 20) + "}";
            first = false;
        }
        s += "]}";
    }
    // The path agrees with where write() puts the picture, sprites/pokemon/ID.png below the root.
    s += "], \"sprites\": {\"front_default\": \"/sprites/pokemon/" + std::to_string(m.id) + ".png\"}";
    // The comma is added here, so more must hold bare members without a leading or trailing comma.
    if (!m.more.empty()) s += ", " + m.more;
    return s + "}";
}

struct Text {
    std::string language;  // "en" or "fr"
    std::string version;
    // Goes into the version link only. speciesJson keeps the texts in the order given, and doesn't
    // sort by this id.
    int versionId;
    // A "\\n" in the C++ source is a backslash and an n in the file, which a JSON parser turns
    // into a line feed. A real line feed here would make the JSON invalid.
    std::string text;  // already escaped for JSON
};

// The pairs in varieties are pokemon name and pokemon id, which needn't equal the species: species
// "venusaur" has "venusaur-standard" as its first variety.
struct Spec {
    int id;
    std::string name;
    std::string englishName;
    std::string genus;
    std::vector<Text> texts;
    std::vector<std::pair<std::string, int>> varieties;  // the first is the default
    int chain = 0;                                       // its evolution chain; 0: none named
    std::string more = "";                               // further members, as JSON
};

// Puts a French name and genus ahead of the English ones, so a reader that takes the first entry
// without checking the language gets "Nom" and "Genre". The generation and the null
// evolves_from_species are the same for every species, even for those in the evolution chain.
inline std::string speciesJson(const Spec& s) {
    std::string j = "{\"id\": " + std::to_string(s.id) + ", \"name\": \"" + s.name + "\", \"order\": 3, \"names\": [" +
                    "{\"language\": " + fr() + ", \"name\": \"Nom\"}, {\"language\": " + en() + ", \"name\": \"" +
                    s.englishName + "\"}], \"genera\": [{\"genus\": \"Genre\", \"language\": " + fr() +
                    "}, {\"genus\": \"" + s.genus + "\", \"language\": " + en() + "}], \"flavor_text_entries\": [";
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const auto& t = s.texts[i];
        // Any language other than "en" is written as French.
        j += (i ? ", " : "") + std::string("{\"flavor_text\": \"") + t.text +
             "\", \"language\": " + (t.language == "en" ? en() : fr()) +
             ", \"version\": " + ref(t.version, "version", t.versionId) + "}";
    }
    j += "], \"varieties\": [";
    // Exactly the first variety is marked default, so reordering the vector changes which pokemon
    // stands for the species.
    for (std::size_t i = 0; i < s.varieties.size(); ++i)
        j += (i ? ", " : "") + std::string("{\"is_default\": ") + (i == 0 ? "true" : "false") +
             ", \"pokemon\": " + ref(s.varieties[i].first, "pokemon", s.varieties[i].second) + "}";
    j += "], \"generation\": " + ref("generation-i", "generation", 1) + ", \"evolves_from_species\": null";
    // With chain 0 the member is left out altogether, not written as null. The link holds a url
    // without a name, which is why ref() isn't used.
    if (s.chain) j += ", \"evolution_chain\": {\"url\": \"/api/v2/evolution-chain/" + std::to_string(s.chain) + "/\"}";
    if (!s.more.empty()) j += ", " + s.more;
    return j + "}";
}

// An index page with the complete list: count equals the number of results and next is null, so
// there is no second page to follow. The same kind goes into every link.
inline std::string listJson(const std::string& kind, const std::vector<std::pair<std::string, int>>& entries) {
    std::string j =
        "{\"count\": " + std::to_string(entries.size()) + ", \"next\": null, \"previous\": null, \"results\": [";
    for (std::size_t i = 0; i < entries.size(); ++i)
        j += (i ? ", " : "") + ref(entries[i].first, kind, entries[i].second);
    return j + "]}";
}

// A minimal record with an English name and nothing else, enough for versions, encounter methods
// and egg groups.
inline std::string namedJson(int id, const std::string& name, const std::string& english) {
    return "{\"id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"names\": [{\"language\": " + en() +
           ", \"name\": \"" + english + "\"}]}";
}

// A type as the service gives it, with the types it hits twice as hard, half as hard and not at all.
inline std::string typeJson(int id, const std::string& name, const std::string& english,
                            const std::vector<std::string>& doubleTo, const std::vector<std::string>& halfTo,
                            const std::vector<std::string>& noneTo) {
    // Related types are linked with id 99, which write() gives to no type, so they can only be
    // matched by name. An empty vector yields an empty array.
    auto list = [](const std::vector<std::string>& names) {
        std::string j = "[";
        for (std::size_t i = 0; i < names.size(); ++i) j += (i ? ", " : "") + ref(names[i], "type", 99);
        return j + "]";
    };
    // Only the three "to" lists carry data; the "from" lists are empty whatever is passed. That
    // fire is weak to water, for instance, can't be read from fire's own record.
    return "{\"id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"names\": [{\"language\": " + en() +
           ", \"name\": \"" + english + "\"}], \"damage_relations\": {\"double_damage_to\": " + list(doubleTo) +
           ", \"half_damage_to\": " + list(halfTo) + ", \"no_damage_to\": " + list(noneTo) +
           ", \"double_damage_from\": [], \"half_damage_from\": [], \"no_damage_from\": []}}";
}

// power and accuracy are strings because they go into the JSON bare: "80" becomes the number 80
// and "null" becomes null, as growth needs. more follows the same rule as in Mon, without a
// leading comma.
inline std::string moveJson(int id, const std::string& name, const std::string& english, const std::string& type,
                            const std::string& damageClass, const std::string& power, const std::string& accuracy,
                            int pp, const std::string& more = "") {
    // The French name stands first here too. The type link has id 99, so the type has to be found
    // by its name, not by its id.
    return "{\"id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"names\": [{\"language\": " + fr() +
           ", \"name\": \"Nom\"}, {\"language\": " + en() + ", \"name\": \"" + english + "\"}], \"type\": " +
           ref(type, "type", 99) + ", \"damage_class\": " + ref(damageClass, "move-damage-class", 2) +
           ", \"power\": " + power + ", \"accuracy\": " + accuracy + ", \"pp\": " + std::to_string(pp) +
           (more.empty() ? "" : ", " + more) + "}";
}

// One way a pokemon is met in one version, as pokemon/<id>/encounters lists it.
struct Met {
    // Becomes the id of the location-area link; the link's name is "area" for all rows.
    int area;
    std::string version;
    std::string method;
    int methodId, minLevel, maxLevel, chance;
    // Ids of encounter-condition-value records. Left out, it gives an empty condition_values
    // array, meaning no condition is named.
    std::vector<int> conditions = {};
};
// Writes one location entry per row, each with a single version and a single encounter, and merges
// nothing. Two rows for area 900 in sword therefore give two entries for the same area and
// version, and joining them is left to the reader. No rows give "[]".
inline std::string encountersJson(const std::vector<Met>& met) {
    std::string j = "[";
    for (std::size_t i = 0; i < met.size(); ++i) {
        const Met& m = met[i];
        j += (i ? ", " : "") + std::string("{\"location_area\": ") + ref("area", "location-area", m.area) +
             ", \"version_details\": [{\"version\": " + ref(m.version, "version", 33) +
             ", \"max_chance\": 100, \"encounter_details\": [{\"chance\": " + std::to_string(m.chance) +
             ", \"min_level\": " + std::to_string(m.minLevel) + ", \"max_level\": " + std::to_string(m.maxLevel) +
             ", \"method\": " + ref(m.method, "encounter-method", m.methodId) + ", \"condition_values\": [";
        for (std::size_t k = 0; k < m.conditions.size(); ++k)
            j += (k ? ", " : "") + ref("value", "encounter-condition-value", m.conditions[k]);
        j += "]}]}]}";
    }
    return j + "]";
}

// An ability; without `effect` it has only a French effect entry.
inline std::string abilityJson(int id, const std::string& name, const std::string& english, const std::string& effect,
                               const std::string& shortEffect) {
    // The French entry is always present, so effect_entries is never empty even when there is no
    // English text.
    std::string j =
        "{\"id\": " + std::to_string(id) + ", \"name\": \"" + name +
        "\", \"is_main_series\": true, \"names\": [{\"language\": " + en() + ", \"name\": \"" + english +
        "\"}], \"effect_entries\": [{\"effect\": \"Effet\", \"short_effect\": \"Court\", \"language\": " + fr() + "}";
    // effect decides alone: when it is empty, shortEffect is dropped as well, whatever it holds.
    if (!effect.empty())
        j +=
            ", {\"effect\": \"" + effect + "\", \"short_effect\": \"" + shortEffect + "\", \"language\": " + en() + "}";
    return j + "]}";
}

// Numbers the species from 1 in the given order, so {809} makes 809 entry 1. The id 27 and the
// name "galar" are fixed, and stay so when write() saves the result under 28 and 29. The species
// names are made up as "s809", so only the id in the link is of use.
inline std::string pokedexJson(const std::vector<int>& species) {
    std::string j = "{\"id\": 27, \"name\": \"galar\", \"pokemon_entries\": [";
    for (std::size_t i = 0; i < species.size(); ++i)
        j += (i ? ", " : "") + std::string("{\"entry_number\": ") + std::to_string(i + 1) +
             ", \"pokemon_species\": " + ref("s" + std::to_string(species[i]), "pokemon-species", species[i]) + "}";
    return j + "]}";
}

// The small tree most tests start from:
//   1 bulbasaur: a hidden ability listed before the others, two types;
//   2 ivysaur: flavour texts with line and form feeds, between French ones;
//   3 venusaur: its default pokemon is "venusaur-standard"; varieties 3, 10001 (a form
//     record) and 10195 (a variety beyond the form records);
//   808 "Mr. Rime" and 809 "Sirfetch'd": regional species (the Galar index lists only 809);
//     808's hidden ability holds the first slot;
//   ability 34 has no English effect;
//   the extras: 1 to 3 one evolution chain (Level 16, then a Trade holding Metal Coat or a
//     Water Stone), 10195 venusaur-gmax a later variety without moves of its own, bulbasaur
//     and 809 with Sword/Shield learnsets (bulbasaur's also with a move of another game),
//     fire hitting grass twice as hard and water and fire half as hard, ghost not normal.
struct Tree {
    fs::path root;
    // Public so that a test can change, add or remove records between construction and write().
    std::vector<Mon> monsters;
    std::vector<Spec> species;

    // Fills the two vectors only; nothing is on disk until write() runs.
    explicit Tree(fs::path r) : root(std::move(r)) {
        // Ivysaur, venusaur and 808 have no moves, and both later varieties of venusaur have an
        // empty list as well. Those two pass {} for moves and effort to reach more, where each
        // names its form: 10033 for the mega and 10186 for the gmax.
        monsters = {
            {1,
             "bulbasaur",
             "bulbasaur",
             1,
             {{"chlorophyll", 34, true, 3}, {"overgrow", 65, false, 1}},
             {45, 49, 49, 65, 65, 45},
             {{"grass", 12}, {"poison", 4}},
             {{"tackle", 33, "level-up", "sword-shield", 1},
              {"vine-whip", 22, "level-up", "sword-shield", 3},
              {"tackle", 33, "level-up", "red-blue", 1},
              {"solar-beam", 76, "machine", "sword-shield"},
              {"solar-beam", 76, "machine", "the-crown-tundra"},
              {"petal-dance", 80, "egg", "the-isle-of-armor"},
              {"growth", 74, "level-up", "sword-shield", 0},
              {"razor-wind", 13, "tutor", "red-blue"}},
             {0, 0, 0, 1, 0, 0},
             "\"height\": 7, \"weight\": 69, \"forms\": [" + ref("bulbasaur", "pokemon-form", 1) + "]"},
            {2, "ivysaur", "ivysaur", 2, {{"overgrow", 65, false, 1}}, {60, 62, 63, 80, 80, 60}, {{"grass", 12}}},
            {3,
             "venusaur-standard",
             "venusaur",
             3,
             {{"overgrow", 65, false, 1}},
             {80, 82, 83, 100, 100, 80},
             {{"grass", 12}, {"poison", 4}}},
            {10001,
             "venusaur-mega",
             "venusaur",
             3,
             {{"thick-fat", 47, false, 1}},
             {80, 100, 123, 122, 120, 80},
             {{"grass", 12}, {"poison", 4}},
             {},
             {},
             "\"forms\": [" + ref("venusaur-mega", "pokemon-form", 10033) + "]"},
            {808,
             "mr-rime",
             "mr-rime",
             808,
             {{"tangled-feet", 77, false, 2}, {"ice-body", 115, true, 1}},
             {80, 85, 75, 110, 100, 70},
             {{"ice", 15}, {"psychic", 14}}},
            {809,
             "sirfetchd",
             "sirfetchd",
             809,
             {{"steadfast", 80, false, 1}},
             {62, 135, 95, 68, 82, 65},
             {{"fighting", 2}},
             {{"tackle", 33, "tutor", "sword-shield"}}},
            {10195,
             "venusaur-gmax",
             "venusaur",
             3,
             {{"overgrow", 65, false, 1}},
             {80, 82, 83, 100, 100, 80},
             {{"grass", 12}, {"poison", 4}},
             {},
             {},
             "\"forms\": [" + ref("venusaur-gmax", "pokemon-form", 10186) + "]"},
        };
        // The order of texts matters. 808 lists shield before sword and ends with ultra-sun, so
        // neither the first nor the last entry is the sword text. 809 has sword only in French,
        // with English texts only from x and y. Species 1 to 3 share chain 1; 808 and 809 have
        // none.
        species = {
            {1,
             "bulbasaur",
             "Bulbasaur",
             "Seed Pok\\u00e9mon",
             {{"en", "red", 1, "A strange seed."}},
             {{"bulbasaur", 1}},
             1,
             "\"egg_groups\": [" + ref("monster", "egg-group", 1) + ", " + ref("plant", "egg-group", 7) +
                 "], \"growth_rate\": " + ref("medium-slow", "growth-rate", 4) +
                 ", \"hatch_counter\": 20, \"base_happiness\": 50, \"capture_rate\": 45, \"gender_rate\": 1"},
            {2,
             "ivysaur",
             "Ivysaur",
             "Seed Pok\\u00e9mon",
             {{"fr", "red", 1, "Texte"},
              {"en", "red", 1, "When the bulb on\\nits back grows\\flarge, it appears."},
              {"fr", "alpha-sapphire", 26, "Autre"},
              {"en", "alpha-sapphire", 26, "Line one\\nline two."}},
             {{"ivysaur", 2}},
             1},
            {3,
             "venusaur",
             "Venusaur",
             "Seed Pok\\u00e9mon",
             {{"en", "red", 1, "Its plant blooms."}},
             {{"venusaur-standard", 3}, {"venusaur-mega", 10001}, {"venusaur-gmax", 10195}},
             1},
            {808,
             "mr-rime",
             "Mr. Rime",
             "Comedian Pok\\u00e9mon",
             {{"en", "shield", 34, "Shield text."},
              {"en", "sword", 33, "Sword text.\\nSecond line."},
              {"en", "ultra-sun", 29, "Later text."}},
             {{"mr-rime", 808}}},
            {809,
             "sirfetchd",
             "Sirfetch'd",
             "Wild Duck Pok\\u00e9mon",
             {{"en", "x", 23, "X text."}, {"en", "y", 24, "Y text."}, {"fr", "sword", 33, "Texte d'epee."}},
             {{"sirfetchd", 809}},
             0,
             "\"egg_groups\": [" + ref("no-eggs", "egg-group", 15) + "], \"gender_rate\": -1"},
        };
    }

    // Saves the tree below root. Pokemon, species and encounter files follow the vectors, while
    // abilities, types, moves and the rest are fixed, so a test that adds a monster with a new
    // ability gets no record for it. Nothing is deleted: a second call after removing a monster
    // leaves that monster's old files in place, though the new index no longer lists it.
    void write() const {
        std::vector<std::pair<std::string, int>> list;
        for (const auto& m : monsters) {
            // The index is collected in the same loop as the records, so it names exactly the
            // monsters written, in their order.
            list.emplace_back(m.name, m.id);
            writeFile(root / "api/v2/pokemon" / std::to_string(m.id) / "index.json", monsterJson(m));
            // The id modulo 200 lands in the alpha byte, which it can't overflow: 809 gives alpha
            // 9. Ids 1 and 10001 both give 1, so their pictures are identical.
            writePng(root / "sprites/pokemon" / (std::to_string(m.id) + ".png"), 68, 56, 0x10203000u + m.id % 200);
        }
        // Replaces the picture the loop made for 10195 with a colour of its own, so it has to come
        // after the loop. It is written even if a test has removed that monster.
        writePng(root / "sprites/pokemon/10195.png", 68, 56, 0x40506070u);
        writeFile(root / "api/v2/pokemon/index.json", listJson("pokemon", list));
        for (const auto& s : species)
            writeFile(root / "api/v2/pokemon-species" / std::to_string(s.id) / "index.json", speciesJson(s));

        // Holds every ability the fixture's monsters use, plus stench, which none of them has.
        writeFile(root / "api/v2/ability/index.json", listJson("ability", {{"stench", 1},
                                                                           {"chlorophyll", 34},
                                                                           {"thick-fat", 47},
                                                                           {"overgrow", 65},
                                                                           {"tangled-feet", 77},
                                                                           {"steadfast", 80},
                                                                           {"ice-body", 115}}));
        writeFile(root / "api/v2/ability/1/index.json",
                  abilityJson(1, "stench", "Stench", "May cause flinching.", "Flinch."));
        writeFile(root / "api/v2/ability/34/index.json", abilityJson(34, "chlorophyll", "Chlorophyll", "", ""));
        writeFile(root / "api/v2/ability/47/index.json",
                  abilityJson(47, "thick-fat", "Thick Fat", "Halves fire damage.", "Fire."));
        // After JSON parsing the effect contains real double quotes around Grass and a blank line
        // before "Long."
        writeFile(
            root / "api/v2/ability/65/index.json",
            abilityJson(65, "overgrow", "Overgrow", "Strengthens \\\"Grass\\\" moves.\\n\\nLong.", "Grass 1.5x."));
        writeFile(root / "api/v2/ability/77/index.json",
                  abilityJson(77, "tangled-feet", "Tangled Feet", "Evasion.", "Ev."));
        writeFile(root / "api/v2/ability/80/index.json", abilityJson(80, "steadfast", "Steadfast", "Speed.", "Sp."));
        writeFile(root / "api/v2/ability/115/index.json",
                  abilityJson(115, "ice-body", "Ice Body", "Heals in hail.", "Hail."));

        // Type ids as the service numbers them.
        const std::vector<std::pair<std::string, int>> types = {
            {"normal", 1},    {"fighting", 2}, {"flying", 3}, {"poison", 4},  {"ground", 5}, {"rock", 6},
            {"bug", 7},       {"ghost", 8},    {"steel", 9},  {"fire", 10},   {"water", 11}, {"grass", 12},
            {"electric", 13}, {"psychic", 14}, {"ice", 15},   {"dragon", 16}, {"dark", 17},  {"fairy", 18}};
        // The index has all 18 types, and the loop below writes a record and an icon for each.
        writeFile(root / "api/v2/type/index.json", listJson("type", types));
        for (const auto& [name, id] : types) {
            std::string english = name;
            // Turns the first letter into a capital, "fire" into "Fire". It works because these
            // names all begin with a lower-case ASCII letter.
            english[0] = static_cast<char>(english[0] - 'a' + 'A');
            std::vector<std::string> doubleTo, halfTo, noneTo;
            // The comma keeps both assignments under the one if; a semicolon would give halfTo to
            // every type. Apart from fire and ghost, the types have three empty lists.
            if (name == "fire") doubleTo = {"grass"}, halfTo = {"water", "fire"};
            if (name == "ghost") noneTo = {"normal"};
            writeFile(root / "api/v2/type" / std::to_string(id) / "index.json",
                      typeJson(id, name, english, doubleTo, halfTo, noneTo));
            // Icon of type id k: red k*10, so a sheet cell shows which icon landed there.
            writePng(root / "sprites/types" / (std::to_string(id) + ".png"), 16, 16,
                     (static_cast<Uint32>(id * 10) << 24) | 0x0080FFu);
        }
        // Only versions 1 and 26 get a record. The others named in flavour texts and encounters,
        // such as sword and shield, appear as links alone.
        writeFile(root / "api/v2/version/1/index.json", namedJson(1, "red", "Red"));
        writeFile(root / "api/v2/version/26/index.json", namedJson(26, "alpha-sapphire", "Alpha Sapphire"));
        writeFile(root / "api/v2/move/13/index.json",
                  moveJson(13, "razor-wind", "Razor Wind", "normal", "special", "80", "100", 10));
        // The short effect holds a $effect_chance placeholder next to an effect_chance of 30; with
        // the number put in, it reads "Has a 30% chance to flinch."
        writeFile(root / "api/v2/move/22/index.json",
                  moveJson(22, "vine-whip", "Vine Whip", "grass", "physical", "45", "100", 25,
                           "\"priority\": 1, \"effect_chance\": 30, \"target\": " + ref("all-opponents", "move-target", 11) +
                               ", \"effect_entries\": [{\"short_effect\": \"Has a $effect_chance% chance to flinch.\", "
                               "\"language\": " + en() + "}]"));
        writeFile(root / "api/v2/move/33/index.json", moveJson(33, "tackle", "Tackle", "normal", "physical", "40", "100", 35));
        // A status move: power and accuracy arrive as JSON null, not as 0.
        writeFile(root / "api/v2/move/74/index.json", moveJson(74, "growth", "Growth", "normal", "status", "null", "null", 20));
        // Has an effect_chance of null and a machine in two version groups, 1100 for sword-shield
        // and 50 for red-blue. Only 1100 has a record below, so the machine must be chosen by
        // version group before its link is followed.
        writeFile(root / "api/v2/move/76/index.json",
                  moveJson(76, "solar-beam", "Solar Beam", "grass", "special", "120", "100", 10,
                           "\"priority\": 0, \"effect_chance\": null, \"target\": " +
                               ref("selected-pokemon", "move-target", 10) +
                               ", \"effect_entries\": [{\"short_effect\": \"Charges, then hits.\", \"language\": " + en() +
                               "}], \"machines\": [{\"machine\": {\"url\": \"/api/v2/machine/1100/\"}, \"version_group\": " +
                               ref("sword-shield", "version-group", 20) +
                               "}, {\"machine\": {\"url\": \"/api/v2/machine/50/\"}, \"version_group\": " +
                               ref("red-blue", "version-group", 1) + "}]"));
        writeFile(root / "api/v2/move/80/index.json",
                  moveJson(80, "petal-dance", "Petal Dance", "grass", "special", "120", "100", 10));
        // One evolution condition. minLevel goes in bare, so it is a number or "null". Unlike more
        // elsewhere, fields must bring its own leading comma, because none is added here.
        const auto detail = [](const std::string& trigger, const std::string& minLevel, const std::string& fields) {
            return "{\"trigger\": " + ref(trigger, "evolution-trigger", 1) + ", \"min_level\": " + minLevel +
                   ", \"time_of_day\": \"\"" + fields + "}";
        };
        // The stages are nested: bulbasaur holds ivysaur, which holds venusaur, and each
        // evolution_details describes how its own species is reached. Venusaur has three ways side
        // by side, by trade, by item and by a level-up that names a place but no level.
        writeFile(root / "api/v2/evolution-chain/1/index.json",
                  "{\"id\": 1, \"chain\": {\"species\": " + ref("bulbasaur", "pokemon-species", 1) +
                      ", \"evolution_details\": [], \"evolves_to\": [{\"species\": " +
                      ref("ivysaur", "pokemon-species", 2) + ", \"evolution_details\": [" +
                      detail("level-up", "16", ", \"item\": null") + "], \"evolves_to\": [{\"species\": " +
                      ref("venusaur", "pokemon-species", 3) + ", \"evolution_details\": [" +
                      detail("trade", "null", ", \"held_item\": " + ref("metal-coat", "item", 210)) + ", " +
                      detail("use-item", "null", ", \"item\": " + ref("water-stone", "item", 84)) + ", " +
                      detail("level-up", "null", ", \"location\": " + ref("eterna-forest", "location", 8)) +
                      "], \"evolves_to\": []}]}]}}");
        // Forms, machines, where they are met, and the names those and the species name.
        writeFile(root / "api/v2/pokemon-form/10033/index.json",
                  "{\"id\": 10033, \"name\": \"venusaur-mega\", \"version_group\": " + ref("x-y", "version-group", 15) + "}");
        // The two form records differ in version group: the mega form belongs to x-y, the gmax
        // form to sword-shield.
        writeFile(root / "api/v2/pokemon-form/10186/index.json",
                  "{\"id\": 10186, \"name\": \"venusaur-gmax\", \"version_group\": " +
                      ref("sword-shield", "version-group", 20) + "}");
        // Leads from the machine id in solar-beam's record to the item name "tr22".
        writeFile(root / "api/v2/machine/1100/index.json",
                  "{\"id\": 1100, \"item\": " + ref("tr22", "item", 1210) + ", \"move\": " + ref("solar-beam", "move", 76) +
                      ", \"version_group\": " + ref("sword-shield", "version-group", 20) + "}");
        // Every monster gets an encounters file; those without rows get an empty array, not a
        // missing file.
        for (const auto& m : monsters) {
            std::vector<Met> met;
            // The first four rows are one encounter in two versions under two weathers, alike in
            // levels and chance. Areas 902 and 903 differ only in the den, and the last row
            // belongs to red.
            if (m.id == 1)
                met = {{900, "sword", "walk", 1, 5, 7, 20, {247}},
                       {900, "sword", "walk", 1, 5, 7, 20, {255}},
                       {900, "shield", "walk", 1, 5, 7, 20, {247}},
                       {900, "shield", "walk", 1, 5, 7, 20, {255}},
                       {901, "shield", "overworld", 38, 10, 12, 5},
                       {902, "the-isle-of-armor-sword", "max-raid", 61, 30, 35, 10},
                       {903, "the-isle-of-armor-sword", "max-raid", 61, 30, 35, 10},
                       {904, "red", "walk", 1, 3, 4, 50}};
            // The lowest and highest level are both 10, so the range is a single level.
            if (m.id == 809) met = {{905, "the-crown-tundra-shield", "gift", 18, 10, 10, 100, {212}}};
            writeFile(root / "api/v2/pokemon" / std::to_string(m.id) / "encounters/index.json", encountersJson(met));
        }
        // Area 904, met only in red, gets no record here. The location id is the area id less 800,
        // so 902 links to location 102. The two dens share everything in their English names but
        // the bracket.
        for (const auto& [id, english] : std::vector<std::pair<int, std::string>>{
                 {900, "Route 1"}, {901, "Route 2"}, {902, "Lake (Max Den A)"}, {903, "Lake (Max Den B)"}, {905, "Master Dojo"}})
            writeFile(root / "api/v2/location-area" / std::to_string(id) / "index.json",
                      "{\"id\": " + std::to_string(id) + ", \"name\": \"area-" + std::to_string(id) +
                          "\", \"location\": " + ref("place", "location", id - 800) + ", \"names\": [{\"language\": " +
                          en() + ", \"name\": \"" + english + "\"}]}");
        writeFile(root / "api/v2/encounter-method/1/index.json", namedJson(1, "walk", "Walking in tall grass"));
        writeFile(root / "api/v2/encounter-method/38/index.json", namedJson(38, "overworld", "Walking in the overworld"));
        writeFile(root / "api/v2/encounter-method/61/index.json", namedJson(61, "max-raid", "Max Raid"));
        writeFile(root / "api/v2/encounter-method/18/index.json", namedJson(18, "gift", "Receive as a gift"));
        // 247 and 255 belong to the same condition, weather, while 212 belongs to story; only the
        // condition link shows this grouping.
        for (const auto& [id, name, english] : std::vector<std::tuple<int, std::string, std::string>>{
                 {247, "weather-normal", "During normal weather"},
                 {255, "weather-fog", "During foggy weather"},
                 {212, "story-first-trial", "Complete the first trial"}})
            writeFile(root / "api/v2/encounter-condition-value" / std::to_string(id) / "index.json",
                      "{\"id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"condition\": " +
                          ref(id == 212 ? "story" : "weather", "encounter-condition", id == 212 ? 9 : 28) +
                          ", \"names\": [{\"language\": " + en() + ", \"name\": \"" + english + "\"}]}");
        writeFile(root / "api/v2/egg-group/1/index.json", namedJson(1, "monster", "Monster"));
        writeFile(root / "api/v2/egg-group/7/index.json", namedJson(7, "plant", "Grass"));
        writeFile(root / "api/v2/egg-group/15/index.json", namedJson(15, "no-eggs", "Undiscovered"));
        // Growth rates carry descriptions in place of names, so namedJson() doesn't fit.
        writeFile(root / "api/v2/growth-rate/4/index.json",
                  "{\"id\": 4, \"name\": \"medium-slow\", \"descriptions\": [{\"description\": \"medium slow\", "
                  "\"language\": " + en() + "}]}");
        // 809 stands in 27 and again in 29, and 28 is empty, so reading the three together meets
        // both a repeat and a list without entries.
        writeFile(root / "api/v2/pokedex/27/index.json", pokedexJson({809}));
        writeFile(root / "api/v2/pokedex/28/index.json", pokedexJson({}));
        writeFile(root / "api/v2/pokedex/29/index.json", pokedexJson({809}));
    }
};

struct Outcome {
    // Stays -1 unless the shell ended normally, so it can't be mistaken for an exit code, which
    // lies between 0 and 255.
    int status = -1;
    std::string out, err;
};

// Wraps an argument in single quotes, within which a POSIX shell expands nothing. An empty string
// becomes '' and so still counts as an argument.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: Sirfetch'd becomes 'Sirfetch'\''d'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program to its end through the shell, with each output stream sent to a file.
// scratchDir must already exist, since a redirection creates the file but not its folder.
inline Outcome runDexbuild(const std::vector<std::string>& args, const fs::path& scratchDir) {
    std::string cmd = shellQuote(DEXBUILD_PROGRAM);
    for (const auto& a : args) cmd += " " + shellQuote(a);
    // The names are fixed, so a second run in the same folder overwrites the first run's output;
    // the Outcome keeps its own copy.
    fs::path out = scratchDir / "stdout.txt", err = scratchDir / "stderr.txt";
    cmd += " > " + shellQuote(out.string()) + " 2> " + shellQuote(err.string());
    Outcome r;
    int raw = std::system(cmd.c_str());
    // On POSIX, system() returns a wait status, not the exit code, and the macros take it apart;
    // on Linux an exit code of 2 arrives as 512.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// Every file under `dir` with its contents, for before/after comparisons.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by the path relative to dir, so snapshots of two different folders can be compared key
    // by key.
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map, where the iterator would throw.
    if (!fs::exists(dir)) return files;
    // Only regular files are recorded, so an extra empty folder doesn't show up in a comparison.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = readFile(e.path());
    return files;
}

}  // namespace fixture
