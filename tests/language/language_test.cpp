// The language choice: the system's tags, the command line, the player's choice, what was
// kept, and who is told of a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/language/language.h"
#include "engine/core/settings.h"
#include "engine/text/system_language.h"

namespace {

using app::language::Language;
using app::language::Source;

// The locale variables as the test sets them, and back as they were after it.
class Environment {
public:
    // Each variable is saved and then unset, so a test starts with no locale whatever the machine
    // running it has. An unset variable is kept as nullopt, apart from one set to an empty string,
    // so the destructor can put back either state exactly. The value is copied into a string
    // before unsetenv, which may invalidate the pointer getenv returned.
    Environment() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~Environment() {
        // saved_ was filled in the order of kNames, so the same index pairs a name with its old
        // value.
        for (std::size_t k = 0; k < std::size(kNames); ++k) {
            if (saved_[k])
                setenv(kNames[k], saved_[k]->c_str(), 1);
            else
                unsetenv(kNames[k]);
        }
    }
    void set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    // Only these names are saved and restored: a test that passes another name to set() would
    // leave it changed for the tests after it.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::settings::setLanguage("");
        app::language::reset();
    }
    // The language state outlives a single test, so it is cleared on the way out as well as on the
    // way in.
    void TearDown() override {
        engine::settings::setLanguage("");
        app::language::reset();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so both resets run with
    // the machine's own locale out of the way.
    Environment env_;
};

TEST(LanguageTags, SystemAndBrowserTagsNameTheirLanguage) {
    struct Case {
        const char* tag;
        std::optional<Language> language;
    };
    // Case and the separator do not matter ("DE_de", "zh-hant"), and the encoding after the dot is
    // ignored. The language part must match whole: "jav" starts with "ja" but names nothing. Bare
    // "zh" falls to the simplified script.
    const Case cases[] = {
        {"ja_JP.UTF-8", Language::Ja},
        {"ja", Language::Ja},
        {"ko_KR.eucKR", Language::Ko},
        {"zh_TW", Language::ZhHant},
        {"zh_TW.UTF-8", Language::ZhHant},
        {"zh-HK", Language::ZhHant},
        {"zh_MO", Language::ZhHant},
        {"zh-Hant", Language::ZhHant},
        {"zh-Hant-HK", Language::ZhHant},
        {"zh-hant", Language::ZhHant},
        {"zh_CN.UTF-8", Language::ZhHans},
        {"zh-SG", Language::ZhHans},
        {"zh", Language::ZhHans},
        {"zh-Hans-TW", Language::ZhHans},  // the script says more than the region
        {"fr_CA.UTF-8@euro", Language::Fr},
        {"fr", Language::Fr},
        {"de-AT", Language::De},
        {"DE_de", Language::De},
        {"es-419", Language::Es},
        {"it_IT.ISO-8859-1", Language::It},
        {"en_GB.UTF-8", Language::En},
        {"en-US", Language::En},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"pt_BR.UTF-8", std::nullopt},
        {"nl", std::nullopt},
        {"jav", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Every row fails on the same line, so the trace is what tells which tag it was.
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(app::language::fromTag(c.tag), c.language);
    }
    // The first tag that names a language wins: "pt-BR" gives none, "fr-CA" gives Fr, and "ja"
    // after it no longer counts. A list with no match, or an empty one, ends in English rather
    // than in no value.
    EXPECT_EQ(app::language::fromTags({"pt-BR", "fr-CA", "ja"}), Language::Fr);
    EXPECT_EQ(app::language::fromTags({"pt-BR", "nl"}), Language::En);
    EXPECT_EQ(app::language::fromTags({}), Language::En);
}

TEST(LanguageTags, CodesAreTakenOnlyAsWritten) {
    const std::vector<std::string> codes = {"en", "ja", "ko", "zh-Hant", "zh-Hans", "fr", "de", "es", "it"};
    // Comparing whole vectors pins the order of the codes too, not just their presence.
    EXPECT_EQ(app::language::codes(), codes);
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const auto language = app::language::fromCode(code);
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(language);
        EXPECT_EQ(app::language::code(*language), code);
    }
    // Stricter than fromTag: "zh", "zh-hant" and "ja_JP" each name a language as tags but are
    // refused as codes.
    for (const char* wrong : {"", "EN", "jp", "zh", "zh-hant", "zh_Hant", "ja_JP", "en-US", "xx"})
        EXPECT_FALSE(app::language::fromCode(wrong)) << wrong;
}

// Each step sets a stronger variable and leaves the weaker ones in place, so the answer shows
// precedence: LC_ALL over LC_MESSAGES over LANG. systemLanguages() gives the raw value, encoding
// included; current() turns it into a Language.
TEST_F(LanguageTest, TheSystemsLocaleOfMessagesFollowsTheCLibrarysOrder) {
    EXPECT_TRUE(engine::text::systemLanguages().empty());
    env_.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(engine::text::systemLanguages(), std::vector<std::string>{"de_DE.UTF-8"});
    env_.set("LC_MESSAGES", "ja_JP.UTF-8");
    EXPECT_EQ(engine::text::systemLanguages(), std::vector<std::string>{"ja_JP.UTF-8"});
    env_.set("LC_ALL", "");  // set but empty: passed over
    EXPECT_EQ(engine::text::systemLanguages(), std::vector<std::string>{"ja_JP.UTF-8"});
    env_.set("LC_ALL", "zh_TW.UTF-8");
    EXPECT_EQ(engine::text::systemLanguages(), std::vector<std::string>{"zh_TW.UTF-8"});
    EXPECT_EQ(app::language::current(), Language::ZhHant);
    EXPECT_EQ(app::language::source(), Source::System);
}

