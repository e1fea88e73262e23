// Sorting, the type filter and the name search on the card list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "app/common/fade.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/name_order.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/list/search_rule.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

// The standard fixture with a few names that matter to the name orders.
FixtureData namedFixture() {
    FixtureData f = FixtureData::standard();
    auto rename = [&](int id, const std::string& name, std::vector<std::string> types) {
        f.members[id] = FixtureData::record(id, name, types, {50, 50, 50, 50, 50, 50}, "[]");
    };
    rename(10, "twin", {"water"});
    rename(20, "twin", {"fire"});
    rename(30, "\xC3\xA9" "cho", {"fire", "flying"});  // "écho"
    rename(40, "eve", {"grass"});
    rename(50, "zed", {"water", "fire"});
    return f;
}

// How a typed text is folded and what it finds, name by name.
TEST(SearchRule, FoldsCaseAccentsSpacesAndPunctuationAndFindsNumbers) {
    struct Case {
        const char* typed;
        int id;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"mr mime", 122, "mr-mime", true},
        {"MrMime", 122, "mr-mime", true},
        {"Mr. Mime", 122, "mr-mime", true},
        {"mr  rime", 866, "mr. rime", true},
        {"farfetch\u2019d", 83, "farfetchd", true},
        {"farfetchd", 865, "sirfetch\u2019d", false},
        {"sirfetchd", 865, "sirfetch\u2019d", true},
        {"Type: Null", 772, "type-null", true},
        {"flabebe", 669, "flab\u00E9b\u00E9", true},   // the accented name, typed plainly
        {"FLAB\u00C9B\u00C9", 669, "flabebe", true},  // and the other way round
        {"flabe\u0301be\u0301", 669, "flab\u00E9b\u00E9", true},  // accents as combining marks
        {"stra\u00DFe", 1, "strasse", true},
        {"\uFB01", 1, "fish", true},  // a ligature is its letters
        {"nidoran\u2640", 29, "nidoran-f", true},
        {"nidoran\u2640", 32, "nidoran-m", false},
        {"nidoran\u2642", 32, "nidoran-m", true},
        {"porygon 2", 233, "porygon2", true},
        {"25", 25, "pikachu", true},
        {"025", 25, "pikachu", true},
        {"#25", 25, "pikachu", true},
        {"# 0 2 5", 25, "pikachu", true},
        {"25", 251, "celebi", true},    // a number finds the numbers it starts
        {"025", 251, "celebi", false},  // as the cards write them
        {"0", 99, "kingler", true},
        {"00", 99, "kingler", false},
        {"005", 5, "charmeleon", true},
        {"05", 5, "charmeleon", false},
        {"52", 25, "pikachu", false},
        {"2", 233, "porygon2", true},    // digits in a name count too
        {"25x", 25, "pikachu", false},
        {"", 1, "bulbasaur", true},      // nothing to fold: every card
        {"- . ", 1, "bulbasaur", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.name);
        EXPECT_EQ(app::SearchText(c.typed).matches(c.id, app::searchName(c.name)), c.found);
    }
    EXPECT_EQ(app::searchName("Flab\u00E9b\u00E9"), "flabebe");
    EXPECT_EQ(app::searchName(app::searchName("Mr. Mime")), "mrmime");
}

class ListTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        useFixture(namedFixture());
        openDex();
        query = findComponent<app::queryDex>();
        search = findComponent<app::SearchHandler>();
        pool = findComponent<app::CardPooling>();
    }

    // A fresh app on a fresh fixture, for tables whose cases each start from the list as opened.
    void reopen() {
        TearDown();
        SetUp();
    }
    // Waits until the running change has hidden the click mask again.
    void settle() { ASSERT_TRUE(runUntil([] { return !store().ClickMask->activeSelf(); })); }

    void chooseOrder(app::Filter f) {
        query->sortDrop->setValue(query->optionOf(f));
        settle();
    }
    void chooseType(int option) {
        query->filterDrop->setValue(option);
        settle();
    }
    static int option(app::TypeName t) { return static_cast<int>(t) + 1; }

    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (auto* c : store().currentList) names.push_back(c->name);
        return names;
    }
    // Every card is in the list container or in the pool, and they add up to the records.
    void expectAllCardsAccountedFor() {
        EXPECT_EQ(store().DexList->childCount() + pool->cardList->childCount(),
                  static_cast<int>(store().pokemon.size()));
        for (Object* c : pool->cardList->children()) EXPECT_FALSE(c->activeSelf());
    }
    // The type names a card's badges show, and those of its record, in order.
    static std::vector<std::string> badges(const app::CardIndex& card) {
        std::vector<std::string> out;
        for (const Object* badge : {card.object().child(5), card.object().child(6)}) {
            if (!badge || badge->name().rfind("TypeBadge", 0) != 0) return {"no badges"};
            if (badge->activeSelf()) out.push_back(app::lowerCase(badge->child(1)->getComponent<ui::Text>()->text));
        }
        return out;
    }
    static std::vector<std::string> typesOf(int id) {
        std::vector<std::string> out;
        for (const auto& t : store().findPokemon(id)->T) out.push_back(t.n);
        return out;
    }
    std::vector<int> idsWithType(const std::string& type) {
        std::vector<int> ids;
        for (const auto& p : store().pokemon)
            for (const auto& t : p.T)
                if (t.n == type) {
                    ids.push_back(p.id);
                    break;
                }
        return ids;
    }

    app::queryDex* query = nullptr;
    app::SearchHandler* search = nullptr;
    app::CardPooling* pool = nullptr;
};

