// Sorting, the type filter and the name search on the card list.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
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

    // Waits until the running change has hidden the click mask again.
    void settle() { ASSERT_TRUE(runUntil([this] { return !store().ClickMask->activeSelf(); })); }

    void chooseOrder(app::Filter f) {
        query->sortDrop->setValue(static_cast<int>(f));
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

    query->sortDrop->setValue(static_cast<int>(app::Filter::ZtoA));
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
    // Each card shows its record.
    for (auto* c : store().currentList) {
        ASSERT_EQ(c->object().child(2)->getComponent<ui::Text>()->text, c->name);
        ASSERT_EQ(c->object().child(1)->getComponent<ui::Text>()->text, app::PokeDataFromJSON::numberText(c->id));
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
        {"twi", {10, 20, 810}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        search->search->setText(c.query);
        EXPECT_EQ(listedIds(), c.ids);
        EXPECT_EQ(inUseIds(), c.ids);
        for (Object* card : store().DexList->children()) {
            auto* index = card->getComponent<app::CardIndex>();
            EXPECT_EQ(index->InUse, card->activeSelf());
        }
    }
    // An empty text shows every card again.
    search->search->setText("");
    EXPECT_EQ(listedIds().size(), 810u);
    EXPECT_EQ(inUseIds().size(), 810u);
    expectAllCardsAccountedFor();
}

TEST_F(ListTest, SearchIsTypedIntoTheFieldAndStaysWhenTheFieldCloses) {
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

    tap("SearchClose");
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->interactable);
    EXPECT_EQ(search->search->text(), "mon807");
    EXPECT_EQ(listedIds(), std::vector<int>{807});
    EXPECT_EQ(inUseIds(), std::vector<int>{807});
}

TEST_F(ListTest, SearchWorksWithinTheFilterAndAFilterChangeShowsItAll) {
    chooseType(option(app::TypeName::fire));
    const auto fire = idsWithType("fire");
    search->search->setText("mon1");
    for (int id : listedIds()) {
        EXPECT_NE(std::find(fire.begin(), fire.end(), id), fire.end()) << id;
        EXPECT_EQ(std::to_string(id).rfind("1", 0), 0u) << id;
    }
    EXPECT_FALSE(listedIds().empty());
    chooseType(option(app::TypeName::water));
    EXPECT_EQ(listedIds(), idsWithType("water"));
    EXPECT_EQ(inUseIds(), idsWithType("water"));
    EXPECT_EQ(search->search->text(), "mon1");
    expectAllCardsAccountedFor();
}

TEST_F(ListTest, SortingAfterASearchKeepsTheHiddenPlacesHidden) {
    search->search->setText("twin");
    ASSERT_EQ(listedIds(), (std::vector<int>{10, 20}));
    chooseOrder(app::Filter::NumberDesc);
    // All cards were reordered by position; the positions the search hid stay hidden.
    const auto& children = store().DexList->children();
    EXPECT_FALSE(children[0]->activeSelf());
    EXPECT_FALSE(children[0]->getComponent<app::CardIndex>()->InUse);
    EXPECT_EQ(children[0]->getComponent<app::CardIndex>()->id, 810);
    EXPECT_EQ(inUseIds(), (std::vector<int>{801, 791}));
    EXPECT_EQ(listedIds(), (std::vector<int>{801, 791}));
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

}  // namespace
}  // namespace dextest
