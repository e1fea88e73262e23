// The message catalogues: the PO reader, the plural rules and format arguments on fixtures
// written by hand, the app's messages in the language shown, and the eight catalogues of
// po/ against the messages the app's sources name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/language/language.h"
#include "app/language/messages.h"
#include "engine/core/resources.h"
#include "engine/runtime/engine.h"
#include "engine/text/catalogue.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using engine::text::formatArguments;
using engine::text::parsePo;
using engine::text::PluralRule;
using engine::text::PoFile;

TEST(PluralRuleTest, FormsOfTheRulesOfGettextsManualForCountsWrittenByHand) {
    struct Case {
        const char* header;
        int count;
        std::vector<std::pair<unsigned long, int>> forms;  // n and its form
    };
    // The tables pick the counts where a rule turns. In the fourth, 111 ends in 1 but 111%100 is
    // 11, so it gets form 2, while 122 ends in 2 with 122%100 = 22 and gets form 1. In the sixth,
    // 102%100 is 2, which meets none of the conditions and falls through to 5. A comparison such
    // as n != 1 serves as the form itself, 0 or 1.
    const Case cases[] = {
        {"nplurals=1; plural=0;", 1, {{0, 0}, {1, 0}, {2, 0}, {1000, 0}}},
        {"nplurals=2; plural=(n != 1);", 2, {{0, 1}, {1, 0}, {2, 1}, {11, 1}}},
        {"nplurals=2; plural=(n > 1);", 2, {{0, 0}, {1, 0}, {2, 1}, {100, 1}}},
        {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         3,
         {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {25, 2}, {111, 2}, {122, 1}}},
        {"nplurals=3; plural=n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2;",
         3,
         {{0, 1}, {1, 0}, {2, 1}, {19, 1}, {20, 2}, {101, 1}, {120, 2}}},
        {"nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
         6,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {11, 4}, {99, 4}, {100, 5}, {102, 5}, {103, 3}}},
        {"  nplurals = 2 ;  plural = ! (n == 1) ;", 2, {{1, 0}, {5, 1}}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto rule = PluralRule::parse(c.header, &error);
        // The rule is dereferenced right after, so the test stops here if parsing failed.
        ASSERT_TRUE(rule) << c.header << ": " << error;
        EXPECT_EQ(rule->count(), c.count) << c.header;
        for (const auto& [n, form] : c.forms) EXPECT_EQ(rule->index(n), form) << c.header << " for " << n;
    }
    // Both halves of the header are required, the count must be a number of at least 1,
    // parentheses and ?: must be complete, and n is the one variable known. Each refusal must also
    // give a reason.
    for (const char* bad :
         {"", "nplurals=2;", "plural=(n != 1);", "nplurals=two; plural=(n != 1);", "nplurals=2; plural=(n != 1;",
          "nplurals=2; plural=n ? 1;", "nplurals=0; plural=0;", "nplurals=2; plural=(x != 1);"}) {
        std::string error;
        EXPECT_FALSE(PluralRule::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A rule that names a form past its count gives the first.
    EXPECT_EQ(PluralRule::parse("nplurals=2; plural=n;")->index(7), 0);
}

TEST(PoFileTest, ReadsEntriesStringsOnSeveralLinesEscapesPluralsAndFuzzyOnes) {
    // In a raw literal, \n and \" reach the reader as a backslash and a character, as they would
    // from a file. Two entries open with an empty msgid: the first is the header, while the other
    // is continued on the next lines and so is a real message.
    const std::string po = R"(# A translator's comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n > 1);\n"

#: app/scenes/title_scene.cpp
msgid "Start"
msgstr "Démarrer"

msgid ""
"A long "
"message"
msgstr "Un long "
"message"

msgid "Say \"hi\"\n"
msgstr "Dire « salut »\n"

msgid "%d monster"
msgid_plural "%d monsters"
msgstr[0] "%d monstre"
msgstr[1] "%d monstres"

#, fuzzy
msgid "Stop"
msgstr "Arrêt"
)";
    PoFile file;
    std::string error;
    ASSERT_TRUE(parsePo(po, file, error)) << error;
    // The header's value comes without its name and without the escaped newline that ends it.
    EXPECT_EQ(file.pluralForms, "nplurals=2; plural=(n > 1);");
    // Start, the long message, the quoted one, the plural one and Stop make five; the header is
    // not counted among them.
    ASSERT_EQ(file.entries.size(), 5u);
    EXPECT_EQ(file.entries[0].id, "Start");
    EXPECT_EQ(file.entries[0].strings, std::vector<std::string>{"Démarrer"});
    EXPECT_EQ(file.entries[0].line, 8);
    EXPECT_EQ(file.entries[1].id, "A long message");
    EXPECT_EQ(file.entries[1].strings, std::vector<std::string>{"Un long message"});
    EXPECT_EQ(file.entries[2].id, "Say \"hi\"\n");
    EXPECT_EQ(file.entries[3].idPlural, "%d monsters");
    EXPECT_EQ(file.entries[3].strings, (std::vector<std::string>{"%d monstre", "%d monstres"}));
    EXPECT_FALSE(file.entries[3].fuzzy);
    // A fuzzy entry is kept and marked rather than dropped, which lets the catalogue check below
    // report it.
    EXPECT_TRUE(file.entries[4].fuzzy);

    // The line expected is where the reader can first tell something is wrong: a msgstr[1] with no
    // msgstr[0] before it is reported on its own line, 3, and not on that of the msgid.
    const struct {
        const char* what;
        std::string text;
        const char* line;
    } broken[] = {
        {"a msgstr without its msgid", "msgstr \"x\"\n", "line 1"},
        {"an unclosed string", "msgid \"a\nmsgstr \"b\"\n", "line 1"},
        {"an unknown escape", "msgid \"a\\q\"\nmsgstr \"b\"\n", "line 1"},
        {"plural forms out of order", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"b\"\n", "line 3"},
        {"msgstr for a plural message", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr \"b\"\n", "line 3"},
        {"an unknown keyword", "msgid \"a\"\nmsgtxt \"b\"\n", "line 2"},
        {"a string continuing nothing", "\"b\"\n", "line 1"},
    };
    for (const auto& b : broken) {
        PoFile f;
        std::string why;
        EXPECT_FALSE(parsePo(b.text, f, why)) << b.what;
        // Compares just the start of the message, leaving the wording after the line number free.
        EXPECT_EQ(why.substr(0, std::string(b.line).size()), b.line) << b.what << ": " << why;
    }
}

TEST(PoFileTest, FormatArgumentsAreTheConversionsInOrder) {
    EXPECT_EQ(formatArguments("Galar No. %s"), std::vector<std::string>{"%s"});
    // %% prints a percent sign and takes no argument, so it is left out. Positional conversions
    // keep their number, which lets a translation reorder them and still be compared.
    EXPECT_EQ(formatArguments("%d%% of %s"), (std::vector<std::string>{"%d", "%s"}));
    EXPECT_EQ(formatArguments("No %1$smonster%2$s has the type %3$s"),
              (std::vector<std::string>{"%1$s", "%2$s", "%3$s"}));
    EXPECT_TRUE(formatArguments("100%% sure").empty());
    EXPECT_TRUE(formatArguments("Start").empty());
}

// A compiled catalogue in a scratch resources folder, as the catalogue tool writes it.
class MessagesTest : public testsupport::EngineTest {
protected:
    // Prepares French with two forms and Japanese with one, and no German, so that a language
    // without a catalogue can be tried too. The strings in "s" stand in the order of the plural
    // rule's forms.
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = testsupport::scratchDir();
        testsupport::writeFile(dir_ / "Locale/fr.json", R"({"pluralForms": "nplurals=2; plural=(n > 1);", "messages": [
  {"id": "Start", "s": ["Démarrer"]},
  {"id": "%d monster", "s": ["%d monstre", "%d monstres"]},
  {"id": "No %1$smonster%2$s has the type %3$s", "s": ["Aucun monstre %1$s%2$s n’est de type %3$s"]}
]})");
        testsupport::writeFile(dir_ / "Locale/ja.json", R"({"pluralForms": "nplurals=1; plural=0;", "messages": [
  {"id": "Start", "s": ["スタート"]},
  {"id": "%d monster", "s": ["%d匹"]}
]})");
        // The root must point at the scratch folder before a test chooses a language, since its
        // catalogue is looked up there.
        engine::resources::setRoot(dir_);
        app::language::reset();
    }
    // Undoes the setup with the folder last, so the files are still there while the language state
    // and the base fixture are taken down.
    void TearDown() override {
        app::language::reset();
        EngineTest::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(MessagesTest, TheLanguageShownTranslatesCountsByItsPluralRuleAndFallsBackToEnglish) {
    using app::language::Language;
    using app::language::tr;
    using app::language::trn;
    app::language::choose(Language::En);
    EXPECT_EQ(tr("Start"), "Start");
    // The English text comes from the two arguments themselves: the first for 1, the second for 0.
    EXPECT_EQ(trn("%d monster", "%d monsters", 1), "1 monster");
    EXPECT_EQ(trn("%d monster", "%d monsters", 0), "0 monsters");

    app::language::choose(Language::Fr);
    EXPECT_EQ(tr("Start"), "Démarrer");
    EXPECT_EQ(tr("Stop"), "Stop") << "a message the catalogue lacks shows in English";
    EXPECT_EQ(trn("%d monster", "%d monsters", 0), "0 monstre") << "French counts 0 as one";
    EXPECT_EQ(trn("%d monster", "%d monsters", 1), "1 monstre");
    EXPECT_EQ(trn("%d monster", "%d monsters", 2), "2 monstres");
    // French puts both inserted pieces after the noun, where English has one on either side. The
    // double space in the result comes from the arguments, one ending and the other beginning with
    // a space; format copies them as they are.
    EXPECT_EQ(app::language::format(tr("No %1$smonster%2$s has the type %3$s"), {"capturé ", " dans Épée", "Feu"}),
              "Aucun monstre capturé  dans Épée n’est de type Feu");

    app::language::choose(Language::Ja);
    EXPECT_EQ(tr("Start"), "スタート");
    // With nplurals=1 the rule gives form 0 for any count, so 1 and 25 use the same string and
    // differ in the number put in.
    EXPECT_EQ(trn("%d monster", "%d monsters", 1), "1匹");
    EXPECT_EQ(trn("%d monster", "%d monsters", 25), "25匹");

    app::language::choose(Language::De);
    EXPECT_EQ(tr("Start"), "Start") << "no catalogue at all: English";
}

TEST(MessageFormatTest, ArgumentsInTurnOrByPosition) {
    using app::language::format;
    EXPECT_EQ(format("Galar No. %s", "25"), "Galar No. 25");
    EXPECT_EQ(format("%s and %s", "a", "b"), "a and b");
    EXPECT_EQ(format("%2$s before %1$s", "a", "b"), "b before a");
    EXPECT_EQ(format("100%% %s", "sure"), "100% sure");
    // The second %s has no argument left and becomes empty text, so the result ends in the space
    // before it.
    EXPECT_EQ(format("%s and %s", {"only one"}), "only one and ");
}

// The messages the app's sources name: msg("..."), tr("..."), marked("...") and
// trn("...", "..."), their literals as the compiler reads them.
struct SourceMessage {
    std::string id, plural;
    std::string where;
};

std::string decodeLiteral(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'u' || e == 'U') {
            const int digits = e == 'u' ? 4 : 8;
            const unsigned long c = std::stoul(body.substr(i + 1, digits), nullptr, 16);
            // Leaves i on the last digit; the loop's own step then moves past it.
            i += digits;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        } else {
            out += e;  // \" and \\ in these messages
        }
    }
    return out;
}

