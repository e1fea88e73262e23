// The whole-data layout sweep: every screen of the app on the real data, headless, with
// the real fonts. Every record's page with each of its flavour versions, forms and ability
// panels, and for each record and variety every panel under the hero (the matchups, the
// evolution chain, every row of every group of moves), the list with its menus and the search, the title, the loading overlay, the
// advertisement, the online page against the mirror and the music room: no text may
// overflow its box, be drawn outside the canvas or be cut short (the real data shows whole),
// overlap another text or run under a control drawn over it. Texts are laid out, not drawn.
// Each test runs in every language of the app, and every text is also measured as a window
// of 0.5, 0.75 and 1.33 times the canvas's size draws it: at its pixel size there, its
// lines must fit the box as the layout found them (within a hair the renderer takes up).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/common/fade.h"
#include "app/entry/ability_info.h"
#include "app/entry/dex_handler.h"
#include "app/entry/mark_controls.h"
#include "app/entry/moves_panel.h"
#include "app/entry/panel_tabs.h"
#include "app/language/language.h"
#include "app/list/query_dex.h"
#include "app/online/poke_api.h"
#include "app/scenes/scenes.h"
#include "app/store/poke_data_from_json.h"
#include "engine/ads/ads.h"
#include "engine/audio/audio.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/user_data.h"
#include "engine/core/world.h"
#include "engine/net/http.h"
#include "engine/render/font_metrics.h"
#include "engine/render/render.h"
#include "engine/runtime/script.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tools/pokeapi-mirror/mirror.h"

namespace app::language {
// The language in a test's name: "ja", not its byte.
void PrintTo(Language language, std::ostream* out) { *out << code(language); }
}  // namespace app::language

namespace fs = std::filesystem;
using namespace engine;

namespace {

// One frame is a sixtieth of a second, so frames(60 * 4) lets four seconds of app time pass.
constexpr float kDt = 1.0f / 60;
// Limits only the listing in the failure message; the count given there is the full one.
constexpr std::size_t kProblemsShown = 40;

// Texts of up to 60 bytes pass whole; one of 61 gives its first 57 and three dots, again 60.
std::string excerpt(const std::string& s) {
    return s.size() <= 60 ? s : s.substr(0, 57) + "...";
}

engine::EngineOptions sweepEngine() {
    engine::EngineOptions options = testsupport::quietEngine(44100, 2, true);
    options.resources = GALARDEX_RESOURCES_DIR;
    return options;
}

// The window scales the sweep measures at: 640, 960 and 1702 pixels high.
constexpr float kScales[] = {0.5f, 0.75f, 1.33f};
// How much smaller than its pixel size a window may draw a text that rasterises wider than
// laid out (rounded sizes, hinted advances), before it counts as not fitting there.
constexpr float kMostSqueeze = 0.85f;

class LayoutSweep : public testsupport::EngineTest, public ::testing::WithParamInterface<app::language::Language> {
protected:
    LayoutSweep() : EngineTest(sweepEngine()) {}
    void SetUp() override {
        EngineTest::SetUp();
        app::language::reset();
        app::language::choose(GetParam());
        if (!fs::exists(fs::path(GALARDEX_RESOURCES_DIR) / "Data/pokemonData.json"))
            GTEST_SKIP() << "the dex resources are not built";
        // Not drawn: the renderer is made for its fonts, which layout measures with.
        renderer_ = render::Renderer::createHeadless();
        ASSERT_NE(renderer_, nullptr);
        ads::install();
        ads::reset();
        net::install();
        net::setFrameWaitMs(30000);  // each frame waits for the answers of its requests
        app::registerAllScenes();
    }
    void TearDown() override {
        EngineTest::TearDown();
        app::language::reset();
        net::cancelAll();
        net::setFrameWaitMs(0);
        if (mirror_) mirror_->stop();
        settings::setApiBase("https://pokeapi.co/");
        renderer_.reset();
        std::printf("figure: the most a window scale squeezes a text: %.3f\n", tightest_);
        if (problems_.empty()) return;
        std::string shown;
        for (std::size_t i = 0; i < problems_.size() && i < kProblemsShown; ++i) shown += "\n  " + problems_[i];
        ADD_FAILURE() << problems_.size() << " texts do not fit (of " << checked_ << " checked, in "
                      << app::language::code(GetParam()) << "):" << shown;
    }

