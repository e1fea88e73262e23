// The entry page: opening and closing, drawing, the stat views, abilities, types, flavour
// texts and forms.
#include <gtest/gtest.h>

#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/entry/forms_handler.h"
#include "app/list/search_handler.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;
using app::PokeDataFromJSON;

// Changes three spots of the standard data. Monster 2 gets two known types and a single ability;
// monster 7 gets stats at the extremes, 255 and 1, plus one normal and one hidden ability. The
// tests below spell out these values, so a change here has to be carried into them.
FixtureData pageFixture() {
    FixtureData f = FixtureData::standard();
    f.members[2] = FixtureData::record(2, "mon2", {"water", "flying"}, {50, 50, 50, 50, 50, 50},
                                       R"([{"n":"swift-swim","id":3,"isH":false}])");
    f.members[7] = FixtureData::record(7, "mon7", {"grass"}, {255, 49, 45, 100, 1, 200},
                                       R"([{"n":"overgrow","id":1,"isH":false},{"n":"chlorophyll","id":2,"isH":true}])");
    // A later variety of species 3 that has no form record.
    std::string& species3 = f.species[2];
    // The species vector starts at zero, so index 2 is species 3. The new entry goes in just ahead
    // of form10002, giving the order mon3, form10001, mon3-gmax, form10002. The gap therefore sits
    // in the middle, and stepping through the forms has to pass over it, not merely stop before
    // it.
    const std::string last = R"({"id":10002,"n":"form10002"})";
    species3.replace(species3.find(last), last.size(), R"({"id":10999,"n":"mon3-gmax"},)" + last);
    // This form has a picture but no record, while form10002 has a record but no picture. The
    // carousel test relies on the two cases being separate.
    f.sprites.push_back("mon3-gmax");
    return f;
}

class PageTest : public DexTest {
protected:
    // The order matters: the base class registers the scenes, the fixture then points the
    // resources at its own folder, and only after that is the list opened, since opening it loads
    // the data.
    void SetUp() override {
        DexTest::SetUp();
        useFixture(pageFixture());
        openDex();
    }

    // Gives null while the page scene is not loaded, so it can serve as a polling condition. It
    // looks the handler up afresh on each call; a pointer kept from an earlier opening must not be
    // used after the page has closed.
    static app::DexHandler* page() {
        Object* o = findObject("DexHandler");
        return o ? o->getComponent<app::DexHandler>() : nullptr;
    }
    // The comparison is exact, floats included, so the expected fills have to round to the very
    // float the page computes. That is why thirds are written as quotients such as 5 / 15.0f.
    struct Bar {
        std::string value;
        float fill;
        friend bool operator==(const Bar&, const Bar&) = default;
    };
    // Reads the bars in child order, which is the order of the stat labels: HP first, Speed last.
    // Child 0 of a bar holds the number, child 1 the label, and the fill is on the bar itself.
    static std::vector<Bar> bars() {
        std::vector<Bar> out;
        for (Object* bar : page()->StatsBars->children())
            out.push_back({bar->child(0)->getComponent<ui::Text>()->text, bar->getComponent<ui::Image>()->fillAmount});
        return out;
    }
    struct AbilityButton {
        std::string text;
        Color background;
        Color label;
    };
    // Leaves out inactive buttons, so the size of the result is the number of abilities on show.
    // The button objects stay in place when a monster has fewer abilities.
    static std::vector<AbilityButton> abilityButtons() {
        std::vector<AbilityButton> out;
        for (Object* b : page()->Abilities->children()) {
            if (!b->activeSelf()) continue;
            auto* label = b->child(0)->getComponent<ui::Text>();
            out.push_back({label->text, b->getComponent<ui::Image>()->color, label->color});
        }
        return out;
    }
    // Yields an empty name for a visible icon that has no sprite, so a failed lookup shows up in
    // the comparison and does not crash the test.
    static std::vector<std::string> typeIcons() {
        std::vector<std::string> out;
        for (Object* icon : page()->TypeBar->children())
            if (icon->activeSelf()) {
                auto* image = icon->getComponent<ui::Image>();
                out.push_back(image->sprite ? image->sprite->name : "");
            }
        return out;
    }
};

