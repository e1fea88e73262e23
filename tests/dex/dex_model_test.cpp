// The list state against a model. Seeded random sequences of what a user does on the list
// and the page drive the real app over the real data (taps, typing, the back key, as a
// user would), and after every step the app must agree with a small model written from the
// list's rules: the listed cards are the chosen type's records (those in Sword/Shield only
// while that switch is on, those the marks filter kept when the list was last filtered)
// that the search text finds, in the chosen order; each card shows its mark, and the header
// what is caught of the order's dex; the marks outlive the app; the page shows
// the listed card it was opened on and Next and Back walk the listed cards; a member of the
// evolution chain opens its page, its listed card or outside the list, where Next and Back
// walk the national numbers and the list keeps its state; the tabs choose the panel, which stays
// while the page walks; the back key closes the top-most thing (the search shown is one).
//
// A new list operation joins with a row in operations() (when the user can do it, how the
// app is driven, what the rules say it does) and, when it changes what is listed, a field
// of Model with its term in Model::listed().
//
// On a failure the test prints the seed and the shortest failing list of steps it found.
// GALARDEX_MODEL_SEED=N replays one seed; GALARDEX_MODEL_RUNS and GALARDEX_MODEL_STEPS set
// how many sequences (8, 3 under the sanitizers) of how many steps (400) run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string_view>

#include "app/common/fade.h"
#include "app/entry/about_panel.h"
#include "app/entry/dex_handler.h"
#include "app/entry/evolution_panel.h"
#include "app/entry/panel_tabs.h"
#include "app/list/card_index.h"
#include "app/list/mark_filter.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "engine/core/input.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/user_data.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/dex/dex_fixture.h"

namespace dextest {
namespace {

using namespace engine;

constexpr float kStepDt = 0.1f;  // long frames: the fades and the page come in a few of them
constexpr float kHeaderBottom = 316;
constexpr float kFirstCardTop = kHeaderBottom + 16;

// The root (English) collation as the model knows it, for the characters the real names
// hold: first the characters alone, a space before "-", "." and "’", those before digits and
// digits before letters, a shorter name before a longer one it starts; then case, lower
// before upper. Its keys compare as bytes. A name with another character fails the test:
// the model does not know where it goes.
std::string collationKey(const std::string& name) {
    const std::string_view marks[] = {" ", "-", ".", "\xE2\x80\x99"};  // in their order
    std::string first, third;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        char weight = 0, letterCase = 1;
        std::size_t length = 1;
        for (std::size_t m = 0; m < std::size(marks); ++m)
            if (name.compare(i, marks[m].size(), marks[m]) == 0) {
                weight = static_cast<char>(0x10 + m);
                length = marks[m].size();
            }
        if (c >= '0' && c <= '9') weight = static_cast<char>(0x20 + (c - '0'));
        if (c >= 'a' && c <= 'z') weight = static_cast<char>(0x40 + (c - 'a'));
        if (c >= 'A' && c <= 'Z') {
            weight = static_cast<char>(0x40 + (c - 'A'));
            letterCase = 2;
        }
        if (weight == 0) ADD_FAILURE() << "the model cannot place \"" << name << "\" in the name order";
        first += weight;
        third += letterCase;
        i += length;
    }
    return first + '\x01' + third;
}

struct Record {
    int id;
    std::string name;
    std::string foldedName;
    std::vector<std::string> types;
    int abilities = 0;
    std::string nameKey;  // where the name order puts it (collationKey)
    // Its numbers in the Galar, Isle of Armor and Crown Tundra dexes (0: not listed there),
    // and whether it is in Sword/Shield.
    int galar = 0, isleOfArmor = 0, crownTundra = 0;
    bool swordShield = false;

    // Where the Galar dex order puts it: by the first of the three dexes that lists it, by
    // its number there, then the rest by national number.
    std::pair<int, int> galarPlace() const {
        if (galar) return {0, galar};
        if (isleOfArmor) return {1, isleOfArmor};
        if (crownTundra) return {2, crownTundra};
        return {3, id};
    }
};

// Whether a comes before b under the key of an order row, as the model knows each kind of key.
bool before(app::OrderKey key, const Record& a, const Record& b) {
    switch (key) {
        case app::OrderKey::Number: return a.id < b.id;
        case app::OrderKey::Name: return a.nameKey < b.nameKey;
        case app::OrderKey::Galar: return a.galarPlace() < b.galarPlace();
    }
    ADD_FAILURE() << "the model knows no such order key";
    return false;
}

// The page's panels, by their place in the tab bar.
const char* tabName(int k) { return app::pagePanels()[k].tab; }
int tabCount() { return static_cast<int>(app::pagePanels().size()); }
int tabOf(const char* tab) { return app::panelIndex(tab); }

// A text as the search compares it: lower case, letters and digits only. Beyond ASCII the
// model knows the letters its steps type (É, é: an e) and takes the rest for punctuation,
// which is what the names hold ("sirfetch’d").
std::string folded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
        else if (s.compare(i, 2, "\xC3\x89") == 0 || s.compare(i, 2, "\xC3\xA9") == 0) out += 'e';
    }
    return out;
}