    // The audio clock is moved by hand with the same step as the world, so that the two stay
    // together.
    static void frame() {
        World::frame(kDt);
        audio::advanceOffline(kDt);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The condition is tried before each frame, so one that already holds costs none, and once
    // more after the last. The default of 3000 frames is 50 seconds of app time. The result must
    // be asserted, as running out of frames is not a failure by itself.
    static bool runUntil(const std::function<bool()>& cond, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !cond(); ++i) frame();
        return cond();
    }
    // The tap is only queued here; the frame that follows lets the app act on it.
    static void tapAt(const Object& o) {
        input::addTap(o.worldRect().center());
        frame();
    }

    // Every shown text under root (or every text, hidden ones included) must fit its box,
    // stay on the canvas and show whole; shown texts must not overlap one another nor lie
    // partly under a control drawn over them. `where` names the record and the state.
    void check(const Object& root, const std::string& where, bool hiddenToo = false) {
        // collect() reports faults of a single text during its walk. The comparisons between texts
        // need the finished lists and so come after it.
        std::vector<Shown> texts, controls, panels;
        collect(root, where, hiddenToo, Rect{0, 0, ui::kCanvasWidth, ui::kCanvasHeight}, texts, controls, panels);
        // Hidden texts may belong to states that never show together, so their overlaps mean
        // nothing.
        if (hiddenToo) return;
        // A text wholly under an opaque panel drawn over it does not show (the title under
        // the open search field).
        std::erase_if(texts, [&](const Shown& t) {
            return std::any_of(panels.begin(), panels.end(), [&](const Shown& p) {
                return p.order > t.order && !isAncestor(p.object, t.object) && covers(p.rect, t.rect);
            });
        });
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Starting at i + 1 compares each pair once. Up to one unit of contact passes, as
            // rounding can bring neighbours that close.
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                if (overlapArea(texts[i].rect, texts[j].rect) > 1)
                    problems_.push_back(where + ": " + texts[i].describe() + " overlaps " + texts[j].describe());
            // Only a text cut by a control's edge is a fault; one lying wholly beneath the control
            // is left out by covers().
            for (const Shown& c : controls)
                if (c.order > texts[i].order && !isAncestor(c.object, texts[i].object) && overlapArea(c.rect, texts[i].rect) > 1 &&
                    !covers(c.rect, texts[i].rect))
                    problems_.push_back(where + ": " + texts[i].describe() + " runs under " + runtime::pathOf(*c.object));
        }
    }

    // A text, control or panel found by the walk. It points at the live object, so it must be used
    // before the scene changes; check() drops its lists on return.
    struct Shown {
        const Object* object = nullptr;
        Rect rect;       // as drawn, within the masks above it
        int order = 0;   // in drawing order
        std::string text;
        std::string describe() const { return runtime::pathOf(*object) + " \"" + excerpt(text) + "\""; }
    };