TEST(StatsFormula, WorkedValuesExactly) {
    // The expected numbers hold when the fraction is kept to the end and cut once. Base 45 at
    // level 1 gives (0.9 + 5) * 0.9 = 5.31, so 5; cutting the 0.9 first would give 4. For hit
    // points it is 0.9 + 1 + 10 = 11.9, so 11.
    struct Row {
        int base, minHp, minOther, maxHp, maxOther;
    };
    const Row rows[] = {{1, 11, 4, 206, 111}, {45, 11, 5, 294, 207}, {49, 11, 5, 302, 216},
                        {100, 13, 6, 404, 328}, {255, 16, 9, 714, 669}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.base);
        const float b = static_cast<float>(r.base);
        EXPECT_EQ(PokeDataFromJSON::StatsFormula(b, 1, 0, 0, 0.9f, true), r.minHp);
        EXPECT_EQ(PokeDataFromJSON::StatsFormula(b, 1, 0, 0, 0.9f, false), r.minOther);
        // For base 100 the highest hit points are 200 + 31 + 252 / 4 = 294, plus 110, so 404. The
        // other stats take (294 + 5) * 1.1 = 328.9, so 328. The 1.1 has no part in the hit points.
        EXPECT_EQ(PokeDataFromJSON::StatsFormula(b, 100, 31, 252, 1.1f, true), r.maxHp);
        EXPECT_EQ(PokeDataFromJSON::StatsFormula(b, 100, 31, 252, 1.1f, false), r.maxOther);
    }
}

TEST(NumberText, PadsToThreeDigits) {
    for (auto [id, text] : std::vector<std::pair<int, const char*>>{
             {1, "001"}, {7, "007"}, {9, "009"}, {10, "010"}, {42, "042"}, {99, "099"}, {100, "100"}, {808, "808"}})
        EXPECT_EQ(PokeDataFromJSON::numberText(id), text);
}

// Each line feed or form feed becomes one space of its own, so two in a row leave two spaces. A
// carriage return stays as it is.
TEST(FixFlavor, ReplacesLineAndFormFeedsOnly) {
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"a\nb", "a b"},
                                                                          {"a\n\fb", "a  b"},
                                                                          {"a\fb\nc", "a b c"},
                                                                          {"a\r\nb", "a\r b"},
                                                                          {"plain", "plain"},
                                                                          {"", ""}})
        EXPECT_EQ(PokeDataFromJSON::FixFlavor(in), out);
}

TEST_F(PageTest, OpeningFadesInTheTappedMonster) {
    Object* card = cardShowing("003");
    ASSERT_NE(card, nullptr);
    tapObject(*card);
    EXPECT_TRUE(store().ClickMask->activeSelf());
    // The index is zero-based and counts within the list, so card 003 is 2.
    EXPECT_EQ(store().currentPoke, 2);
    ASSERT_TRUE(runUntil([] { return page() != nullptr; }));
    // Drawn at once; the change-form button waits for the fade.
    EXPECT_EQ(text("Number"), "003");
    EXPECT_EQ(text("Name"), "mon3");
    EXPECT_EQ(text("Group"), "Group 3");
    EXPECT_EQ(text("FlavorText"), "First text of 3.");
    EXPECT_EQ(page()->sprite->sprite->name, "Sprites/mon3");
    EXPECT_TRUE(page()->sprite->object().activeSelf());
    // Follows from the fixture's arithmetic: 3 % 17 = 3 is electric, and as 3 divides by three
    // there is a second type, (3 * 7 + 3) % 17 = 7, fire.
    EXPECT_EQ(typeIcons(), (std::vector<std::string>{"icon3", "icon7"}));  // electric, fire
    EXPECT_EQ(page()->ChangeForm->onClick.listenerCount(), 0);
    EXPECT_LT(page()->fade->ui->alpha, 1);
    ASSERT_TRUE(runUntil([] { return page()->fade->ui->alpha >= 1; }));
    // The handler needs one more frame after the fade has reached full alpha to notice it, clear
    // fadedIn and attach the form button's listener.
    frame();
    EXPECT_FALSE(page()->fade->fadedIn);
    EXPECT_EQ(page()->ChangeForm->onClick.listenerCount(), 1);
    // The mask stays up for as long as the page is open, over the list scene that remains loaded
    // beneath it.
    EXPECT_TRUE(store().ClickMask->activeSelf());
    EXPECT_EQ(store().handler.get(), page());
    EXPECT_EQ(scenes::activeName(), "DexJSON");
}

