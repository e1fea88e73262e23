// Start-up of the dex store, the regional conversion, start-up failures, the loading
// overlay, the fader, the title screen and the back key.
#include <gtest/gtest.h>

#include <cmath>

#include "app/common/fade.h"
#include "app/list/card_index.h"
#include "app/title/loading_screen.h"
#include "app/title/poke_manager.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"
#include "tests/support/log_lines.h"

namespace dextest {
namespace {

using namespace engine;
using app::PokeDataFromJSON;

using testsupport::errorLines;

std::string errorText() {
    std::string out;
    for (const auto& l : log::lines())
        if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
}

const app::PokemonData* byId(int id) { return PokeDataFromJSON::dex->findPokemon(id); }

TEST_F(DexTest, StartUpOnTheBuiltDataListsEveryRecordUnderTheOverlay) {
    if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
    scenes::load("Dex");
    frame();
    // The overlay is on top of the list, which is already complete.
    ASSERT_NE(scenes::get("Loading"), nullptr);
    auto& d = store();
    EXPECT_TRUE(d.fullyLoaded);
    EXPECT_EQ(d.pokemon.size(), 898u);
    EXPECT_EQ(d.formPokemon.size(), 157u);
    EXPECT_TRUE(d.galar.pokedex.empty());
    EXPECT_TRUE(d.infoData.empty());
    EXPECT_TRUE(log::contains("Started"));
    EXPECT_TRUE(log::contains("964"));
    EXPECT_EQ(errorLines(), 0) << errorText();

    ASSERT_EQ(d.currentList.size(), 898u);
    ASSERT_EQ(d.DexList->childCount(), 898);
    for (int k = 0; k < 898; ++k) {
        ASSERT_EQ(d.pokemon[k].id, k + 1);
        ASSERT_EQ(d.currentList[k]->id, k + 1);
        ASSERT_EQ(&d.currentList[k]->object(), d.DexList->child(k));
        ASSERT_TRUE(d.currentList[k]->InUse);
    }
    // The occlusion helper shows the cards in view, from the top on, and only those.
    int shown = 0;
    for (int k = 0; k < 898; ++k) {
        const bool active = d.DexList->child(k)->activeSelf();
        if (active) {
            ASSERT_EQ(k, shown) << "only the first cards show";
        }
        shown += active ? 1 : 0;
    }
    EXPECT_GE(shown, 5);
    EXPECT_LT(shown, 30);
    EXPECT_EQ(d.formPokemon.front().id, 10001);
    EXPECT_EQ(d.formPokemon.back().id, 10157);

    Object* first = d.DexList->child(0);
    EXPECT_EQ(first->child(1)->getComponent<ui::Text>()->text, "001");
    EXPECT_EQ(first->child(2)->getComponent<ui::Text>()->text, "bulbasaur");
    EXPECT_EQ(first->child(3)->getComponent<ui::Image>()->sprite->name, "Sprites/bulbasaur");
    // A card out of view shows its record once it comes into view (or is settled).
    Object* lastNational = d.DexList->child(806);
    EXPECT_EQ(d.currentList[806]->name, d.pokemon[806].N);
    d.settleCards();
    EXPECT_EQ(lastNational->child(1)->getComponent<ui::Text>()->text, "807");
    EXPECT_EQ(lastNational->child(2)->getComponent<ui::Text>()->text, d.pokemon[806].N);
    EXPECT_FALSE(d.pokemon[806].info.flavors().empty());
    EXPECT_FALSE(d.pokemon[806].info.G.empty());

    // A regional record: lower-cased name and types, abilities as spelled, the last hidden.
    const app::PokemonData* rime = byId(866);
    ASSERT_NE(rime, nullptr);
    EXPECT_EQ(rime->N, "mr. rime");
    ASSERT_EQ(rime->T.size(), 2u);
    EXPECT_EQ(rime->T[0].n, "ice");
    EXPECT_EQ(rime->T[1].n, "psychic");
    ASSERT_FALSE(rime->Ab.empty());
    for (const auto& a : rime->Ab) {
        EXPECT_EQ(a.id, 0);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(a.n[0]))) << a.n;
    }
    EXPECT_TRUE(rime->Ab.back().isH);
    for (std::size_t k = 0; k + 1 < rime->Ab.size(); ++k) EXPECT_FALSE(rime->Ab[k].isH);
    ASSERT_EQ(rime->info.flavors().size(), 1u);
    EXPECT_EQ(rime->info.flavors()[0].v, "SW/SH");
    EXPECT_FALSE(rime->info.flavors()[0].e.empty());
    EXPECT_TRUE(rime->info.G.empty());
    EXPECT_EQ(rime->St.size(), 6u);