TEST_F(ListTest, OrderChoiceFadesReordersInPlaceAndScrollsToTop) {
    auto* scroll = store().scroll;
    scroll->scrollBy(3000);
    frame();
    ASSERT_GT(scroll->scrollOffset(), 1000);
    std::vector<Object*> cardsBefore(store().DexList->children().begin(), store().DexList->children().end());
    query->sortbox->setActive(true);

    query->sortDrop->setValue(query->optionOf(app::Filter::ZtoA));
    EXPECT_TRUE(store().ClickMask->activeSelf());
    frame();
    EXPECT_FALSE(query->sortbox->activeSelf());
    settle();
    EXPECT_FALSE(query->ListFade->fadedIn);
    EXPECT_FALSE(query->ListFade->fadedOut);
    EXPECT_FLOAT_EQ(query->ListFade->ui->alpha, 1);
    EXPECT_NEAR(scroll->scrollOffset(), 0, 0.5f);

    auto names = listedNames();
    ASSERT_EQ(names.size(), 810u);
    EXPECT_EQ(names.front(), "zed");
    EXPECT_EQ(names.back(), "\xC3\xA9" "cho");
    // The cards stay where they were; the records moved across them.
    EXPECT_TRUE(std::equal(cardsBefore.begin(), cardsBefore.end(), store().DexList->children().begin()));
    for (std::size_t k = 0; k < cardsBefore.size(); ++k)
        ASSERT_EQ(store().currentList[k], cardsBefore[k]->getComponent<app::CardIndex>());
    // The cards in view show their records at once, and so do those scrolled into view; the
    // others are drawn as they come into view.
    const auto expectShownCardsDrawn = [] {
        int shown = 0;
        for (auto* c : store().currentList) {
            if (!c->object().activeSelf()) continue;
            ++shown;
            EXPECT_EQ(c->object().child(2)->getComponent<ui::Text>()->text, c->name);
            EXPECT_EQ(c->object().child(1)->getComponent<ui::Text>()->text, app::PokeDataFromJSON::numberText(c->id));
            EXPECT_EQ(badges(*c), typesOf(c->id)) << c->id;
        }
        EXPECT_GT(shown, 0);
    };
    expectShownCardsDrawn();
    ASSERT_NE(scrollToCard(app::PokeDataFromJSON::numberText(store().currentList.back()->id)), nullptr);
    expectShownCardsDrawn();
    // Each card shows its record, its types too.
    store().settleCards();
    for (auto* c : store().currentList) {
        ASSERT_EQ(c->object().child(2)->getComponent<ui::Text>()->text, c->name);
        ASSERT_EQ(c->object().child(1)->getComponent<ui::Text>()->text, app::PokeDataFromJSON::numberText(c->id));
        ASSERT_EQ(badges(*c), typesOf(c->id)) << c->id;
    }

    chooseOrder(app::Filter::NumberDesc);
    auto ids = listedIds();
    std::vector<int> expected(810);
    std::iota(expected.rbegin(), expected.rend(), 1);
    EXPECT_EQ(ids, expected);
    chooseOrder(app::Filter::NumberAsc);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(listedIds(), expected);
    expectAllCardsAccountedFor();
}

TEST_F(ListTest, NameOrdersAreCultureAwareAndStableForEqualNames) {
    chooseOrder(app::Filter::AtoZ);
    auto names = listedNames();
    ASSERT_GE(names.size(), 5u);
    // "écho" sorts with the e's, not after the z's as its bytes would.
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 2)),
              (std::vector<std::string>{"\xC3\xA9" "cho", "eve"}));
    EXPECT_TRUE(std::is_sorted(names.begin() + 2, names.end() - 2)) << "plain names in order";
    auto twins = [&] {
        std::vector<int> ids;
        for (auto* c : store().currentList)
            if (c->name == "twin") ids.push_back(c->id);
        return ids;
    };
    EXPECT_EQ(twins(), (std::vector<int>{10, 20}));
    chooseOrder(app::Filter::ZtoA);
    EXPECT_EQ(twins(), (std::vector<int>{10, 20}));
    EXPECT_EQ(listedNames().front(), "zed");
    chooseOrder(app::Filter::AtoZ);
    EXPECT_EQ(twins(), (std::vector<int>{10, 20}));
}