// The search's rule: the folded name contains the folded text, or the text is digits that
// start the number, written plainly or as the cards write it.
bool found(const std::string& text, int id, const std::string& foldedName) {
    const std::string q = folded(text);
    if (foldedName.find(q) != std::string::npos) return true;
    if (q.empty() || q.find_first_not_of("0123456789") != std::string::npos) return false;
    std::string plain = std::to_string(id), written = plain;
    while (written.size() < 3) written = "0" + written;
    return plain.rfind(q, 0) == 0 || written.rfind(q, 0) == 0;
}

// What the rules say the screen holds.
struct Model {
    const std::vector<Record>* records = nullptr;
    std::size_t order = 0;  // the row of app::orders the list is in (the drop-down shows its label)
    int type = 0;          // the filter drop-down's value: 0 every record, k the type of value k - 1
    bool swordShield = false;  // the "In Sword/Shield" switch
    std::string text;      // the search field's text
    bool fieldShown = false;
    bool keyboard = false;  // the search field has the focus
    bool atTop = false;     // the list changed since the last scroll: it must show its top
    bool pageOpen = false;
    int poke = 0;  // position in listed() of the page's monster
    int outside = 0;  // a chain member's national number, shown outside the list (0: none)
    bool panelOpen = false;
    int tab = tabOf(app::AboutPanel::kTab);  // the panel under the hero, by its tab's place
    bool quit = false;
    // The player's marks: the records marked caught, and favourites (none are set here yet).
    std::set<int> caught;
    // The marks filter (its drop-down's option: all, caught, not caught, favourites) and the
    // caught marks as they were when the list was last filtered, which is what it kept.
    int markFilter = 0;
    std::set<int> caughtWhenFiltered;
    int filtered = 0;  // counts the filterings

    // The list is filtered again (the type filter, the switch or the marks filter changed).
    void filterAgain() {
        caughtWhenFiltered = caught;
        ++filtered;
    }
    bool keptByMarks(const Record& r) const {
        const bool wasCaught = caughtWhenFiltered.count(r.id) > 0;
        switch (markFilter) {
            case 1: return wasCaught;
            case 2: return !wasCaught;
            case 3: return false;  // no favourites are marked on the list
            default: return true;
        }
    }
    // What the header says: caught of total for the order's dex; the Galar dex order counts
    // the three regional dexes, the others the national 898.
    std::string progress() const {
        auto count = [this](const char* name, auto listedThere) {
            int have = 0, total = 0;
            for (const Record& r : *records)
                if (r.id <= 898 && listedThere(r)) {
                    ++total;
                    have += caught.count(r.id) > 0;
                }
            return std::string(name) + " " + std::to_string(have) + "/" + std::to_string(total);
        };
        if (app::orders[order].key == app::OrderKey::Galar)
            return count("Galar", [](const Record& r) { return r.galar > 0; }) + " \u00B7 " +
                   count("Isle of Armor", [](const Record& r) { return r.isleOfArmor > 0; }) + " \u00B7 " +
                   count("Crown Tundra", [](const Record& r) { return r.crownTundra > 0; });
        return "Caught: " + count("National", [](const Record&) { return true; });
    }

    std::vector<const Record*> listed() const {
        const std::string key = std::to_string(order) + "/" + std::to_string(type) + "/" + std::to_string(swordShield) +
                                "/" + std::to_string(markFilter) + "/" + std::to_string(filtered) + "/" + text;
        if (key == listedKey_) return listed_;
        std::vector<const Record*> out;
        const std::string wantedType = type > 0 ? std::string(app::typeNames[type - 1]) : std::string();
        for (const Record& r : *records) {
            const bool ofType =
                wantedType.empty() || std::find(r.types.begin(), r.types.end(), wantedType) != r.types.end();
            if (ofType && (!swordShield || r.swordShield) && keptByMarks(r) && found(text, r.id, r.foldedName))
                out.push_back(&r);
        }
        const app::Order& row = app::orders[order];
        std::stable_sort(out.begin(), out.end(), [&row](const Record* a, const Record* b) {
            return row.descending ? before(row.key, *b, *a) : before(row.key, *a, *b);
        });
        listedKey_ = key;
        listed_ = out;
        return out;
    }
    bool onList() const { return !pageOpen && !quit; }
    // The record the page shows: the listed one at `poke`, or the one shown outside the list.
    const Record* shownRecord() const {
        if (outside == 0) {
            const auto list = listed();
            return poke >= 0 && poke < static_cast<int>(list.size()) ? list[poke] : nullptr;
        }
        for (const Record& r : *records)
            if (r.id == outside) return &r;
        return nullptr;
    }
    // Outside the list the page walks the national numbers, round the end.
    void walkNational(int step) {
        int next = 0, wrap = 0;
        for (const Record& r : *records) {
            if (step > 0 ? (r.id > outside && (next == 0 || r.id < next)) : (r.id < outside && r.id > next)) next = r.id;
            if (wrap == 0 || (step > 0 ? r.id < wrap : r.id > wrap)) wrap = r.id;
        }
        outside = next != 0 ? next : wrap;
    }

private:
    mutable std::string listedKey_;
    mutable std::vector<const Record*> listed_;
};