    // Rectangles that do not meet give a size of zero, never a negative one: spans 0 to 10 and 15
    // to 20 give a width of max(0, 10 - 15) = 0.
    static Rect intersect(const Rect& a, const Rect& b) {
        const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    // Returns the shorter side of the common rectangle, not its area. Two lines of text that touch
    // along a strip 200 by 0.5 give 0.5 and pass the limit of 1, where the product, 100, would
    // not.
    static float overlapArea(const Rect& a, const Rect& b) {
        const Rect i = intersect(a, b);
        return std::min(i.w, i.h);
    }
    // Half a unit of slack on every side keeps rounding from making a full cover look partial.
    static bool covers(const Rect& outer, const Rect& inner) {
        return outer.x <= inner.x + 0.5f && outer.y <= inner.y + 0.5f && outer.x + outer.w >= inner.x + inner.w - 0.5f &&
               outer.y + outer.h >= inner.y + inner.h - 0.5f;
    }
    // The walk starts at the object itself, so an object counts as its own ancestor.
    static bool isAncestor(const Object* a, const Object* o) {
        for (; o; o = o->parent())
            if (o == a) return true;
        return false;
    }

    void collect(const Object& o, const std::string& where, bool hiddenToo, Rect clip, std::vector<Shown>& texts,
                 std::vector<Shown>& controls, std::vector<Shown>& panels) {
        if (!hiddenToo && (!o.activeSelf() || ui::groupAlpha(o) <= 0)) return;
        const int order = static_cast<int>(texts.size() + controls.size() + panels.size());
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* image = dynamic_cast<const ui::Image*>(c.get()); image && image->drawColor().a >= 0.99f) {
                const Rect r = intersect(o.worldRect(), clip);
                if (r.w > 0 && r.h > 0) panels.push_back({&o, r, order, ""});
            }
            if (auto* sel = dynamic_cast<const ui::Selectable*>(c.get())) {
                const Rect r = intersect(o.worldRect(), clip);
                // Shades and blockers over the whole screen cover, they do not crowd.
                if (r.w > 0 && r.h > 0 && !(r.w >= ui::kCanvasWidth && r.h >= ui::kCanvasHeight)) controls.push_back({&o, r, order, ""});
                (void)sel;
            }
            auto* t = dynamic_cast<const ui::Text*>(c.get());
            if (!t || t->text.empty()) continue;
            ++checked_;
            const ui::TextLayout& l = t->layout();
            const Rect r = o.worldRect();
            const std::string what = runtime::pathOf(o) + " \"" + excerpt(t->text) + "\"";
            if (l.overflow)
                problems_.push_back(where + ": " + what + " overflows its box (" + std::to_string(l.width) + " x " +
                                    std::to_string(l.height) + " at size " + std::to_string(l.pixelSize) + " in " +
                                    std::to_string(static_cast<int>(r.w)) + " x " + std::to_string(static_cast<int>(r.h)) + ")");
            if (l.ellipsis) problems_.push_back(where + ": " + what + " is cut short (\"" + excerpt(l.shown) + "\")");
            if (t->outsideCanvas()) problems_.push_back(where + ": " + what + " is drawn outside the canvas");
            atWindowScales(*t, l, where + ": " + what);
            // A line's box holds room above and below its letters, which neighbours may share.
            Rect ink = t->drawnRect();
            const float leading = 0.15f * static_cast<float>(l.pixelSize);
            ink.y += leading;
            ink.h = std::max(0.0f, ink.h - 2 * leading);
            const Rect drawn = intersect(ink, clip);
            if (drawn.w > 0 && drawn.h > 0) texts.push_back({&o, drawn, order, t->text});
        }
        if (o.getComponent<ui::Mask>()) clip = intersect(clip, o.worldRect());
        for (const Object* child : o.children()) collect(*child, where, hiddenToo, clip, texts, controls, panels);
    }

    // The lines as a window at each scale rasterises them, at its own pixel size.
    void atWindowScales(const ui::Text& t, const ui::TextLayout& l, const std::string& what) {
        if (l.shown.empty() || l.width <= 0) return;
        render::FontMetrics& fonts = ui::fontMetrics();
        for (float scale : kScales) {
            const int px = static_cast<int>(std::lround(static_cast<float>(l.pixelSize) * scale));
            int widest = 0;
            for (std::size_t b = 0; b <= l.shown.size();) {
                std::size_t e = l.shown.find('\n', b);
                if (e == std::string::npos) e = l.shown.size();
                widest = std::max(widest, fonts.width(std::string_view(l.shown).substr(b, e - b), px, t.bold));
                b = e + 1;
            }
            const float room = static_cast<float>(l.width) * scale + 0.5f;
            const float squeeze = widest > room ? room / static_cast<float>(widest) : 1.0f;
            tightest_ = std::min(tightest_, squeeze);
            if (squeeze < kMostSqueeze)
                problems_.push_back(what + " at the window scale " + std::to_string(scale) + " is " +
                                    std::to_string(widest) + " pixels wide at size " + std::to_string(px) +
                                    ", laid out for " + std::to_string(static_cast<int>(room)));
        }
    }

    void checkScene(const std::string& name, const std::string& where) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        Scene* s = scenes::get(name);
        ASSERT_NE(s, nullptr) << name;
        for (const Object* root : s->roots()) check(*root, where);
    }

    void openDex() {
        scenes::load("Dex");
        // Lets the scene change begin first: without this frame the wait below could find no
        // Loading scene yet and end at once.
        frame();
        ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
        frame();
    }

    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<mirror::Server> mirror_;
    std::vector<std::string> problems_;
    long long checked_ = 0;
    float tightest_ = 1;  // the most a window scale squeezes a text, over the sweep
};

