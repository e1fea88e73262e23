// The entry page's panels on the real data: the matchups, the evolution chains with their
// branches and methods, the Sword/Shield learnsets (one checked against the data source),
// the Galar numbers, the later varieties and the regional abilities' effects.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>

#include "app/common/fade.h"
#include "app/entry/about_panel.h"
#include "app/entry/ability_info.h"
#include "app/entry/dex_handler.h"
#include "app/entry/evolution_panel.h"
#include "app/entry/forms_handler.h"
#include "app/entry/galar_numbers.h"
#include "app/entry/matchups_panel.h"
#include "app/entry/moves_panel.h"
#include "app/entry/panel_tabs.h"
#include "app/entry/where_panel.h"
#include "app/list/card_index.h"
#include "app/list/query_dex.h"
#include "engine/core/scene.h"
#include "engine/json/json.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;
namespace fs = std::filesystem;

// Reads a whole file in binary mode, so its bytes reach the parser unchanged. A file that cannot
// be opened gives an empty string and no error here, which is why the callers assert on the parse
// result.
std::string readSource(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PanelsTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        // The skip returns from SetUp and keeps the test body from running, so no PanelsTest works
        // on a store without the built data. It has to come after the base SetUp and before
        // openDex.
        if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
        openDex();
        // A fatal assertion inside SetUp also keeps the test body from running. Without it each
        // test would go on to compare panels that had nothing to draw.
        ASSERT_TRUE(store().extras.loaded());
    }

    // Read from the store again at each call, since closing and reopening gives a new page and a
    // kept pointer would refer to the old one. It may be null before a page exists. The accessors
    // below dereference it unchecked, so call them only after openMonster has succeeded.
    static app::DexHandler* page() { return store().handler.get(); }
    static app::PanelTabs& panels() { return *page()->panels; }
    static app::MatchupsPanel& matchups() { return *panels().panel<app::MatchupsPanel>(); }
    static app::EvolutionPanel& evolution() { return *panels().panel<app::EvolutionPanel>(); }
    static app::MovesPanel& moves() { return *panels().panel<app::MovesPanel>(); }
    static app::WherePanel& where() { return *panels().panel<app::WherePanel>(); }

    // Opens the page of the listed card with this id, as a tap on it would.
    void openMonster(int id) {
        // A page left open by an earlier call is closed first, which lets tests call this in a
        // loop over their cases. The cards it then looks through belong to the list scene.
        if (scenes::get("DexJSON")) closePageWithBack();
        app::CardIndex* card = nullptr;
        // Only the cards of the current list are searched, so an active filter or search decides
        // which ids can be opened. With just the fire types listed, asking for eevee (133) would
        // fail at the assertion below.
        for (app::CardIndex* c : store().currentList)
            if (c->id == id) card = c;
        // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the
        // calling test carries on, so its later lines may fail too; the first message is the one
        // to read.
        ASSERT_NE(card, nullptr) << "no listed card " << id;
        // The card is made the event system's selection before the page is loaded, which is the
        // state a tap on it would leave behind.
        ui::events::setSelected(&card->object());
        store().LoadDexPage();
        // Waits until the new page has faded in completely. Each pointer is tested before the next
        // is followed, because the handler, its fade and the fade's canvas group need not be there
        // in the first frames.
        ASSERT_TRUE(runUntil([] {
            app::DexHandler* h = page();
            return h && h->fade && h->fade->ui && h->fade->ui->alpha >= 1;
        }));
        frame();
    }
    // Draws the variety of this name of the species shown, as its carousel item would.
    void showForm(const std::string& name) {
        const auto& varieties = store().varietiesOf(*store().shownPokemon());
        for (int k = 0; k < static_cast<int>(varieties.size()); ++k)
            if (varieties[k].n == name) {
                // Varieties are addressed by their position in varietiesOf, so the name is turned
                // into an index first. The check of the drawn name after it catches an index that
                // leads to a different form.
                store().showVariety(k);
                ASSERT_EQ(text("Name"), name);
                return;
            }
        // Reached only when no variety matched, since the matching branch returns. A misspelt form
        // in a case table therefore fails here, and the page still shows whatever it showed
        // before.
        FAIL() << "no variety " << name;
    }
    void openMonster(const std::string& name) {
        // Looks the name up among all the store's records and hands the id to the overload above,
        // which needs a listed card. A record that exists but is filtered out thus passes this
        // search and fails in the other one. Names are compared exactly, hyphens and case
        // included.
        for (const auto& p : store().pokemon)
            if (p.N == name) return openMonster(p.id);
        FAIL() << "no record " << name;
    }

    // The types in each drawn damage group, by the group's label.
    static std::map<std::string, std::set<std::string>> drawnMatchups() {
        std::map<std::string, std::set<std::string>> out;
        app::MatchupsPanel& p = matchups();
        for (int t = 0; t < app::typeNameCount; ++t) {
            // The chips are indexed by type, in step with app::typeNames, so the index alone tells
            // which type a chip stands for. Hidden chips belong to types that are in no drawn
            // group.
            Object* chip = p.chips[t];
            if (!chip->activeSelf()) continue;
            const float top = chip->worldRect().y;
            const Object* row = nullptr;  // the last group that starts at or above the chip
            // The loop does not stop at the first hit, so the last matching badge wins; this
            // relies on matchupRows running from top to bottom. With badges at y 100 and 160, a
            // chip at 130, on a wrapped line, goes to the first. One at 159.8 still goes to the
            // second, because 160 is within 159.8 + 0.5.
            for (Object* badge : p.matchupRows)
                if (badge->activeSelf() && badge->worldRect().y <= top + 0.5f) row = badge;
            // The key is the text drawn on the badge, so the tests compare what the user reads. A
            // chip above every badge finds no row and is dropped, which then shows up as a type
            // lacking from the expected set.
            if (row) out[row->child(0)->getComponent<ui::Text>()->text].insert(std::string(app::typeNames[t]));
        }
        return out;
    }

    // A snapshot of one evolution card. Texts and rectangle are copied, so a vector of these does
    // not follow later redraws; a test that taps a card must call drawnChain again to see the new
    // state.
    struct Card {
        std::string name, method;
        Rect rect;
        bool tappable, marked;
    };
    static std::vector<Card> drawnChain() {
        std::vector<Card> out;
        app::EvolutionPanel& p = evolution();
        // The card objects and drawnMembers() run in parallel by index. Card objects past the end
        // of the current chain are inactive and skipped, so the second list is only read at the
        // index of an active card.
        for (std::size_t k = 0; k < p.members.size(); ++k) {
            Object* card = p.members[k];
            if (!card->activeSelf()) continue;
            // The children are read by position: 0 is the mark, 2 the name and 3 the method. A
            // change to the order of the card's children has to be repeated here and in the tests
            // that read child(2) directly.
            out.push_back({card->child(2)->getComponent<ui::Text>()->text, card->child(3)->getComponent<ui::Text>()->text,
                           card->worldRect(), p.drawnMembers()[k].tappable, card->child(0)->activeSelf()});
        }
        return out;
    }
    // Returns a pointer into the vector it was given, valid only until that vector is reassigned
    // or destroyed. A name that is not drawn gives null, so assert before following it where the
    // chain itself is in question.
    static const Card* cardOf(const std::vector<Card>& cards, const std::string& name) {
        for (const Card& c : cards)
            if (c.name == name) return &c;
        return nullptr;
    }
};