enum class Op { Order, Filter, SwordShield, MarkFilter, Mark, PageMark, Type, Delete, Clear, Scroll, OpenCard, Next, Back, Ability, Leave, BackKey, DropDownBack, Tab, ChainMember };

// One step as drawn from the seed; its numbers are resolved when it runs (a card is the
// k-th one on screen then), so any part of a sequence can be replayed.
struct Step {
    explicit Step(Op what, int number = 0, std::string typed = {}) : op(what), a(number), text(std::move(typed)) {}
    Op op;
    int a;
    std::string text;
    std::size_t row = 0;  // of operations(), set when drawn
};

class ModelTest : public DexTest {
protected:
    void SetUp() override {
        DexTest::SetUp();
        if (!useBuiltResources()) GTEST_SKIP() << "the dex resources are not built";
        start();
        if (records_.empty())
            for (const app::PokemonData& p : store().pokemon) {
                Record r{p.id, p.N, folded(p.N), {}, static_cast<int>(p.Ab.size()), collationKey(p.N)};
                for (const auto& t : p.T) r.types.push_back(t.n);
                if (const app::SpeciesExtra* e = store().galarInfo(p.id)) {
                    r.galar = e->g;
                    r.isleOfArmor = e->ia;
                    r.crownTundra = e->ct;
                    r.swordShield = e->sw;
                }
                records_.push_back(std::move(r));
            }
    }

    // The app from its list, as a user finds it after the loading overlay.
    void start() {
        scenes::load("Dex");
        frame();
        runUntil([] { return scenes::get("Loading") == nullptr; }, 400, 0.25f);
        // The marks are read off the frame; the user sees them once they are in.
        if (app::collection::Store* user = store().userStore()) user->settle(10);
        frame(kStepDt);
        query_ = findComponent<app::queryDex>();
        search_ = findComponent<app::SearchHandler>();
    }
    // The app started again: on the same player's data, or (for a new sequence) on none.
    void restart(bool freshData = true) {
        if (freshData) engine::userdata::setDir(testsupport::scratchDir(".userdata" + std::to_string(++dataRuns_)).string());
        DexTest::SetUp();
        useBuiltResources();
        start();
    }
    Model freshModel() const {
        Model m;
        m.records = &records_;
        return m;
    }