TEST_P(LayoutSweep, EveryRecordsPageWithItsFlavourVersionsFormsAbilityPanelsAndPanels) {
    openDex();
    auto& store = *app::PokeDataFromJSON::dex;
    const int records = static_cast<int>(store.currentList.size());
    ASSERT_EQ(records, 898);
    tapAt(*store.DexList->child(0));
    ASSERT_TRUE(runUntil([&] {
        app::DexHandler* h = store.handler.get();
        return h && h->fade && h->fade->ui && h->fade->ui->alpha >= 1;
    }));
    frame();
    app::DexHandler* page = store.handler.get();
    ASSERT_NE(page, nullptr);

    std::vector<bool> formSeen(store.formPokemon.size(), false);
    int laterSeen = 0;  // the extras' later varieties, drawn the same way
    int withoutRecord = 0;
    int panels = 0, versions = 0;
    const auto abilityPanels = [&](const std::string& where) {
        for (Object* button : store.Abilities->children()) {
            if (!button->activeSelf()) continue;
            auto* info = button->getComponent<app::AbilityInfo>();
            info->GetAbilityInfo();
            ui::layoutPass();
            check(page->abPanel->object(), where + ", ability " + info->abinfo.n);
            page->AbPanelExit();
            ++panels;
        }
    };
    // Every panel of the tab bar, as its tab shows it; the moves a group at a time, each
    // scrolled through to its end a view at a time; then back to the first panel.
    app::PanelTabs& tabs = *page->panels;
    app::MovesPanel& movesPanel = *tabs.panel<app::MovesPanel>();
    int panelViews = 0, moveRows = 0;
    const auto everyPanel = [&](const std::string& where) {
        for (int k = 0; k < static_cast<int>(tabs.panels.size()); ++k) {
            tabs.show(k);
            ui::layoutPass();
            check(tabs.panels[k]->object(), where + ", panel " + tabs.shownTab());
            ++panelViews;
        }
        tabs.show<app::MovesPanel>();
        Object& moves = movesPanel.object();
        ui::ScrollRect* scroll = movesPanel.moveList->scroll;
        for (int g = 0; g < app::kMoveGroupCount; ++g) {
            movesPanel.showGroup(static_cast<app::MoveGroup>(g));
            const float view = scroll->viewportObject().rectSize().y;
            for (float at = 0;; at += view) {
                ui::layoutPass();
                check(moves, where + ", moves " + std::to_string(g) + " from row " +
                                 std::to_string(movesPanel.moveList->firstShown()));
                ++panelViews;
                if (at >= scroll->maxScrollOffset()) break;
                scroll->scrollBy(view);
            }
            moveRows += static_cast<int>(movesPanel.moveList->list().size());
        }
        movesPanel.showGroup(app::MoveGroup::Level);
        tabs.show(0);
    };
    for (int i = 0; i < records; ++i) {
        if (i > 0) {
            store.Next();
            frame();
        }
        const app::PokemonData* poke = store.shownPokemon();
        ASSERT_NE(poke, nullptr) << "position " << i;
        const std::string where = "record " + std::to_string(poke->id) + " " + poke->N;
        checkScene("DexJSON", where);
        abilityPanels(where);
        everyPanel(where);

        // Every version's text, with its caption in the drop-down and its open list.
        ui::Dropdown* drop = store.flavorDrop;
        const Object& flavor = *drop->object().parent();
        for (int v = 0; v < static_cast<int>(poke->info.flavors().size()); ++v) {
            drop->setValueWithoutNotify(v);
            store.DropChange(v);
            check(flavor, where + ", version " + poke->info.flavors()[v].v);
            ++versions;
        }
        drop->show();
        if (drop->openList()) check(*drop->openList(), where + ", the version list");
        drop->hide();

        const auto& varieties = store.varietiesOf(*poke);
        for (int k = 1; k < static_cast<int>(varieties.size()); ++k) {
            const app::PokemonData* form = store.findForm(varieties[k].id);
            if (!form) {
                ++withoutRecord;
                continue;
            }
            store.showVariety(k);
            ui::layoutPass();
            const std::string formWhere = where + ", form " + std::to_string(form->id) + " " + form->N;
            checkScene("DexJSON", formWhere);
            abilityPanels(formWhere);
            everyPanel(formWhere);
            if (form >= store.formPokemon.data() && form < store.formPokemon.data() + store.formPokemon.size())
                formSeen[form - store.formPokemon.data()] = true;
            else
                ++laterSeen;
        }
        if (varieties.size() > 1) store.showVariety(0);
    }
    // The detail of every move, as a tapped row opens it.
    tabs.show<app::MovesPanel>();
    for (const app::MoveData& m : store.extras.moves()) {
        movesPanel.showMove(m);
        ui::layoutPass();
        check(*movesPanel.moveDetail, "the detail of " + m.n);
        ++panels;
    }
    movesPanel.closeMove();
    int formsSeen = 0;
    for (bool seen : formSeen) formsSeen += seen;
    EXPECT_EQ(formsSeen, 157) << "every form record is drawn as a variety of its species";
    EXPECT_EQ(laterSeen, 137) << "and so is every later variety";
    EXPECT_EQ(withoutRecord, 0) << "every variety in a carousel opens";
    EXPECT_GT(panelViews, 10000);
    EXPECT_GT(moveRows, 45000);  // the forms of other games show no learnset
    EXPECT_GT(panels, 2000);
    EXPECT_GT(versions, 14000);
}