TEST_F(ListTest, TypeFilterShowsEitherTypeInTheChosenOrderAndAllTypesShowsEverything) {
    chooseOrder(app::Filter::NumberDesc);
    store().scroll->scrollBy(2000);
    frame();
    chooseType(option(app::TypeName::fire));
    auto fire = idsWithType("fire");
    ASSERT_GT(fire.size(), 10u);
    std::sort(fire.rbegin(), fire.rend());
    EXPECT_EQ(listedIds(), fire);
    EXPECT_EQ(inUseIds(), fire);
    EXPECT_EQ(store().DexList->childCount(), static_cast<int>(fire.size()));
    // zed is fire as its second type, écho as its first.
    EXPECT_NE(std::find(fire.begin(), fire.end(), 50), fire.end());
    EXPECT_NE(std::find(fire.begin(), fire.end(), 30), fire.end());
    EXPECT_NEAR(store().scroll->scrollOffset(), 0, 0.5f);
    expectAllCardsAccountedFor();

    // A type no record has: every card in the pool, nothing listed.
    chooseType(option(app::TypeName::rock));
    EXPECT_TRUE(listedIds().empty());
    EXPECT_EQ(store().DexList->childCount(), 0);
    EXPECT_EQ(pool->cardList->childCount(), 810);
    expectAllCardsAccountedFor();

    // "All types" brings back every record, regional ones included.
    chooseType(0);
    std::vector<int> all(810);
    std::iota(all.rbegin(), all.rend(), 1);
    EXPECT_EQ(listedIds(), all);
    EXPECT_EQ(inUseIds(), all);
    expectAllCardsAccountedFor();

    // A filter of the same size as the list redraws the cards in place.
    chooseType(option(app::TypeName::water));
    std::vector<Object*> cards(store().DexList->children().begin(), store().DexList->children().end());
    const std::size_t waterCount = cards.size();
    chooseType(option(app::TypeName::water));  // the same option: no change event, nothing moves
    EXPECT_EQ(store().DexList->childCount(), static_cast<int>(waterCount));
}

TEST_F(ListTest, FilterOptionsAreTheTypeNamesInValueOrder) {
    const auto& options = query->filterDrop->options;
    ASSERT_EQ(options.size(), 19u);
    EXPECT_EQ(options[0], "All types");
    for (int k = 0; k < 18; ++k) EXPECT_EQ(options[k + 1], app::typeNames[k]);
    EXPECT_EQ(options[1], "bug");
    EXPECT_EQ(options[18], "rock");
}

TEST_F(ListTest, SearchKeepsTheCardsWhoseNameContainsTheText) {
    struct Case {
        const char* query;
        std::vector<int> ids;
    };
    auto range = [](std::vector<int> ids) { return ids; };
    const Case cases[] = {
        {"mon12", range({12, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129})},
        {"MON12", range({12, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129})},  // the query is lower-cased
        {"n807", {807}},                                                          // a name's end
        {"\xC3\x89" "CHO", {30}},                                                 // "ÉCHO": beyond ASCII too
        {"e-c h.o", {30}},                                                        // accents, spaces, punctuation
        {"twi", {10, 20, 810}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        search->search->setText(c.query);
        EXPECT_EQ(listedIds(), c.ids);
        EXPECT_EQ(inUseIds(), c.ids);
        // A card that shows is in use; the first in use are in view and show.
        for (Object* card : store().DexList->children()) {
            auto* index = card->getComponent<app::CardIndex>();
            if (card->activeSelf()) {
                EXPECT_TRUE(index->InUse);
            }
        }
        for (std::size_t k = 0; k < std::min<std::size_t>(3, store().currentList.size()); ++k)
            EXPECT_TRUE(store().currentList[k]->object().activeSelf());
    }
    // An empty text shows every card again.
    search->search->setText("");
    EXPECT_EQ(listedIds().size(), 810u);
    EXPECT_EQ(inUseIds().size(), 810u);
    expectAllCardsAccountedFor();
}

TEST_F(ListTest, SearchIsTypedIntoTheFieldAndItsCloseControlClearsTheTextFirst) {
    auto* group = findObject("search")->getComponent<ui::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    tap("SearchButton");
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->interactable);
    EXPECT_TRUE(search->search->isFocused());
    type("mon8");
    type("07");
    EXPECT_EQ(search->search->text(), "mon807");
    EXPECT_EQ(listedIds(), std::vector<int>{807});
    ASSERT_NE(cardShowing("807"), nullptr);
    EXPECT_GT(cardShowing("807")->worldRect().y, 200);  // laid out at the top, under the header

    // No hidden text keeps narrowing the list: it is the whole list again, and reopening
    // starts from an empty field.
    tap("SearchClose");
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(search->search->isFocused());
    EXPECT_EQ(search->search->text(), "");
    EXPECT_EQ(listedIds().size(), 810u);
    EXPECT_EQ(inUseIds().size(), 810u);
    tap("SearchButton");
    type("mon80");
    EXPECT_EQ(search->search->text(), "mon80");
    EXPECT_EQ(listedIds(), (std::vector<int>{80, 800, 801, 802, 803, 804, 805, 806, 807}));

    // Under a type filter the cleared text gives back that type's whole list.
    chooseType(option(app::TypeName::fire));
    tap("SearchClose");
    EXPECT_EQ(listedIds(), idsWithType("fire"));
    // SearchOff alone still hides the field and leaves the list as the last search made it.
    tap("SearchButton");
    type("mon3");
    const auto narrowed = listedIds();
    search->SearchOff();
    EXPECT_EQ(search->search->text(), "mon3");
    EXPECT_EQ(listedIds(), narrowed);
}