    static bool runUntil(const std::function<bool()>& cond, int maxFrames, float dt = kStepDt) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            frame(dt);
        }
        return cond();
    }
    static void tapAt(const Object& o) {
        input::addTap(o.worldRect().center());
        frame(kStepDt);
    }
    static app::DexHandler* page() { return store().handler.get(); }
    // The cards a finger can reach now, top to bottom: shown, listed, under the header.
    static std::vector<Object*> cardsOnScreen() {
        std::vector<Object*> out;
        for (Object* card : store().DexList->children()) {
            if (!card->activeInHierarchy()) continue;
            const float y = card->worldRect().center().y;
            if (y > kHeaderBottom + 8 && y < ui::kCanvasHeight - 8) out.push_back(card);
        }
        return out;
    }
    // Taps the option showing `text` in the open list of this drop-down.
    static bool chooseOption(ui::Dropdown& drop, const std::string& text) {
        if (!drop.isOpen()) return false;
        Object* option = findText(drop.openList(), text);
        if (!option) return false;
        tapAt(*option);
        return true;
    }
    void focusSearch() {
        if (!search_->search->isFocused()) tapAt(*object("SearchButton"));
    }
    // Runs frames until no change runs: the list with no fade or page on its way, or the
    // page shown and not leaving.
    static std::optional<std::string> settle() {
        const bool ok = runUntil(
            [] {
                if (platform::quitRequested()) return true;
                if (app::DexHandler* h = page()) return !h->leaving() && h->fade->ui->alpha >= 1;
                return !scenes::get("DexJSON") && !store().ClickMask->activeSelf();
            },
            200);
        if (!ok) return std::string("the app did not settle within 20 seconds");
        return std::nullopt;
    }

    struct Operation {
        Op op;
        const char* name;
        int weight;
        std::function<bool(const Model&)> applies;
        std::function<Step(std::mt19937&)> make;
        // Drives the app; the answer is what the user met (the number of the card tapped).
        std::function<int(ModelTest&, const Step&)> drive;
        std::function<void(Model&, const Step&, int)> expect;
    };
    static const std::vector<Operation>& operations();
    static std::string describe(const Step& s) {
        std::string out = operations()[s.row].name;
        switch (s.op) {
            case Op::Order: return out + " " + std::string(app::orders[s.a].label);
            case Op::Filter: return out + " " + (s.a == 0 ? std::string("All types") : std::string(app::typeNames[s.a - 1]));
            case Op::MarkFilter: return out + " " + std::string(app::markFilters[s.a].label);
            case Op::Mark: return out + " " + std::to_string(s.a) + " (on screen)";
            case Op::Type: return out + " \"" + s.text + "\"";
            case Op::Delete: return out + " " + std::to_string(s.a);
            case Op::Scroll: return out + " " + std::to_string(s.a);
            case Op::OpenCard: return out + " " + std::to_string(s.a) + " (on screen)";
            case Op::Tab: return out + " " + tabName(s.a);
            case Op::ChainMember: return out + " " + std::to_string(s.a) + " (in view)";
            default: return out;
        }
    }

    // The app against the model; the first disagreement, if any.
    std::optional<std::string> check(const Model& m) const;

    // Runs the steps on a fresh app; the failure with the step it came after, if any.
    struct Failure {
        std::size_t step;
        std::string message;
    };
    std::optional<Failure> run(const std::vector<Step>& steps, Model& m) {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const Step& s = steps[k];
            const Operation& o = operations()[s.row];
            if (!o.applies(m)) continue;
            const int seen = o.drive(*this, s);
            o.expect(m, s, seen);
            if (auto e = settle()) return Failure{k, *e};
            if (auto e = check(m)) return Failure{k, *e};
            if (m.quit) {  // the app ended; the user starts it again, and finds the marks
                restart(false);
                Model next = freshModel();
                next.caught = m.caught;
                next.caughtWhenFiltered = m.caught;
                m = next;
            }
        }
        return std::nullopt;
    }

    // Draws a sequence from the seed, each step one the user can take at that point.
    std::vector<Step> draw(unsigned seed, int count, std::optional<Failure>& failure) {
        std::mt19937 rng(seed);
        Model m = freshModel();
        std::vector<Step> steps;
        for (int k = 0; k < count; ++k) {
            std::vector<const Operation*> open;
            int total = 0;
            for (const Operation& o : operations())
                if (o.applies(m)) {
                    open.push_back(&o);
                    total += o.weight;
                }
            int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
            const Operation* chosen = open.back();
            for (const Operation* o : open)
                if ((pick -= o->weight) < 0) {
                    chosen = o;
                    break;
                }
            steps.push_back(chosen->make(rng));
            steps.back().row = static_cast<std::size_t>(chosen - operations().data());
            failure = run({steps.back()}, m);
            if (failure) {
                failure->step = steps.size() - 1;
                return steps;
            }
        }
        return steps;
    }

    // The shortest sub-sequence found that still fails, from a fresh app each time.
    std::vector<Step> shrink(std::vector<Step> steps, std::string& message) {
        int replays = 0;
        auto fails = [&](const std::vector<Step>& candidate) -> std::optional<std::string> {
            ++replays;
            restart();
            Model m = freshModel();
            if (auto f = run(candidate, m)) return f->message;
            return std::nullopt;
        };
        for (std::size_t chunk = std::max<std::size_t>(1, steps.size() / 2); chunk >= 1 && replays < 400;) {
            bool removed = false;
            for (std::size_t i = 0; i < steps.size() && replays < 400;) {
                std::vector<Step> candidate(steps.begin(), steps.begin() + i);
                candidate.insert(candidate.end(), steps.begin() + std::min(steps.size(), i + chunk), steps.end());
                if (candidate.size() < steps.size())
                    if (auto e = fails(candidate)) {
                        steps = std::move(candidate);
                        message = *e;
                        removed = true;
                        continue;
                    }
                i += chunk;
            }
            if (!removed) {
                if (chunk == 1) break;
                chunk /= 2;
            }
        }
        return steps;
    }

    std::vector<Record> records_;
    int dataRuns_ = 0;
    app::queryDex* query_ = nullptr;
    app::SearchHandler* search_ = nullptr;
};