TEST_P(LayoutSweep, TitleLoadingListMenusSearchAndTheAdvertisement) {
    settings::setAdGameId("1234567");
    scenes::load("Title");
    frames(90);
    checkScene("Title", "the title");
    Object* sponsored = findObject("ShowAd");
    ASSERT_NE(sponsored, nullptr);
    tapAt(*sponsored);
    ASSERT_TRUE(runUntil([] { return findObject("Interstitial") != nullptr; }, 600));
    frames(60 * 4);  // its close control shows
    check(*findObject("Interstitial"), "the advertisement");
    ads::close();
    frames(2);

    scenes::load("Dex");
    frames(20);
    ASSERT_NE(scenes::get("Loading"), nullptr);
    checkScene("Loading", "the loading overlay");
    ASSERT_TRUE(runUntil([] { return scenes::get("Loading") == nullptr; }));
    frame();
    auto& store = *app::PokeDataFromJSON::dex;
    checkScene("Dex", "the list");
    check(*store.DexList, "the list's cards", true);

    auto* query = findComponent<app::queryDex>();
    ASSERT_NE(query, nullptr);
    ui::Dropdown* filterDrop = query->filterDrop;
    filterDrop->show();
    check(*filterDrop->openList(), "the type filter's list");
    filterDrop->hide();
    ui::Dropdown* sortDrop = query->sortDrop;
    ASSERT_EQ(sortDrop->options.size(), 5u) << "the Galar dex order is offered once the extras are read";
    for (int order = 0; order < static_cast<int>(sortDrop->options.size()); ++order) {
        tapAt(*findObject("SortButton"));
        ASSERT_TRUE(sortDrop->isOpen());
        check(*findObject("sortbox"), "the order menu");
        check(*sortDrop->openList(), "the order list");
        tapAt(*sortDrop->openList()->child(1)->child(0)->child(order));
        ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
        checkScene("Dex", "the list in order " + sortDrop->options[order]);
    }
    for (int type = 1; type < static_cast<int>(filterDrop->options.size()); ++type) {
        filterDrop->setValue(type);
        ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
        checkScene("Dex", "the list of type " + filterDrop->options[type]);
    }
    // The "In Sword/Shield" switch on, for the searches and the longest line below too.
    tapAt(*findObject("SwordShieldSwitch"));
    ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    ASSERT_TRUE(query->onlySwordShield);
    checkScene("Dex", "the list in Sword/Shield");
    tapAt(*findObject("SearchButton"));
    for (const char* typed : {"char", "no-monster-is-named-so-at-all"}) {
        findComponent<ui::InputField>()->setText("");
        input::addText(typed);
        frames(90);
        checkScene("Dex", std::string("the search \"") + typed + "\"");
    }
    // The line that says nothing matched, with the widest letters under the longest type name
    // and the switch on.
    filterDrop->setValue(static_cast<int>(app::TypeName::electric) + 1);
    ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    tapAt(*findObject("SearchClose"));
    tapAt(*findObject("SearchButton"));
    input::addText("WWWWWWWWWWWWWWWWWWWW");
    frames(2);
    ASSERT_NE(findObject("NoMatch"), nullptr);
    checkScene("Dex", "the search matching nothing");
}