TEST_F(PageTest, ClosingFadesOutUnloadsAndLeavesTheListAsItWas) {
    // The offset compared at the end is taken before openPage, which scrolls by itself when a card
    // lies outside the middle half of the view. Card 003 has to be inside that band after this
    // scroll, or the comparison would measure the helper's scrolling.
    store().scroll->scrollBy(150);
    frame();
    const float offset = store().scroll->scrollOffset();
    const auto before = listedIds();
    openPage("003");
    tap("BackToList");
    // The tap only starts the fade; the scene is still loaded right after it and goes some frames
    // later.
    EXPECT_NE(scenes::get("DexJSON"), nullptr);
    ASSERT_TRUE(runUntil([] { return scenes::get("DexJSON") == nullptr; }));
    EXPECT_FALSE(store().ClickMask->activeSelf());
    EXPECT_EQ(listedIds(), before);
    EXPECT_FLOAT_EQ(store().scroll->scrollOffset(), offset);
    EXPECT_EQ(store().currentPoke, 2);  // kept until the next tap
    EXPECT_EQ(store().Name, nullptr);   // the page's widgets went with it
    // The list takes taps again.
    openPage("004");
    EXPECT_EQ(text("Name"), "mon4");
}

// The second round is the one that matters: listeners left over from the first opening would raise
// the counts to two and make one tap on Next move two monsters.
TEST_F(PageTest, EachOpeningAttachesItsListenersOnce) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        openPage("001");
        app::DexHandler* h = page();
        for (ui::Button* b : {h->Next, h->Back, h->Base, h->Min, h->Max, h->ChangeForm})
            EXPECT_EQ(b->onClick.listenerCount(), 1);
        EXPECT_EQ(h->flavorDrop->onValueChanged.listenerCount(), 1);
        EXPECT_FALSE(h->fade->fadedIn);
        tap("Next");
        EXPECT_EQ(text("Name"), "mon2");  // one step, not two
        closePageWithBack();
    }
}

TEST_F(PageTest, ATapOnACardThatIsNotListedOpensNothing) {
    findComponent<app::SearchHandler>()->search->setText("mon5");
    Object* hidden = store().DexList->child(0);  // mon1, hidden by the search
    ASSERT_FALSE(hidden->activeSelf());
    // A hidden card cannot be reached with a tap, so the selection is set by hand and the load is
    // called directly.
    ui::events::setSelected(hidden);
    store().LoadDexPage();
    // The index stays at -1, the value it has before a card is opened.
    EXPECT_EQ(store().currentPoke, -1);
    EXPECT_FALSE(store().ClickMask->activeSelf());
    // Gives a load started by mistake time to appear before its absence is checked.
    runSeconds(0.2);
    EXPECT_EQ(scenes::get("DexJSON"), nullptr);
}

// The list runs from 001 to 810, so Back from the first card lands on the regional monster 810.
// Its record carries no group, hence the empty text, and its name is shown in lower case.
TEST_F(PageTest, NextAndBackWrapAroundTheListedCards) {
    openPage("001");
    tap("Back");
    EXPECT_EQ(text("Number"), "810");
    EXPECT_EQ(text("Name"), "twice");
    EXPECT_EQ(text("Group"), "");
    tap("Next");
    EXPECT_EQ(text("Number"), "001");
    tap("Next");
    EXPECT_EQ(text("Number"), "002");
    // The page is closed first because the search below changes the list that Next and Back walk
    // through.
    closePageWithBack();

    // One listed card: both buttons redraw it.
    findComponent<app::SearchHandler>()->search->setText("mon807");
    ASSERT_EQ(listedIds(), std::vector<int>{807});
    openPage("807");
    tap("Next");
    EXPECT_EQ(text("Number"), "807");
    tap("Back");
    EXPECT_EQ(text("Number"), "807");
}