TEST_F(ListTest, SearchWorksWithinTheFilterAndAFilterChangeKeepsTheText) {
    chooseType(option(app::TypeName::fire));
    const auto fire = idsWithType("fire");
    search->search->setText("mon1");
    for (int id : listedIds()) {
        EXPECT_NE(std::find(fire.begin(), fire.end(), id), fire.end()) << id;
        EXPECT_EQ(std::to_string(id).rfind("1", 0), 0u) << id;
    }
    EXPECT_FALSE(listedIds().empty());
    // The field still holds its text, so the new type's list is narrowed by it too.
    chooseType(option(app::TypeName::water));
    std::vector<int> waterMon1;
    for (int id : idsWithType("water"))
        if (store().findPokemon(id)->N.find("mon1") != std::string::npos) waterMon1.push_back(id);
    ASSERT_FALSE(waterMon1.empty());
    EXPECT_EQ(listedIds(), waterMon1);
    EXPECT_EQ(inUseIds(), waterMon1);
    EXPECT_EQ(search->search->text(), "mon1");
    expectAllCardsAccountedFor();
}

TEST_F(ListTest, SortingAfterASearchShowsTheMatchesInTheNewOrder) {
    search->search->setText("twin");
    ASSERT_EQ(listedIds(), (std::vector<int>{10, 20}));
    chooseOrder(app::Filter::NumberDesc);
    EXPECT_EQ(listedIds(), (std::vector<int>{20, 10}));
    EXPECT_EQ(inUseIds(), (std::vector<int>{20, 10}));
    // The hidden cards carry the other records in the new order and stay hidden.
    const auto& children = store().DexList->children();
    EXPECT_EQ(children[0]->getComponent<app::CardIndex>()->id, 810);
    EXPECT_FALSE(children[0]->getComponent<app::CardIndex>()->InUse);
    search->search->setText("");
    EXPECT_EQ(listedIds().front(), 810);
    EXPECT_EQ(listedIds().size(), 810u);
}

// Whatever the sequence of order, type and text, the list is the chosen type's records that
// match the text, in the chosen order; the search field and the list never disagree.
TEST_F(ListTest, OrderTypeFilterAndSearchCompose) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "order:N", "type:T", "text:Q"
    };
    const Case cases[] = {
        {"text then order", {"text:mon1", "order:3"}},
        {"order then text", {"order:3", "text:mon1"}},
        {"text then type", {"text:mon1", "type:fire"}},
        {"type then text then order", {"type:fire", "text:mon1", "order:2"}},
        {"text then type then order", {"text:mon2", "type:water", "order:1"}},
        {"order, text, type, new text", {"order:1", "text:mon4", "type:grass", "text:mon"}},
        {"text matching nothing, then an order", {"text:zzz", "order:2"}},
        {"equal names under a name order", {"text:twin", "order:3"}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) reopen();
        first = false;
        int order = 0;
        std::string type, text;
        for (const std::string& step : c.steps) {
            const std::string value = step.substr(step.find(':') + 1);
            if (step.rfind("order:", 0) == 0) {
                order = std::stoi(value);
                chooseOrder(static_cast<app::Filter>(order));
            } else if (step.rfind("type:", 0) == 0) {
                type = value;
                chooseType(option(*app::typeNameFromText(value)));
            } else {
                text = value;
                search->search->setText(value);
            }
        }
        // The records the rule asks for, by their key; equal keys keep number order. The names
        // these cases list are lower-case letters and digits ("mon12", "twin"), which the
        // collation orders as their bytes (the name table below has the other cases).
        std::vector<const app::PokemonData*> expected;
        for (const auto& p : store().pokemon) {
            bool typed = type.empty();
            for (const auto& t : p.T) typed = typed || t.n == type;
            if (typed && p.N.find(text) != std::string::npos) expected.push_back(&p);
        }
        for (const auto* p : expected)
            ASSERT_EQ(p->N.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << p->N;
        std::stable_sort(expected.begin(), expected.end(), [order](auto* a, auto* b) {
            switch (static_cast<app::Filter>(order)) {
                case app::Filter::NumberAsc: return a->id < b->id;
                case app::Filter::NumberDesc: return a->id > b->id;
                case app::Filter::AtoZ: return a->N < b->N;
                case app::Filter::ZtoA: return a->N > b->N;
                case app::Filter::GalarDex: break;
            }
            return false;
        });
        std::vector<int> ids;
        for (auto* p : expected) ids.push_back(p->id);
        EXPECT_EQ(listedIds(), ids);
        EXPECT_EQ(inUseIds(), ids);
        EXPECT_EQ(search->search->text(), text);
        store().settleCards();  // the cards out of view are drawn as they come into view
        for (auto* card : store().currentList)
            EXPECT_EQ(card->object().child(2)->getComponent<ui::Text>()->text, card->name);
        expectAllCardsAccountedFor();
    }
}