// The tab bar is the panel list: a tab per panel, in its order, side by side inside the bar;
// a tap on one shows that panel alone, under the hero, and lights its tab only.
TEST_F(PanelsTest, EachPanelOfTheListHasATabThatShowsItAlone) {
    openMonster("charizard");
    // The app's own panel list is the expectation, so a panel added there is covered without
    // editing this test. Only the first entry is pinned, to About.
    const auto list = app::pagePanels();
    ASSERT_FALSE(list.empty());
    EXPECT_STREQ(list[0].tab, app::AboutPanel::kTab);  // the page opens on About
    EXPECT_EQ(panels().shown(), 0);
    ASSERT_EQ(panels().tabs.size(), list.size());
    ASSERT_EQ(panels().panels.size(), list.size());
    const Rect bar = panels().object().worldRect();
    const Rect hero = findObject("Hero")->worldRect();
    // Holds the right edge of the previous tab, starting at the bar's left edge. Each tab must
    // begin at or after it, which proves both the order and that no two overlap; 0.01 absorbs
    // float rounding.
    float right = bar.x;
    for (std::size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(list[k].tab);
        Object* tab = findObject(std::string("Tab") + list[k].tab);
        ASSERT_NE(tab, nullptr);
        // Finds the tab by name in the scene and then requires it to be the same object as entry k
        // of the tab list, so the names and the list cannot drift apart.
        EXPECT_EQ(tab, &panels().tabs[k]->object());
        EXPECT_EQ(tab->child(0)->getComponent<ui::Text>()->text, list[k].tab);
        const Rect r = tab->worldRect();
        EXPECT_GE(r.x, right - 0.01f);
        EXPECT_LE(r.x + r.w, bar.x + bar.w + 0.01f);
        right = r.x + r.w;

        tapObject(*tab);
        EXPECT_EQ(panels().shown(), static_cast<int>(k));
        EXPECT_STREQ(panels().shownTab(), list[k].tab);
        for (std::size_t j = 0; j < list.size(); ++j) {
            // Comparing with j == k checks both directions at once: the tapped panel is on and the
            // others are off. A tap that turned on a second panel would fail at that panel's
            // index.
            EXPECT_EQ(panels().panels[j]->object().activeSelf(), j == k) << list[j].tab;
            const Color lit = panels().tabs[j]->object().getComponent<ui::Image>()->color;
            // The lit tab is told from the others by its red channel alone, below 0.5 when lit. A
            // new palette has to keep that split or change this threshold.
            EXPECT_EQ(lit.r < 0.5f, j == k) << list[j].tab;
        }
        // What the panel shows lies under the hero.
        bool below = true;
        // Inactive parts and parts without height are left out, since they draw nothing whose
        // place matters. Only direct children are looked at, and one of them starting above the
        // hero's lower edge is enough to fail.
        for (Object* part : panels().panels[k]->object().children())
            if (part->activeSelf() && part->worldRect().h > 0) below = below && part->worldRect().y >= hero.y + hero.h;
        EXPECT_TRUE(below);
    }
}

TEST_F(PanelsTest, MatchupsGroupEachAttackingTypeByWhatItDoes) {
    const std::string x4 = "\u00D74", x2 = "\u00D72", half = "\u00D7\u00BD", quarter = "\u00D7\u00BC", x0 = "\u00D70";
    struct Case {
        const char* monster;
        std::map<std::string, std::set<std::string>> groups;  // only the groups asked about
        std::set<std::string> absent;                         // labels that must not show
        std::string note = "";                                // what its abilities change
    };
    // The multiplier of a two-type monster is the product over both types. Charizard is fire and
    // flying: rock does 2 x 2 = 4, ground 2 x 0 = 0 and grass 1/2 x 1/2 = 1/4. A single type can
    // only reach 2, 1, 1/2 or 0, so pikachu and snorlax list x4 and x1/4 as absent.
    const Case cases[] = {
        {"charizard",
         {{x4, {"rock"}}, {x0, {"ground"}}, {quarter, {"bug", "grass"}}, {x2, {"electric", "water"}},
          {half, {"fairy", "fighting", "fire", "steel"}}},
         {}},
        {"gyarados", {{x4, {"electric"}}, {x0, {"ground"}}}, {quarter}},
        // One type: no x4 nor x1/4.
        {"pikachu", {{x2, {"ground"}}, {half, {"electric", "flying", "steel"}}}, {x4, quarter, x0},
         "With lightning rod: no damage from Electric."},
        // Immunities: ghost takes nothing from normal and fighting.
        {"gengar", {{x0, {"fighting", "normal"}}, {x2, {"dark", "ghost", "ground", "psychic"}}}, {x4}},
        {"snorlax", {{x0, {"ghost"}}, {x2, {"fighting"}}}, {x4, half, quarter}, "With thick fat: half damage from Fire and Ice."},
        // The groups are the types'; the abilities are named below them.
        {"bronzong", {{x2, {"dark", "fire", "ghost", "ground"}}}, {x4},
         "With levitate: no damage from Ground. With heatproof: half damage from Fire."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monster);
        openMonster(c.monster);
        panels().show<app::MatchupsPanel>();
        const auto drawn = drawnMatchups();
        // Each listed group must hold exactly the given types, but a drawn group named in neither
        // groups nor absent goes unchecked. Gyarados, for instance, says nothing about its x2 and
        // x1/2 groups. The ASSERT comes first because at() throws for an unknown label.
        for (const auto& [label, types] : c.groups) {
            ASSERT_TRUE(drawn.count(label)) << label;
            EXPECT_EQ(drawn.at(label), types) << label;
        }
        for (const auto& label : c.absent) EXPECT_FALSE(drawn.count(label)) << label;
        // An empty expected note means that the text object is hidden as well as blank. The whole
        // string is compared, so for bronzong the order of the two sentences and the single space
        // between them count too.
        EXPECT_EQ(matchups().abilityNote->object().activeSelf(), !c.note.empty());
        EXPECT_EQ(matchups().abilityNote->text, c.note);
    }
}

// What each ability does to the damage taken, written from the games' rules: every ability
// of a Sword/Shield monster that changes how hard its attackers' moves hit it.
const std::map<std::string, std::string>& damageAbilityNotes() {
    // Keys are lower case with hyphens. The values lack the leading "With ..." and the final
    // period, which the tests add, because the name in that sentence is spelled as the record
    // spells it. Built once on first use, so the returned reference stays valid for later callers.
    static const std::map<std::string, std::string> notes = {
        {"levitate", "no damage from Ground"},
        {"flash-fire", "no damage from Fire"},
        {"water-absorb", "no damage from Water"},
        {"storm-drain", "no damage from Water"},
        {"dry-skin", "no damage from Water, \u00D71.25 from Fire"},
        {"volt-absorb", "no damage from Electric"},
        {"lightning-rod", "no damage from Electric"},
        {"motor-drive", "no damage from Electric"},
        {"sap-sipper", "no damage from Grass"},
        {"thick-fat", "half damage from Fire and Ice"},
        {"heatproof", "half damage from Fire"},
        {"water-bubble", "half damage from Fire"},
        {"fluffy", "twice the damage from Fire, half from contact moves"},
        {"wonder-guard", "hurt only by the types of \u00D72 and \u00D74"},
        {"filter", "\u00D73/4 from super-effective hits"},
        {"solid-rock", "\u00D73/4 from super-effective hits"},
        {"prism-armor", "\u00D73/4 from super-effective hits"},
        {"multiscale", "half damage while at full HP"},
        {"shadow-shield", "half damage while at full HP"},
        {"fur-coat", "half damage from physical moves"},
        {"ice-scales", "half damage from special moves"},
        {"punk-rock", "half damage from sound moves"},
        {"soundproof", "no damage from sound moves"},
        {"bulletproof", "no damage from ball and bomb moves"},
        {"telepathy", "no damage from its allies' moves"},
        {"marvel-scale", "Defense \u00D71.5 with a status condition"},
        {"grass-pelt", "Defense \u00D71.5 on Grassy Terrain"},
        {"flower-gift", "Sp. Def \u00D71.5 in harsh sunlight"},
        {"desolate-land", "no damage from Water"},
        {"primordial-sea", "no damage from Fire"},
        {"delta-stream", "the weaknesses of its Flying type do not count"},
        {"disguise", "the first hit is blocked"},
        {"ice-face", "the first physical hit is blocked"},
        {"sturdy", "a hit at full HP leaves it 1 HP; no one-hit knockouts"},
        {"battle-armor", "no critical hits"},
        {"shell-armor", "no critical hits"},
    };
    return notes;
}

// Turns hyphens into spaces and leaves the case alone: "solid-rock" becomes "solid rock", while
// "Solid Rock" comes back unchanged. The argument is taken by value, so the caller's string is not
// touched.
std::string spaced(std::string name) {
    for (char& c : name) c = c == '-' ? ' ' : c;
    return name;
}

// A plain TEST without the fixture: it builds its records by hand and so runs even where the dex
// resources are not built and the PanelsTest cases are skipped.
TEST(AbilityNotes, EveryDamageChangingAbilityHasItsNoteWhateverTheSpellingOfItsName) {
    for (const auto& [ability, what] : damageAbilityNotes()) {
        SCOPED_TRACE(ability);
        app::PokemonData p;
        p.Ab.push_back({ability, false});
        EXPECT_EQ(app::abilityMatchupNotes(p), std::vector<std::string>{"With " + spaced(ability) + ": " + what + "."});
    }
    // Regional records name theirs in English; abilities that change nothing get no note.
    app::PokemonData regional;
    // The ability in the middle changes no damage, which shows that it leaves no gap and does not
    // disturb the order of the other two. The last one carries true instead of false, and it gets
    // its note all the same.
    regional.Ab = {{"Dry Skin", false}, {"Intimidate", false}, {"Solid Rock", true}};
    EXPECT_EQ(app::abilityMatchupNotes(regional),
              (std::vector<std::string>{"With Dry Skin: no damage from Water, \u00D71.25 from Fire.",
                                        "With Solid Rock: \u00D73/4 from super-effective hits."}));
    app::PokemonData plain;
    plain.Ab = {{"blaze", false}, {"solar-power", true}};
    EXPECT_TRUE(app::abilityMatchupNotes(plain).empty());
}