// Adjacent literals from i, joined; none when there is no literal there.
std::optional<std::string> literals(const std::string& s, std::size_t& i) {
    std::optional<std::string> out;
    while (true) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size() || s[i] != '"') return out;
        // Looks for the closing quote, stepping two characters over a backslash so that \" does
        // not end the literal. This also means an escape is never split before decodeLiteral sees
        // it.
        std::size_t e = i + 1;
        while (e < s.size() && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
        out = out.value_or("") + decodeLiteral(s.substr(i + 1, e - i - 1));
        i = e + 1;
    }
}

// Finds messages by searching the text of the .cpp and .h files under app for the four call names,
// with no real parsing. A message used twice appears twice; the caller keeps one per id.
std::vector<SourceMessage> sourceMessages() {
    std::vector<SourceMessage> out;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(GALARDEX_SOURCE_DIR) / "app")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = testsupport::readFile(entry.path());
        const std::string file = fs::relative(entry.path(), GALARDEX_SOURCE_DIR).string();
        for (const std::string call : {"msg(", "tr(", "marked(", "trn("}) {
            for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                // The character before must not belong to a longer name: "tr(" is also the end of
                // "str(", which is no message call.
                if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
                std::size_t i = at + call.size();
                const auto id = literals(text, i);
                // A call or declaration whose first argument is not a literal, such as tr(name),
                // has no text to collect.
                if (!id) continue;
                SourceMessage m{*id, "", file};
                if (call == "trn(") {
                    // literals() stopped at the comma after the id. It begins only at whitespace
                    // or a quote, so the comma has to be stepped over before the plural can be
                    // read.
                    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ','))
                        ++i;
                    m.plural = literals(text, i).value_or("");
                }
                out.push_back(m);
            }
        }
    }
    return out;
}