std::optional<std::string> ModelTest::check(const Model& m) const {
    std::ostringstream why;
    if (platform::quitRequested() != m.quit) return std::string(m.quit ? "the app did not quit" : "the app quit");
    if (m.quit) return std::nullopt;
    const auto want = m.listed();
    std::vector<int> wantIds;
    for (const Record* r : want) wantIds.push_back(r->id);
    auto ids = [](const std::vector<int>& v) {
        std::ostringstream o;
        for (std::size_t k = 0; k < v.size() && k < 12; ++k) o << (k ? " " : "") << v[k];
        if (v.size() > 12) o << " ... (" << v.size() << ")";
        return o.str();
    };

    std::vector<int> listed;
    for (const app::CardIndex* c : store().currentList) listed.push_back(c->id);
    if (listed != wantIds) return "currentList is " + ids(listed) + ", the rules give " + ids(wantIds);

    // The cards in use are the listed ones, in order; each shows its own record; no other
    // card shows.
    std::vector<int> inUse;
    store().settleCards();  // an order draws the cards out of view when they come into view
    for (Object* card : store().DexList->children()) {
        auto* index = card->getComponent<app::CardIndex>();
        if (card->activeSelf() && !index->InUse) return "card " + std::to_string(index->id) + " shows but is not in use";
        if (!index->InUse) continue;
        inUse.push_back(index->id);
        const std::string number = card->child(1)->getComponent<ui::Text>()->text;
        const std::string name = card->child(2)->getComponent<ui::Text>()->text;
        if (number != app::PokeDataFromJSON::numberText(index->id) || name != index->name)
            return "card " + std::to_string(index->id) + " reads " + number + " " + name;
        // The mark control: red once caught, pale else.
        const engine::Color face = card->child(app::CardList::kMarkChild)->getComponent<ui::Image>()->color;
        const bool showsCaught = face.r > 0.8f && face.g < 0.2f;
        if (showsCaught != (m.caught.count(index->id) > 0))
            return "card " + std::to_string(index->id) + (showsCaught ? " shows caught" : " does not show caught");
    }
    if (inUse != wantIds) return "the cards in use are " + ids(inUse) + ", the rules give " + ids(wantIds);

    if (m.atTop && !m.pageOpen) {
        const float offset = store().scroll->scrollOffset();
        if (offset > 0.5f) return "the list is not at its top after the change (offset " + std::to_string(offset) + ")";
        if (!want.empty()) {
            const Object& top = store().currentList.front()->object();
            if (!top.activeInHierarchy() || std::abs(top.worldRect().y - kFirstCardTop) > 1)
                return "the first listed card is not at the top of the list";
        }
    }
    if (search_->noMatch->object().activeInHierarchy() != want.empty())
        return want.empty() ? "no line says that nothing matched" : "the no-match line shows over cards";

    const ui::Dropdown& sortDrop = *query_->sortDrop;
    const bool orderShown = sortDrop.value() < static_cast<int>(sortDrop.options.size());
    const std::string shownOrder = orderShown ? sortDrop.options[sortDrop.value()] : "";
    if (shownOrder != app::orders[m.order].label) return "the order drop-down shows \"" + shownOrder + "\"";
    if (query_->filterDrop->value() != m.type) return "the filter drop-down shows " + std::to_string(query_->filterDrop->value());
    if (query_->markDrop->value() != m.markFilter)
        return "the marks drop-down shows " + std::to_string(query_->markDrop->value());
    if (text("ProgressLabel") != m.progress())
        return "the header says \"" + text("ProgressLabel") + "\", the rules give \"" + m.progress() + "\"";
    if (query_->onlySwordShield != m.swordShield)
        return std::string("the \"In Sword/Shield\" switch is ") + (query_->onlySwordShield ? "on" : "off");
    if (search_->search->text() != m.text) return "the search field holds \"" + search_->search->text() + "\"";
    const bool fieldShown = search_->search->object().getComponent<ui::CanvasGroup>()->alpha > 0;
    if (fieldShown != m.fieldShown) return m.fieldShown ? "the search field is hidden" : "the search field shows";
    if (search_->search->isFocused() != m.keyboard) return m.keyboard ? "the keyboard is closed" : "the keyboard is open";
    if (ui::events::openDropdown()) return "a drop-down list is open";

    app::DexHandler* h = page();
    if ((scenes::get("DexJSON") != nullptr) != m.pageOpen) return m.pageOpen ? "no page shows" : "a page shows";
    if (!m.pageOpen) return std::nullopt;
    if (!h) return std::string("the page has no controller");
    if (m.poke < 0 || m.poke >= static_cast<int>(want.size())) return std::string("the page shows a card the rules do not list");
    if (store().currentPoke != m.poke)
        return "currentPoke is " + std::to_string(store().currentPoke) + ", the rules give " + std::to_string(m.poke);
    if (store().outsideList() != m.outside)
        return "the page shows " + std::to_string(store().outsideList()) + " outside the list, the rules give " +
               std::to_string(m.outside);
    const Record* shownRecord = m.shownRecord();
    if (!shownRecord) return std::string("the rules give no record for the page");
    const Record& shown = *shownRecord;
    const app::PokemonData* drawn = store().shownPokemon();
    if (!drawn || drawn->id != shown.id) return "the page's monster is not " + shown.name;
    if (text("Name") != shown.name || text("Number") != app::PokeDataFromJSON::numberText(shown.id))
        return "the page reads " + text("Number") + " " + text("Name") + ", the rules give " + shown.name;
    if (h->abPanel->object().activeSelf() != m.panelOpen)
        return m.panelOpen ? "the ability panel is closed" : "the ability panel is open";
    const engine::Color caughtFace = object("MarkCaught")->getComponent<ui::Image>()->color;
    if ((caughtFace.r > 0.8f && caughtFace.g < 0.2f) != (m.caught.count(shown.id) > 0))
        return "the page's caught control does not show the mark of " + shown.name;
    if (h->panels->shown() != m.tab)
        return std::string("the page shows the panel ") + h->panels->shownTab() + ", the rules give " + tabName(m.tab);
    return std::nullopt;
}