    // The overlay counts, fades and goes; the list stays.
    ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }, 60 * 5));
    EXPECT_GE(time::sinceStart(), 3.0);
    EXPECT_EQ(scenes::count(), 1);
    EXPECT_EQ(store().currentList.size(), 898u);
}

TEST_F(DexTest, RegionalConversionEdgeCases) {
    useFixture(FixtureData::standard());
    openDex();
    auto& d = store();
    ASSERT_EQ(d.pokemon.size(), 810u);
    EXPECT_TRUE(log::contains("964"));

    struct Expect {
        int id;
        const char* name;
        std::vector<std::string> types;
        std::vector<std::pair<std::string, bool>> abilities;
    };
    const Expect cases[] = {
        // One ability: the last listed, but a lone ability is never the hidden one.
        {808, "meltan", {"steel"}, {{"Magnet Pull", false}}},
        // Name and types lower-cased, ability letter case kept, the last hidden.
        {809, "mr. rime", {"ice", "psychic"}, {{"Tangled Feet", false}, {"Screen Cleaner", false}, {"Ice Body", true}}},
        // A name given twice is kept once; it is also the last name, so it is hidden.
        {810, "twice", {}, {{"Same", true}, {"Other", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const app::PokemonData& p = d.pokemon[c.id - 1];
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.N, c.name);
        std::vector<std::string> types;
        for (const auto& t : p.T) types.push_back(t.n);
        EXPECT_EQ(types, c.types);
        std::vector<std::pair<std::string, bool>> abilities;
        for (const auto& a : p.Ab) {
            abilities.emplace_back(a.n, a.isH);
            EXPECT_EQ(a.id, 0);
        }
        EXPECT_EQ(abilities, c.abilities);
        ASSERT_EQ(p.info.flavors().size(), 1u);
        EXPECT_EQ(p.info.flavors()[0].v, "SW/SH");
        EXPECT_TRUE(p.info.G.empty());
        EXPECT_TRUE(p.info.varieties.empty());
    }
    EXPECT_EQ(d.pokemon[808].info.flavors()[0].e, "Second regional text.");
    EXPECT_EQ(d.pokemon[808].St.size(), 6u);
    EXPECT_EQ(d.pokemon[808].St[3].bs, 110);
    // National records carry their species details; cards follow the list order.
    EXPECT_EQ(d.pokemon[24].info.G, "Group 25");
    EXPECT_EQ(listedIds().back(), 810);
    d.settleCards();  // the cards out of view are drawn as they come into view
    EXPECT_EQ(d.DexList->child(808)->child(2)->getComponent<ui::Text>()->text, "mr. rime");
    // Pictures: "Sprites/" and the name; a missing one leaves the image empty, unlogged.
    auto* withPicture = d.DexList->child(0)->child(3)->getComponent<ui::Image>();
    ASSERT_NE(withPicture->sprite, nullptr);
    EXPECT_EQ(withPicture->sprite->name, "Sprites/mon1");
    EXPECT_EQ(d.DexList->child(1)->child(3)->getComponent<ui::Image>()->sprite, nullptr);
    for (const auto& line : log::lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST_F(DexTest, StartUpFailuresLogOneErrorAndLeaveTheListEmpty) {
    struct Case {
        const char* what;
        std::function<void(FixtureData&)> spoil;
        const char* logged;  // a part of the error line
    };
    const Case cases[] = {
        {"a national member is missing", [](FixtureData& f) { f.members.erase(25); },
         "Data/pokemonData: member \"25\" of \"pokemon\" is missing"},
        {"a form member is missing", [](FixtureData& f) { f.members.erase(10157); },
         "Data/pokemonData: member \"10157\" of \"pokemon\" is missing"},
        {"a member named with a leading zero does not count", [](FixtureData& f) {
             f.rawMembers["025"] = f.members[25];
             f.members.erase(25);
         },
         "member \"25\" of \"pokemon\" is missing"},
        {"fewer than 807 species", [](FixtureData& f) { f.species.resize(806); },
         "Data/DetailsData: \"pokemon-species\" has 806 elements, 807 are needed"},
        {"a file that is not JSON", [](FixtureData& f) { f.rawFiles["GalarData"] = "{\"pokedex\": [ {\"id\": 808,"; },
         "Data/GalarData: not valid JSON"},
        {"a missing file", [](FixtureData& f) { f.missingFiles.push_back("AbData"); },
         "Data/AbData: the file is missing"},
        {"a value that does not fit its field", [](FixtureData& f) {
             f.members[5] = FixtureData::record(5, "mon5", {"fire"}, {1, 2, 3, 4, 5, 6}, "\"not a list\"");
         },
         "Data/pokemonData: member \"5\""},
        // Flavour texts are mapped when a page first shows them, but a malformed one is still
        // refused at start-up.
        {"flavour texts that are not a list", [](FixtureData& f) { f.species[2] = "{\"FTE\": {}}"; },
         "Data/DetailsData: \"pokemon-species\"[2]"},
        {"a flavour text that is no object", [](FixtureData& f) { f.species[2] = "{\"FTE\": [null, 3]}"; },
         "Data/DetailsData: \"pokemon-species\"[2]"},
        {"a flavour text that is a number", [](FixtureData& f) {
             f.species[2] = "{\"FTE\": [{\"v\": \"Red\", \"e\": 5}]}";
         },
         "Data/DetailsData: \"pokemon-species\"[2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openSpoiled(c.spoil, false);
        EXPECT_EQ(errorLines(), 1) << errorText();
        EXPECT_NE(errorText().find(c.logged), std::string::npos) << errorText();
        auto& d = store();
        EXPECT_EQ(d.DexList->childCount(), 0);
        EXPECT_TRUE(d.currentList.empty());
        auto* filter = findObject("filterDrop")->getComponent<ui::Dropdown>();
        EXPECT_EQ(filter->options, std::vector<std::string>{"All types"});
        EXPECT_TRUE(d.fullyLoaded);  // kept from construction
        runSeconds(0.5);             // the app goes on
    }
}

// With two faults in the packed files, the line is that of the one met first in reading order,
// and what was read before it stays.
TEST_F(DexTest, WithTwoFaultsTheFirstInReadingOrderIsLoggedAndWhatCameBeforeItStays) {
    const std::string notJson = "{\"pokemon-species\": [";
    const std::string badElement = "{\"G\": 5}";
    const std::string badRecord = FixtureData::record(807, "mon807", {"fire"}, {1, 2, 3, 4, 5, 6}, "\"not a list\"");
    struct Case {
        const char* what;
        std::function<void(FixtureData&)> spoil;
        const char* logged;
        std::size_t records;  // left in the store's list
        std::size_t details;  // left in the species details list
    };
    const Case cases[] = {
        {"a national member before the end of a short species list",
         [](FixtureData& f) { f.members.erase(25), f.species.resize(806); },
         "Data/pokemonData: member \"25\" of \"pokemon\" is missing", 24, 806},
        {"a short species list before the national member after its end",
         [&](FixtureData& f) { f.members[807] = badRecord, f.species.resize(806); },
         "Data/DetailsData: \"pokemon-species\" has 806 elements, 807 are needed", 806, 806},
        {"a missing member before the species it lacks",
         [](FixtureData& f) { f.members.erase(807), f.species.resize(806); },
         "Data/pokemonData: member \"807\" of \"pokemon\" is missing", 806, 806},
        {"a species file that is not JSON before a missing member",
         [&](FixtureData& f) { f.rawFiles["DetailsData"] = notJson, f.members.erase(25); },
         "Data/DetailsData: not valid JSON", 0, 0},
        {"a regional index that is not JSON before a bad species",
         [&](FixtureData& f) { f.species[2] = badElement, f.rawFiles["GalarData"] = "[1,"; },
         "Data/GalarData: not valid JSON", 0, 0},
        {"a bad species before a missing member",
         [&](FixtureData& f) { f.species[2] = badElement, f.members.erase(25); },
         "Data/DetailsData: \"pokemon-species\"[2]", 0, 2},
        {"a national file that is not JSON before a species file that is not",
         [&](FixtureData& f) { f.rawFiles["pokemonData"] = "{", f.rawFiles["DetailsData"] = notJson; },
         "Data/pokemonData: not valid JSON", 0, 0},
        {"a missing form before ability effects that are not JSON",
         [](FixtureData& f) { f.members.erase(10001), f.rawFiles["AbData"] = "{"; },
         "Data/pokemonData: member \"10001\" of \"pokemon\" is missing", 810, 807},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openSpoiled(c.spoil, false);
        EXPECT_EQ(errorLines(), 1) << errorText();
        EXPECT_NE(errorText().find(c.logged), std::string::npos) << errorText();
        auto& d = store();
        EXPECT_EQ(d.pokemon.size(), c.records);
        EXPECT_EQ(d.infoData.size(), c.details);
        EXPECT_TRUE(d.formPokemon.empty());
        EXPECT_EQ(d.DexList->childCount(), 0);
        EXPECT_TRUE(d.currentList.empty());
    }
}

// The regional index and the ability effects written as null, {} or without their array:
// one line names the file and what it lacks, and the list comes up with the rest.
TEST_F(DexTest, ARegionalOrAbilityFileWithoutItsArrayIsNamedAndTheListGoesOn) {
    struct Case {
        const char* file;
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"GalarData", "null", "Data/GalarData: no array \"pokedex\" (the file holds no object); the list goes on"},
        {"GalarData", "{}", "Data/GalarData: no array \"pokedex\"; the list goes on without regional records"},
        {"GalarData", "[]", "Data/GalarData: no array \"pokedex\" (the file holds no object)"},
        {"GalarData", "{\"pokedex\": null}", "Data/GalarData: no array \"pokedex\";"},
        {"AbData", "null", "Data/AbData: no array \"abilities\" (the file holds no object); abilities show"},
        {"AbData", "{}", "Data/AbData: no array \"abilities\"; abilities show no effect texts"},
        {"AbData", "{\"abilities\": {}}", "Data/AbData: no array \"abilities\";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " = " + c.text);
        openSpoiled([&](FixtureData& f) { f.rawFiles[c.file] = c.text; });
        EXPECT_EQ(errorLines(), 1) << errorText();
        EXPECT_NE(errorText().find(c.logged), std::string::npos) << errorText();
        auto& d = store();
        const bool regional = std::string(c.file) != "GalarData";
        EXPECT_EQ(d.pokemon.size(), regional ? 810u : 807u);
        EXPECT_EQ(d.DexList->childCount(), regional ? 810 : 807);
        EXPECT_EQ(d.formPokemon.size(), 157u);
        EXPECT_EQ(d.AbilityList.abilities.empty(), regional);
        EXPECT_TRUE(d.fullyLoaded);
        auto* filter = findObject("filterDrop")->getComponent<ui::Dropdown>();
        EXPECT_GT(filter->options.size(), 1u);
    }
}

// The extras come once the list's first frame is drawn: the list is drawn first, then its
// records gain their Galar dex numbers, evolutions, learnsets and the effects of regional
// abilities by name.
TEST_F(DexTest, TheExtrasAreReadOnceTheListIsDrawn) {
    useFixture(FixtureData::standard());
    scenes::load("Dex");
    frame();
    auto& d = store();
    ASSERT_EQ(d.currentList.size(), 810u);
    EXPECT_FALSE(d.extras.loaded());  // the list's first frame is drawn without them
    EXPECT_EQ(d.galarInfo(1), nullptr);
    frame();
    ASSERT_TRUE(d.extras.loaded());
    ASSERT_NE(d.galarInfo(2), nullptr);
    EXPECT_EQ(d.galarInfo(2)->g, 2);
    EXPECT_EQ(d.galarInfo(2)->ia, 5);
    EXPECT_TRUE(d.galarInfo(2)->sw);
    EXPECT_FALSE(d.galarInfo(3)->sw);
    EXPECT_EQ(d.galarInfo(4), nullptr);  // a species the file does not describe
    ASSERT_NE(d.extras.chainOf(3), nullptr);
    EXPECT_EQ(d.extras.chainOf(3)->m[2].m, "Level 32");
    ASSERT_NE(d.extras.learnset(1), nullptr);
    EXPECT_EQ(d.extras.move(d.extras.learnset(1)->L[1])->n, "Tackle");
    // A regional record's ability (id 0) finds its effect by its English name.
    const app::PokemonData* meltan = d.findPokemon(808);
    ASSERT_NE(meltan, nullptr);
    const app::AbEffectInfo* effect = d.findEffect(meltan->Ab[0]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->effect_entries.effect, "Long effect 2.");
    EXPECT_EQ(d.findEffect(d.findPokemon(809)->Ab[0]), nullptr);  // a name the extras do not know
    EXPECT_EQ(errorLines(), 0) << errorText();
}

TEST_F(DexTest, AMissingOrBrokenExtrasFileIsOneLineAndTheListStandsWithoutIt) {
    struct Case {
        const char* what;
        std::function<void(FixtureData&)> spoil;
        LogLevel level;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", [](FixtureData& f) { f.extras.clear(); }, LogLevel::Warning,
         "Data/DexExtras: the file is missing; pages show no matchups, evolutions or moves"},
        {"not JSON", [](FixtureData& f) { f.extras = "{\"chart\": ["; }, LogLevel::Error, "Data/DexExtras: not valid JSON"},
        {"no object", [](FixtureData& f) { f.extras = "[]"; }, LogLevel::Error, "Data/DexExtras: "},
        {"a short chart", [](FixtureData& f) { f.extras = "{\"chart\": [[2]]}"; }, LogLevel::Error,
         "Data/DexExtras: \"chart\" has 1 rows, not 18"},
        {"a learnset naming no move", [](FixtureData& f) {
             const std::string from = "\"L\":[1,0]", to = "\"L\":[1,7]";
             f.extras.replace(f.extras.find(from), from.size(), to);
         },
         LogLevel::Error, "Data/DexExtras: the learnset of 1 names a move outside \"moves\""},
        {"a value that does not fit", [](FixtureData& f) {
             const std::string from = "\"t\":\"normal\"", to = "\"t\":\"sound\"";
             f.extras.replace(f.extras.find(from), from.size(), to);
         },
         LogLevel::Error, "Data/DexExtras: moves[0].t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openSpoiled(c.spoil);
        int lines = 0;
        std::string logged;
        for (const auto& l : log::lines())
            if (l.level != LogLevel::Info) {
                ++lines;
                logged += l.text + "\n";
                EXPECT_EQ(l.level, c.level) << l.text;
            }
        EXPECT_EQ(lines, 1) << logged;
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        auto& d = store();
        EXPECT_EQ(d.currentList.size(), 810u);
        EXPECT_FALSE(d.extras.loaded());
        EXPECT_EQ(d.galarInfo(1), nullptr);
        openPage("001");  // the page opens without them
        EXPECT_EQ(text("Name"), "mon1");
    }
}

TEST_F(DexTest, LoadingLabelCountsByTime) {
    scenes::load("Loading");
    auto* screen = findComponent<app::LoadingScreen>();
    ASSERT_NE(screen, nullptr);
    screen->timeToLoad = 2.5f;  // a tenth is 0.25 s; the frame times below add up exactly
    auto* label = findObject("loadNumber")->getComponent<ui::Text>();
    auto* bar = findObject("loadBackGround")->getComponent<ui::Image>();
    frame(1.0f / 128);
    EXPECT_EQ(label->text, "00%");
    runSeconds(0.2421875 - 1.0 / 128, 1.0f / 128);
    EXPECT_EQ(label->text, "09%");
    frame(1.0f / 128);
    EXPECT_EQ(label->text, "10%");
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.1f);
    runSeconds(2.25, 1.0f / 128);
    EXPECT_EQ(label->text, "100%");
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
    runSeconds(0.5, 1.0f / 128);
    EXPECT_EQ(label->text, "100%");
    // Fading for a second, then waiting for a store that is not there.
    EXPECT_TRUE(screen->startFade);
    runSeconds(1.0, 1.0f / 128);
    EXPECT_TRUE(screen->faded);
    EXPECT_NE(scenes::get("Loading"), nullptr);

    for (auto [p, text] : std::vector<std::pair<float, const char*>>{{0, "00%"}, {5.5f, "05%"}, {9.99f, "09%"},
                                                                     {10, "10%"}, {57.2f, "57%"}, {100, "100%"}})
        EXPECT_EQ(app::LoadingScreen::percentText(p), text) << p;
}

TEST_F(DexTest, FadeCompletesOnTheFrameTheAccumulatedRampReachesOne) {
    // Frame k adds k * dt / timeIn, so after k frames the alpha is k (k + 1) dt / (2 timeIn).
    // With timeIn 2 at 60 frames a second the 15th frame lands on 1 exactly: rounding of
    // the frame time decides between the 15th and the 16th frame.
    const float below = 0.0166666f;  // 60.0002 frames a second
    struct Case {
        float timeIn;
        float dt;
        int frame;
    };
    for (const Case c : {Case{1, kDt, 11}, Case{1, below, 11}, Case{2, below, 16}, Case{2, kDt, 15}, Case{1, 0.1f, 4}}) {
        SCOPED_TRACE(testing::Message() << c.timeIn << " " << c.dt);
        World::reset();
        app::Fade* fade = nullptr;
        scenes::registerScene("FadeTest", [&](Scene& s) {
            Object* o = s.createObject("Faded");
            o->addComponent<ui::CanvasGroup>()->alpha = 0;
            fade = o->addComponent<app::Fade>();
            fade->timeIn = c.timeIn;
        });
        scenes::load("FadeTest");
        fade->FadeIn();
        int frames = 0;
        while (!fade->fadedIn && frames < 100) {
            frame(c.dt);
            ++frames;
        }
        EXPECT_EQ(frames, c.frame);
        EXPECT_FALSE(fade->startIn);
        EXPECT_FLOAT_EQ(fade->ui->alpha, 1);
        EXPECT_EQ(fade->currentTime, 0);
        // A fade-out started now begins its ramp from zero; the caller's flag stays set.
        fade->FadeOut();
        frame(c.dt);
        EXPECT_FLOAT_EQ(fade->currentTime, c.dt);
        EXPECT_TRUE(fade->fadedIn);
    }
    // A group already at the target completes at once.
    World::reset();
    app::Fade* fade = nullptr;
    scenes::registerScene("FadeDone", [&](Scene& s) {
        Object* o = s.createObject("Faded");
        o->addComponent<ui::CanvasGroup>()->alpha = 0;
        fade = o->addComponent<app::Fade>();
    });
    scenes::load("FadeDone");
    fade->FadeOut();
    frame();
    EXPECT_TRUE(fade->fadedOut);
    EXPECT_FALSE(fade->StartOut);
}

TEST_F(DexTest, BackKeyQuitsOnTheListIsIgnoredUnderTheOverlayAndClosesThePage) {
    useFixture(FixtureData::standard());
    openDex(false);
    ASSERT_EQ(scenes::count(), 2);  // the list and the overlay
    pressBack();
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_NE(scenes::get("Loading"), nullptr);

    ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
    openPage("003");
    ASSERT_EQ(scenes::count(), 2);  // the list and the page
    closePageWithBack();
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_FALSE(store().ClickMask->activeSelf());

    pressBack();
    EXPECT_TRUE(platform::quitRequested());
}

TEST_F(DexTest, TitleLeadsToTheListAfterTheWaitsAndKeepsItsManager) {
    const bool built = useBuiltResources();
    if (!built) useFixture(FixtureData::standard());
    scenes::load("Title");
    frame();
    auto* manager = findComponent<app::PokeManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->music(), nullptr);
    EXPECT_TRUE(manager->music()->loop);
    if (manager->pokeBGM) {
        EXPECT_TRUE(manager->music()->isPlaying());
    }
    auto* ball = findObject("pokeBallImg");
    const float z0 = ball->transform().localEulerAngles.z;
    runSeconds(1.0);
    // One degree per fixed step of 0.02 s.
    EXPECT_NEAR(ball->transform().localEulerAngles.z - z0, 50, 1.01f);

    // The other parts of the app are not registered here: their buttons only log.
    tap("OnlineButton");
    tap("MusicButton");
    EXPECT_TRUE(log::contains("The scene Online is not available"));
    EXPECT_TRUE(log::contains("The scene MusicRoom is not available"));
    frame();
    EXPECT_EQ(scenes::activeName(), "Title");

    auto* dissolve = findObject("AppLogo")->getComponent<ui::Dissolve>();
    tap("StartApp");
    tap("StartApp");  // ignored: the way into the list has started
    EXPECT_TRUE(dissolve->on);
    EXPECT_EQ(manager->RotVector.z, 4);
    runSeconds(1.9);
    EXPECT_EQ(findObject("gasly"), nullptr);
    runSeconds(0.2);
    EXPECT_NE(findObject("gasly"), nullptr);
    ASSERT_TRUE(runUntil([] { return scenes::get("Dex") != nullptr; }, 70));
    EXPECT_EQ(scenes::get("Title"), nullptr);
    frame();
    EXPECT_NE(scenes::get("Loading"), nullptr);
    // The manager and its music survive the change; the title's ball and grass are gone.
    EXPECT_EQ(findComponent<app::PokeManager>(), manager);
    EXPECT_FALSE(manager->pokeBallImg);
    EXPECT_FALSE(manager->GRASS);
    runSeconds(4);
    EXPECT_EQ(scenes::activeName(), "Dex");
    int dexLoads = 0;
    for (Scene* s : scenes::loaded()) dexLoads += s->name() == "Dex";
    EXPECT_EQ(dexLoads, 1);
    EXPECT_EQ(store().currentList.size(), store().pokemon.size());
}

TEST_F(DexTest, TheEntryPageBackgroundTakesTheTitlePicture) {
    useFixture(FixtureData::standard());
    scenes::load("Title");
    frame();
    auto* manager = findComponent<app::PokeManager>();
    manager->waitTime = 0;
    tap("StartApp");
    ASSERT_TRUE(runUntil([] { return scenes::get("Dex") != nullptr; }));
    frame();
    ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
    openPage("001");
    auto* background = findObject("Sprite")->getComponent<ui::Image>();
    EXPECT_EQ(background->sprite, manager->pokeBG_Img);
    EXPECT_NE(background->sprite, nullptr);
}

}  // namespace
}  // namespace dextest
