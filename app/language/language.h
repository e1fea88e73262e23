#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The language the app speaks: one of nine. The player's choice, kept across runs, or the
// one the command line gives for a run, or else the system's. Every screen asks current()
// and is told of a change through a subscription.
namespace app::language {

enum class Language : std::uint8_t { En, Ja, Ko, ZhHant, ZhHans, Fr, De, Es, It };

struct Info {
    Language language;
    std::string_view code;        // as --language and the data files name it: "zh-Hant"
    std::string_view nativeName;  // as the language names itself: "繁體中文"
    std::string_view locale;      // the collation's locale: "zh-Hant"
};

// In the order a list of them shows.
inline constexpr std::array<Info, 9> kLanguages{{
    {Language::En, "en", "English", "en"},
    {Language::Ja, "ja", "日本語", "ja"},
    {Language::Ko, "ko", "한국어", "ko"},
    {Language::ZhHant, "zh-Hant", "繁體中文", "zh-Hant"},
    {Language::ZhHans, "zh-Hans", "简体中文", "zh-Hans"},
    {Language::Fr, "fr", "Français", "fr"},
    {Language::De, "de", "Deutsch", "de"},
    {Language::Es, "es", "Español", "es"},
    {Language::It, "it", "Italiano", "it"},
}};

const Info& info(Language language);
std::string_view code(Language language);
// The codes, in the table's order ("en", "ja", ...).
std::vector<std::string> codes();
// A code exactly as the table writes it; none for anything else.
std::optional<Language> fromCode(std::string_view code);
// A system's or a browser's language tag ("ja_JP.UTF-8", "zh_TW", "zh-Hant-HK", "fr-CA"):
// the language it names, none for one not among the nine (and for "C" and "POSIX").
// Chinese goes by its script, else by its region (Taiwan, Hong Kong, Macau: Traditional),
// else Simplified.
std::optional<Language> fromTag(std::string_view tag);
// The first of the tags that names one of the nine; English when none does.
Language fromTags(const std::vector<std::string>& tags);

// Where the current language comes from.
enum class Source : std::uint8_t {
    System,       // the system's languages (engine/text)
    Kept,         // the player's choice of an earlier run
    CommandLine,  // --language
    Player,       // chosen in this run
};

// The language shown. Until something else is chosen: the command line's, else the system's.
Language current();
Source source();
// Counts the changes of current(): what shows texts compares it with the one it drew.
std::uint64_t revision();

// The player chose a language: it shows at once and goes to the keeper.
void choose(Language language);

// What keeps the player's choice across runs: given every choice of the player (one made
// before there was a keeper, when it comes).
void setKeeper(std::function<void(Language)> keep);
// What the keeper read back: taken unless the command line named a language or the player
// chose one in this run; a code that is none of the nine is passed over.
void restore(std::string_view code);

// Told of each change of current(), after it. Ends with the subscription.
class Subscription {
public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    bool active() const { return id_ != 0; }

private:
    friend Subscription subscribe(std::function<void(Language)> onChange);
    explicit Subscription(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};
[[nodiscard]] Subscription subscribe(std::function<void(Language)> onChange);

// Back to the start of a run: nothing chosen, kept or resolved, no keeper (tests; the
// subscriptions stay).
void reset();

}  // namespace app::language