const std::vector<ModelTest::Operation>& ModelTest::operations() {
    // Bits of real names, so that searches find something; now and then a capital, a stray
    // letter, an accent, punctuation, or a number with or without its zeros and sign.
    static const char* const kBits[] = {"a", "e", "o", "ch", "ar", "on", "mon", "z", "-", ". ", "2", "Bu", "SAUR",
                                        "ee", "qx", "#", "0", "25", "1", " ", "'", "\xC3\x89", "Mr m", "fetch'd"};
    auto pick = [](std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto tapElsewhere = [](Model& m) { m.keyboard = false; };  // a tap on another control ends the typing
    // A tap on the page while the ability panel is open lands on its shade, which closes it.
    auto onPage = [](Model& m, const std::function<void(Model&)>& act) {
        if (m.panelOpen)
            m.panelOpen = false;
        else
            act(m);
    };
    auto pressTheBackKey = [](ModelTest&, const Step&) {
        pressBack();
        return 0;
    };
    auto backKeyRule = [](Model& m, const Step&, int) {
        if (m.keyboard)
            m.keyboard = false;
        else if (m.pageOpen && m.panelOpen)
            m.panelOpen = false;
        else if (m.pageOpen)
            m.pageOpen = false;
        else if (m.fieldShown) {  // the search shown is the list's top layer
            if (!m.text.empty()) m.atTop = true;
            m.text.clear();
            m.fieldShown = false;
        } else
            m.quit = true;
    };
    static const std::vector<Operation> ops = {
        {Op::Order, "order", 4, [](const Model& m) { return m.onList(); },
         [pick](std::mt19937& r) { return Step{Op::Order, pick(r, static_cast<int>(app::orders.size()))}; },
         [](ModelTest& t, const Step& s) {
             t.tapAt(*object("SortButton"));
             chooseOption(*t.query_->sortDrop, std::string(app::orders[s.a].label));
             return 0;
         },
         [tapElsewhere](Model& m, const Step& s, int) {
             tapElsewhere(m);
             if (m.order != static_cast<std::size_t>(s.a)) m.atTop = true;
             m.order = s.a;
         }},
        {Op::Filter, "type filter", 4, [](const Model& m) { return m.onList(); },
         [pick](std::mt19937& r) { return Step{Op::Filter, pick(r, 3) == 0 ? 0 : 1 + pick(r, app::typeNameCount)}; },
         [](ModelTest& t, const Step& s) {
             t.tapAt(t.query_->filterDrop->object());
             chooseOption(*t.query_->filterDrop, s.a == 0 ? std::string("All types") : std::string(app::typeNames[s.a - 1]));
             return 0;
         },
         [tapElsewhere](Model& m, const Step& s, int) {
             tapElsewhere(m);
             if (m.type != s.a) {
                 m.atTop = true;
                 m.filterAgain();
             }
             m.type = s.a;
         }},
        {Op::SwordShield, "the \"In Sword/Shield\" switch", 3, [](const Model& m) { return m.onList(); },
         [](std::mt19937&) { return Step{Op::SwordShield}; },
         [](ModelTest& t, const Step&) {
             t.tapAt(*object("SwordShieldSwitch"));
             return 0;
         },
         [tapElsewhere](Model& m, const Step&, int) {
             tapElsewhere(m);
             m.swordShield = !m.swordShield;
             m.atTop = true;
             m.filterAgain();
         }},
        {Op::MarkFilter, "marks filter", 3, [](const Model& m) { return m.onList(); },
         [pick](std::mt19937& r) { return Step{Op::MarkFilter, pick(r, static_cast<int>(app::markFilters.size()))}; },
         [](ModelTest& t, const Step& s) {
             t.tapAt(t.query_->markDrop->object());
             chooseOption(*t.query_->markDrop, std::string(app::markFilters[s.a].label));
             return 0;
         },
         [tapElsewhere](Model& m, const Step& s, int) {
             tapElsewhere(m);
             if (m.markFilter != s.a) {
                 m.atTop = true;
                 m.filterAgain();
             }
             m.markFilter = s.a;
         }},
        // A tap on a card's mark control marks it caught, or no longer; the card stays listed.
        {Op::Mark, "mark", 6, [](const Model& m) { return m.onList() && !m.listed().empty(); },
         [pick](std::mt19937& r) { return Step{Op::Mark, pick(r, 8)}; },
         [](ModelTest&, const Step& s) {
             std::vector<Object*> cards;
             for (Object* card : cardsOnScreen())
                 if (card->child(app::CardList::kMarkChild)->worldRect().center().y < ui::kCanvasHeight - 8)
                     cards.push_back(card);
             if (cards.empty()) return -1;
             Object* card = cards[s.a % cards.size()];
             tapAt(*card->child(app::CardList::kMarkChild));
             return card->getComponent<app::CardIndex>()->id;
         },
         [tapElsewhere](Model& m, const Step&, int id) {
             if (id < 0) return;
             tapElsewhere(m);
             if (!m.caught.erase(id)) m.caught.insert(id);
         }},
        {Op::Type, "type", 6, [](const Model& m) { return m.onList(); },
         [pick](std::mt19937& r) {
             return Step{Op::Type, 0, kBits[pick(r, static_cast<int>(std::size(kBits)))]};
         },
         [](ModelTest& t, const Step& s) {
             t.focusSearch();
             input::addText(s.text);
             frame(kStepDt);
             return 0;
         },
         [](Model& m, const Step& s, int) {
             m.fieldShown = m.keyboard = true;
             m.text += s.text;
             m.atTop = true;
         }},
        {Op::Delete, "delete", 5, [](const Model& m) { return m.onList() && m.fieldShown && !m.text.empty(); },
         [pick](std::mt19937& r) { return Step{Op::Delete, 1 + pick(r, 3)}; },
         [](ModelTest& t, const Step& s) {
             t.focusSearch();
             for (int k = 0; k < s.a; ++k) input::addBackspace();
             frame(kStepDt);
             return 0;
         },
         [](Model& m, const Step& s, int) {
             m.keyboard = true;
             for (int k = 0; k < s.a && !m.text.empty(); ++k) {  // a character at a time
                 while (m.text.size() > 1 && (static_cast<unsigned char>(m.text.back()) & 0xC0) == 0x80) m.text.pop_back();
                 m.text.pop_back();
             }
             m.atTop = true;
         }},
        {Op::Clear, "close the search", 3, [](const Model& m) { return m.onList() && m.fieldShown; },
         [](std::mt19937&) { return Step{Op::Clear}; },
         [](ModelTest& t, const Step&) {
             t.tapAt(*object("SearchClose"));
             return 0;
         },
         [](Model& m, const Step&, int) {
             if (!m.text.empty()) m.atTop = true;
             m.text.clear();
             m.fieldShown = m.keyboard = false;
         }},
        {Op::Scroll, "scroll", 5, [](const Model& m) { return m.onList(); },
         [](std::mt19937& r) { return Step{Op::Scroll, std::uniform_int_distribution<int>(-4000, 6000)(r)}; },
         [](ModelTest&, const Step& s) {
             input::addScroll({360, 800}, static_cast<float>(s.a));
             frame(kStepDt);
             return 0;
         },
         [](Model& m, const Step&, int) { m.atTop = false; }},
        {Op::OpenCard, "open card", 5, [](const Model& m) { return m.onList() && !m.listed().empty(); },
         [pick](std::mt19937& r) { return Step{Op::OpenCard, pick(r, 8)}; },
         [](ModelTest&, const Step& s) {
             const auto cards = cardsOnScreen();
             if (cards.empty()) return -1;
             Object* card = cards[s.a % cards.size()];
             tapAt(*card);
             return card->getComponent<app::CardIndex>()->id;
         },
         [tapElsewhere](Model& m, const Step&, int id) {
             tapElsewhere(m);
             const auto list = m.listed();
             for (std::size_t k = 0; k < list.size(); ++k)
                 if (list[k]->id == id) {
                     m.pageOpen = true;
                     m.poke = static_cast<int>(k);
                     m.outside = 0;
                     m.panelOpen = false;
                     m.tab = tabOf(app::AboutPanel::kTab);  // a page opens on About
                 }
         }},
        // The page's caught control marks the monster shown, or no longer (the ability panel's
        // card covers it while it is open).
        {Op::PageMark, "caught on the page", 3, [](const Model& m) { return m.pageOpen && !m.panelOpen; },
         [](std::mt19937&) { return Step{Op::PageMark}; },
         [](ModelTest&, const Step&) {
             tapAt(*object("MarkCaught"));
             return 0;
         },
         [](Model& m, const Step&, int) {
             const int id = m.listed()[m.poke]->id;
             if (!m.caught.erase(id)) m.caught.insert(id);
         }},
        {Op::Next, "Next", 5, [](const Model& m) { return m.pageOpen; },
         [](std::mt19937&) { return Step{Op::Next}; },
         [](ModelTest&, const Step&) {
             tapAt(*object("Next"));
             return 0;
         },
         [onPage](Model& m, const Step&, int) {
             onPage(m, [](Model& model) {
                 if (model.outside != 0) return model.walkNational(1);
                 model.poke = (model.poke + 1) % static_cast<int>(model.listed().size());
             });
         }},
        {Op::Back, "Back", 5, [](const Model& m) { return m.pageOpen; },
         [](std::mt19937&) { return Step{Op::Back}; },
         [](ModelTest&, const Step&) {
             tapAt(*object("Back"));
             return 0;
         },
         [onPage](Model& m, const Step&, int) {
             onPage(m, [](Model& model) {
                 if (model.outside != 0) return model.walkNational(-1);
                 const int n = static_cast<int>(model.listed().size());
                 model.poke = (model.poke + n - 1) % n;
             });
         }},
        {Op::Ability, "ability panel", 2, [](const Model& m) { return m.pageOpen && !m.panelOpen && m.tab == tabOf(app::AboutPanel::kTab); },
         [](std::mt19937&) { return Step{Op::Ability}; },
         [](ModelTest&, const Step&) {
             if (Object* button = object("Ability0")) tapAt(*button);
             return 0;
         },
         [](Model& m, const Step&, int) { m.panelOpen = m.shownRecord()->abilities > 0; }},
        {Op::Tab, "tab", 4, [](const Model& m) { return m.pageOpen; },
         [pick](std::mt19937& r) { return Step{Op::Tab, pick(r, tabCount())}; },
         [](ModelTest&, const Step& s) {
             tapAt(*object(std::string("Tab") + tabName(s.a)));
             return 0;
         },
         [onPage](Model& m, const Step& s, int) { onPage(m, [&s](Model& model) { model.tab = s.a; }); }},
        // A member of the chain in view (a species, not a form): its listed card when the list
        // shows it, else its page outside the list.
        {Op::ChainMember, "evolution member", 4, [](const Model& m) {
             return m.pageOpen && !m.panelOpen && m.tab == tabOf(app::EvolutionPanel::kTab);
         },
         [pick](std::mt19937& r) { return Step{Op::ChainMember, pick(r, 9)}; },
         [](ModelTest&, const Step& s) {
             app::EvolutionPanel& p = *page()->panels->panel<app::EvolutionPanel>();
             const Rect view = p.chainScroll->viewportObject().worldRect();
             std::vector<int> inView;
             for (int k = 0; k < static_cast<int>(p.drawnMembers().size()); ++k)
                 if (view.contains(p.members[k]->worldRect().center()) && p.drawnMembers()[k].pokemon == 0)
                     inView.push_back(k);
             if (inView.empty()) return -1;
             const int k = inView[s.a % inView.size()];
             const app::EvolutionPanel::Member member = p.drawnMembers()[k];
             tapAt(*p.members[k]);
             return member.marked ? -1 : member.species;
         },
         [](Model& m, const Step&, int species) {
             if (species < 0) return;
             const auto list = m.listed();
             m.outside = species;
             for (std::size_t k = 0; k < list.size(); ++k)
                 if (list[k]->id == species) {
                     m.poke = static_cast<int>(k);
                     m.outside = 0;
                 }
         }},
        {Op::Leave, "back to the list", 3, [](const Model& m) { return m.pageOpen; },
         [](std::mt19937&) { return Step{Op::Leave}; },
         [](ModelTest&, const Step&) {
             tapAt(*object("BackToList"));
             return 0;
         },
         [onPage](Model& m, const Step&, int) { onPage(m, [](Model& model) { model.pageOpen = false; }); }},
        // The back key is drawn more often where it closes something than where it quits.
        {Op::BackKey, "back key", 3, [](const Model& m) { return m.pageOpen || m.keyboard; },
         [](std::mt19937&) { return Step{Op::BackKey}; }, pressTheBackKey, backKeyRule},
        {Op::BackKey, "back key", 1, [](const Model& m) { return m.onList() && !m.keyboard; },
         [](std::mt19937&) { return Step{Op::BackKey}; }, pressTheBackKey, backKeyRule},
        {Op::DropDownBack, "open the type filter, back key", 1, [](const Model& m) { return m.onList(); },
         [](std::mt19937&) { return Step{Op::DropDownBack}; },
         [](ModelTest& t, const Step&) {
             t.tapAt(t.query_->filterDrop->object());
             pressBack();
             return 0;
         },
         [tapElsewhere](Model& m, const Step&, int) { tapElsewhere(m); }},
    };
    return ops;
}

// The sanitizer build runs everything many times slower; fewer sequences keep it in step
// with the other tests there, and the plain build runs them all.
constexpr bool underSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}
constexpr int kRuns = underSanitizers() ? 3 : 8;

