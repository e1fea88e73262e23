/*
 * Turns evolution data into readable sentences and groups the Pokemon of one evolution chain into
 * the chains that are shown. Text is built in layers: titleName spells a hyphenated name,
 * evolutionWay words one way to evolve, and evolutionMethod joins the ways of a step. formChains
 * calls on that text while it links Pokemon, not species, into a forest, guided by a fixed table
 * of steps that differ by regional form. It then walks the forest from each Pokemon without a
 * parent and writes one list for each.
 */
#include "tools/dexbuild/evolution.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace dexbuild {

namespace {

// A null table and a name that is absent from the table end the same way: the name is spelled from
// its own words, so a missing translation still gives readable text.
std::string lookUp(const std::map<std::string, std::string>* names, const std::string& serviceName) {
    if (names)
        if (auto it = names->find(serviceName); it != names->end()) return it->second;
    return titleName(serviceName);
}

}  // namespace

// Splits at hyphens and capitalises each word, but leaves "of", "the" and "in" small unless they
// come first: "tower-of-darkness" gives "Tower of Darkness". Empty words from doubled or trailing
// hyphens are dropped, and an empty name gives an empty string.
std::string titleName(std::string_view serviceName) {
    // The few names whose English spelling is not the words of the service's name.
    static const std::map<std::string_view, std::string_view> spelled = {
        {"kings-rock", "King's Rock"}, {"up-grade", "Up-Grade"}, {"mt-coronet", "Mt. Coronet"}};
    if (auto it = spelled.find(serviceName); it != spelled.end()) return std::string(it->second);
    std::string out;
    std::size_t start = 0;
    while (start <= serviceName.size()) {
        std::size_t end = serviceName.find('-', start);
        if (end == std::string_view::npos) end = serviceName.size();
        std::string word(serviceName.substr(start, end - start));
        const bool small = !out.empty() && (word == "of" || word == "the" || word == "in");
        // The cast to unsigned char matters: toupper has undefined behaviour for a negative char,
        // which a byte of a non-ASCII name can be.
        if (!word.empty() && !small) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        if (!word.empty()) out += (out.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out;
}

// Collects phrases in reading order and joins them with single spaces. The trigger picks the
// opening phrase, and conditions are read only in the branches that name them, so a held item
// counts for "level-up" and "trade" but not for "use-item". A level-up with minLevel 20 at night
// reads "Level 20 at night".
std::string evolutionWay(const EvolutionWay& w, const EnglishNames& names) {
    std::vector<std::string> words;
    const auto add = [&words](std::string s) { words.push_back(std::move(s)); };
    const auto type = [&](const std::string& t) { return lookUp(names.types, t); };

    if (w.trigger == "level-up") {
        add(w.minLevel > 0 ? "Level " + std::to_string(w.minLevel) : "Level up");
        if (!w.knownMove.empty()) add("knowing " + lookUp(names.moves, w.knownMove));
        if (!w.knownMoveType.empty()) add("knowing a " + type(w.knownMoveType) + " move");
        if (!w.heldItem.empty()) add("holding " + titleName(w.heldItem));
        if (w.minHappiness > 0) add("with high friendship");
        if (w.minAffection > 0) add("with high affection");
        if (w.minBeauty > 0) add("with high beauty");
        if (!w.partySpecies.empty()) add("with " + lookUp(names.species, w.partySpecies) + " in the party");
        if (!w.partyType.empty()) add("with a " + type(w.partyType) + "-type in the party");
        // Presence is tested apart from the value, because 0 is a real condition here: Attack
        // equal to Defense.
        if (w.physicalStats)
            add(*w.physicalStats > 0   ? "with Attack above Defense"
                : *w.physicalStats < 0 ? "with Attack below Defense"
                                       : "with Attack equal to Defense");
        if (w.rain) add("in the rain");
        if (w.upsideDown) add("with the console upside down");
        if (!w.location.empty()) add("at " + titleName(w.location));
    } else if (w.trigger == "use-item") {
        add("Use " + titleName(w.item));
    } else if (w.trigger == "trade") {
        add("Trade");
        if (!w.heldItem.empty()) add("holding " + titleName(w.heldItem));
        if (!w.tradeSpecies.empty()) add("for " + lookUp(names.species, w.tradeSpecies));
    } else if (w.trigger == "shed") {
        add("With a spare party slot and Poké Ball");
    } else if (w.trigger == "spin") {
        add("Spin around holding a Sweet");
    } else if (w.trigger == "three-critical-hits") {
        add("Land three critical hits in one battle");
    } else if (w.trigger == "take-damage") {
        add("Lose 49+ HP, then walk under the Dusty Bowl arch");
    } else if (w.trigger == "tower-of-darkness") {
        add("Train in the Tower of Darkness");
    } else if (w.trigger == "tower-of-waters") {
        add("Train in the Tower of Waters");
    } else {
        // A trigger without wording of its own is shown as its spelled-out name, so a new one
        // still yields text.
        add(titleName(w.trigger));
    }
    // Time of day and gender apply to every trigger, so they stand outside the branches and come
    // last, as in "Use Dawn Stone (female)".
    if (w.timeOfDay == "day") add("during the day");
    if (w.timeOfDay == "night") add("at night");
    if (w.timeOfDay == "dusk") add("at dusk");
    if (w.gender == 1) add("(female)");
    if (w.gender == 2) add("(male)");

    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Joins the distinct texts of the ways with " or ", in the order given. Different ways can read
// alike once worded, so duplicates are compared as text, not as data.
std::string evolutionMethod(const std::vector<EvolutionWay>& ways, const EnglishNames& names) {
    const auto ofEarlierGames = [](const EvolutionWay& w) { return !w.location.empty() || w.minAffection > 0; };
    // Ways tied to a location or to affection are left out only if some other way remains. When
    // all of them are of that kind they are all kept, so the step does not lose its text.
    const bool othersToo = std::any_of(ways.begin(), ways.end(), [&](auto& w) { return !ofEarlierGames(w); });
    std::vector<std::string> texts;
    for (const EvolutionWay& w : ways) {
        if (othersToo && ofEarlierGames(w)) continue;
        std::string text = evolutionWay(w, names);
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    std::string out;
    for (const auto& text : texts) out += (out.empty() ? "" : " or ") + text;
    return out;
}

}  // namespace dexbuild

namespace dexbuild {

namespace {

// The steps of a chain that differ by form: from and into are varieties; `way` is the index
// of the step's way (of the service's list for the species) that this form takes, and
// `where` what the way's words leave out. A step of two species that no row names is the
// default varieties' step, with every way. A row without `into` is a regional form that
// evolves into nothing of this dex (`where` says why).
struct FormStep {
    std::string_view from, into;
    // Counts from 0 in the order of ChainNode::ways, so sorting or filtering that list before
    // formChains would make rows pick the wrong way. Rows without `into` carry -1.
    int way;
    std::string_view where;
};
// One matching row switches off the default link for its step, so the ordinary pair needs a row
// too: without {"rattata", "raticate"}, the Alola row alone would leave raticate without a parent.
// Rows sharing a `from` make branches, listed in row order.
constexpr FormStep kFormSteps[] = {
    {"rattata", "raticate", 0, ""},
    {"rattata-alola", "raticate-alola", 1, ""},
    {"pikachu", "raichu", 0, ""},
    {"pikachu", "raichu-alola", 1, "in Alola"},
    {"sandshrew", "sandslash", 0, ""},
    {"sandshrew-alola", "sandslash-alola", 1, ""},
    {"vulpix", "ninetales", 0, ""},
    {"vulpix-alola", "ninetales-alola", 1, ""},
    {"diglett", "dugtrio", 0, ""},
    {"diglett-alola", "dugtrio-alola", 1, ""},
    {"meowth", "persian", 0, ""},
    {"meowth-alola", "persian-alola", 1, ""},
    {"meowth-galar", "perrserker", 0, ""},
    {"growlithe", "arcanine", 0, ""},
    {"growlithe-hisui", "arcanine-hisui", 1, ""},
    {"geodude", "graveler", 0, ""},
    {"geodude-alola", "graveler-alola", 1, ""},
    {"graveler", "golem", 0, ""},
    {"graveler-alola", "golem-alola", 1, ""},
    {"ponyta", "rapidash", 0, ""},
    {"ponyta-galar", "rapidash-galar", 1, ""},
    {"slowpoke", "slowbro", 0, ""},
    {"slowpoke-galar", "slowbro-galar", 1, ""},
    {"slowpoke", "slowking", 0, ""},
    {"slowpoke-galar", "slowking-galar", 1, ""},
    {"farfetchd-galar", "sirfetchd", 0, ""},
    {"grimer", "muk", 0, ""},
    {"grimer-alola", "muk-alola", 1, ""},
    {"voltorb", "electrode", 0, ""},
    {"voltorb-hisui", "electrode-hisui", 1, ""},
    {"exeggcute", "exeggutor", 0, "outside Alola"},
    {"exeggcute", "exeggutor-alola", 1, "in Alola"},
    {"cubone", "marowak", 0, ""},
    {"cubone", "marowak-alola", 1, "in Alola"},
    {"koffing", "weezing", 0, "outside Galar"},
    {"koffing", "weezing-galar", 1, "in Galar"},
    {"mime-jr", "mr-mime", 0, "outside Galar"},
    {"mime-jr", "mr-mime-galar", 1, "in Galar"},
    {"mr-mime-galar", "mr-rime", 0, ""},
    {"quilava", "typhlosion", 0, "outside Hisui"},
    {"quilava", "typhlosion-hisui", 1, "in Hisui"},
    {"corsola-galar", "cursola", 0, ""},
    {"zigzagoon", "linoone", 0, ""},
    {"zigzagoon-galar", "linoone-galar", 1, ""},
    {"linoone-galar", "obstagoon", 0, ""},
    {"dewott", "samurott", 0, "outside Hisui"},
    {"dewott", "samurott-hisui", 1, "in Hisui"},
    {"petilil", "lilligant", 0, "outside Hisui"},
    {"petilil", "lilligant-hisui", 1, "in Hisui"},
    {"darumaka", "darmanitan-standard", 0, ""},
    {"darumaka-galar", "darmanitan-galar-standard", 1, ""},
    {"yamask", "cofagrigus", 0, ""},
    {"yamask-galar", "runerigus", 0, ""},
    {"zorua", "zoroark", 0, ""},
    {"zorua-hisui", "zoroark-hisui", 1, ""},
    {"rufflet", "braviary", 0, "outside Hisui"},
    {"rufflet", "braviary-hisui", 1, "in Hisui"},
    {"goomy", "sliggoo", 0, "outside Hisui"},
    {"goomy", "sliggoo-hisui", 1, "in Hisui"},
    {"sliggoo", "goodra", 0, ""},
    {"sliggoo-hisui", "goodra-hisui", 1, ""},
    {"bergmite", "avalugg", 0, "outside Hisui"},
    {"bergmite", "avalugg-hisui", 1, "in Hisui"},
    {"dartrix", "decidueye", 0, "outside Hisui"},
    {"dartrix", "decidueye-hisui", 1, "in Hisui"},
    {"articuno-galar", "", -1, ""},
    {"zapdos-galar", "", -1, ""},
    {"moltres-galar", "", -1, ""},
    {"stunfisk-galar", "", -1, ""},
    {"tauros-paldea-combat-breed", "", -1, ""},
    {"tauros-paldea-blaze-breed", "", -1, ""},
    {"tauros-paldea-aqua-breed", "", -1, ""},
    {"sneasel-hisui", "", -1, "Evolves into a monster of later games"},
    {"qwilfish-hisui", "", -1, "Evolves into a monster of later games"},
    {"wooper-paldea", "", -1, "Evolves into a monster of later games"},
};

// Varieties that show the chain of another: battle forms and totems.
constexpr std::pair<std::string_view, std::string_view> kChainFormOf[] = {
    {"darmanitan-galar-zen", "darmanitan-galar-standard"},
    {"raticate-totem-alola", "raticate-alola"},
    {"marowak-totem", "marowak-alola"},
};

}  // namespace

// One pass is enough, since no name on the right of the table also stands on the left. For other
// names the result is the argument's own view, so it lives only as long as the caller's string.
std::string_view chainFormOf(std::string_view pokemonName) {
    for (auto [form, like] : kChainFormOf)
        if (form == pokemonName) return like;
    return pokemonName;
}

// Works in four passes: index the varieties, link parents to children, add the forms that stand
// alone, then write out each tree. A variety that is neither its species' default nor named by a
// matching row is in no chain.
std::vector<std::vector<FormMember>> formChains(const std::vector<ChainNode>& nodes,
                                                const std::map<int, VarietiesOf>& varieties,
                                                const EnglishNames& names) {
    // Pokemon of the chain's species by name, and the species and default-ness of each.
    struct Pokemon {
        int species = 0;
        int id = 0;
        bool isDefault = true;
    };
    std::map<std::string, Pokemon, std::less<>> byName;
    std::map<int, int> defaultOf;  // species -> its default pokemon id
    for (const ChainNode& n : nodes) {
        auto it = varieties.find(n.speciesId);
        // A species without a varieties entry uses its species id as its Pokemon id. It has no
        // names in byName, so no table row can match it and its steps take the default link.
        const int defaultId = it == varieties.end() ? n.speciesId : it->second.defaultVariety;
        defaultOf[n.speciesId] = defaultId;
        if (it == varieties.end()) continue;
        for (const app::Forms& v : it->second.varieties)
            byName.try_emplace(v.n, Pokemon{n.speciesId, v.id, v.id == defaultId});
    }
    const auto find = [&byName](std::string_view name) -> const Pokemon* {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : &it->second;
    };

    // The edges of the forest of pokemon: a parent for each, and the children in order.
    struct Edge {
        int from = 0;  // pokemon id
        std::string method;
    };
    // Keyed by the child, so a Pokemon has one parent at most. An entry in children is added only
    // when the insertion here succeeds, which keeps the two maps in agreement.
    std::map<int, Edge> parent;
    std::map<int, std::vector<int>> children;
    std::vector<int> order;  // every pokemon of the forest, as first met
    std::map<int, int> speciesOf;
    const auto meet = [&](int pokemon, int species) {
        if (speciesOf.try_emplace(pokemon, species).second) order.push_back(pokemon);
    };
    // Default varieties are met before any regional form, so their chains come first in the
    // result: rattata's before rattata-alola's.
    for (const ChainNode& n : nodes) meet(defaultOf[n.speciesId], n.speciesId);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const ChainNode& into = nodes[k];
        // Skips the root and any parent index that does not point to an earlier node. This keeps
        // nodes[into.from] in range and makes links run forward through the list.
        if (into.from < 0 || into.from >= static_cast<int>(k)) continue;
        const ChainNode& from = nodes[into.from];
        bool ruled = false;
        for (const FormStep& row : kFormSteps) {
            const Pokemon* a = find(row.from);
            const Pokemon* b = row.into.empty() ? nullptr : find(row.into);
            // The species must match as well as the names, because byName covers the whole chain:
            // the slowpoke to slowbro row must not be used while the slowking step is handled.
            if (!a || !b || a->species != from.speciesId || b->species != into.speciesId) continue;
            ruled = true;
            std::vector<EvolutionWay> ways;
            if (row.way >= 0 && row.way < static_cast<int>(into.ways.size())) ways.push_back(into.ways[row.way]);
            // An index outside the list falls back to every way of the step. A single chosen way
            // is never filtered out, even one with a location, as there is no other way beside it.
            std::string method = evolutionMethod(ways.empty() ? into.ways : ways, names);
            if (!row.where.empty()) method += (method.empty() ? "" : " ") + std::string(row.where);
            meet(a->id, a->species);
            meet(b->id, b->species);
            if (parent.try_emplace(b->id, Edge{a->id, std::move(method)}).second) children[a->id].push_back(b->id);
        }
        // The default link is skipped even when the matching rows do not start from the default
        // variety. Sirfetchd hangs only from farfetchd-galar, so plain farfetchd becomes a chain
        // of its own.
        if (ruled) continue;
        const int a = defaultOf[from.speciesId], b = defaultOf[into.speciesId];
        if (parent.try_emplace(b, Edge{a, evolutionMethod(into.ways, names)}).second) children[a].push_back(b);
    }
    // The regional forms that stand alone.
    std::map<int, std::string> lone;
    // Meeting these forms is what gives them a chain, even when `where` is empty. The text is kept
    // apart because they have no link to carry it.
    for (const FormStep& row : kFormSteps)
        if (row.into.empty())
            if (const Pokemon* a = find(row.from)) {
                meet(a->id, a->species);
                lone[a->id] = std::string(row.where);
            }

    std::vector<std::vector<FormMember>> out;
    for (int root : order) {
        if (parent.count(root)) continue;
        std::vector<FormMember> chain;
        // Writes a member before its descendants, so `from` always points back to an earlier index
        // of the same chain: slowpoke is 0, and slowbro and slowking both have `from` 0. It is a
        // std::function so that it can call itself.
        const std::function<void(int, int)> add = [&](int pokemon, int from) {
            const int species = speciesOf[pokemon];
            FormMember m;
            m.species = species;
            // 0 stands for the species' default variety; other forms carry their own id.
            m.pokemon = defaultOf[species] == pokemon ? 0 : pokemon;
            m.from = from;
            // The check also keeps parent[pokemon] from inserting an empty entry for a root.
            if (from >= 0) m.method = parent[pokemon].method;
            if (auto it = lone.find(pokemon); it != lone.end()) m.method = it->second;
            const int at = static_cast<int>(chain.size());
            chain.push_back(std::move(m));
            // The recursion may add entries to children during this loop; std::map leaves
            // references to existing elements valid, which a hash map with inline storage might
            // not.
            for (int child : children[pokemon]) add(child, at);
        };
        add(root, -1);
        out.push_back(std::move(chain));
    }
    return out;
}

}  // namespace dexbuild