// After a search keystroke, a filter change or an order change the list shows its top, even
// when it was scrolled far down (and still gliding) before.
TEST_F(ListTest, EveryChangeOfTheListShowsItsTop) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"keystroke", [this] { search->search->setText("mon7"); }},
        {"filter", [this] { chooseType(option(app::TypeName::water)); }},
        {"order", [this] { chooseOrder(app::Filter::ZtoA); }},
    };
    bool first = true;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        if (!first) reopen();
        first = false;
        store().scroll->scrollBy(store().scroll->maxScrollOffset());
        store().scroll->velocity = 3000;  // still gliding down
        frame();
        ASSERT_GT(store().scroll->scrollOffset(), 5000);
        change();
        runSeconds(0.3);
        EXPECT_NEAR(store().scroll->scrollOffset(), 0, 0.5f);
        ASSERT_FALSE(store().currentList.empty());
        Object* top = &store().currentList.front()->object();
        EXPECT_TRUE(top->activeInHierarchy());
        EXPECT_NEAR(top->worldRect().y, 316 + 16, 1);  // right under the header
    }
}

TEST_F(ListTest, AnEmptyResultSaysWhatMatchedNothing) {
    EXPECT_EQ(findObject("NoMatch"), nullptr);  // hidden while there are cards
    const std::string open = "\u201C", close = "\u201D";
    struct Case {
        std::string text;
        int type;
        std::string said;  // empty: the list has cards and the line is hidden
    };
    const Case cases[] = {
        {"zzz", 0, "No monster matches " + open + "zzz" + close},
        {"ZzZ", 0, "No monster matches " + open + "ZzZ" + close},  // as typed
        {std::string(30, 'w'), 0, "No monster matches " + open + std::string(20, 'w') + "\u2026" + close},
        {"mon1", option(app::TypeName::rock), "No rock monster matches " + open + "mon1" + close},
        {"", option(app::TypeName::rock), "No monster has the type rock"},
        {"mon1", option(app::TypeName::fire), ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (query->filterDrop->value() != c.type) chooseType(c.type);
        search->search->setText(c.text);
        Object* line = findObject("NoMatch");
        if (c.said.empty()) {
            EXPECT_EQ(line, nullptr);
            EXPECT_FALSE(store().currentList.empty());
            continue;
        }
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(text("NoMatch"), c.said);
        EXPECT_TRUE(store().currentList.empty());
    }
    // Cut by characters, not bytes.
    EXPECT_EQ(app::SearchHandler::noMatchLine(std::string(25, 'a') + "\xC3\xA9", ""),
              "No monster matches " + open + std::string(20, 'a') + "\u2026" + close);
    EXPECT_EQ(app::SearchHandler::noMatchLine(std::string(19, 'a') + "\xC3\xA9", ""),
              "No monster matches " + open + std::string(19, 'a') + "\xC3\xA9" + close);
}

TEST_F(ListTest, NextAndBackOnThePageWalkOnlyTheMatches) {
    search->search->setText("mon12");
    frame();
    openPage("012");
    EXPECT_EQ(text("Name"), "mon12");
    std::vector<std::string> walked;
    for (int k = 0; k < 12; ++k) {
        tap("Next");
        walked.push_back(text("Name"));
    }
    EXPECT_EQ(walked.front(), "mon120");
    EXPECT_EQ(walked[9], "mon129");
    EXPECT_EQ(walked[10], "mon12");  // wrapped
    tap("Back");
    EXPECT_EQ(text("Name"), "mon12");
    tap("Back");
    EXPECT_EQ(text("Name"), "mon129");
}

TEST_F(ListTest, NextFollowsTheSortedFilteredList) {
    chooseType(option(app::TypeName::fire));
    chooseOrder(app::Filter::AtoZ);
    const auto order = listedNames();
    openPage(app::PokeDataFromJSON::numberText(store().currentList[0]->id));
    EXPECT_EQ(text("Name"), order[0]);
    tap("Next");
    EXPECT_EQ(text("Name"), order[1]);
    tap("Back");
    tap("Back");
    EXPECT_EQ(text("Name"), order.back());
}

// The search as a user types it, on the real data: each text and the cards it lists.
TEST_F(DexTest, TheSearchOnTheRealDataForgivesCaseAccentsSpacesAndPunctuationAndFindsByNumber) {
    if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
    openDex();
    auto* search = findComponent<app::SearchHandler>();
    struct Case {
        const char* typed;
        std::vector<int> ids;
    };
    const std::vector<int> from250 = {25, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259};
    const Case cases[] = {
        {"25", from250},
        {"#25", from250},
        {"025", {25}},
        {"#025", {25}},
        {"pikachu", {25}},
        {"mr mime", {122}},
        {"mrmime", {122}},
        {"Mr. Mime", {122}},
        {"mime", {122, 439}},
        {"mr. rime", {866}},
        {"farfetchd", {83}},
        {"Farfetch'd", {83}},
        {"fetch", {83, 865}},
        {"sirfetchd", {865}},
        {"type null", {772}},
        {"TYPE: NULL", {772}},
        {"flab\u00E9b\u00E9", {669}},
        {"nidoran\u2640", {29}},
        {"ho oh", {250}},
        {"jangmo o", {782}},
        {"89", {89, 890, 891, 892, 893, 894, 895, 896, 897, 898}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        search->search->setText(c.typed);
        EXPECT_EQ(listedIds(), c.ids);
        EXPECT_EQ(inUseIds(), c.ids);
    }
    search->search->setText("");
    EXPECT_EQ(listedIds().size(), 898u);
}

// The Galar dex order and the "In Sword/Shield" switch on the real data: known slices of the
// order, the switch's set, and both with the type filter and the search (one rule).
class GalarListTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
        openDex();
        query = findComponent<app::queryDex>();
        search = findComponent<app::SearchHandler>();
        ASSERT_TRUE(query->galarReady());
    }
    void settle() { ASSERT_TRUE(runUntil([] { return !store().ClickMask->activeSelf(); })); }
    void chooseOrder(app::Filter f) {
        query->sortDrop->setValue(query->optionOf(f));
        settle();
    }
    void chooseType(app::TypeName t) {
        query->filterDrop->setValue(static_cast<int>(t) + 1);
        settle();
    }
    void flipSwitch() {
        tap("SwordShieldSwitch");
        settle();
    }
    static std::vector<int> slice(std::size_t from, std::size_t count) {
        const auto ids = listedIds();
        return std::vector<int>(ids.begin() + std::min(from, ids.size()), ids.begin() + std::min(from + count, ids.size()));
    }
    app::queryDex* query = nullptr;
    app::SearchHandler* search = nullptr;
};

