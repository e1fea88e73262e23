// The ways between the screens: the title's buttons, the back key on every layer, leaving
// the page, and entering the list a second time.
#include <gtest/gtest.h>

#include <set>

#include "app/common/fade.h"
#include "app/entry/dex_handler.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "engine/ads/ads.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/json/json.h"
#include "engine/runtime/tree_dump.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

// Stands in for the online page and the music room: the way back to the title is the back key.
class BackToTitle : public ComponentOf<BackToTitle> {
public:
    void update() override {
        if (input::backKeyDown()) scenes::loadAsync("Title");
    }
    const char* typeName() const override { return "BackToTitle"; }
    template <class F>
    void fields(F&) {}
};

void buildElsewhere(Scene& scene) {
    ui::createCanvas(scene, scene.name() + "Canvas")->addComponent<BackToTitle>();
}

class FlowTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        useFixture(FixtureData::standard());
        scenes::registerScene("Online", buildElsewhere);
        scenes::registerScene("MusicRoom", buildElsewhere);
        ads::reset();
        ads::install();
        settings::setAdGameId("1234567");
        app::DexHandler::returnsToList = 0;
        platform::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        platform::setUrlOpener(nullptr);
        settings::setAdGameId("");
        ads::reset();
        DexTest::TearDown();
    }

    // From the title's start button to the list, the overlay gone.
    static void startToTheList() {
        tap("StartApp");
        ASSERT_TRUE(runUntil([] { return scenes::get("Dex") && !scenes::get("Loading") && !scenes::get("Title"); }));
        frame();
        ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
    }
    static app::DexHandler* page() {
        Object* o = findObject("DexHandler");
        return o ? o->getComponent<app::DexHandler>() : nullptr;
    }
    static int stores() {
        int n = 0;
        for (Scene* s : scenes::loaded())
            for (Object* root : s->roots()) n += root->getComponent<app::PokeDataFromJSON>() != nullptr;
        for (Object* root : scenes::survivors()->roots()) n += root->getComponent<app::PokeDataFromJSON>() != nullptr;
        return n;
    }
    // The tree dump reads every component, the store's list included; its currentList.
    static std::vector<int> dumpedList() {
        const std::string dump = runtime::treeDumpJson();
        json::Document doc;
        EXPECT_TRUE(json::parse(dump, doc).ok());
        std::vector<int> ids;
        for (json::Value o : doc.root()["objects"].items())
            for (json::Value c : o["components"].items())
                if (c["type"].asString() == "PokeDataFromJSON")
                    for (json::Value id : c["currentList"].items()) ids.push_back(id.asInt());
        return ids;
    }

    std::vector<std::string> opened;
};

