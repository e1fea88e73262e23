/*
 * Words the conditions of an evolution step as short English text. evolutionMethod drops ways that
 * others make needless, has evolutionWay phrase the rest, and joins the distinct results.
 * evolutionWay gathers fragments in a fixed order, so the order of its checks is the word order of
 * the sentence. Names come from the caller's maps where they have them, otherwise from titleName.
 * No function reports failure: an unknown trigger or name still yields words made from its
 * hyphenated form.
 */
#include "tools/dexbuild/evolution.h"

#include <algorithm>
#include <cctype>

namespace dexbuild {

namespace {

// A null map and a missing key are treated alike: both fall back on the hyphenated name.
std::string lookUp(const std::map<std::string, std::string>* names, const std::string& serviceName) {
    if (names)
        if (auto it = names->find(serviceName); it != names->end()) return it->second;
    return titleName(serviceName);
}

}  // namespace

std::string titleName(std::string_view serviceName) {
    // The few names whose English spelling is not the words of the service's name.
    static const std::map<std::string_view, std::string_view> spelled = {
        {"kings-rock", "King's Rock"}, {"up-grade", "Up-Grade"}, {"mt-coronet", "Mt. Coronet"}};
    if (auto it = spelled.find(serviceName); it != spelled.end()) return std::string(it->second);
    std::string out;
    std::size_t start = 0;
    // The bound includes size() so that a last word, or an empty name, ends the loop cleanly. For
    // "water-stone", start goes 0, 6, 12 and stops past the length of 11.
    while (start <= serviceName.size()) {
        std::size_t end = serviceName.find('-', start);
        if (end == std::string_view::npos) end = serviceName.size();
        std::string word(serviceName.substr(start, end - start));
        // Small words stay lower case only after the first word; a leading "the" is still
        // capitalised.
        const bool small = !out.empty() && (word == "of" || word == "the" || word == "in");
        if (!word.empty() && !small) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        // Empty pieces from doubled or trailing hyphens are dropped, so no double spaces appear.
        if (!word.empty()) out += (out.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out;
}

// An empty string or a zero means the condition is not set and adds nothing. For example, level-up
// with minLevel 20 and physicalStats 1 gives "Level 20 with Attack above Defense".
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
        // Tests whether the value is present, not whether it is nonzero, because 0 is a real
        // condition here: Attack equal to Defense.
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
        add(titleName(w.trigger));
    }
    // Time and gender follow whatever trigger was worded above; other values of either add
    // nothing.
    if (w.timeOfDay == "day") add("during the day");
    if (w.timeOfDay == "night") add("at night");
    if (w.timeOfDay == "dusk") add("at dusk");
    if (w.gender == 1) add("(female)");
    if (w.gender == 2) add("(male)");

    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string evolutionMethod(const std::vector<EvolutionWay>& ways, const EnglishNames& names) {
    const auto ofEarlierGames = [](const EvolutionWay& w) { return !w.location.empty() || w.minAffection > 0; };
    // When every way is tied to a place or affection this is false and all are kept, so the step
    // does not end up without text.
    const bool othersToo = std::any_of(ways.begin(), ways.end(), [&](auto& w) { return !ofEarlierGames(w); });
    std::vector<std::string> texts;
    for (const EvolutionWay& w : ways) {
        if (othersToo && ofEarlierGames(w)) continue;
        std::string text = evolutionWay(w, names);
        // Compares finished texts, not fields. Ways with minHappiness 160 and 220 both read "Level
        // up with high friendship" and appear once, at the place of the first.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    std::string out;
    for (const auto& text : texts) out += (out.empty() ? "" : " or ") + text;
    return out;
}

}  // namespace dexbuild