// Takes a copy, so the caller's order is untouched. Used to compare argument lists where order
// does not matter.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(CatalogueTest, EveryCatalogueTranslatesEveryMessageOfTheSourcesWithTheSameArguments) {
    const std::vector<SourceMessage> messages = sourceMessages();
    // With no messages found, the checks below would have nothing to hold the catalogues against,
    // so the test stops here.
    ASSERT_FALSE(messages.empty());
    std::map<std::string, SourceMessage> wanted;
    // emplace keeps the first use of an id and ignores later ones, so plural and where come from
    // that first use.
    for (const SourceMessage& m : messages) wanted.emplace(m.id, m);
    EXPECT_TRUE(wanted.count("Start")) << "the title's button is among the messages found";
    EXPECT_TRUE(wanted.count("No %1$s%2$s monster%3$s matches %4$s"));
    // Each language's rule, written by hand from its grammar.
    const struct {
        const char* code;
        int forms;
        std::vector<std::pair<unsigned long, int>> counts;
    } languages[] = {
        {"ja", 1, {{0, 0}, {1, 0}, {2, 0}}},      {"ko", 1, {{0, 0}, {1, 0}, {2, 0}}},
        {"zh-Hant", 1, {{0, 0}, {1, 0}, {2, 0}}}, {"zh-Hans", 1, {{0, 0}, {1, 0}, {2, 0}}},
        {"fr", 2, {{0, 0}, {1, 0}, {2, 1}}},      {"de", 2, {{0, 1}, {1, 0}, {2, 1}}},
        {"es", 2, {{0, 1}, {1, 0}, {2, 1}}},      {"it", 2, {{0, 1}, {1, 0}, {2, 1}}},
    };
    for (const auto& l : languages) {
        const fs::path file = fs::path(GALARDEX_SOURCE_DIR) / "po" / (std::string(l.code) + ".po");
        PoFile po;
        std::string error;
        // A catalogue that cannot be read ends the whole test, while a fault in a single entry is
        // recorded and the loop goes on.
        ASSERT_TRUE(parsePo(testsupport::readFile(file), po, error)) << file << ": " << error;
        const auto rule = PluralRule::parse(po.pluralForms, &error);
        ASSERT_TRUE(rule) << l.code << ": " << error;
        EXPECT_EQ(rule->count(), l.forms) << l.code;
        for (const auto& [n, form] : l.counts) EXPECT_EQ(rule->index(n), form) << l.code << " for " << n;

        std::set<std::string> translated;
        for (const engine::text::PoEntry& e : po.entries) {
            const auto source = wanted.find(e.id);
            if (source == wanted.end()) {
                ADD_FAILURE() << l.code << ".po:" << e.line << ": \"" << e.id << "\" is no message of the sources";
                // Without a matching source message there is nothing to compare, and source must
                // not be dereferenced.
                continue;
            }
            EXPECT_EQ(e.idPlural, source->second.plural) << l.code << ".po:" << e.line;
            EXPECT_FALSE(e.fuzzy) << l.code << ".po:" << e.line << ": \"" << e.id << "\" is fuzzy";
            // A plain message has one string whatever the language; a plural one needs as many as
            // the rule has forms, so 2 in French and 1 in Japanese.
            const std::size_t forms = e.idPlural.empty() ? 1 : static_cast<std::size_t>(l.forms);
            EXPECT_EQ(e.strings.size(), forms) << l.code << ".po:" << e.line;
            // For a plural message the arguments are taken from the plural text, and all forms of
            // the translation are held to them, the singular included.
            const auto arguments = sorted(formatArguments(e.idPlural.empty() ? e.id : e.idPlural));
            for (const std::string& s : e.strings) {
                EXPECT_FALSE(s.empty()) << l.code << ".po:" << e.line << ": \"" << e.id << "\" is not translated";
                // Positional arguments may come in another order, but every one comes.
                EXPECT_EQ(sorted(formatArguments(s)), arguments) << l.code << ".po:" << e.line << ": \"" << s << "\"";
            }
            // insert reports false in second when the id is already there, so a message translated
            // twice is caught while the set is being filled.
            EXPECT_TRUE(translated.insert(e.id).second) << l.code << ".po:" << e.line << ": \"" << e.id << "\" twice";
        }
        // The loop above finds entries the sources do not have; this one finds messages the
        // catalogue lacks, naming the source file of the first use.
        for (const auto& [id, m] : wanted)
            EXPECT_TRUE(translated.count(id)) << l.code << ".po lacks \"" << id << "\" (" << m.where << ")";
    }
}

}  // namespace