TEST_F(GalarListTest, TheGalarOrderGoesByGalarThenIsleOfArmorThenCrownTundraThenNationalNumber) {
    ASSERT_EQ(query->sortDrop->options.size(), 5u);
    EXPECT_EQ(query->sortDrop->options[4], "Galar dex");
    store().scroll->scrollBy(4000);
    frame();
    chooseOrder(app::Filter::GalarDex);
    EXPECT_EQ(text("OrderLabel"), "Galar dex");
    EXPECT_NEAR(store().scroll->scrollOffset(), 0, 0.5f);
    ASSERT_EQ(listedIds().size(), 898u);
    // Galar No. 1 to 10 (grookey's line, scorbunny's, sobble's, then blipbug).
    EXPECT_EQ(slice(0, 10), (std::vector<int>{810, 811, 812, 813, 814, 815, 816, 817, 818, 824}));
    // The Galar dex ends at No. 400 (eternatus); the Isle of Armor's own follow from its No. 1 (slowpoke).
    EXPECT_EQ(slice(395, 10), (std::vector<int>{886, 887, 888, 889, 890, 79, 80, 199, 427, 428}));
    // Those no Galar dex lists come last, by national number.
    EXPECT_EQ(slice(895, 3), (std::vector<int>{807, 808, 809}));
    for (const auto& [k, id] : std::vector<std::pair<int, int>>{{0, 810}, {9, 824}, {400, 79}}) {
        const app::SpeciesExtra* e = store().galarInfo(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(k < 400 ? e->g : e->ia, k < 400 ? k + 1 : 1) << id;
    }

    // With the type filter and the search: the same order over what they keep.
    chooseType(app::TypeName::fire);
    EXPECT_EQ(slice(0, 8), (std::vector<int>{813, 814, 815, 37, 38, 58, 59, 850}));
    search->search->setText("char");
    EXPECT_EQ(listedIds(), (std::vector<int>{4, 5, 6, 390}));
    chooseType(app::TypeName::bug);
    EXPECT_EQ(listedIds(), (std::vector<int>{737}));
    EXPECT_EQ(inUseIds(), listedIds());
}

TEST_F(GalarListTest, TheSwordShieldSwitchKeepsOnlyTheMonstersOfThoseGamesWithTheFilterSearchAndOrder) {
    auto* group = findObject("SwordShieldSwitch")->getComponent<ui::CanvasGroup>();
    EXPECT_TRUE(group->interactable);
    store().scroll->scrollBy(4000);
    frame();
    flipSwitch();
    EXPECT_TRUE(query->onlySwordShield);
    EXPECT_NEAR(store().scroll->scrollOffset(), 0, 0.5f);
    const auto ids = listedIds();
    EXPECT_EQ(ids.size(), 664u);
    EXPECT_EQ(inUseIds(), ids);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 13), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25}));
    for (int id : ids) ASSERT_TRUE(store().galarInfo(id)->sw) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 16), 0);  // pidgey is not in those games

    chooseType(app::TypeName::fire);
    EXPECT_EQ(slice(0, 8), (std::vector<int>{4, 5, 6, 37, 38, 58, 59, 77}));
    EXPECT_EQ(listedIds().size(), 48u);
    chooseOrder(app::Filter::GalarDex);
    search->search->setText("char");
    EXPECT_EQ(listedIds(), (std::vector<int>{4, 5, 6}));  // not chimchar
    search->search->setText("chimchar");
    EXPECT_TRUE(listedIds().empty());
    EXPECT_EQ(text("NoMatch"), "No fire monster in Sword/Shield matches \u201Cchimchar\u201D");

    // Off again: the switch gives the whole type back, the text and the order kept.
    flipSwitch();
    EXPECT_FALSE(query->onlySwordShield);
    EXPECT_EQ(listedIds(), (std::vector<int>{390}));
    search->search->setText("");
    EXPECT_EQ(listedIds().size(), 71u);
}

