/*
 * Looks up the app's texts in the catalogue of the current language and fills in their
 * placeholders. The English text is itself the key, so a missing file or message falls back to the
 * text asked for. tr() and trn() go through shown(), which reloads when the language differs from
 * the one loaded; no subscription is needed. format() works on any message and touches no
 * catalogue.
 */
#include "app/language/messages.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "app/language/language.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/json/json.h"
#include "engine/text/catalogue.h"

namespace app::language {

namespace {

// Lets the maps be searched with a string_view without building a std::string for each lookup.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Catalogue {
    bool loaded = false;
    Language language = Language::En;
    std::optional<engine::text::PluralRule> rule;
    std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> messages;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> english;  // messages asked for, as they are
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

void load(Catalogue& c, Language language) {
    // Set before anything can fail, so a missing or broken file is tried and logged once, not at
    // every text.
    c.loaded = true;
    c.language = language;
    // The old language's messages and rule go first: on an early return below, texts must show in
    // English, not in the language before.
    c.messages.clear();
    c.rule.reset();
    if (language == Language::En) return;
    const std::string path = "Locale/" + std::string(code(language));
    const auto text = engine::resources::loadText(path);
    if (!text) {
        engine::log::warning("No catalogue " + path + ".json: the app's texts show in English");
        return;
    }
    engine::json::Document doc;
    if (const engine::Status parsed = engine::json::parse(*text, doc); !parsed.ok()) {
        engine::log::warning("The catalogue " + path + ".json is not JSON (" + parsed.message() +
                             "): the app's texts show in English");
        return;
    }
    const engine::json::Value root = doc.root();
    c.rule = engine::text::PluralRule::parse(root["pluralForms"].asString());
    for (const engine::json::Value m : root["messages"].items()) {
        std::vector<std::string> forms;
        for (const engine::json::Value s : m["s"].items()) forms.emplace_back(s.asString());
        // A message without forms is dropped, which lets tr() take form 0 unchecked. If an id
        // comes twice, emplace keeps the first.
        if (!forms.empty()) c.messages.emplace(std::string(m["id"].asString()), std::move(forms));
    }
}

Catalogue& shown() {
    Catalogue& c = catalogue();
    const Language now = current();
    if (!c.loaded || c.language != now) load(c, now);
    return c;
}

std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, what.size()) == what) {
            out.append(with);
            // Goes on after the match, so inserted text is not searched again.
            i += what.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

// A translated text's reference lasts until the next load() clears the messages, so copy it to
// keep it over a language change. The English entries are not cleared, and adding to the map does
// not move them.
const std::string& tr(std::string_view id) {
    Catalogue& c = shown();
    if (auto it = c.messages.find(id); it != c.messages.end()) return it->second[0];
    auto it = c.english.find(id);
    if (it == c.english.end()) it = c.english.emplace(std::string(id), std::string(id)).first;
    return it->second;
}

std::string trn(std::string_view one, std::string_view many, long n) {
    Catalogue& c = shown();
    // The form goes by the size of the number while the text keeps its sign: -1 takes the singular
    // and prints "-1".
    const unsigned long count = static_cast<unsigned long>(n < 0 ? -n : n);
    std::string_view form = count == 1 ? one : many;
    // The singular is the key for all forms. Without a message, a rule or a form at the rule's
    // index, the English choice made above stands.
    if (auto it = c.messages.find(one); it != c.messages.end() && c.rule) {
        const auto k = static_cast<std::size_t>(c.rule->index(count));
        if (k < it->second.size()) form = it->second[k];
    }
    return replaceAll(form, "%d", std::to_string(n));
}

// Fills "%s" in order and "%1$s" to "%9$s" by position: "%2$s, %1$s" with a and b gives "b, a".
// "%%" gives one percent sign, and other uses of % stay as written.
std::string format(std::string_view message, std::initializer_list<std::string_view> args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '%' || i + 1 >= message.size()) {
            out += message[i];
            continue;
        }
        if (message[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t k = next, j = i + 1;
        if (message[j] >= '1' && message[j] <= '9' && j + 2 < message.size() && message[j + 1] == '$' &&
            message[j + 2] == 's') {
            k = static_cast<std::size_t>(message[j] - '1');
            j += 2;
        } else if (message[j] == 's') {
            // Only a plain "%s" moves the counter; a numbered one leaves it alone.
            ++next;
        } else {
            out += message[i];
            continue;
        }
        // A placeholder with no argument to match vanishes from the text.
        if (k < args.size()) out.append(*(args.begin() + k));
        // j stands on the closing s, and the loop's own step moves past it.
        i = j;
    }
    return out;
}

}  // namespace app::language