// Once a title button has started a change of scene, the others do nothing (and show it,
// dimmed) until the title shows again.
TEST_F(FlowTest, TheFirstTitleButtonThatChangesTheSceneWins) {
    struct Case {
        const char* first;
        const char* second;
        double after;     // seconds between the two taps; 0: both in the same frame
        const char* ends;  // the scene the user ends on
    };
    const Case cases[] = {
        {"StartApp", "OnlineButton", 1.0, "Dex"},
        {"StartApp", "MusicButton", 2.5, "Dex"},
        {"StartApp", "Credits", 0.5, "Dex"},
        {"StartApp", "ShowAd", 1.5, "Dex"},
        {"OnlineButton", "StartApp", 0, "Online"},
        {"MusicButton", "OnlineButton", 0, "MusicRoom"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        openTitle();
        runSeconds(1.1);  // the advertisement is ready
        Object* a = object(c.first);
        Object* b = object(c.second);
        ASSERT_TRUE(a && b);
        input::addTap(a->worldRect().center());
        if (c.after > 0) {
            frame();
            runSeconds(c.after);
            ASSERT_NE(object(c.second), nullptr);
            for (const char* name : {"StartApp", "OnlineButton", "MusicButton", "Credits", "ShowAd"})
                EXPECT_FALSE(object(name)->getComponent<ui::Button>()->interactable) << name;
            b = object(c.second);
        }
        input::addTap(b->worldRect().center());
        // The scenes shown from here on: the first button's way only.
        std::set<std::string> seen;
        for (int k = 0; k < 240; ++k) {
            frame(1.0f / 30);
            for (Scene* s : scenes::loaded()) seen.insert(s->name());
        }
        seen.erase("Title");
        seen.erase("Loading");
        EXPECT_EQ(seen, std::set<std::string>{c.ends});
        EXPECT_EQ(scenes::activeName(), c.ends);
        EXPECT_EQ(scenes::count(), 1);
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(ads::isShowing());
    }
    // The title opened again takes its buttons afresh.
    scenes::loadAsync("Title");
    frame();
    frame();
    tap("OnlineButton");
    frame();
    EXPECT_EQ(scenes::activeName(), "Online");
}

// The back key closes the top-most thing first, one per press; only on the list does it quit.
TEST_F(FlowTest, TheBackKeyClosesTheTopMostThingOnePerPress) {
    // What the back key would meet now, top-most first.
    auto top = [] {
        if (platform::quitRequested()) return std::string("quit");
        if (ui::events::openDropdown()) return std::string("drop-down");
        if (ui::events::focusedField()) return std::string("keyboard");
        if (ads::isShowing()) return std::string("advertisement");
        if (scenes::get("Loading")) return std::string("overlay");
        if (app::DexHandler* h = page()) {
            if (h->leaving()) return std::string("leaving page");
            return std::string(h->abPanel->object().activeSelf() ? "ability panel" : "page");
        }
        if (scenes::get("DexJSON")) return std::string("page on its way");
        if (auto* search = findComponent<app::SearchHandler>(); search && search->isOpen())
            return std::string("search");
        return std::string("list");
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<const char*> afterEachPress;  // the first entry: before any press
    };
    const Case cases[] = {
        {"the list quits", [] {}, {"list", "quit"}},
        {"under the loading overlay", [this] { openDex(false); }, {"overlay", "overlay"}},
        {"type filter list open", [] { tap("filterDrop"); }, {"drop-down", "list", "quit"}},
        {"keyboard of the search", [] { tap("SearchButton"); }, {"keyboard", "search", "list", "quit"}},
        {"search text, keyboard closed",
         [] {
             tap("SearchButton");
             type("mon1");
             pressBack();
         },
         {"search", "list", "quit"}},
        {"ability panel on the page",
         [this] {
             openPage("003");
             tap("Ability0");
         },
         {"ability panel", "page", "list", "quit"}},
        {"version list on the page",
         [this] {
             openPage("003");
             tap("flavorDrop");
         },
         {"drop-down", "page", "list", "quit"}},
        {"advertisement before and after its close control",
         [this] {
             app::DexHandler::returnsToList = 4;
             openPage("003");
             runSeconds(1.1);
             closePageWithBack();
         },
         {"advertisement", "advertisement", "list!", "quit"}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        if (std::string(c.name) != "under the loading overlay") openDex();
        c.setUp();
        ASSERT_EQ(top(), c.afterEachPress[0]);
        for (std::size_t k = 1; k < c.afterEachPress.size(); ++k) {
            std::string expected = c.afterEachPress[k];
            // "!": pressed once the close control shows (three seconds after the advertisement).
            if (expected.back() == '!') {
                expected.pop_back();
                runSeconds(3.1);
            }
            pressBack();
            runUntil([] { return !scenes::get("DexJSON") || !page() || !page()->leaving(); });
            EXPECT_EQ(top(), expected) << "press " << k;
        }
    }
}

// The search shown is the list's top layer: the back key clears its text, and the list is
// whole again, before a press quits.
TEST_F(FlowTest, TheBackKeyClearsTheSearchBeforeItQuits) {
    openDex();
    const std::vector<int> all = listedIds();
    tap("SearchButton");
    type("mon1");
    pressBack();  // the keyboard
    ASSERT_FALSE(ui::events::focusedField());
    ASSERT_LT(listedIds().size(), all.size());
    pressBack();
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_EQ(findComponent<app::SearchHandler>()->search->text(), "");
    EXPECT_EQ(listedIds(), all);
    pressBack();
    EXPECT_TRUE(platform::quitRequested());
}

// A back key pressed while the page is on its way (in the frame of the tap on its card,
// before its scene is up) does not quit the app; the page opens.
TEST_F(FlowTest, TheBackKeyWhileThePageLoadsDoesNotQuit) {
    openDex();
    input::addTap(cardShowing("002")->worldRect().center());
    pressBack();
    EXPECT_FALSE(platform::quitRequested());
    ASSERT_TRUE(runUntil([] { return page() && page()->fade->ui->alpha >= 1; }));
    EXPECT_EQ(text("Name"), "mon2");
}

// Leaving twice (a double back press, the list button and the back key) is one leave.
TEST_F(FlowTest, OneLeavePerPage) {
    const std::vector<std::pair<const char*, std::function<void()>>> doubles = {
        {"back key twice",
         [] {
             pressBack();
             pressBack();
         }},
        {"list button and back key",
         [] {
             tap("BackToList");
             pressBack();
         }},
        {"list button twice",
         [] {
             input::addTap(object("BackToList")->worldRect().center());
             frame();
             if (Object* again = object("BackToList")) tapObject(*again);
         }},
    };
    openDex();
    int leaves = 0;
    for (const auto& [name, leave] : doubles) {
        SCOPED_TRACE(name);
        openPage("004");
        leave();
        ++leaves;
        ASSERT_TRUE(runUntil([] { return scenes::get("DexJSON") == nullptr; }));
        runSeconds(0.5);
        EXPECT_EQ(app::DexHandler::returnsToList, leaves);
        EXPECT_FALSE(platform::quitRequested());
        EXPECT_FALSE(store().ClickMask->activeSelf());
        EXPECT_EQ(scenes::count(), 1);
    }
    for (const auto& line : log::lines()) EXPECT_EQ(line.text.find("Cannot unload"), std::string::npos) << line.text;
    // The fifth return, not an earlier one, brings the advertisement.
    openPage("004");
    runSeconds(1.1);
    EXPECT_FALSE(ads::isShowing());
    closePageWithBack();
    EXPECT_FALSE(ads::isShowing());
    openPage("004");
    closePageWithBack();
    EXPECT_TRUE(ads::isShowing());
}

// Entering the list a second time (its advertisement's link, the online page, the title,
// Start) leaves one store, whose cards are the ones shown; the earlier store is gone.
TEST_F(FlowTest, EnteringTheListAgainKeepsOneStore) {
    openTitle();
    startToTheList();
    const app::PokeDataFromJSON* firstStore = &store();
    const std::vector<int> all = listedIds();
    ASSERT_EQ(all.size(), 810u);

    app::DexHandler::returnsToList = 4;
    openPage("003");
    runSeconds(1.1);
    closePageWithBack();
    ASSERT_TRUE(ads::isShowing());
    runSeconds(3.1);
    tap("AdOpen");
    frame();
    ASSERT_EQ(scenes::activeName(), "Online");
    // The list went with its scene: the store that held it holds no card and leaves the
    // back key to the page now showing (which goes to the title; nothing quits).
    EXPECT_TRUE(dumpedList().empty());
    EXPECT_EQ(stores(), 1);
    pressBack();
    frame();
    EXPECT_FALSE(platform::quitRequested());
    ASSERT_EQ(scenes::activeName(), "Title");

    startToTheList();
    EXPECT_EQ(stores(), 1);
    EXPECT_NE(app::PokeDataFromJSON::dex, firstStore);
    EXPECT_EQ(listedIds(), all);
    EXPECT_EQ(dumpedList(), all);
    // The new store's list works: a filter, a page, the back key.
    findComponent<app::queryDex>()->filterDrop->setValue(static_cast<int>(app::TypeName::fire) + 1);
    ASSERT_TRUE(runUntil([] { return !store().ClickMask->activeSelf(); }));
    EXPECT_LT(listedIds().size(), all.size());
    openPage(app::PokeDataFromJSON::numberText(listedIds().front()));
    closePageWithBack();
    pressBack();
    EXPECT_TRUE(platform::quitRequested());
}

}  // namespace
}  // namespace dextest