TEST_F(PageTest, StatViewsSwitchTheBarsAndComeBack) {
    openPage("007");
    const auto drawn = bars();
    // The base view fills a bar by value / 200 and stops at 1: 49 gives 0.245, while 255 would
    // give 1.275 and shows as 1.
    EXPECT_EQ(drawn, (std::vector<Bar>{{"255", 1}, {"49", 0.245f}, {"45", 0.225f}, {"100", 0.5f}, {"1", 0.005f},
                                       {"200", 1}}));
    tap("Min");
    // At the minimum the scale is 15, so 16 hit points fill the whole bar. Speed 200 gives (4 + 5)
    // * 0.9 = 8.1, shown as 8 and filled to 8 / 15.
    EXPECT_EQ(bars(), (std::vector<Bar>{{"16", 1}, {"5", 5 / 15.0f}, {"5", 5 / 15.0f}, {"6", 6 / 15.0f},
                                        {"4", 4 / 15.0f}, {"8", 8 / 15.0f}}));
    tap("Max");
    // At the maximum the scale is 1000. Speed 200 gives (400 + 94 + 5) * 1.1 = 548.9, shown as 548
    // with a fill of 0.548.
    EXPECT_EQ(bars(), (std::vector<Bar>{{"714", 0.714f}, {"216", 0.216f}, {"207", 0.207f}, {"328", 0.328f},
                                        {"111", 0.111f}, {"548", 0.548f}}));
    tap("Base");
    EXPECT_EQ(bars(), drawn);
    // The labels next to the bars.
    std::vector<std::string> names;
    for (Object* bar : page()->StatsBars->children()) names.push_back(bar->child(1)->getComponent<ui::Text>()->text);
    EXPECT_EQ(names, (std::vector<std::string>{"HP", "Attack", "Defense", "Sp. Atk", "Sp. Def", "Speed"}));
}

// A normal ability is drawn black on white and a hidden one white on gray. The panel finds its
// texts by the ability's id, so chlorophyll, id 2, shows the effects numbered 2.
TEST_F(PageTest, AbilityButtonsAndThePanel) {
    openPage("007");
    auto buttons = abilityButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].text, "overgrow");
    EXPECT_EQ(buttons[0].background, Color::white());
    EXPECT_EQ(buttons[0].label, Color::black());
    EXPECT_EQ(buttons[1].text, "chlorophyll");
    EXPECT_EQ(buttons[1].background, Color::gray());
    EXPECT_EQ(buttons[1].label, Color::white());

    tap("Ability1");
    ASSERT_TRUE(page()->abPanel->object().activeSelf());
    EXPECT_EQ(text("AbName"), "chlorophyll");
    EXPECT_EQ(text("AbShort"), "Short effect 2.");
    EXPECT_EQ(text("AbDetail"), "Long effect 2.");
    tap("AbClose");
    EXPECT_FALSE(page()->abPanel->object().activeSelf());

    // To a monster with one ability: the second button goes; "-" shows as a blank.
    tap("Back");
    tap("Back");
    tap("Back");
    tap("Back");
    tap("Back");
    EXPECT_EQ(text("Number"), "002");
    // The second button was active for monster 7 and has to be switched off here; its old text
    // would otherwise stay on the page.
    buttons = abilityButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, "swift swim");
    // After several steps a tap opens the panel once, for the ability shown now.
    tap("Next");
    tap("Back");
    tap("Ability0");
    // Redrawing has to replace the button's listener. One added per step would leave several here,
    // some of them for abilities of monsters passed on the way.
    EXPECT_EQ(page()->Abilities->child(0)->getComponent<ui::Button>()->onClick.listenerCount(), 1);
    EXPECT_EQ(text("AbName"), "swift swim");
    EXPECT_EQ(text("AbShort"), "Short effect 3.");
    // Next and Back hide the panel.
    tap("Next");
    EXPECT_FALSE(page()->abPanel->object().activeSelf());
}

// Regional records name their abilities without ids, so there is no effect text to look up and
// both panel texts fall back to the same sentence. The names keep their capitals, and the third of
// three abilities is drawn as hidden.
TEST_F(PageTest, RegionalAbilitiesHaveNoOfficialData) {
    openPage("001");
    tap("Back");
    tap("Back");  // 809, mr. rime
    EXPECT_EQ(text("Name"), "mr. rime");
    auto buttons = abilityButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2].text, "Ice Body");
    EXPECT_EQ(buttons[2].background, Color::gray());
    EXPECT_EQ(buttons[0].background, Color::white());
    tap("Ability0");
    EXPECT_EQ(text("AbName"), "Tangled Feet");
    EXPECT_EQ(text("AbShort"), "No official data revealed...");
    EXPECT_EQ(text("AbDetail"), "No official data revealed...");
    // A regional monster has a single description, offered under one label.
    EXPECT_EQ(page()->flavorDrop->options, std::vector<std::string>{"SW/SH"});
    EXPECT_EQ(text("FlavorText"), "Second regional text.");
    EXPECT_EQ(typeIcons(), (std::vector<std::string>{"icon13", "icon16"}));  // ice, psychic

    // meltan's one ability is not drawn as hidden.
    tap("AbClose");
    // From 809 back to 808, whose only ability is also its last; being last must not be enough to
    // count as hidden.
    tap("Back");
    EXPECT_EQ(text("Name"), "meltan");
    buttons = abilityButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].background, Color::white());
    EXPECT_EQ(buttons[0].label, Color::black());
}