// Over every record: a note for each of its abilities in the table, in its order, none else.
TEST_F(PanelsTest, EveryRecordGetsTheNotesOfItsDamageChangingAbilities) {
    const auto& table = damageAbilityNotes();
    int noted = 0;
    // Works out the expected notes for one record independently of the app: normalise each
    // ability's name, look it up in the table and build the sentence. Both sides are ordered
    // lists, so a note too many, too few or out of place fails under the record's name.
    const auto check = [&](const app::PokemonData& p) {
        std::vector<std::string> want;
        for (const app::AbilityData& a : p.Ab) {
            std::string key;
            // Brings both spellings to the table's form, so "Dry Skin" and "dry-skin" both look up
            // "dry-skin". The cast to unsigned char is needed because tolower is undefined for
            // negative values, which a plain char can hold for non-ASCII bytes.
            for (char c : a.n) key += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (auto it = table.find(key); it != table.end()) {
                // The sentence uses the record's own spelling, not the key: a record saying "Dry
                // Skin" expects "With Dry Skin: ...", one saying "dry-skin" expects "With dry
                // skin: ...".
                want.push_back("With " + spaced(a.n) + ": " + it->second + ".");
            }
        }
        // Counts records with at least one note, not the notes themselves. The total is checked
        // after both loops, so that empty data or a table whose keys match nothing cannot let the
        // test pass with empty lists on both sides.
        noted += want.empty() ? 0 : 1;
        EXPECT_EQ(app::abilityMatchupNotes(p), want) << p.N;
    };
    for (const app::PokemonData& p : store().pokemon) check(p);
    for (const app::PokemonData& p : store().extras.varieties()) check(p);
    EXPECT_GT(noted, 100);
    // Two that the page shows: dry skin's two parts, solid rock.
    openMonster("toxicroak");
    panels().show<app::MatchupsPanel>();
    // Searches for the sentence instead of comparing the whole text, because the note line joins
    // the sentences of all the record's damage-changing abilities.
    EXPECT_NE(matchups().abilityNote->text.find("With dry skin: no damage from Water, \u00D71.25 from Fire."),
              std::string::npos)
        << matchups().abilityNote->text;
    openMonster("rhyperior");
    panels().show<app::MatchupsPanel>();
    EXPECT_NE(matchups().abilityNote->text.find("With solid rock: \u00D73/4 from super-effective hits."),
              std::string::npos)
        << matchups().abilityNote->text;
}