// The Galar order and the switch need the extras: before they are read the order is not
// offered and the switch is dimmed and does nothing; once read, both work.
TEST_F(DexTest, TheGalarOrderAndTheSwitchWaitForTheExtras) {
    for (const bool withExtras : {true, false}) {
        SCOPED_TRACE(withExtras ? "the extras come" : "no extras file");
        FixtureData f = FixtureData::standard();
        if (!withExtras) f.extras.clear();
        useFixture(f);
        scenes::load("Dex");
        frame();
        auto* query = findComponent<app::queryDex>();
        auto* group = findObject("SwordShieldSwitch")->getComponent<ui::CanvasGroup>();
        ASSERT_FALSE(store().extras.loaded());  // the list's first frame is drawn without them
        const std::vector<std::string> plainOrders = {"No. ascending", "No. descending", "A to Z", "Z to A"};
        EXPECT_EQ(query->sortDrop->options, plainOrders);
        EXPECT_EQ(query->optionOf(app::Filter::GalarDex), -1);
        EXPECT_FALSE(group->interactable);
        EXPECT_LT(group->alpha, 1);
        const auto before = listedIds();
        query->SwitchSwordShield();
        EXPECT_FALSE(query->onlySwordShield);
        EXPECT_FALSE(store().ClickMask->activeSelf());
        EXPECT_EQ(listedIds(), before);

        ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
        EXPECT_EQ(store().extras.loaded(), withExtras);
        std::vector<std::string> offered = plainOrders;
        if (withExtras) offered.push_back("Galar dex");
        EXPECT_EQ(query->sortDrop->options, offered);
        EXPECT_EQ(query->optionOf(app::Filter::GalarDex), withExtras ? 4 : -1);
        EXPECT_EQ(group->interactable, withExtras);
        if (withExtras) {
            // The fixture's extras: 1 and 2 are in Sword/Shield (Galar No. 1 and 2), 3 is not.
            tap("SwordShieldSwitch");
            ASSERT_TRUE(runUntil([] { return !store().ClickMask->activeSelf(); }));
            EXPECT_EQ(listedIds(), (std::vector<int>{1, 2}));
        }
        World::reset();
        DexTest::SetUp();
    }
}

// A table of names with accents, case, digits and punctuation, each under every order, the
// expected lists written out by hand. The name orders are the root (English) collation: at
// the first level a space, then "-", ".", "'" and "’" sort before digits and digits before
// letters, a shorter name before a longer one it starts; accents count only between names
// equal without them, and case only after that, lower before upper.
class NameTableTest : public DexTest {
protected:
    struct Name {
        int id;
        const char* name;
        int galar, isleOfArmor, crownTundra;  // 0: not in that dex
    };
    static constexpr Name kNames[] = {
        {29, "nidoran-f", 0, 0, 50},
        {30, "nidorina", 0, 3, 0},
        {32, "nidoran-m", 0, 0, 51},
        {41, "Zubat", 35, 7, 0},
        {63, "abra", 0, 0, 80},
        {83, "farfetch\u2019d", 219, 0, 0},
        {84, "farfetchd", 0, 0, 0},
        {85, "farfetch'd", 0, 0, 0},
        {122, "mr-mime", 0, 0, 0},
        {133, "eevee", 196, 0, 0},
        {134, "Eevee", 0, 0, 0},
        {137, "porygon", 0, 151, 0},
        {157, "typhlosion", 0, 0, 0},
        {163, "hoothoot", 21, 0, 0},
        {233, "porygon2", 0, 152, 0},
        {250, "ho-oh", 0, 0, 195},
        {439, "mr. mime", 0, 0, 0},
        {440, "Mr. Mime", 0, 0, 0},
        {474, "porygon-z", 0, 0, 0},
        {475, "porygon10", 0, 0, 0},
        {669, "flab\u00E9b\u00E9", 0, 0, 0},
        {670, "Flab\u00E9b\u00E9", 0, 0, 0},
        {671, "flabebe", 0, 0, 0},
        {772, "type-null", 0, 0, 0},
        {782, "jangmo-o", 366, 0, 0},
        {785, "tapu-koko", 0, 0, 0},
        {786, "tapu koko", 0, 0, 0},
        {787, "tapukoko", 0, 0, 0},
    };