TEST_F(PageTest, TypeIconsFollowTheShownMonster) {
    openPage("002");
    EXPECT_EQ(typeIcons(), (std::vector<std::string>{"icon9", "icon8"}));  // water, flying
    tap("Next");
    tap("Next");  // 004: one type
    // Monster 4 has 4 % 17 = 4, steel, and gets no second type because 4 does not divide by three.
    // The second icon from monster 3 must be switched off, not left showing.
    EXPECT_EQ(typeIcons(), std::vector<std::string>{"icon4"});
    EXPECT_FALSE(page()->TypeBar->child(1)->activeSelf());
}

// The chosen version stays, by its label, while the next monster has it; otherwise the
// monster's first version shows. The caption always names the version whose text shows.
TEST_F(PageTest, FlavourVersionChoiceFollowsItsLabelAcrossNextAndBack) {
    openPage("806");
    auto* drop = page()->flavorDrop;
    // The pointer is captured by value and stays good while the page is open, since Next and Back
    // redraw the same widgets. After the page is closed and opened again the dropdown has to be
    // fetched anew, as the end of the test does.
    auto caption = [drop] { return drop->captionText->text; };
    EXPECT_EQ(drop->options, (std::vector<std::string>{"Red", "Blue", "Yellow"}));
    EXPECT_EQ(caption(), "Red");
    drop->setValue(1);
    // The fixture stores this text with a line feed and a form feed between its words; both arrive
    // here as spaces.
    EXPECT_EQ(text("FlavorText"), "Second text for 806.");
    drop->setValue(2);
    EXPECT_EQ(text("FlavorText"), "Third text of 806.");
    EXPECT_EQ(caption(), "Yellow");

    // One tap and what the page must show after it. The steps run on from monster 806 and depend
    // on one another, so their order cannot be changed.
    struct Step {
        const char* button;
        const char* number;
        const char* caption;
        const char* flavor;
    };
    const Step steps[] = {
        {"Next", "807", "Yellow", "Third text of 807."},      // has it: kept
        {"Next", "808", "SW/SH", "A regional text."},         // lacks it: its first
        {"Next", "809", "SW/SH", "Second regional text."},
        {"Back", "808", "SW/SH", "A regional text."},
        {"Back", "807", "Yellow", "Third text of 807."},      // the choice was not forgotten
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.number);
        tap(s.button);
        EXPECT_EQ(text("Number"), s.number);
        EXPECT_EQ(caption(), s.caption);
        // Caption and selected index are checked apart, because a caption can be left over from
        // the monster before while the index already points into the new options.
        EXPECT_EQ(drop->options[drop->value()], s.caption);
        EXPECT_EQ(text("FlavorText"), s.flavor);
    }
    // Choosing through the open list.
    tapObject(drop->object());
    ASSERT_TRUE(drop->isOpen());
    Object* option = findText(drop->openList(), "Blue");
    ASSERT_NE(option, nullptr);
    tapObject(*option);
    EXPECT_EQ(text("FlavorText"), "Second text for 807.");
    EXPECT_EQ(caption(), "Blue");
    // A new opening of the page starts from each monster's first version.
    closePageWithBack();
    openPage("005");
    EXPECT_EQ(page()->flavorDrop->captionText->text, "Red");
    EXPECT_EQ(text("FlavorText"), "First text of 5.");
}