int fromEnvironment(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Every row of the order table in turn, over every record, over one type's records with a
// text, then with the "In Sword/Shield" switch on: the list and the drop-down follow the model
// at each step. The random sequences draw the rows too; this walks each one for certain.
TEST_F(ModelTest, EveryOrderRowFollowsTheRule) {
    const auto step = [](Op op, int a = 0, std::string text = {}) {
        Step s(op, a, std::move(text));
        for (std::size_t k = 0; k < operations().size(); ++k)
            if (operations()[k].op == op) s.row = k;
        return s;
    };
    std::vector<Step> steps;
    for (int row = 0; row < static_cast<int>(app::orders.size()); ++row) steps.push_back(step(Op::Order, row));
    steps.push_back(step(Op::Filter, 1 + static_cast<int>(app::TypeName::fire)));
    steps.push_back(step(Op::Type, 0, "ar"));
    for (int row = static_cast<int>(app::orders.size()) - 1; row >= 0; --row) steps.push_back(step(Op::Order, row));
    steps.push_back(step(Op::SwordShield));
    for (int row = 0; row < static_cast<int>(app::orders.size()); ++row) steps.push_back(step(Op::Order, row));
    Model m = freshModel();
    if (auto failure = run(steps, m)) {
        ADD_FAILURE() << "after step " << failure->step + 1 << " (" << describe(steps[failure->step])
                      << "): " << failure->message;
    }
    EXPECT_EQ(m.order, app::orders.size() - 1);
    EXPECT_TRUE(m.swordShield);
    EXPECT_EQ(m.text, "ar");
}

TEST_F(ModelTest, TheListAndThePageFollowTheRulesThroughRandomSequences) {
    const int runs = fromEnvironment("GALARDEX_MODEL_RUNS", kRuns);
    const int count = fromEnvironment("GALARDEX_MODEL_STEPS", 400);
    const int onlySeed = fromEnvironment("GALARDEX_MODEL_SEED", -1);
    int steps = 0;
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = onlySeed >= 0 ? static_cast<unsigned>(onlySeed) : 1000u + static_cast<unsigned>(run);
        if (run > 0) restart();
        std::optional<Failure> failure;
        std::vector<Step> drawn = draw(seed, count, failure);
        steps += static_cast<int>(drawn.size());
        if (failure) {
            std::string message = failure->message;
            std::vector<Step> failing(drawn.begin(), drawn.begin() + failure->step + 1);
            const std::vector<Step> shortest = shrink(failing, message);
            std::ostringstream report;
            report << "seed " << seed << " (GALARDEX_MODEL_SEED=" << seed << "): " << message << "\n"
                   << "after " << shortest.size() << " steps (of " << failing.size() << " drawn):\n";
            for (std::size_t k = 0; k < shortest.size(); ++k) report << "  " << k + 1 << ". " << describe(shortest[k]) << "\n";
            ADD_FAILURE() << report.str();
            return;
        }
        if (onlySeed >= 0) break;
    }
    RecordProperty("steps", steps);
}

}  // namespace
}  // namespace dextest