    void SetUp() override {
        DexTest::SetUp();
        // The table's names are the only rock monsters (the fixture's others are of the other
        // types), so the rock filter lists exactly them.
        FixtureData f = FixtureData::standard();
        std::string species;
        for (const Name& n : kNames) {
            f.members[n.id] = FixtureData::record(n.id, n.name, {"rock"}, {50, 50, 50, 50, 50, 50}, "[]");
            species += ",{\"id\":" + std::to_string(n.id) + ",\"g\":" + std::to_string(n.galar) +
                       ",\"ia\":" + std::to_string(n.isleOfArmor) + ",\"ct\":" + std::to_string(n.crownTundra) +
                       ",\"sw\":true,\"ch\":-1}";
        }
        const std::string before = "\"species\":[";
        const auto at = f.extras.find(before);
        ASSERT_NE(at, std::string::npos);
        const auto end = f.extras.find("],\"chains\"", at);
        ASSERT_NE(end, std::string::npos);
        f.extras.replace(at, end - at, before + species.substr(1));
        useFixture(f);
        openDex();
        query = findComponent<app::queryDex>();
        ASSERT_TRUE(query->galarReady());
        query->filterDrop->setValue(static_cast<int>(app::TypeName::rock) + 1);
        settle();
    }
    void settle() {
        ASSERT_TRUE(runUntil([] { return !store().ClickMask->activeSelf(); }));
    }
    static std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (auto* c : store().currentList) names.push_back(c->name);
        return names;
    }
    app::queryDex* query = nullptr;
};

TEST_F(NameTableTest, EveryOrderListsTheNamesAsWrittenByHand) {
    // The lists keep their groups, a line each.
    // clang-format off
    const std::vector<std::string> aToZ = {
        "abra", "eevee", "Eevee",
        "farfetch'd", "farfetch\u2019d", "farfetchd",          // punctuation before letters
        "flabebe", "flab\u00E9b\u00E9", "Flab\u00E9b\u00E9",   // accents, then case
        "ho-oh", "hoothoot", "jangmo-o",
        "mr-mime", "mr. mime", "Mr. Mime",                     // "-" before "."
        "nidoran-f", "nidoran-m", "nidorina",
        "porygon", "porygon-z", "porygon10", "porygon2",       // punctuation before digits, digit by digit
        "tapu koko", "tapu-koko", "tapukoko",                  // a space before punctuation
        "type-null", "typhlosion", "Zubat",                    // case counts last
    };
    const std::vector<std::string> byNumber = {
        "nidoran-f", "nidorina", "nidoran-m", "Zubat", "abra", "farfetch\u2019d", "farfetchd", "farfetch'd",
        "mr-mime", "eevee", "Eevee", "porygon", "typhlosion", "hoothoot", "porygon2", "ho-oh",
        "mr. mime", "Mr. Mime", "porygon-z", "porygon10", "flab\u00E9b\u00E9", "Flab\u00E9b\u00E9", "flabebe",
        "type-null", "jangmo-o", "tapu-koko", "tapu koko", "tapukoko",
    };
    const std::vector<std::string> galar = {
        "hoothoot", "Zubat", "eevee", "farfetch\u2019d", "jangmo-o",  // Galar No. 21, 35, 196, 219, 366
        "nidorina", "porygon", "porygon2",                           // Isle of Armor No. 3, 151, 152
        "nidoran-f", "nidoran-m", "abra", "ho-oh",                   // Crown Tundra No. 50, 51, 80, 195
        // the rest by number
        "farfetchd", "farfetch'd", "mr-mime", "Eevee", "typhlosion", "mr. mime", "Mr. Mime", "porygon-z", "porygon10",
        "flab\u00E9b\u00E9", "Flab\u00E9b\u00E9", "flabebe", "type-null", "tapu-koko", "tapu koko", "tapukoko",
    };
    // clang-format on
    const auto reversed = [](std::vector<std::string> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    struct Case {
        app::Filter order;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {app::Filter::NumberAsc, byNumber}, {app::Filter::NumberDesc, reversed(byNumber)},
        {app::Filter::AtoZ, aToZ},          {app::Filter::ZtoA, reversed(aToZ)},
        {app::Filter::GalarDex, galar},
    };
    for (std::size_t row = 0; row < app::orders.size(); ++row) {
        SCOPED_TRACE(app::orders[row].label);
        const Case* c = nullptr;
        for (const Case& k : cases)
            if (static_cast<std::size_t>(k.order) == row) c = &k;
        if (!c) {
            ADD_FAILURE() << "no list written for this order";
            continue;
        }
        query->sortDrop->setValue(query->optionOf(c->order));
        settle();
        EXPECT_EQ(text("OrderLabel"), app::orders[row].label);
        EXPECT_EQ(listedNames(), c->names);
    }
}

}  // namespace
}  // namespace dextest
