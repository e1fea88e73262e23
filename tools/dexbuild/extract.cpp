#include "tools/dexbuild/extract.h"

#include <algorithm>
#include <charconv>

namespace dexbuild {

using engine::json::Value;

std::optional<int> idFromUrl(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    auto slash = url.rfind('/');
    std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    int id = 0;
    auto r = std::from_chars(last.data(), last.data() + last.size(), id);
    if (last.empty() || r.ec != std::errc{} || r.ptr != last.data() + last.size() || id < 0) return std::nullopt;
    return id;
}

namespace {

std::string inQuotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

Problem needInt(const Value& v, std::string_view key, int& out) {
    Value x = v[key];
    if (!x.isNumber() || !x.isInteger()) return "no integer " + inQuotes(key);
    out = x.asInt();
    return std::nullopt;
}

Problem needString(const Value& v, std::string_view key, std::string& out) {
    Value x = v[key];
    if (!x.isString()) return "no text " + inQuotes(key);
    out.assign(x.asString());
    return std::nullopt;
}

Problem needArray(const Value& v, std::string_view key) {
    if (!v[key].isArray()) return "no list " + inQuotes(key);
    return std::nullopt;
}

// {"name": ..., "url": ...}: the id at the end of the address.
Problem needRef(const Value& v, std::string_view what, int& id, std::string* name = nullptr) {
    if (!v.isObject()) return "no " + inQuotes(what);
    auto parsed = idFromUrl(v["url"].asString());
    if (!parsed) return inQuotes(what) + " has no address ending in a number";
    id = *parsed;
    if (name) {
        if (!v["name"].isString()) return inQuotes(what) + " has no name";
        name->assign(v["name"].asString());
    }
    return std::nullopt;
}

bool isEnglish(const Value& entry) { return entry["language"]["name"].asString() == "en"; }

std::string englishOf(const Value& list, std::string_view key) {
    for (Value e : list.items())
        if (isEnglish(e) && e[key].isString()) return std::string(e[key].asString());
    return {};
}

}  // namespace

Problem extractList(const Value& root, std::vector<ListEntry>& out) {
    if (auto p = needArray(root, "results")) return p;
    for (Value e : root["results"].items()) {
        ListEntry entry;
        if (auto p = needRef(e, "results entry", entry.id, &entry.name)) return p;
        out.push_back(std::move(entry));
    }
    return std::nullopt;
}

Problem extractPokedex(const Value& root, std::vector<int>& speciesIds) {
    if (auto p = needArray(root, "pokemon_entries")) return p;
    for (Value e : root["pokemon_entries"].items()) {
        int id = 0;
        if (auto p = needRef(e["pokemon_species"], "pokemon_species", id)) return p;
        speciesIds.push_back(id);
    }
    return std::nullopt;
}

Problem extractMonster(const Value& root, Monster& out) {
    if (!root.isObject()) return "not an object";
    if (auto p = needInt(root, "id", out.id)) return p;
    if (auto p = needString(root, "name", out.name)) return p;
    if (!root["species"]["name"].isString()) return "no species name";
    out.speciesName.assign(root["species"]["name"].asString());

    if (auto p = needArray(root, "abilities")) return p;
    std::vector<std::pair<int, app::AbilityData>> abilities;
    for (Value a : root["abilities"].items()) {
        app::AbilityData ab;
        if (auto p = needRef(a["ability"], "ability", ab.id, &ab.n)) return p;
        ab.isH = a["is_hidden"].asBool();
        abilities.emplace_back(a["slot"].asInt(), std::move(ab));
    }
    std::stable_sort(abilities.begin(), abilities.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [slot, ab] : abilities) out.abilities.push_back(std::move(ab));

    static constexpr std::string_view statNames[6] = {"hp",   "attack", "defense", "special-attack", "special-defense",
                                                      "speed"};
    if (auto p = needArray(root, "stats")) return p;
    std::array<bool, 6> seen{};
    for (Value s : root["stats"].items()) {
        std::string_view name = s["stat"]["name"].asString();
        for (int i = 0; i < 6; ++i) {
            if (name != statNames[i]) continue;
            if (!s["base_stat"].isInteger()) return "stat " + inQuotes(name) + " has no integer \"base_stat\"";
            out.stats[i] = s["base_stat"].asInt();
            seen[i] = true;
        }
    }
    for (int i = 0; i < 6; ++i)
        if (!seen[i]) return "no base stat " + inQuotes(statNames[i]);

    if (auto p = needArray(root, "types")) return p;
    std::vector<std::pair<int, TypeRef>> types;
    for (Value t : root["types"].items()) {
        TypeRef ref;
        if (auto p = needRef(t["type"], "type", ref.id, &ref.name)) return p;
        types.emplace_back(t["slot"].asInt(), std::move(ref));
    }
    if (types.empty()) return "no types";
    std::stable_sort(types.begin(), types.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [slot, t] : types) out.types.push_back(std::move(t));
    return std::nullopt;
}

Problem extractSpecies(const Value& root, Species& out) {
    if (!root.isObject()) return "not an object";
    if (auto p = needInt(root, "id", out.id)) return p;
    if (auto p = needString(root, "name", out.name)) return p;
    out.englishName = englishOf(root["names"], "name");
    if (out.englishName.empty()) out.englishName = out.name;
    out.genus = englishOf(root["genera"], "genus");
    out.generation.assign(root["generation"]["name"].asString());

    if (auto p = needArray(root, "flavor_text_entries")) return p;
    for (Value e : root["flavor_text_entries"].items()) {
        if (!isEnglish(e)) continue;
        Flavor f;
        if (auto p = needRef(e["version"], "version", f.versionId, &f.versionName)) return p;
        if (!e["flavor_text"].isString()) return "a flavour text entry has no \"flavor_text\"";
        f.text.assign(e["flavor_text"].asString());
        out.flavors.push_back(std::move(f));
    }

    if (auto p = needArray(root, "varieties")) return p;
    for (Value v : root["varieties"].items()) {
        app::Forms form;
        if (auto p = needRef(v["pokemon"], "pokemon", form.id, &form.n)) return p;
        if (v["is_default"].asBool() && out.defaultVariety == 0) out.defaultVariety = form.id;
        out.varieties.push_back(std::move(form));
    }
    if (out.varieties.empty()) return "no varieties";
    if (out.defaultVariety == 0) out.defaultVariety = out.varieties.front().id;
    return std::nullopt;
}

Problem extractNamed(const Value& root, Named& out) {
    if (!root.isObject()) return "not an object";
    if (auto p = needInt(root, "id", out.id)) return p;
    if (auto p = needString(root, "name", out.name)) return p;
    out.englishName = englishOf(root["names"], "name");
    if (out.englishName.empty()) out.englishName = out.name;
    return std::nullopt;
}

Problem extractAbility(const Value& root, Ability& out) {
    if (auto p = extractNamed(root, out.names)) return p;
    for (Value e : root["effect_entries"].items()) {
        if (!isEnglish(e)) continue;
        out.hasEnglishEffect = true;
        out.effect.assign(e["effect"].asString());
        out.shortEffect.assign(e["short_effect"].asString());
        break;
    }
    return std::nullopt;
}

}  // namespace dexbuild