// The player's marks in every state: a file moved aside (its notice), an empty collection
// under every marks filter, then every record caught, shiny and a favourite with the
// longest note of wide letters: the list in every order with its progress line, the lines
// that say nothing is left, a page with every mark set, the note editor, and the banner of a
// disk that takes nothing more.
TEST_P(LayoutSweep, ThePlayersMarksEmptyFullWithLongNotesAndTheirBanners) {
    testsupport::writeFile(fs::path(engine::userdata::dir()) / "collection.db", "not a database at all");
    openDex();
    auto& store = *app::PokeDataFromJSON::dex;
    app::collection::Store& user = *store.userStore();
    ASSERT_TRUE(user.settle(10));
    frames(2);
    ASSERT_NE(findObject("SaveBanner"), nullptr) << "the notice of the file moved aside";
    checkScene("Dex", "the list with the notice of a file moved aside");
    tapAt(*findObject("SaveBanner"));
    frames(2);
    EXPECT_EQ(findObject("SaveBanner"), nullptr) << "a tap puts the notice away";

    auto* query = findComponent<app::queryDex>();
    ASSERT_NE(query, nullptr);
    auto filterBy = [&](int option) {
        query->markDrop->setValue(option);
        ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    };
    query->markDrop->show();
    check(*query->markDrop->openList(), "the marks filter's list");
    query->markDrop->hide();
    for (int option = 0; option < static_cast<int>(app::markFilters.size()); ++option) {
        filterBy(option);
        checkScene("Dex", std::string("an empty collection, ") + std::string(app::markFilters[option].label));
    }

    // Everything marked, with the longest notes.
    std::vector<app::collection::Change> all;
    for (const auto* records : {&store.pokemon, &store.formPokemon})
        for (const app::PokemonData& p : *records)
            for (auto field : {app::collection::MarkField::Caught, app::collection::MarkField::Shiny,
                               app::collection::MarkField::Favourite}) {
                all.push_back({.field = field, .flag = true, .pokemon = p.id});
                all.push_back({.field = app::collection::MarkField::Note,
                               .pokemon = p.id,
                               .text = std::string(app::collection::kNoteBytes, 'W')});
            }
    user.submit(std::move(all));
    for (int option = 0; option < static_cast<int>(app::markFilters.size()); ++option) {
        filterBy(option);
        checkScene("Dex", std::string("a full collection, ") + std::string(app::markFilters[option].label));
    }
    filterBy(0);
    ui::Dropdown* sortDrop = query->sortDrop;
    for (int order = 0; order < static_cast<int>(sortDrop->options.size()); ++order) {
        sortDrop->setValue(order);
        ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
        checkScene("Dex", "a full collection in order " + sortDrop->options[order]);
    }
    // The longest line that says nothing is left: uncaught, of the widest type, in
    // Sword/Shield, for a text of wide letters.
    filterBy(2);
    query->filterDrop->setValue(static_cast<int>(app::TypeName::electric) + 1);
    ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    tapAt(*findObject("SwordShieldSwitch"));
    ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    tapAt(*findObject("SearchButton"));
    input::addText("WWWWWWWWWWWWWWWWWWWW");
    frames(2);
    ASSERT_NE(findObject("NoMatch"), nullptr);
    checkScene("Dex", "nothing left to catch, searched");
    tapAt(*findObject("SearchClose"));
    query->filterDrop->setValue(0);
    ASSERT_TRUE(runUntil([&] { return !findObject("ClickMask"); }));
    filterBy(0);

    // A page with every mark set, and its note editor on the longest note.
    tapAt(*store.currentList.front()->object().child(2));
    ASSERT_TRUE(runUntil([&] {
        app::DexHandler* h = store.handler.get();
        return h && h->fade && h->fade->ui && h->fade->ui->alpha >= 1;
    }));
    frame();
    app::DexHandler* page = store.handler.get();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->marks, nullptr);
    checkScene("DexJSON", "a page with every mark set");
    page->marks->openEditor();
    frames(2);
    check(*page->marks->editor, "the note editor on a note of 500 wide letters");
    page->marks->closeEditor();

    // A disk that takes nothing more: the banner says the marks are not saved.
    page->ReturnToDexList();
    ASSERT_TRUE(runUntil([] { return scenes::get("DexJSON") == nullptr; }));
    user.freezeFileSize(true);
    user.chooseCollection(user.addCollection("Second run"));
    for (int id = 1; id <= 200; ++id) user.setNote(id, std::string(400, 'n'));
    user.settle(10);
    frames(2);
    ASSERT_NE(findObject("SaveBanner"), nullptr) << "the banner of changes not saved";
    checkScene("Dex", "the list with the banner of changes not saved");
    user.freezeFileSize(false);
    ASSERT_TRUE(user.settle(20));
    frames(2);

    // The data screen: five collections of the longest names of wide letters, an export,
    // what an import of it would change, and the longest line it says.
    for (char k = 'A'; k < 'E'; ++k) user.addCollection(std::string(app::collection::kNameBytes - 1, 'W') + k);
    tapAt(*findObject("DataButton"));
    frames(2);
    ASSERT_NE(findObject("DataCard"), nullptr);
    check(*findObject("DataScreen"), "the data screen with five collections of the longest names");
    auto* path = findObject("PathField")->getComponent<ui::InputField>();
    const fs::path exported = testsupport::scratchDir(".export") / "galardex-export.json";
    path->setText(exported.string());
    tapAt(*findObject("ExportJson"));
    tapAt(*findObject("CheckImport"));
    frames(2);
    ASSERT_NE(findObject("ImportMerge"), nullptr) << findObject("DataSaid")->getComponent<ui::Text>()->text;
    check(*findObject("DataScreen"), "the data screen with an import to confirm");
    path->setText("/home/" + std::string(40, 'W') + "/Documents/" + std::string(60, 'W') + "/galardex-export.json");
    tapAt(*findObject("CheckImport"));
    frames(2);
    check(*findObject("DataScreen"), "the data screen saying a long path cannot be read");
}