TEST_F(PanelsTest, ChainsShowEveryMemberWithItsMethodAndBranchesSideBySide) {
    struct Case {
        const char* monster;
        std::vector<std::pair<std::string, std::string>> members;  // name, method, row by row
        std::vector<std::vector<std::string>> sideBySide;          // members that share a row
    };
    // Members are listed row by row, not branch by branch: wurmple's two cocoons come before
    // either final stage. Eevee's eight evolutions fill two rows of four. Several ways to reach
    // the same member are joined with "or" on one card, as for polteageist, and the root of a
    // chain has an empty method.
    const Case cases[] = {
        {"eevee",
         {{"eevee", ""},
          {"vaporeon", "Use Water Stone"},
          {"jolteon", "Use Thunder Stone"},
          {"flareon", "Use Fire Stone"},
          {"espeon", "Level up with high friendship during the day"},
          {"umbreon", "Level up with high friendship at night"},
          {"leafeon", "Use Leaf Stone"},
          {"glaceon", "Use Ice Stone"},
          {"sylveon", "Level up knowing a Fairy move with high friendship"}},
         {{"vaporeon", "jolteon", "flareon", "espeon"}, {"umbreon", "leafeon", "glaceon", "sylveon"}}},
        {"wurmple",
         {{"wurmple", ""}, {"silcoon", "Level 7"}, {"cascoon", "Level 7"}, {"beautifly", "Level 10"}, {"dustox", "Level 10"}},
         {{"silcoon", "cascoon"}, {"beautifly", "dustox"}}},
        {"tyrogue",
         {{"tyrogue", ""},
          {"hitmonlee", "Level 20 with Attack above Defense"},
          {"hitmonchan", "Level 20 with Attack below Defense"},
          {"hitmontop", "Level 20 with Attack equal to Defense"}},
         {{"hitmonlee", "hitmonchan", "hitmontop"}}},
        {"applin", {{"applin", ""}, {"flapple", "Use Tart Apple"}, {"appletun", "Use Sweet Apple"}}, {{"flapple", "appletun"}}},
        {"toxel", {{"toxel", ""}, {"toxtricity", "Level 30"}}, {}},
        {"milcery", {{"milcery", ""}, {"alcremie", "Spin around holding a Sweet"}}, {}},
        {"sinistea", {{"sinistea", ""}, {"polteageist", "Use Cracked Pot or Use Chipped Pot"}}, {}},
        {"onix", {{"onix", ""}, {"steelix", "Trade holding Metal Coat"}}, {}},
        {"charmander", {{"charmander", ""}, {"charmeleon", "Level 16"}, {"charizard", "Level 36"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monster);
        openMonster(c.monster);
        panels().show<app::EvolutionPanel>();
        const auto cards = drawnChain();
        std::vector<std::pair<std::string, std::string>> members;
        for (const Card& card : cards) members.emplace_back(card.name, card.method);
        // Comparing the whole vector fixes the number of cards, their order and each method at
        // once, so an additional card fails just as a lost one does.
        EXPECT_EQ(members, c.members);
        for (const Card& card : cards) {
            // Exactly the opened monster's card carries the mark, and it is the one card that
            // cannot be tapped, since its page is already open.
            EXPECT_EQ(card.marked, card.name == c.monster) << card.name;
            EXPECT_EQ(card.tappable, card.name != c.monster) << card.name;  // the whole list is shown
        }
        // A branch's members share a row, left to right; a later stage stands below.
        for (const auto& row : c.sideBySide)
            for (std::size_t k = 1; k < row.size(); ++k) {
                const Card* a = cardOf(cards, row[k - 1]);
                const Card* b = cardOf(cards, row[k]);
                ASSERT_TRUE(a && b);
                EXPECT_FLOAT_EQ(a->rect.y, b->rect.y) << row[k];
                // The left card has to end before the next one begins, with half a unit of slack
                // for rounding. Together with the equal y above, this proves the order from left
                // to right without fixing the layout's widths or gaps.
                EXPECT_LT(a->rect.x + a->rect.w, b->rect.x + 0.5f) << row[k];
            }
        // Card 0 is the root, and every other card must start strictly below it. This also covers
        // the chains that have no row to compare, such as onix and steelix.
        for (std::size_t k = 1; k < cards.size(); ++k) EXPECT_GT(cards[k].rect.y, cards[0].rect.y) << cards[k].name;
    }
    // Wurmple's branches: each second stage stands under its first.
    openMonster("wurmple");
    const auto cards = drawnChain();
    EXPECT_FLOAT_EQ(cardOf(cards, "beautifly")->rect.x, cardOf(cards, "silcoon")->rect.x);
    EXPECT_FLOAT_EQ(cardOf(cards, "dustox")->rect.x, cardOf(cards, "cascoon")->rect.x);
}

TEST_F(PanelsTest, EveryChainMemberOpensItsPageInTheListOrOutsideIt) {
    openMonster("eevee");
    panels().show<app::EvolutionPanel>();
    // Index 0 is the root of the chain and index 1 its first evolution. The name is asserted
    // before the tap, so a changed order fails there and not as a puzzling page title later.
    Object* vaporeon = evolution().members[1];
    ASSERT_EQ(vaporeon->child(2)->getComponent<ui::Text>()->text, "vaporeon");
    tapObject(*vaporeon);
    EXPECT_EQ(text("Name"), "vaporeon");
    EXPECT_EQ(store().GetPokemonId(store().currentPoke), 134);
    // Zero means that the page walks the current list. For a record opened from outside the list
    // this holds the record's id instead, as the 133 further down shows.
    EXPECT_EQ(store().outsideList(), 0);
    EXPECT_STREQ(panels().shownTab(), app::EvolutionPanel::kTab);  // the tab stays
    // Read again, because the tap redrew the panel for vaporeon and an earlier snapshot would
    // still carry eevee's mark.
    auto cards = drawnChain();
    EXPECT_TRUE(cardOf(cards, "vaporeon")->marked);
    EXPECT_TRUE(cardOf(cards, "eevee")->tappable);
    // Back from there walks the list from vaporeon.
    tap("Back");
    EXPECT_EQ(text("Name"), "eevee");

    // With the fire types listed every member still opens; one outside the list walks the
    // national order, and the list keeps its state.
    closePageWithBack();
    // The dropdown's value 0 stands for no filter, so a type's value is its index plus one.
    // Leaving out the +1 would list the type before fire.
    findComponent<app::queryDex>()->filterDrop->setValue(static_cast<int>(app::TypeName::fire) + 1);
    ASSERT_TRUE(runUntil([] { return !findObject("ClickMask"); }));
    // The filtered ids are kept and compared twice below, once with the outside page still open
    // and once after it is closed, to show that walking the national order never rewrites the
    // list.
    const std::vector<int> fire = listedIds();
    openMonster("flareon");
    panels().show<app::EvolutionPanel>();
    cards = drawnChain();
    ASSERT_EQ(cards.size(), 9u);
    for (std::size_t k = 0; k < cards.size(); ++k) {
        SCOPED_TRACE(cards[k].name);
        EXPECT_EQ(cards[k].tappable, cards[k].name != "flareon");
        // Members outside the list must look as available as the listed ones: full alpha on every
        // card, not just the right tappable flag.
        EXPECT_FLOAT_EQ(evolution().members[k]->getComponent<ui::CanvasGroup>()->alpha, 1.0f);
    }
    tapObject(*evolution().members[0]);  // eevee, not listed
    EXPECT_EQ(text("Name"), "eevee");
    EXPECT_EQ(text("Number"), "133");
    EXPECT_EQ(store().outsideList(), 133);
    tap("Next");
    EXPECT_EQ(text("Name"), "vaporeon");  // 134, not the next fire type
    tap("Back");
    tap("Back");
    // The first Back goes from vaporeon (134) to eevee (133), the second to ditto (132). Ditto had
    // not been opened before, so Back here steps down the national order and does not replay the
    // pages visited.
    EXPECT_EQ(text("Name"), "ditto");
    EXPECT_EQ(listedIds(), fire);
    closePageWithBack();
    EXPECT_EQ(listedIds(), fire);

    // After a search for charizard, charmander is a tap away; its page walks on to charmeleon.
    findComponent<app::queryDex>()->filterDrop->setValue(0);
    ASSERT_TRUE(runUntil([] { return !findObject("ClickMask"); }));
    tap("SearchButton");
    type("charizard");
    // The search leaves a list of one. Charmander (4) is therefore outside it, and Next from there
    // can reach charmeleon (5) only by the national order.
    ASSERT_EQ(listedIds(), std::vector<int>{6});
    openMonster("charizard");
    panels().show<app::EvolutionPanel>();
    tapObject(*evolution().members[0]);
    EXPECT_EQ(text("Name"), "charmander");
    tap("Next");
    EXPECT_EQ(text("Name"), "charmeleon");
    closePageWithBack();
    EXPECT_EQ(listedIds(), std::vector<int>{6});
}

// A regional form has a chain of its own, and the regular form does not evolve into its
// evolutions; a step that differs per form reads for the form shown.
TEST_F(PanelsTest, RegionalFormsFollowChainsOfTheirOwn) {
    struct Case {
        const char* species;
        const char* form;  // the variety shown, "" for the species itself
        std::vector<std::pair<std::string, std::string>> members;  // name, method
        // The expected mark can differ from the form shown. Galarian Darmanitan's zen form has no
        // card, so the standard form's card is marked, and for charizard-gmax it is charizard's.
        std::string marked;
    };
    // A species may appear under several forms with different chains: meowth leads to persian,
    // persian-alola or perrserker depending on the variety shown. Mr-mime is the opposite case:
    // both its forms draw the same four cards and only the mark moves.
    const Case cases[] = {
        {"meowth", "", {{"meowth", ""}, {"persian", "Level 28"}}, "meowth"},
        {"meowth", "meowth-alola", {{"meowth-alola", ""}, {"persian-alola", "Level up with high friendship"}}, "meowth-alola"},
        {"meowth", "meowth-galar", {{"meowth-galar", ""}, {"perrserker", "Level 28"}}, "meowth-galar"},
        {"perrserker", "", {{"meowth-galar", ""}, {"perrserker", "Level 28"}}, "perrserker"},
        {"rattata", "", {{"rattata", ""}, {"raticate", "Level 20"}}, "rattata"},
        {"rattata", "rattata-alola", {{"rattata-alola", ""}, {"raticate-alola", "Level 20 at night"}}, "rattata-alola"},
        {"farfetchd", "", {{"farfetchd", ""}}, "farfetchd"},
        {"farfetchd", "farfetchd-galar", {{"farfetchd-galar", ""}, {"sirfetch\u2019d", "Land three critical hits in one battle"}},
         "farfetchd-galar"},
        {"zigzagoon", "", {{"zigzagoon", ""}, {"linoone", "Level 20"}}, "zigzagoon"},
        {"linoone", "linoone-galar",
         {{"zigzagoon-galar", ""}, {"linoone-galar", "Level 20"}, {"obstagoon", "Level 35 at night"}}, "linoone-galar"},
        {"corsola", "", {{"corsola", ""}}, "corsola"},
        {"corsola", "corsola-galar", {{"corsola-galar", ""}, {"cursola", "Level 38"}}, "corsola-galar"},
        {"mr-mime", "",
         {{"mime-jr", ""},
          {"mr-mime", "Level up knowing Mimic outside Galar"},
          {"mr-mime-galar", "Level up knowing Mimic in Galar"},
          {"mr. rime", "Level 42"}},
         "mr-mime"},
        {"mr-mime", "mr-mime-galar",
         {{"mime-jr", ""},
          {"mr-mime", "Level up knowing Mimic outside Galar"},
          {"mr-mime-galar", "Level up knowing Mimic in Galar"},
          {"mr. rime", "Level 42"}},
         "mr-mime-galar"},
        {"yamask", "", {{"yamask", ""}, {"cofagrigus", "Level 34"}}, "yamask"},
        {"yamask", "yamask-galar", {{"yamask-galar", ""}, {"runerigus", "Lose 49+ HP, then walk under the Dusty Bowl arch"}},
         "yamask-galar"},
        {"darumaka", "", {{"darumaka", ""}, {"darmanitan", "Level 35"}}, "darumaka"},
        {"darumaka", "darumaka-galar", {{"darumaka-galar", ""}, {"darmanitan-galar-standard", "Use Ice Stone"}},
         "darumaka-galar"},
        {"darmanitan", "darmanitan-galar-zen",
         {{"darumaka-galar", ""}, {"darmanitan-galar-standard", "Use Ice Stone"}}, "darmanitan-galar-standard"},
        // A Gigantamax form shows its species' chain.
        {"charizard", "charizard-gmax", {{"charmander", ""}, {"charmeleon", "Level 16"}, {"charizard", "Level 36"}},
         "charizard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.species) + " " + c.form);
        openMonster(c.species);
        // Tests the first character, so the empty string means the species as it opens and no form
        // is switched.
        if (*c.form) showForm(c.form);
        panels().show<app::EvolutionPanel>();
        const auto cards = drawnChain();
        std::vector<std::pair<std::string, std::string>> members;
        std::string marked;
        for (const Card& card : cards) {
            members.emplace_back(card.name, card.method);
            // The marked names are appended, not assigned. Two marked cards would give something
            // like "meowthpersian", which equals no expected name, and no mark at all leaves the
            // string empty; both fail the comparison below.
            if (card.marked) marked += card.name;
        }
        EXPECT_EQ(members, c.members);
        EXPECT_EQ(marked, c.marked);
    }
    // A form member opens its species' page drawn as that form.
    openMonster("meowth");
    showForm("meowth-galar");
    panels().show<app::EvolutionPanel>();
    // Goes there and back. Perrserker opens as a species of its own, and tapping its chain's root
    // must return to meowth's page already drawn as the Galarian form. The number stays the
    // species' 052, since a form has none of its own.
    tapObject(*evolution().members[1]);
    EXPECT_EQ(text("Name"), "perrserker");
    tapObject(*evolution().members[0]);
    EXPECT_EQ(text("Name"), "meowth-galar");
    EXPECT_EQ(text("Number"), "052");
}

// The learnset from the data source itself: the Sword/Shield version groups of
// pokemon/6, each way of learning a move once.
TEST_F(PanelsTest, CharizardsLearnsetIsTheSourcesSwordShieldLearnset) {
    const fs::path source = GALARDEX_DEX_SOURCE;
    // The folder is only there on machines that have the data tree, so its absence skips the test
    // and does not fail it. The other tests read the built resources.
    if (!fs::is_directory(source)) GTEST_SKIP() << "the data source is not a folder";
    json::Document mon;
    ASSERT_TRUE(json::parse(readSource(source / "api/v2/pokemon/6/index.json"), mon).ok());
    // One bag per move group, indexed like app::MoveGroup. Multisets are used so that a row the
    // app lists twice counts twice and fails, where a plain set would hide it.
    std::multiset<std::pair<int, std::string>> want[app::kMoveGroupCount];
    // These numbers must follow the order of app::MoveGroup, because the loop below casts the same
    // index to that enum. A learn method outside the four makes at() throw, which ends the test as
    // a failure and does not silently drop the move.
    const std::map<std::string, int> groupOf = {{"level-up", 0}, {"machine", 1}, {"egg", 2}, {"tutor", 3}};
    for (json::Value m : mon.root()["moves"].items()) {
        const std::string url(m["move"]["url"].asString());
        json::Document move;
        // The url's first character, its leading slash, is dropped before joining. With
        // std::filesystem a right-hand side that starts with a slash replaces the left one, so the
        // source folder would be lost. A url like "/api/v2/move/53/" becomes
        // "api/v2/move/53/index.json" under the source.
        ASSERT_TRUE(json::parse(readSource(source / (url.substr(1) + "index.json")), move).ok());
        std::string english;
        for (json::Value n : move.root()["names"].items())
            if (n["language"]["name"].asString() == "en") english = n["name"].asString();
        // A set, so a way that repeats in several of the three version groups is kept once. Level
        // 1 in two groups gives a single entry, while levels 1 and 5 give two, as the app is
        // expected to list them.
        std::set<std::pair<int, int>> ways;
        for (json::Value d : m["version_group_details"].items()) {
            const std::string_view g = d["version_group"]["name"].asString();
            if (g != "sword-shield" && g != "the-isle-of-armor" && g != "the-crown-tundra") continue;
            const int group = groupOf.at(std::string(d["move_learn_method"]["name"].asString()));
            // Only level-up entries carry a level. The others get -1, which merges their repeats
            // whatever level the source gives and matches the level that the app's rows are
            // expected to hold in those groups.
            ways.insert({group, group == 0 ? d["level_learned_at"].asInt() : -1});
        }
        for (auto [group, level] : ways) want[group].insert({level, english});
    }
    openMonster("charizard");
    panels().show<app::MovesPanel>();
    for (int g = 0; g < app::kMoveGroupCount; ++g) {
        SCOPED_TRACE(g);
        moves().showGroup(static_cast<app::MoveGroup>(g));
        std::multiset<std::pair<int, std::string>> got;
        int lastLevel = -1;
        for (const app::MoveRow& r : moves().moveList->list()) {
            got.insert({r.level, r.move->n});
            // Only the level-up group is ordered by level. Equal neighbours are allowed, as
            // several moves may share a level, and the starting value of -1 lets the first row
            // pass.
            if (g == 0) {
                EXPECT_GE(r.level, lastLevel) << "by level";
            }
            lastLevel = r.level;
        }
        EXPECT_EQ(got, want[g]);
    }
    // Guards against an empty comparison: if the source answer changed shape, both sides could be
    // empty and still equal. Egg and tutor moves are not required, since a learnset may have none.
    EXPECT_FALSE(want[0].empty());
    EXPECT_FALSE(want[1].empty());
}

TEST_F(PanelsTest, MoveRowsShowEveryColumnWithADashWhereThereIsNone) {
    openMonster("charizard");
    panels().show<app::MovesPanel>();
    moves().showGroup(app::MoveGroup::Level);
    const auto& list = moves().moveList->list();
    // Both pointers refer to entries of the list that the panel holds. They stay usable only as
    // long as the group or the record shown does not change, which is the case to the end of this
    // test.
    const app::MoveRow* growl = nullptr;
    const app::MoveRow* flare = nullptr;
    for (const auto& r : list) {
        if (r.move->n == "Growl") growl = &r;
        if (r.move->n == "Flare Blitz") flare = &r;
    }
    ASSERT_TRUE(growl && flare);
    const app::MoveRowTexts g = app::moveRowTexts(*growl);
    // Growl stands for moves without power: that column shows a dash, while its accuracy of 100 is
    // still printed. Flare Blitz below has a value in every column.
    EXPECT_EQ((std::vector<std::string>{g.level, g.name, g.category, g.power, g.accuracy, g.pp}),
              (std::vector<std::string>{"1", "Growl", "Status", "\u2014", "100", "40"}));
    const app::MoveRowTexts f = app::moveRowTexts(*flare);
    EXPECT_EQ((std::vector<std::string>{f.category, f.power, f.accuracy, f.pp}),
              (std::vector<std::string>{"Physical", "120", "100", "15"}));
    // The rows on screen show the first entries of the list, in order.
    Object* firstRow = moves().moveList->rows[0];
    EXPECT_EQ(firstRow->child(1)->getComponent<ui::Text>()->text, app::moveRowTexts(list[0]).name);
    EXPECT_EQ(text("MovesNote"), "As it learns them in Sword/Shield.");
}

// The machines that teach moves in Sword/Shield, from the data tree's machine answers.
TEST_F(PanelsTest, MovesCarryTheirSwordShieldMachines) {
    // The empty strings are deliberate expectations: Quick Attack and Nuzzle have no machine.
    // Because the collected map is compared as a whole, a move that is not in the data at all
    // fails as well, instead of passing as one without a machine.
    const std::map<std::string, std::string> machines = {
        {"Protect", "TM25"},     {"Hyper Voice", "TR42"}, {"Thunderbolt", "TR08"}, {"Rest", "TM21"},
        {"Flamethrower", "TR02"}, {"Swords Dance", "TR00"}, {"Dig", "TM15"},        {"Earthquake", "TR10"},
        {"Body Press", "TR99"},  {"Mega Punch", "TM00"},  {"Quick Attack", ""},    {"Nuzzle", ""}};
    std::map<std::string, std::string> found;
    for (const app::MoveData& m : store().extras.moves())
        if (machines.count(m.n)) found[m.n] = m.mc;
    EXPECT_EQ(found, machines);

    // The TM/TR group lists them by machine, TM00 to TR99, the machine in the first column.
    openMonster("pikachu");
    panels().show<app::MovesPanel>();
    moves().showGroup(app::MoveGroup::Machine);
    const auto& list = moves().moveList->list();
    // Asserted before the loop and before front(), so an empty group stops here. It also keeps the
    // order check from passing on only a handful of rows.
    ASSERT_GT(list.size(), 20u);
    // Plain string order is enough because the numbers have two digits and M sorts before R:
    // "TM99" < "TR00". The comparison is strict, so the same machine listed twice fails too.
    for (std::size_t k = 1; k < list.size(); ++k) EXPECT_LT(list[k - 1].move->mc, list[k].move->mc) << list[k].move->n;
    EXPECT_EQ(list.front().move->mc, "TM00");
    EXPECT_EQ(moves().moveList->rows[0]->child(0)->getComponent<ui::Text>()->text, "TM00");
    EXPECT_EQ(moves().moveList->rows[0]->child(1)->getComponent<ui::Text>()->text, "Mega Punch");
    EXPECT_TRUE(moves().machineHeader->object().activeSelf());
    EXPECT_FALSE(moves().levelHeader->object().activeSelf());
}

// A tapped move row shows what the move does; a tap on the detail or the back key closes it.
TEST_F(PanelsTest, ATappedMoveShowsItsEffectPriorityChanceAndTarget) {
    // An unknown name gives default-made texts, so the comparison that follows fails on their
    // content and the test needs no separate lookup check.
    const auto detailOf = [](const std::string& name) {
        for (const app::MoveData& m : store().extras.moves())
            if (m.n == name) return app::moveDetailTexts(m);
        return app::MoveDetailTexts{};
    };
    const app::MoveDetailTexts bolt = detailOf("Thunderbolt");
    EXPECT_EQ(bolt.facts, "Electric \u00B7 Special \u00B7 Power 90 \u00B7 Accuracy 100 \u00B7 PP 15");
    // The effect chance appears only for moves that have one; Quick Attack's line goes straight
    // from the priority to the target. A positive priority carries its sign, "+1", while zero is
    // written without one.
    EXPECT_EQ(bolt.more, "Priority 0 \u00B7 Effect chance 10%\nTarget: One other Pok\u00E9mon");
    EXPECT_EQ(bolt.effect, "Has a chance to paralyze the target.");
    EXPECT_EQ(detailOf("Quick Attack").more, "Priority +1\nTarget: One other Pok\u00E9mon");
    EXPECT_EQ(detailOf("Earthquake").more, "Priority 0\nTarget: All other Pok\u00E9mon");
    EXPECT_EQ(detailOf("Swords Dance").facts, "Normal \u00B7 Status \u00B7 Power \u2014 \u00B7 Accuracy \u2014 \u00B7 PP 20");
    EXPECT_EQ(detailOf("Swords Dance").more, "Priority 0\nTarget: The user");

    openMonster("pikachu");
    tap(std::string("Tab") + app::MovesPanel::kTab);
    moves().showGroup(app::MoveGroup::Machine);
    // The second row is tapped, not the first, so a detail that showed the top entry whatever was
    // tapped would fail the next checks.
    tapObject(*moves().moveList->rows[1]);
    ASSERT_TRUE(moves().detailOpen());
    EXPECT_EQ(moves().shownMove()->n, moves().moveList->list()[1].move->n);
    EXPECT_EQ(text("MoveDetailName"), moves().moveList->list()[1].move->n);
    // The first back press must be used up by the open detail. If it reached the page as well,
    // DexJSON would be gone, which is what the check after the next line rules out.
    pressBack();
    EXPECT_FALSE(moves().detailOpen());
    EXPECT_NE(scenes::get("DexJSON"), nullptr);  // the page stays
    tapObject(*moves().moveList->rows[0]);
    ASSERT_TRUE(moves().detailOpen());
    tap("MoveDetail");
    EXPECT_FALSE(moves().detailOpen());
    // Another record closes it too.
    tapObject(*moves().moveList->rows[0]);
    tap("Next");
    EXPECT_FALSE(moves().detailOpen());
}

TEST_F(PanelsTest, AFormWithoutALearnsetShowsItsSpeciesAndAMonsterAbsentFromTheGamesSaysSo) {
    openMonster("charizard");
    panels().show<app::MovesPanel>();
    // Charizard's varieties: charizard, two megas, the Gigantamax form.
    const auto& varieties = store().varietiesOf(*store().shownPokemon());
    int gmax = -1;
    for (int k = 0; k < static_cast<int>(varieties.size()); ++k)
        if (varieties[k].n == "charizard-gmax") gmax = k;
    ASSERT_GE(gmax, 0);
    // The species' row count is taken before the form is shown, because the same list object is
    // refilled afterwards. The equal count then backs up the note's claim that the form borrows
    // the species' moves.
    const std::size_t own = moves().moveList->list().size();
    store().showVariety(gmax);
    EXPECT_EQ(text("Name"), "charizard-gmax");
    EXPECT_EQ(text("MovesNote"), "As charizard learns them: this form has no list of its own.");
    EXPECT_EQ(moves().moveList->list().size(), own);

    openMonster("wurmple");
    panels().show<app::MovesPanel>();
    EXPECT_EQ(text("MovesNote"), "Not in Sword/Shield: it learns no moves there.");
    // For a monster absent from the games the list and the first group tab are switched off, not
    // left empty, so the note stands alone.
    EXPECT_FALSE(moves().moveList->object().activeSelf());
    EXPECT_FALSE(moves().groupTabs[0]->object().activeSelf());
}

// A form of another game says so, in the hero and on Moves, instead of borrowing its
// species' numbers and learnset; a form of these games keeps them.
TEST_F(PanelsTest, AFormNotInSwordShieldSaysSo) {
    struct Case {
        const char* species;
        const char* form;
        std::vector<std::string> pills;
        std::string movesNote;
    };
    // Serves twice: as the expected note, and at the end of the loop as the switch that says
    // whether the move list is to be visible.
    const std::string absent = "Not in Sword/Shield: it learns no moves there.";
    // Three outcomes are covered. A form of another game gets neither numbers nor moves; the
    // Gigantamax form keeps its species' number and borrows its moves; meowth-galar and the cap
    // Pikachu have a learnset of their own.
    const Case cases[] = {
        {"charizard", "charizard-mega-x", {"Not in Sword/Shield"}, absent},
        {"charizard", "charizard-gmax", {"Galar No. 380"}, "As charizard learns them: this form has no list of its own."},
        {"pikachu", "pikachu-cosplay", {"Not in Sword/Shield"}, absent},
        {"pikachu", "pikachu-starter", {"Not in Sword/Shield"}, absent},
        {"eevee", "eevee-starter", {"Not in Sword/Shield"}, absent},
        {"growlithe", "growlithe-hisui", {"Not in Sword/Shield"}, absent},
        {"rattata", "rattata-alola", {"Not in Sword/Shield"}, absent},
        {"meowth", "meowth-galar", {"Galar No. 182"}, "As it learns them in Sword/Shield."},
        // Cap Pikachu came to Sword/Shield with a learnset of its own.
        {"pikachu", "pikachu-original-cap", {"Galar No. 194", "Isle of Armor No. 85"}, "As it learns them in Sword/Shield."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        openMonster(c.species);
        panels().show<app::MovesPanel>();
        // The form is switched while Moves is already open, so the panel has to redraw on a change
        // of variety and not only when it is shown.
        showForm(c.form);
        std::vector<std::string> pills;
        // activeInHierarchy rather than activeSelf, so pills under a hidden parent do not count as
        // shown.
        for (Object* pill : page()->galarNumbers->pills)
            if (pill->activeInHierarchy()) pills.push_back(pill->child(0)->getComponent<ui::Text>()->text);
        EXPECT_EQ(pills, c.pills);
        EXPECT_EQ(text("MovesNote"), c.movesNote);
        EXPECT_EQ(moves().moveList->object().activeSelf(), c.movesNote != absent);
    }
}

// Whatever panel is open, the whole hero follows the record shown: from a monster with one
// form to one with several the form button lights up and the carousel shows them.
TEST_F(PanelsTest, TheHeroFollowsEveryRecordChangeWhateverThePanel) {
    for (const char* tab : {app::MatchupsPanel::kTab, app::EvolutionPanel::kTab, app::MovesPanel::kTab}) {
        SCOPED_TRACE(tab);
        openMonster("venomoth");
        tap(std::string("Tab") + tab);
        // Belongs to the page opened in this round. It stays valid across Next and Back, which
        // redraw the same page, but the next round opens a new page and has to look it up again.
        auto* forms = findComponent<app::FormsHandler>();
        EXPECT_FALSE(forms->changeForm->interactable);
        tap("Next");
        EXPECT_EQ(text("Name"), "diglett");
        EXPECT_EQ(text("Number"), "050");
        EXPECT_TRUE(forms->changeForm->interactable);
        EXPECT_TRUE(forms->scroll->activeSelf());
        // The count is read after the step to diglett, so items left over from the previous record
        // would raise it above two.
        EXPECT_EQ(forms->content->childCount(), 2);  // diglett, diglett-alola
        EXPECT_EQ(page()->sprite->sprite->name, "Sprites/diglett");
        std::vector<std::string> pills;
        for (Object* pill : page()->galarNumbers->pills)
            if (pill->activeInHierarchy()) pills.push_back(pill->child(0)->getComponent<ui::Text>()->text);
        EXPECT_EQ(pills, std::vector<std::string>{"Galar No. 164"});
        tap("ChangeForm");
        EXPECT_EQ(text("Name"), "diglett-alola");
        // From diglett-alola Back leads to venomoth, not to plain diglett: it steps between
        // records, not between forms. The button and the carousel have to switch off again, which
        // the checks on the way in could not show.
        tap("Back");
        EXPECT_EQ(text("Name"), "venomoth");
        EXPECT_FALSE(forms->changeForm->interactable);
        EXPECT_FALSE(forms->scroll->activeSelf());
        EXPECT_STREQ(panels().shownTab(), tab);
    }
}

// Where to catch, from the data tree's encounters: one row per way, in the section of its
// game, the versions it is only in marked; a note where there is no row.
TEST_F(PanelsTest, WhereShowsEachWayToMeetItInItsGame) {
    const std::string raid = "Catch a wild Dynamax or Gigantamax Pok\u00E9mon in a Max Raid battle";
    const std::string purple = "Start max raid in a den with a strong, purple pillar of light";
    struct Row {
        int game;
        std::string title, body;
        // Lets whole vectors of rows be compared. Game, title and body all have to match.
        bool operator==(const Row&) const = default;
    };
    struct Case {
        const char* species;
        const char* form;
        // The rows are in the order drawn, grouped by game: 0 for the base games, 1 for the Isle
        // of Armor, 2 for the Crown Tundra. A title joins way, levels and chance; a body gives the
        // places, then the conditions on a second line.
        std::vector<Row> rows;
        std::string note = "";
    };
    // Ways that differ in level or chance stay separate: charmander's two raid rows name the same
    // dens, but one star gives levels 15 to 20 at 10% and two stars 25 to 30 at 30%. Places that
    // share everything else are joined in one row, and a level range with equal ends is written as
    // a single level.
    const Case cases[] = {
        {"bulbasaur", "",
         {{1, "Receive as a gift \u00B7 Lv. 5 \u00B7 100%", "Master Dojo\nComplete the Master Dojo's first trial"}}},
        {"ivysaur", "", {{2, "Capture during a Dynamax Adventure \u00B7 Lv. 65 \u00B7 100%", "Max Lair"}}},
        {"charmander", "",
         {{0, "Receive as a gift \u00B7 Lv. 5 \u00B7 100%", "Postwick (Leon's Room)\nEnter the Hall of Fame"},
          {0, raid + " \u00B7 Lv. 15\u201320 \u00B7 10%",
           "Lake of Outrage (Max Den C), Hammerlocke Hills (Max Den D)\n" + purple +
               "; Start a max raid with a difficulty of 1 star"},
          {0, raid + " \u00B7 Lv. 25\u201330 \u00B7 30%",
           "Lake of Outrage (Max Den C), Hammerlocke Hills (Max Den D)\n" + purple +
               "; Start a max raid with a difficulty of 2 stars"}}},
        {"charizard", "",
         {{0, raid + " \u00B7 Lv. 55\u201360 \u00B7 5%",
           "Hammerlocke Hills (Max Den D)\n" + purple + "; Start a max raid with a difficulty of 5 stars"},
          {1, raid + " \u00B7 Lv. 55\u201360 \u00B7 15%",
           "Fields of Honor (Max Den I), Challenge Beach (Max Den B), Loop Lagoon (Max Den C), Potbottom Desert (Max "
           "Den B)\n" +
               purple + "; Start a max raid with a difficulty of 5 stars"}}},
        {"charizard", "charizard-gmax",
         {{0, raid + " \u00B7 Lv. 55\u201360 \u00B7 5%",
           "Lake of Outrage (Max Den C)\n" + purple + "; Start a max raid with a difficulty of 5 stars"}}},
        {"meowth", "",
         {{0, "In-game trade \u00B7 Lv. 18 \u00B7 100%", "Turffield (Gym)\nGive Galarian Meowth in a Trade"},
          {1, "In-game trade \u00B7 Lv. 15 \u00B7 100%",
           "Random caves across the Isle of Armor\nGive Galarian Meowth in a Trade"}}},
        {"mewtwo", "", {{2, "Capture during a Dynamax Adventure \u00B7 Lv. 70 \u00B7 100%", "Max Lair"}}},
        {"zacian", "", {{0, "Static encounter \u00B7 Lv. 70 \u00B7 100%", "Energy Plant Tower Summit\nSword only"}}},
        {"zamazenta", "", {{0, "Static encounter \u00B7 Lv. 70 \u00B7 100%", "Energy Plant Tower Summit\nShield only"}}},
        {"regieleki", "",
         {{2, "Static encounter \u00B7 Lv. 70 \u00B7 100%",
           "Spit-Decision Ruins\nActivate the pattern for Regieleki in the Split-Decision Ruins"}}},
        {"rillaboom", "", {}, "Not found in the wild: evolve it from grookey."},
        {"zarude", "", {}, "Not found in the wild."},
        {"growlithe", "growlithe-hisui", {}, "Not in Sword/Shield"},
        {"wurmple", "", {}, "Not in Sword/Shield"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.species) + " " + c.form);
        openMonster(c.species);
        panels().show<app::WherePanel>();
        if (*c.form) showForm(c.form);
        frame();
        std::vector<Row> rows;
        for (const app::WhereRow& r : where().rows()) rows.push_back({r.game, r.title, r.body});
        // The panel's own rows are checked first and the drawn cards after, so a failure tells
        // wrong data apart from wrong drawing.
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(where().note->text, c.note);
        EXPECT_EQ(where().note->object().activeSelf(), !c.note.empty());
        // The cards on screen say the same, in their sections.
        std::vector<Row> drawn;
        for (int g = 0; g < 3; ++g) {
            Object* section = where().sections[g];
            // A section must be visible exactly when some expected row belongs to its game; an
            // empty section left on screen fails here.
            EXPECT_EQ(section->activeSelf(), std::any_of(c.rows.begin(), c.rows.end(), [g](const Row& r) { return r.game == g; }));
            // Starts at 1 because a section's first child is not one of its cards. Cards are
            // collected by section and then by position, so comparing them with the expected rows
            // also checks the order.
            for (int k = 1; k < section->childCount(); ++k)
                if (Object* card = section->child(k); card->activeSelf() && section->activeSelf())
                    drawn.push_back({g, card->child(0)->getComponent<ui::Text>()->text,
                                     card->child(1)->getComponent<ui::Text>()->text});
        }
        EXPECT_EQ(drawn, c.rows);
    }
}

// About's total and profile, from the data tree's species and pokemon answers (an egg
// cycle is 257 steps in Sword/Shield).
TEST_F(PanelsTest, AboutShowsTheTotalAndTheProfile) {
    struct Case {
        const char* species;
        const char* form;
        std::string total;
        app::ProfileTexts profile;
    };
    const std::string even = "50% male, 50% female", mostlyMale = "87.5% male, 12.5% female";
    // The step counts can be worked out by hand: 20 cycles x 257 = 5140, 5 x 257 = 1285 and 120 x
    // 257 = 30840. Weights keep one decimal even when it is zero, as in "6.0 kg".
    const Case cases[] = {
        {"bulbasaur", "", "318",
         {"0.7 m", "6.9 kg", mostlyMale, "45", "Monster, Grass", "20 (about 5140 steps)", "medium slow", "70", "1 Sp. Atk"}},
        {"charizard", "", "534",
         {"1.7 m", "90.5 kg", mostlyMale, "45", "Monster, Dragon", "20 (about 5140 steps)", "medium slow", "70",
          "3 Sp. Atk"}},
        {"pikachu", "", "320",
         {"0.4 m", "6.0 kg", even, "190", "Field, Fairy", "10 (about 2570 steps)", "medium", "70", "2 Speed"}},
        {"magikarp", "", "200",
         {"0.9 m", "10.0 kg", even, "255", "Water 2, Dragon", "5 (about 1285 steps)", "slow", "70", "1 Speed"}},
        {"ditto", "", "288",
         {"0.3 m", "4.0 kg", "Genderless", "35", "Ditto", "20 (about 5140 steps)", "medium", "70", "1 HP"}},
        {"eevee", "", "325",
         {"0.3 m", "6.5 kg", mostlyMale, "45", "Field", "35 (about 8995 steps)", "medium", "70", "1 Sp. Def"}},
        {"snorlax", "", "540",
         {"2.1 m", "460.0 kg", mostlyMale, "25", "Monster", "40 (about 10280 steps)", "slow", "70", "2 HP"}},
        {"mewtwo", "", "680",
         {"2.0 m", "122.0 kg", "Genderless", "3", "Undiscovered", "120 (about 30840 steps)", "slow", "0", "3 Sp. Atk"}},
        {"grookey", "", "310",
         {"0.3 m", "5.0 kg", mostlyMale, "45", "Field, Grass", "20 (about 5140 steps)", "medium slow", "50", "1 Attack"}},
        {"zarude", "", "600",
         {"1.8 m", "70.0 kg", "Genderless", "3", "Undiscovered", "120 (about 30840 steps)", "slow", "0", "3 Attack"}},
        {"meowth", "meowth-galar", "290",
         {"0.4 m", "7.5 kg", even, "255", "Field", "20 (about 5140 steps)", "medium", "70", "1 Attack"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.species) + " " + c.form);
        openMonster(c.species);
        if (*c.form) showForm(c.form);
        // Fetched inside the loop, after openMonster, since each case has a page and a panel of
        // its own.
        auto& about = *panels().panel<app::AboutPanel>();
        EXPECT_EQ(about.total->text, c.total);
        app::ProfileTexts shown;
        // Value k on the panel belongs to slot k of ProfileTexts, so the comparison covers the
        // order of the lines as well as their texts.
        for (std::size_t k = 0; k < shown.size(); ++k) shown[k] = about.profileValues[k]->text;
        EXPECT_EQ(shown, c.profile);
    }
}

TEST_F(PanelsTest, TheHeroShowsTheGalarNumbersOfTheDexesThatListIt) {
    struct Case {
        const char* monster;
        std::vector<std::string> pills;
    };
    // A monster can be in several dexes, and its pills then follow the order Galar, Isle of Armor,
    // Crown Tundra. Mew and wurmple are the two cases without a number: one is in the games but in
    // no regional dex, the other is not in the games.
    const Case cases[] = {
        {"grookey", {"Galar No. 1"}},
        {"eevee", {"Galar No. 196", "Crown Tundra No. 74"}},
        {"gyarados", {"Galar No. 145", "Isle of Armor No. 43", "Crown Tundra No. 63"}},
        {"calyrex", {"Crown Tundra No. 210"}},
        {"slowpoke", {"Isle of Armor No. 1"}},
        {"mew", {"In Sword/Shield, in no Galar dex"}},
        {"wurmple", {"Not in Sword/Shield"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monster);
        openMonster(c.monster);
        std::vector<std::string> pills;
        for (Object* pill : page()->galarNumbers->pills)
            if (pill->activeInHierarchy()) pills.push_back(pill->child(0)->getComponent<ui::Text>()->text);
        EXPECT_EQ(pills, c.pills);
    }
}

TEST_F(PanelsTest, ALaterVarietyOpensWithItsOwnRecordAndStatViews) {
    openMonster("meowth");
    const auto& varieties = store().varietiesOf(*store().shownPokemon());
    int galarian = -1;
    for (int k = 0; k < static_cast<int>(varieties.size()); ++k)
        if (varieties[k].n == "meowth-galar") galarian = k;
    ASSERT_GE(galarian, 0);
    auto* forms = findComponent<app::FormsHandler>();
    // The carousel's items stand in the order of varietiesOf, so the index found by name also
    // picks the item.
    Object* item = forms->content->child(galarian);
    EXPECT_TRUE(item->getComponent<ui::Button>()->interactable);
    EXPECT_FALSE(item->child(0)->activeSelf());  // no "No data yet"
    // Calls the button's handler directly, without a pointer, so it would run for a disabled
    // button too. That is why interactable is checked separately above.
    item->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_EQ(text("Name"), "meowth-galar");
    EXPECT_EQ(page()->sprite->sprite->name, "Sprites/meowth-galar");
    std::vector<std::string> abilities;
    for (Object* b : store().Abilities->children())
        if (b->activeSelf()) abilities.push_back(b->child(0)->getComponent<ui::Text>()->text);
    EXPECT_EQ(abilities, (std::vector<std::string>{"pickup", "tough claws", "unnerve"}));
    // Reads the number on one stat bar, by index. It looks the bar up at each call, so the same
    // helper serves before and after the Base and Max taps.
    auto bar = [](int i) { return store().StatsBars->child(i)->child(0)->getComponent<ui::Text>()->text; };
    EXPECT_EQ(bar(1), "65");  // attack 65 (meowth's is 45)
    tap("Max");
    // The expected number comes from the app's own formula, so this checks that the form's attack
    // of 65 is what goes into it, not the formula itself. The cast drops the fraction before the
    // number is turned into text.
    EXPECT_EQ(bar(1), std::to_string(static_cast<int>(app::PageDrawer::StatsFormula(65, 100, 31, 252, 1.1f, false))));
    tap("Base");
    EXPECT_EQ(bar(1), "65");
    // Steel: what the matchups and the moves are drawn for too.
    panels().show<app::MatchupsPanel>();
    // Indexing the returned map gives an empty set for a label that is not drawn, so an absent
    // group fails as a difference and not with an exception.
    EXPECT_EQ(drawnMatchups()["\u00D70"], std::set<std::string>{"poison"});
    panels().show<app::MovesPanel>();
    EXPECT_EQ(text("MovesNote"), "As it learns them in Sword/Shield.");

    // A regional species' varieties come from the extras: calyrex rides.
    openMonster("calyrex");
    forms = findComponent<app::FormsHandler>();  // the page is a new one
    ASSERT_EQ(forms->content->childCount(), 3);
    forms->content->child(1)->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_EQ(text("Name"), "calyrex-ice");
}

TEST_F(PanelsTest, ARegionalRecordsAbilityShowsItsEffectByName) {
    openMonster("calyrex");
    Object* unnerve = nullptr;
    for (Object* b : store().Abilities->children())
        if (b->activeSelf() && b->child(0)->getComponent<ui::Text>()->text == "Unnerve") unnerve = b;
    ASSERT_NE(unnerve, nullptr);
    // An id of 0 means that the record gives no number for the ability, so the texts shown after
    // the tap have to be found by its name. Here that name is spelled "Unnerve", in the regional
    // records' manner.
    EXPECT_EQ(unnerve->getComponent<app::AbilityInfo>()->abinfo.id, 0);
    tapObject(*unnerve);
    EXPECT_NE(text("AbDetail"), "No official data revealed...");
    EXPECT_NE(text("AbShort").find("Prevents"), std::string::npos) << text("AbShort");
}

TEST_F(PanelsTest, TheBackKeyClosesThePageFromAnyPanel) {
    openMonster("charizard");
    tap(std::string("Tab") + app::MovesPanel::kTab);
    EXPECT_STREQ(panels().shownTab(), app::MovesPanel::kTab);
    tap("Next");
    EXPECT_EQ(text("Name"), "squirtle");
    EXPECT_STREQ(panels().shownTab(), app::MovesPanel::kTab);  // walking keeps the panel
    closePageWithBack();
    EXPECT_EQ(scenes::get("DexJSON"), nullptr);
}

// A page opened before the extras came fills its panels in when they do.
TEST_F(DexTest, APageOpenedBeforeTheExtrasFillsItsPanelsInWhenTheyCome) {
    // Based on DexTest with small fixture data, so PanelsTest's SetUp and its skip do not apply
    // and the expected names are the fixture's own.
    useFixture(FixtureData::standard());
    scenes::load("Dex");
    store().ExtrasData.clear();  // held back: the store reads nothing yet
    frame();
    // The order matters: the path is emptied after the scene is loaded but before its first frame,
    // and only then may loading run to its end. The page can therefore open while the extras are
    // still unread.
    ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
    openPage("001");
    // These references are taken once and used after the extras arrive. That is the point of the
    // test: the objects already on screen have to be filled in, not replaced by reopening the
    // page.
    app::DexHandler& h = *store().handler;
    app::MatchupsPanel& matchups = *h.panels->panel<app::MatchupsPanel>();
    app::EvolutionPanel& evolution = *h.panels->panel<app::EvolutionPanel>();
    app::MovesPanel& moves = *h.panels->panel<app::MovesPanel>();
    EXPECT_FALSE(store().extras.loaded());
    // Until the extras are read, the galar numbers stay hidden and each of the three panels says
    // which data it is waiting for, instead of claiming that the monster has none.
    EXPECT_FALSE(h.galarNumbers->object().activeSelf());
    EXPECT_EQ(matchups.matchupNote->text, "The type chart has not been read");
    EXPECT_EQ(moves.movesNote->text, "The learnsets have not been read");
    EXPECT_EQ(evolution.chainNote->text, "The evolution chains have not been read");
    tap(std::string("Tab") + app::EvolutionPanel::kTab);

    store().ExtrasData = "Data/DexExtras";
    // The path has to be set before the call, since readExtras loads from it. No frame is run
    // between this call and the checks, so the open page must have been refreshed by the time it
    // returns.
    store().readExtras();
    ASSERT_TRUE(store().extras.loaded());
    EXPECT_TRUE(h.galarNumbers->object().activeSelf());
    EXPECT_EQ(h.galarNumbers->pills[0]->child(0)->getComponent<ui::Text>()->text, "Galar No. 1");
    EXPECT_STREQ(h.panels->shownTab(), app::EvolutionPanel::kTab);  // the user's panel stays
    std::vector<std::string> chain;
    for (Object* card : evolution.members)
        if (card->activeSelf()) chain.push_back(card->child(2)->getComponent<ui::Text>()->text + " " +
                                                card->child(3)->getComponent<ui::Text>()->text);
    // Each entry is the name, a space and the method. The root has no method, which leaves the
    // trailing space in "mon1 ".
    EXPECT_EQ(chain, (std::vector<std::string>{"mon1 ", "mon2 Level 16", "mon3 Level 32"}));
    EXPECT_FALSE(evolution.chainNote->object().activeSelf());
    moves.showGroup(app::MoveGroup::Level);
    // Asserted before the first element is read. The fixture teaches this monster one level-up
    // move, so a list filled twice would show up as a count of 2.
    ASSERT_EQ(moves.moveList->list().size(), 1u);
    EXPECT_EQ(moves.moveList->list()[0].move->n, "Tackle");
    EXPECT_EQ(moves.movesNote->text, "As it learns them in Sword/Shield.");
    EXPECT_EQ(matchups.matchupNote->text, "Every other type: \u00D71");
}

}  // namespace
}  // namespace dextest