// All three steps expect English, so without reset() between them an answer held over from the
// previous step could pass unnoticed.
TEST_F(LanguageTest, AnUnknownOrMissingSystemLanguageIsEnglish) {
    EXPECT_EQ(app::language::current(), Language::En);
    app::language::reset();
    env_.set("LANG", "pt_BR.UTF-8");
    EXPECT_EQ(app::language::current(), Language::En);
    app::language::reset();
    env_.set("LANG", "C");
    EXPECT_EQ(app::language::current(), Language::En);
}

// System, command line and kept choice each name a different language (fr, ja, de), so the result
// shows which source won.
TEST_F(LanguageTest, TheCommandLineOutranksTheSystemAndWhatWasKept) {
    env_.set("LANG", "fr_FR.UTF-8");
    engine::settings::setLanguage("ja");
    EXPECT_EQ(app::language::current(), Language::Ja);
    EXPECT_EQ(app::language::source(), Source::CommandLine);
    app::language::restore("de");
    EXPECT_EQ(app::language::current(), Language::Ja);
    // The player may still choose in the app.
    app::language::choose(Language::Ko);
    EXPECT_EQ(app::language::current(), Language::Ko);
    EXPECT_EQ(app::language::source(), Source::Player);
}

// Trace: Fr from LANG, the unknown code changes nothing, "de" is taken, the player picks It, and
// "es" comes too late. The listener hears De and It only; subscribing does not report the Fr
// already in force.
TEST_F(LanguageTest, AKeptChoiceReplacesTheSystemsUntilThePlayerChooses) {
    env_.set("LANG", "fr_FR.UTF-8");
    std::vector<Language> told;
    const auto subscription = app::language::subscribe([&](Language l) { told.push_back(l); });
    EXPECT_EQ(app::language::current(), Language::Fr);
    const auto before = app::language::revision();
    app::language::restore("no-such-code");
    EXPECT_EQ(app::language::current(), Language::Fr);
    app::language::restore("de");
    EXPECT_EQ(app::language::current(), Language::De);
    EXPECT_EQ(app::language::source(), Source::Kept);
    // Two restores but one step: the refused code does not move the revision.
    EXPECT_EQ(app::language::revision(), before + 1);
    app::language::choose(Language::It);
    app::language::restore("es");  // read late: the player's choice of this run stands
    EXPECT_EQ(app::language::current(), Language::It);
    EXPECT_EQ(told, (std::vector<Language>{Language::De, Language::It}));
}

TEST_F(LanguageTest, ThePlayersChoicesReachTheKeeperAlsoWhenMadeBeforeIt) {
    std::vector<Language> kept;
    // With no keeper set yet, the second choice replaces the first, so ZhHans is not handed over
    // later.
    app::language::choose(Language::ZhHans);
    app::language::choose(Language::Es);
    EXPECT_TRUE(kept.empty());
    app::language::setKeeper([&](Language l) { kept.push_back(l); });
    EXPECT_EQ(kept, std::vector<Language>{Language::Es});  // the last one made before it
    app::language::choose(Language::Ja);
    app::language::choose(Language::Ja);  // chosen again: kept again, nobody told
    EXPECT_EQ(kept, (std::vector<Language>{Language::Es, Language::Ja, Language::Ja}));
    // A restore is no choice of the player's: nothing goes back to the keeper.
    app::language::reset();
    kept.clear();
    // Nothing is handed over here, as no choice has been made since reset().
    app::language::setKeeper([&](Language l) { kept.push_back(l); });
    app::language::restore("ko");
    EXPECT_EQ(app::language::current(), Language::Ko);
    EXPECT_TRUE(kept.empty());
}

TEST_F(LanguageTest, OnlyLiveSubscriptionsAreTold) {
    std::vector<std::string> told;
    // Declared ahead of the first callback, which captures it by reference, and filled in
    // afterwards.
    app::language::Subscription second;
    auto first = app::language::subscribe([&](Language l) {
        told.push_back("first " + std::string(app::language::code(l)));
        second = app::language::Subscription();  // ends the other one while being told
    });
    second =
        app::language::subscribe([&](Language l) { told.push_back("second " + std::string(app::language::code(l))); });
    EXPECT_TRUE(second.active());
    // Listeners are told in order of subscription. The first records "first de" and ends the
    // second, which is then skipped although it was live when the change began.
    app::language::choose(Language::De);
    EXPECT_FALSE(second.active());
    EXPECT_EQ(told, std::vector<std::string>{"first de"});

    // The move carries the registration over without doubling it: the next change adds one line,
    // "first fr".
    app::language::Subscription moved = std::move(first);
    EXPECT_FALSE(first.active());  // NOLINT(bugprone-use-after-move): a moved-from subscription is empty
    app::language::choose(Language::Fr);
    EXPECT_EQ(told, (std::vector<std::string>{"first de", "first fr"}));
    // Assigning an empty subscription ends the one held, so choosing It leaves the count at 2.
    moved = app::language::Subscription();
    app::language::choose(Language::It);
    EXPECT_EQ(told.size(), 2u);
    // No change, nobody told.
    auto third = app::language::subscribe([&](Language) { told.push_back("third"); });
    // It is already the current language from the step above; had the live third listener been
    // told, the size would be 3.
    app::language::choose(Language::It);
    EXPECT_EQ(told.size(), 2u);
}

}  // namespace