TEST_P(LayoutSweep, TheOnlinePageOnTheMirrorForEveryMonster) {
    if (!fs::is_directory(GALARDEX_DEX_SOURCE)) GTEST_SKIP() << "the data source is not a folder";
    mirror::Options options;
    options.root = GALARDEX_DEX_SOURCE;
    mirror_ = std::make_unique<mirror::Server>(options);
    mirror_->setLogSink([](const std::string&) {});
    const engine::Status started = mirror_->start();
    ASSERT_TRUE(started.ok()) << started.message();
    settings::setApiBase(mirror_->base() + "/");
    scenes::load("Online");
    app::PokeApi* api = app::PokeApi::api;
    ASSERT_NE(api, nullptr);
    ASSERT_TRUE(runUntil([&] { return !api->pokemon.empty() && api->pokemon[0].Loaded && !api->loading(); }));
    const int count = static_cast<int>(api->pokemon.size());
    ASSERT_EQ(count, 807);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            api->NextPokemon();
            ASSERT_TRUE(runUntil([&] { return !api->loading(); }));
        }
        const std::string where = "online " + std::to_string(api->currentPoke + 1) + " " + api->pokemon[api->currentPoke].name;
        checkScene("Online", where);
        if (i % 100 == 0) {
            for (auto view : {&app::PokeApi::DrawMinStats, &app::PokeApi::DrawMaxStats}) {
                (api->*view)();
                checkScene("Online", where + ", another stat view");
            }
            api->DrawBaseStats();
        }
    }
}

TEST_P(LayoutSweep, TheMusicRoomAsItPlays) {
    if (!fs::exists(fs::path(GALARDEX_RESOURCES_DIR) / "Music/demo/demo.json")) GTEST_SKIP() << "no demo piece";
    scenes::load("MusicRoom");
    frames(120);
    checkScene("MusicRoom", "the music room");
    for (const char* control : {"Choice_Hit", "Choice_Dreamy", "Choice_Calm", "Choice_Fanfare", "Choice_Groove",
                                "Choice_Spotlight", "SuspendButton", "PlayButton", "StopButton"}) {
        Object* o = findObject(control);
        ASSERT_NE(o, nullptr) << control;
        o->getComponent<ui::Button>()->onClick.invoke();
        frames(60 * 4);
        checkScene("MusicRoom", std::string("the music room after ") + control);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LayoutSweep,
                         ::testing::Values(app::language::Language::En, app::language::Language::Ja,
                                           app::language::Language::Ko, app::language::Language::ZhHant,
                                           app::language::Language::ZhHans, app::language::Language::Fr,
                                           app::language::Language::De, app::language::Language::Es,
                                           app::language::Language::It),
                         [](const ::testing::TestParamInfo<app::language::Language>& param) {
                             std::string name;
                             for (char c : app::language::code(param.param))
                                 if (c != '-') name += c;
                             return name;
                         });

}  // namespace
