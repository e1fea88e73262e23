/*
 * Holds the app's current language in one shared state, along with where it came from, and tells
 * subscribers when it changes. The first question about it resolves it from the command line or
 * the system; later changes by choose() and restore() both pass through change(), which counts and
 * announces them. Only choose() hands a language to the keeper, so a restored one is not written
 * back.
 */
#include "app/language/language.h"

#include <algorithm>

#include "engine/core/settings.h"
#include "engine/text/system_language.h"

namespace app::language {

namespace {

struct Listener {
    std::uint64_t id;
    std::function<void(Language)> onChange;
};

struct State {
    bool resolved = false;
    Language current = Language::En;
    Source source = Source::System;
    std::uint64_t revision = 0;
    std::function<void(Language)> keeper;
    std::optional<Language> unkept;  // a choice of the player made before there was a keeper
    std::vector<Listener> listeners;
    // Starts at 1 because a Subscription uses 0 for holding nothing.
    std::uint64_t nextId = 1;
};

State& state() {
    static State s;
    return s;
}

void resolve() {
    State& s = state();
    if (s.resolved) return;
    // Resolves once until reset(). The first answer is not a change: revision stays and no
    // listener is told.
    s.resolved = true;
    if (auto given = fromCode(engine::settings::language())) {
        s.current = *given;
        s.source = Source::CommandLine;
        return;
    }
    s.current = fromTags(engine::text::systemLanguages());
    s.source = Source::System;
}

void change(Language language, Source source) {
    // Resolved first, or a later current() would overwrite this choice with the startup language.
    resolve();
    State& s = state();
    // Set before the early return: a player who picks the language already shown still becomes the
    // source, which blocks a later restore().
    s.source = source;
    if (s.current == language) return;
    s.current = language;
    ++s.revision;
    // A listener may end its own or another's subscription, or start one, while it is told.
    const std::vector<Listener> told = s.listeners;
    for (const Listener& l : told) {
        const bool stillThere =
            std::any_of(s.listeners.begin(), s.listeners.end(), [&](const Listener& x) { return x.id == l.id; });
        if (stillThere && l.onChange) l.onChange(language);
    }
}

void unsubscribe(std::uint64_t id) {
    auto& listeners = state().listeners;
    std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

const Info& info(Language language) {
    for (const Info& i : kLanguages)
        if (i.language == language) return i;
    return kLanguages[0];
}

std::string_view code(Language language) { return info(language).code; }

std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const Info& i : kLanguages) out.emplace_back(i.code);
    return out;
}

std::optional<Language> fromCode(std::string_view code) {
    for (const Info& i : kLanguages)
        if (i.code == code) return i.language;
    return std::nullopt;
}

std::optional<Language> fromTag(std::string_view tag) {
    // "ll_RR.codeset@modifier" or "ll-Scrp-RR": the codeset and the modifier say nothing here.
    tag = tag.substr(0, std::min(tag.find('.'), tag.find('@')));
    std::vector<std::string> parts;
    // The test is <= so that an empty tag still yields one empty part and front() is valid.
    // "ja_JP.UTF-8" arrives here as "ja_JP" and splits into "ja" and "jp".
    for (std::size_t at = 0; at <= tag.size();) {
        const std::size_t end = std::min(tag.find_first_of("-_", at), tag.size());
        parts.push_back(lowerAscii(tag.substr(at, end - at)));
        at = end + 1;
    }
    const std::string& language = parts.front();
    if (language == "zh") {
        // All parts are searched for a script before any region is looked at, so "zh-Hans-HK" is
        // Simplified despite its region.
        for (std::size_t k = 1; k < parts.size(); ++k) {
            if (parts[k] == "hant") return Language::ZhHant;
            if (parts[k] == "hans") return Language::ZhHans;
        }
        for (std::size_t k = 1; k < parts.size(); ++k)
            if (parts[k] == "tw" || parts[k] == "hk" || parts[k] == "mo") return Language::ZhHant;
        return Language::ZhHans;
    }
    for (const Info& i : kLanguages)
        if (i.code.size() == 2 && i.code == language) return i.language;
    return std::nullopt;
}

Language fromTags(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags)
        if (auto language = fromTag(tag)) return *language;
    return Language::En;
}

Language current() {
    resolve();
    return state().current;
}

Source source() {
    resolve();
    return state().source;
}

std::uint64_t revision() { return state().revision; }

void choose(Language language) {
    change(language, Source::Player);
    State& s = state();
    if (s.keeper)
        s.keeper(language);
    else
        s.unkept = language;
}

void setKeeper(std::function<void(Language)> keep) {
    State& s = state();
    s.keeper = std::move(keep);
    // An empty keeper leaves the waiting choice in place for the next one.
    if (s.keeper && s.unkept) {
        s.keeper(*s.unkept);
        s.unkept.reset();
    }
}

void restore(std::string_view code) {
    const Source now = source();
    // source() has resolved the state by now, so a command line language is known before the kept
    // one is considered.
    if (now == Source::CommandLine || now == Source::Player) return;
    if (auto kept = fromCode(code)) change(*kept, Source::Kept);
}

Subscription::~Subscription() {
    if (id_) unsubscribe(id_);
}

// The source's id is zeroed, so that its destructor does not end the subscription that has moved
// here.
Subscription::Subscription(Subscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The subscription held until now ends before the other is taken over.
        if (id_) unsubscribe(id_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

// The callback is not run here; it first hears of the next change.
Subscription subscribe(std::function<void(Language)> onChange) {
    State& s = state();
    const std::uint64_t id = s.nextId++;
    s.listeners.push_back({id, std::move(onChange)});
    return Subscription(id);
}

// revision and nextId run on, so an id still held by a living Subscription is not given out twice.
void reset() {
    State& s = state();
    s.resolved = false;
    s.source = Source::System;
    s.current = Language::En;
    s.keeper = nullptr;
    s.unkept.reset();
}

}  // namespace app::language
