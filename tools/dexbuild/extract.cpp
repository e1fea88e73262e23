/*
 * Turns parsed JSON answers of the service into the plain structs the tool works on. Each extract
 * function takes the root value of one kind of answer, checks the parts it can't do without
 * through the need helpers, and returns at the first one that is missing, with `out` filled up to
 * that point. Optional parts are read directly and leave a neutral value. Lists are appended to
 * and not cleared first, so callers pass a fresh object and use it only after success. Links
 * between resources are followed by number, which idFromUrl cuts from the end of an address.
 */
#include "tools/dexbuild/extract.h"

#include <algorithm>
#include <charconv>

namespace dexbuild {

using engine::json::Value;

// Drops trailing slashes, then parses what follows the last remaining one: "/api/v2/pokemon/25/"
// becomes ".../25" and gives 25. Text without a slash is parsed whole.
std::optional<int> idFromUrl(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    auto slash = url.rfind('/');
    std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    int id = 0;
    auto r = std::from_chars(last.data(), last.data() + last.size(), id);
    // from_chars stops at the first character that isn't a digit, so "25a" would parse as 25;
    // comparing r.ptr with the end refuses it. A number too large for int sets r.ec, and a
    // negative one parses but is refused here. Zero passes, though callers that use value_or(0)
    // can't tell it from no id.
    if (last.empty() || r.ec != std::errc{} || r.ptr != last.data() + last.size() || id < 0) return std::nullopt;
    return id;
}

namespace {

std::string inQuotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

// `out` is written only on success, so a default the caller put there survives a failure.
engine::Status needInt(const Value& v, std::string_view key, int& out) {
    Value x = v[key];
    if (!x.isNumber() || !x.isInteger()) return engine::Error("no integer " + inQuotes(key));
    out = x.asInt();
    return {};
}

engine::Status needString(const Value& v, std::string_view key, std::string& out) {
    Value x = v[key];
    if (!x.isString()) return engine::Error("no text " + inQuotes(key));
    out.assign(x.asString());
    return {};
}

// An empty list passes. Callers that need at least one entry test for that themselves, as
// extractMonster does for types and extractSpecies for varieties.
engine::Status needArray(const Value& v, std::string_view key) {
    if (!v[key].isArray()) return engine::Error("no list " + inQuotes(key));
    return {};
}

// {"name": ..., "url": ...}: the id at the end of the address.
engine::Status needRef(const Value& v, std::string_view what, int& id, std::string* name = nullptr) {
    // `v` is the reference itself, not the object that holds it; `what` is only the label for the
    // error messages.
    if (!v.isObject()) return engine::Error("no " + inQuotes(what));
    auto parsed = idFromUrl(v["url"].asString());
    if (!parsed) return engine::Error(inQuotes(what) + " has no address ending in a number");
    id = *parsed;
    // Callers that need only the id leave `name` null, and a reference without a name is then
    // accepted.
    if (name) {
        if (!v["name"].isString()) return engine::Error(inQuotes(what) + " has no name");
        name->assign(v["name"].asString());
    }
    return {};
}

bool isEnglish(const Value& entry) { return entry["language"]["name"].asString() == "en"; }

// The same three groups are listed in extractMonster for the learnset; a change to one list
// belongs in the other too, or moves and machines would cover different games.
bool isSwordShieldGroup(std::string_view group) {
    return group == "sword-shield" || group == "the-isle-of-armor" || group == "the-crown-tundra";
}

// Returns the first English entry whose `key` is text; an English entry without it is passed over
// and the search goes on. An empty result is what callers test to fall back on another name.
std::string englishOf(const Value& list, std::string_view key) {
    for (Value e : list.items())
        if (isEnglish(e) && e[key].isString()) return std::string(e[key].asString());
    return {};
}

}  // namespace

engine::Status extractList(const Value& root, std::vector<ListEntry>& out) {
    if (engine::Status p = needArray(root, "results"); !p.ok()) return p;
    for (Value e : root["results"].items()) {
        ListEntry entry;
        if (engine::Status p = needRef(e, "results entry", entry.id, &entry.name); !p.ok()) return p;
        out.push_back(std::move(entry));
    }
    return {};
}

// With `entryNumbers` given, the two vectors run in parallel: the number at an index belongs to
// the species at the same index, provided both had the same length at the start. The id is added
// before its number is read, so after an error the first can be one longer.
engine::Status extractPokedex(const Value& root, std::vector<int>& speciesIds, std::vector<int>* entryNumbers) {
    if (engine::Status p = needArray(root, "pokemon_entries"); !p.ok()) return p;
    for (Value e : root["pokemon_entries"].items()) {
        int id = 0;
        if (engine::Status p = needRef(e["pokemon_species"], "pokemon_species", id); !p.ok()) return p;
        speciesIds.push_back(id);
        if (!entryNumbers) continue;
        int number = 0;
        if (engine::Status p = needInt(e, "entry_number", number); !p.ok()) return p;
        entryNumbers->push_back(number);
    }
    return {};
}

// An answer must have an id, a name, a species name, the abilities list, all six stats and at
// least one type. Height, weight, forms and moves may be missing, but a move that is listed must
// have a proper reference.
engine::Status extractMonster(const Value& root, Monster& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    if (engine::Status p = needString(root, "name", out.name); !p.ok()) return p;
    if (!root["species"]["name"].isString()) return engine::Error("no species name");
    out.speciesName.assign(root["species"]["name"].asString());
    out.speciesId = idFromUrl(root["species"]["url"].asString()).value_or(0);

    if (engine::Status p = needArray(root, "abilities"); !p.ok()) return p;
    // The slot is kept beside each ability only for the sort below, as AbilityData isn't given it.
    std::vector<std::pair<int, app::AbilityData>> abilities;
    for (Value a : root["abilities"].items()) {
        app::AbilityData ab;
        if (engine::Status p = needRef(a["ability"], "ability", ab.id, &ab.n); !p.ok()) return p;
        ab.isH = a["is_hidden"].asBool();
        abilities.emplace_back(a["slot"].asInt(), std::move(ab));
    }
    // Sorting by slot makes the result independent of the answer's order: slots 3, 1 come out as
    // 1, 3. The stable sort keeps entries with the same slot as the answer had them.
    std::stable_sort(abilities.begin(), abilities.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [slot, ab] : abilities) out.abilities.push_back(std::move(ab));

    // The position here is the index into `stats`, `effort` and `seen`, so "special-attack" goes
    // to index 3 in each. Reordering the names would silently change the meaning of the stored
    // numbers.
    static constexpr std::string_view statNames[6] = {"hp",   "attack", "defense", "special-attack", "special-defense",
                                                      "speed"};
    if (engine::Status p = needArray(root, "stats"); !p.ok()) return p;
    std::array<bool, 6> seen{};
    for (Value s : root["stats"].items()) {
        std::string_view name = s["stat"]["name"].asString();
        for (int i = 0; i < 6; ++i) {
            // A stat with a name outside the table matches no index and is ignored without an
            // error.
            if (name != statNames[i]) continue;
            if (!s["base_stat"].isInteger())
                return engine::Error("stat " + inQuotes(name) + " has no integer \"base_stat\"");
            out.stats[i] = s["base_stat"].asInt();
            out.effort[i] = s["effort"].asInt();
            seen[i] = true;
        }
    }
    // `stats` starts out as zeros, so without this check a stat the answer leaves out would pass
    // for a real 0.
    for (int i = 0; i < 6; ++i)
        if (!seen[i]) return engine::Error("no base stat " + inQuotes(statNames[i]));

    if (engine::Status p = needArray(root, "types"); !p.ok()) return p;
    std::vector<std::pair<int, TypeRef>> types;
    for (Value t : root["types"].items()) {
        TypeRef ref;
        if (engine::Status p = needRef(t["type"], "type", ref.id, &ref.name); !p.ok()) return p;
        types.emplace_back(t["slot"].asInt(), std::move(ref));
    }
    if (types.empty()) return engine::Error("no types");
    std::stable_sort(types.begin(), types.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [slot, t] : types) out.types.push_back(std::move(t));

    out.height = root["height"].asInt();
    out.weight = root["weight"].asInt();
    for (Value f : root["forms"].items()) {
        // Only the first form counts, hence the break; formId keeps its 0 when there is no form or
        // its address has no number.
        out.formId = idFromUrl(f["url"].asString()).value_or(0);
        break;
    }

    // The learnset of the three Sword/Shield version groups; an answer without "moves" has none.
    static constexpr std::string_view groups[] = {"sword-shield", "the-isle-of-armor", "the-crown-tundra"};
    static constexpr std::pair<std::string_view, LearnMethod> methods[] = {{"level-up", LearnMethod::level},
                                                                           {"machine", LearnMethod::machine},
                                                                           {"egg", LearnMethod::egg},
                                                                           {"tutor", LearnMethod::tutor}};
    for (Value m : root["moves"].items()) {
        int moveId = 0;
        // The reference is checked before the version groups, so a malformed one fails the whole
        // answer even if the move isn't learnt in these games.
        if (engine::Status p = needRef(m["move"], "move", moveId); !p.ok()) return p;
        for (Value d : m["version_group_details"].items()) {
            const std::string_view group = d["version_group"]["name"].asString();
            if (std::find(std::begin(groups), std::end(groups), group) == std::end(groups)) continue;
            const std::string_view method = d["move_learn_method"]["name"].asString();
            auto known = std::find_if(std::begin(methods), std::end(methods), [&](auto& x) { return x.first == method; });
            if (known == std::end(methods)) continue;
            // The level is kept for level-up only and is 0 for the other methods. A machine move
            // listed under all three groups thus gives three equal entries, of which the search
            // below keeps one. Level-up at 1 in one group and at 5 in another stays as two
            // entries, since the level is part of the comparison.
            LearnEntry entry{moveId, known->second, known->second == LearnMethod::level ? d["level_learned_at"].asInt() : 0};
            if (std::find(out.learnset.begin(), out.learnset.end(), entry) == out.learnset.end())
                out.learnset.push_back(entry);
        }
    }
    return {};
}

engine::Status extractSpecies(const Value& root, Species& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    if (engine::Status p = needString(root, "name", out.name); !p.ok()) return p;
    out.englishName = englishOf(root["names"], "name");
    if (out.englishName.empty()) out.englishName = out.name;
    out.genus = englishOf(root["genera"], "genus");
    out.generation.assign(root["generation"]["name"].asString());

    if (engine::Status p = needArray(root, "flavor_text_entries"); !p.ok()) return p;
    for (Value e : root["flavor_text_entries"].items()) {
        // The language is tested first, so a broken version reference in another language's entry
        // doesn't fail the species.
        if (!isEnglish(e)) continue;
        Flavor f;
        if (engine::Status p = needRef(e["version"], "version", f.versionId, &f.versionName); !p.ok()) return p;
        if (!e["flavor_text"].isString()) return engine::Error("a flavour text entry has no \"flavor_text\"");
        f.text.assign(e["flavor_text"].asString());
        out.flavors.push_back(std::move(f));
    }

    if (engine::Status p = needArray(root, "varieties"); !p.ok()) return p;
    for (Value v : root["varieties"].items()) {
        app::Forms form;
        if (engine::Status p = needRef(v["pokemon"], "pokemon", form.id, &form.n); !p.ok()) return p;
        // 0 means no default found yet, so the first variety marked as default wins over later
        // ones.
        if (v["is_default"].asBool() && out.defaultVariety == 0) out.defaultVariety = form.id;
        out.varieties.push_back(std::move(form));
    }
    if (out.varieties.empty()) return engine::Error("no varieties");
    // With none marked, the first variety stands in. front() relies on the check for an empty list
    // just above.
    if (out.defaultVariety == 0) out.defaultVariety = out.varieties.front().id;
    out.evolutionChain = idFromUrl(root["evolution_chain"]["url"].asString()).value_or(0);

    // An egg group whose address has no number is left out; it isn't an error.
    for (Value g : root["egg_groups"].items())
        if (auto id = idFromUrl(g["url"].asString())) out.eggGroups.push_back(*id);
    out.growthRate = idFromUrl(root["growth_rate"]["url"].asString()).value_or(0);
    // Gives `none` for a missing or non-integer value, so that a real 0 in the answer can be told
    // from no value at all.
    const auto intOr = [&root](std::string_view key, int none) {
        const Value v = root[key];
        return v.isInteger() ? v.asInt() : none;
    };
    out.hatchCounter = intOr("hatch_counter", -1);
    out.baseHappiness = intOr("base_happiness", -1);
    out.captureRate = intOr("capture_rate", -1);
    // -1 already means genderless, so a missing rate needs another mark, -2. The rest of the range
    // is eighths: 4 is half female and 8 all female, while a value such as 9 is treated as
    // missing.
    out.genderRate = intOr("gender_rate", -2);
    if (out.genderRate < -1 || out.genderRate > 8) out.genderRate = -2;
    return {};
}

engine::Status extractNamed(const Value& root, Named& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    if (engine::Status p = needString(root, "name", out.name); !p.ok()) return p;
    out.englishName = englishOf(root["names"], "name");
    // After this, englishName equals name when the answer has no English one; extractNamedPart
    // relies on that equality to look for a description.
    if (out.englishName.empty()) out.englishName = out.name;
    return {};
}

engine::Status extractType(const Value& root, TypeChart& out) {
    if (engine::Status p = extractNamed(root, out.names); !p.ok()) return p;
    const Value relations = root["damage_relations"];
    if (!relations.isObject()) return engine::Error("no object \"damage_relations\"");
    // Pairs each key with the list in `out` it fills, so one loop serves all three. Each key must
    // be present as a list, but it may be empty, as for a type with no immune targets.
    const std::pair<std::string_view, std::vector<std::string>*> lists[] = {
        {"double_damage_to", &out.doubleTo}, {"half_damage_to", &out.halfTo}, {"no_damage_to", &out.noneTo}};
    for (auto& [key, list] : lists) {
        if (!relations[key].isArray()) return engine::Error("no list " + inQuotes(key) + " in \"damage_relations\"");
        for (Value t : relations[key].items()) {
            if (!t["name"].isString()) return engine::Error(inQuotes(key) + " names a type without a name");
            list->emplace_back(t["name"].asString());
        }
    }
    return {};
}

engine::Status extractMove(const Value& root, Move& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    if (engine::Status p = needString(root, "name", out.name); !p.ok()) return p;
    out.englishName = englishOf(root["names"], "name");
    if (out.englishName.empty()) out.englishName = out.name;
    if (!root["type"]["name"].isString()) return engine::Error("no type name");
    out.type.assign(root["type"]["name"].asString());
    out.damageClass.assign(root["damage_class"]["name"].asString());
    if (out.damageClass != "physical" && out.damageClass != "special" && out.damageClass != "status")
        return engine::Error("no damage class (physical, special or status)");
    // Null where the move has none (status moves' power, sure hits' accuracy).
    out.power = root["power"].asInt();
    out.accuracy = root["accuracy"].asInt();
    out.pp = root["pp"].asInt();
    out.priority = root["priority"].asInt();
    out.effectChance = root["effect_chance"].asInt();
    out.target.assign(root["target"]["name"].asString());
    out.effect = englishOf(root["effect_entries"], "short_effect");
    // The loop replaces each occurrence: with a chance of 10, "$effect_chance% chance" becomes
    // "10% chance". It ends because the inserted number can't contain the placeholder.
    // effectChance has to be read before this point.
    const std::string chance = "$effect_chance";
    for (std::size_t at; (at = out.effect.find(chance)) != std::string::npos;)
        out.effect.replace(at, chance.size(), std::to_string(out.effectChance));
    for (Value m : root["machines"].items()) {
        if (!isSwordShieldGroup(m["version_group"]["name"].asString())) continue;
        // A machine without a usable id is skipped, and the move is still accepted.
        if (auto id = idFromUrl(m["machine"]["url"].asString())) out.machines.push_back(*id);
    }
    return {};
}

engine::Status extractForm(const Value& root, Form& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    out.versionGroup.assign(root["version_group"]["name"].asString());
    return {};
}

engine::Status extractMachine(const Value& root, Machine& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (engine::Status p = needInt(root, "id", out.id); !p.ok()) return p;
    std::string item;
    if (!needString(root["item"], "name", item).ok()) return engine::Error("its item has no name");
    // Upper-cases ASCII letters by hand, so the result doesn't depend on the locale: "tm24"
    // becomes "TM24", and digits and other bytes stay as they are.
    for (char& c : item) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    out.item = std::move(item);
    out.versionGroup.assign(root["version_group"]["name"].asString());
    return {};
}

// These are names of versions, not of version groups: each expansion has one for Sword and one for
// Shield. No entry has the value 0, which leaves 0 free to mean that the name isn't known.
int versionBit(std::string_view name) {
    static constexpr std::pair<std::string_view, int> bits[] = {
        {"sword", sword},
        {"shield", shield},
        {"the-isle-of-armor-sword", isleOfArmorSword},
        {"the-isle-of-armor-shield", isleOfArmorShield},
        {"the-crown-tundra-sword", crownTundraSword},
        {"the-crown-tundra-shield", crownTundraShield}};
    for (auto [n, bit] : bits)
        if (n == name) return bit;
    return 0;
}

// Flattens places, versions and details into one entry per detail: one place with two known
// versions of three details each gives six entries, all with the same area.
engine::Status extractEncounters(const Value& root, std::vector<EncounterDetail>& out) {
    if (!root.isArray()) return engine::Error("not a list");
    for (Value place : root.items()) {
        int area = 0;
        if (engine::Status p = needRef(place["location_area"], "location_area", area); !p.ok()) return p;
        for (Value v : place["version_details"].items()) {
            const int bit = versionBit(v["version"]["name"].asString());
            // Other games' versions are dropped before their details are read, so nothing wrong in
            // those can fail the answer. The place's own reference is checked in any case.
            if (bit == 0) continue;
            for (Value d : v["encounter_details"].items()) {
                EncounterDetail e;
                e.area = area;
                e.version = bit;
                if (engine::Status p = needRef(d["method"], "method", e.method); !p.ok()) return p;
                e.minLevel = d["min_level"].asInt();
                e.maxLevel = d["max_level"].asInt();
                e.chance = d["chance"].asInt();
                for (Value c : d["condition_values"].items()) {
                    int id = 0;
                    if (engine::Status p = needRef(c, "condition_values entry", id); !p.ok()) return p;
                    e.conditions.push_back(id);
                }
                // In a fixed order, the same set of conditions gives equal vectors however the
                // answer lists them.
                std::sort(e.conditions.begin(), e.conditions.end());
                out.push_back(std::move(e));
            }
        }
    }
    return {};
}

engine::Status extractNamedPart(const Value& root, NamedPart& out) {
    if (engine::Status p = extractNamed(root, out.names); !p.ok()) return p;
    // A growth rate has descriptions instead of names.
    if (out.names.englishName == out.names.name) {
        // Equal names mean that extractNamed fell back on the service's name, or that the English
        // one is spelled the same. Without an English description the name stays as it is.
        const std::string described = englishOf(root["descriptions"], "description");
        if (!described.empty()) out.names.englishName = described;
    }
    // The keys are tried in this order, and an object under "condition" would overwrite what
    // "location" gave; with neither, `of` keeps its 0.
    for (const char* key : {"location", "condition"})
        if (root[key].isObject()) out.of = idFromUrl(root[key]["url"].asString()).value_or(0);
    return {};
}

namespace {

std::string nameOf(const Value& ref) { return std::string(ref["name"].asString()); }

// Only the trigger is required. The other conditions are copied as they come, with empty text and
// 0 standing for unset.
engine::Status readWay(const Value& d, EvolutionWay& w) {
    if (!d.isObject()) return engine::Error("an evolution detail is not an object");
    w.trigger = nameOf(d["trigger"]);
    if (w.trigger.empty()) return engine::Error("an evolution detail has no trigger");
    w.minLevel = d["min_level"].asInt();
    w.item = nameOf(d["item"]);
    w.heldItem = nameOf(d["held_item"]);
    w.knownMove = nameOf(d["known_move"]);
    w.knownMoveType = nameOf(d["known_move_type"]);
    w.location = nameOf(d["location"]);
    w.timeOfDay.assign(d["time_of_day"].asString());
    w.partySpecies = nameOf(d["party_species"]);
    w.partyType = nameOf(d["party_type"]);
    w.tradeSpecies = nameOf(d["trade_species"]);
    w.minHappiness = d["min_happiness"].asInt();
    w.minAffection = d["min_affection"].asInt();
    w.minBeauty = d["min_beauty"].asInt();
    w.gender = d["gender"].asInt();
    // Here 0 is a real value, Attack equal to Defense, so an unset one is kept apart by leaving
    // the optional empty.
    if (d["relative_physical_stats"].isInteger()) w.physicalStats = d["relative_physical_stats"].asInt();
    w.rain = d["needs_overworld_rain"].asBool();
    w.upsideDown = d["turn_upside_down"].asBool();
    return {};
}

// Depth first, so that a branch's members follow one another; an unreasonably deep or wide
// tree is refused rather than followed.
engine::Status readNode(const Value& node, int from, int depth, std::vector<ChainNode>& out) {
    constexpr int maxDepth = 8;
    constexpr std::size_t maxNodes = 64;
    // The first node has depth 0, so nine levels fit. The size is tested before a node is added,
    // so `out` ends with at most 64 nodes. Both limits also bound the recursion.
    if (depth > maxDepth || out.size() >= maxNodes)
        return engine::Error("the chain is deeper or wider than a chain can be");
    ChainNode n;
    n.from = from;
    if (engine::Status p = needRef(node["species"], "species", n.speciesId); !p.ok()) return p;
    for (Value d : node["evolution_details"].items()) {
        EvolutionWay w;
        if (engine::Status p = readWay(d, w); !p.ok()) return p;
        n.ways.push_back(std::move(w));
    }
    // The position is noted before the node is added and handed to its children as `from`. An
    // index stays valid while the recursion makes the vector grow, where a pointer or reference
    // might not. If A leads to B and C, and B to D, the order is A, B, D, C with `from` -1, 0, 1,
    // 0; a parent thus comes before its children.
    const int at = static_cast<int>(out.size());
    out.push_back(std::move(n));
    for (Value next : node["evolves_to"].items())
        if (engine::Status p = readNode(next, at, depth + 1, out); !p.ok()) return p;
    return {};
}

}  // namespace

engine::Status extractChain(const Value& root, std::vector<ChainNode>& out) {
    if (!root.isObject()) return engine::Error("not an object");
    if (!root["chain"].isObject()) return engine::Error("no object \"chain\"");
    // -1 marks the first member, which evolves from nothing.
    return readNode(root["chain"], -1, 0, out);
}

engine::Status extractAbility(const Value& root, Ability& out) {
    if (engine::Status p = extractNamed(root, out.names); !p.ok()) return p;
    for (Value e : root["effect_entries"].items()) {
        if (!isEnglish(e)) continue;
        // Set as soon as an English entry exists, even if its texts are empty, so that callers can
        // tell this from no entry at all. Later English entries are ignored.
        out.hasEnglishEffect = true;
        out.effect.assign(e["effect"].asString());
        out.shortEffect.assign(e["short_effect"].asString());
        break;
    }
    return {};
}

}  // namespace dexbuild