TEST_F(PageTest, TheFormButtonStepsThroughTheVarietiesAndBack) {
    openPage("003");
    // Picks a version other than the first, so that the later checks can tell a kept choice from a
    // reset one.
    page()->flavorDrop->setValue(2);
    tap("ChangeForm");
    EXPECT_EQ(text("Name"), "form10001");
    EXPECT_EQ(page()->sprite->sprite->name, "Sprites/form10001");
    EXPECT_EQ(typeIcons(), (std::vector<std::string>{"icon7", "icon2"}));  // fire, dragon
    auto buttons = abilityButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, "form ability");
    // A form is drawn from its own record, 100 / 200 = 0.5 for the first bar, while number, group
    // and flavour text remain those of the species.
    EXPECT_EQ(bars(), (std::vector<Bar>{{"100", 0.5f}, {"101", 0.505f}, {"102", 0.51f}, {"103", 0.515f},
                                        {"104", 0.52f}, {"105", 0.525f}}));
    EXPECT_EQ(text("Number"), "003");
    EXPECT_EQ(text("Group"), "Group 3");
    EXPECT_EQ(text("FlavorText"), "Third text of 3.");

    // The stat views go on with the variety's own values (hit points 100: 13 at level 1).
    tap("Min");
    EXPECT_EQ(bars()[0].value, "13");

    tap("ChangeForm");
    // mon3-gmax stands between the two forms but has no record, so the button skips it.
    EXPECT_EQ(text("Name"), "form10002");
    EXPECT_EQ(page()->sprite->sprite, nullptr);  // no picture for it: left empty
    tap("ChangeForm");
    EXPECT_EQ(text("Name"), "mon3");
    EXPECT_EQ(page()->sprite->sprite->name, "Sprites/mon3");
    EXPECT_EQ(typeIcons(), (std::vector<std::string>{"icon3", "icon7"}));
    EXPECT_EQ(text("FlavorText"), "Third text of 3.");  // kept
    // The Min view chosen on the first form has not carried over: the bar shows the base value 43,
    // where the level 1 value would be 11. Drawing a variety starts from the base view.
    EXPECT_EQ(bars()[0].value, std::to_string(40 + 3 % 60));

    // A species without forms: the tap changes nothing, and the button is dimmed.
    tap("Next");
    frame();
    EXPECT_FALSE(page()->ChangeForm->interactable);
    // Invoking the event calls the listeners directly, so this also covers the handler itself, not
    // just the disabled button.
    page()->ChangeForm->onClick.invoke();
    EXPECT_EQ(text("Name"), "mon4");
}

TEST_F(PageTest, FormsCarouselFollowsTheShownSpeciesAndDimsFormsWithoutARecord) {
    openPage("003");
    auto* forms = findComponent<app::FormsHandler>();
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->pokemon.N, "mon3");
    ASSERT_EQ(forms->content->childCount(), 4);
    EXPECT_TRUE(forms->scroll->activeSelf());
    // What one entry of the carousel shows. Picture and tappable vary independently: a form can
    // have a picture without a record, or a record without a picture. The caption goes with the
    // missing record.
    struct Item {
        std::string picture;
        bool tappable;
        bool captioned;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    for (Object* item : forms->content->children()) {
        auto* image = item->getComponent<ui::Image>();
        auto* button = item->getComponent<ui::Button>();
        EXPECT_EQ(button->targetGraphic, image);  // a tap shows on the picture
        items.push_back({image->sprite ? image->sprite->name : "", button->interactable, item->child(0)->activeSelf()});
        EXPECT_EQ(item->transform().localScale, (Vec3{1, 1, 1}));
    }
    EXPECT_EQ(items, (std::vector<Item>{{"Sprites/mon3", true, false},
                                        {"Sprites/form10001", true, false},
                                        {"Sprites/mon3-gmax", false, true},
                                        {"", true, false}}));
    EXPECT_EQ(forms->content->child(2)->child(0)->child(0)->getComponent<ui::Text>()->text, "No data yet");
    frame();
    // Dimmed: the disabled tint on the picture.
    EXPECT_LT(forms->content->child(2)->getComponent<ui::Image>()->drawColor().a, 0.6f);
    EXPECT_FLOAT_EQ(forms->content->child(1)->getComponent<ui::Image>()->drawColor().a, 1);

    // The snap pages match the item order, dimmed entries included. That is why the step from
    // form10001 to form10002 goes from page 1 to page 3.
    auto* snap = forms->scroll->getComponent<ui::HorizontalScrollSnap>();
    forms->content->child(1)->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_EQ(text("Name"), "form10001");
    EXPECT_EQ(snap->currentPage(), 1);
    tap("ChangeForm");  // on to the next variety with a record, which the carousel follows
    EXPECT_EQ(text("Name"), "form10002");
    EXPECT_EQ(snap->currentPage(), 3);
    forms->content->child(0)->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_EQ(text("Name"), "mon3");

    tap("Next");
    frame();
    EXPECT_EQ(forms->pokemon.N, "mon4");
    // The single variety still gets its item, but the carousel around it is hidden because there
    // is nothing to choose.
    EXPECT_EQ(forms->content->childCount(), 1);
    EXPECT_FALSE(forms->scroll->activeSelf());
}

}  // namespace
}  // namespace dextest
