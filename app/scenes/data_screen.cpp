/*
 * Builds the screen where a player manages collections and moves their data to and from files, and
 * carries out its taps. buildDataScreen creates the controls, stores pointers to them in one
 * DataScreen component and ties the buttons to its methods. Changes go to the user store, whose
 * revision number tells update when the collection rows need drawing again. An import takes two
 * steps: check reads a file, keeps its content in pending_ and reports what each mode would
 * change, then apply carries out the chosen one. Results and refusals are told in the line of text
 * that say writes.
 */
#include "app/scenes/data_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/collection/transfer.h"
#include "app/list/query_dex.h"
#include "app/store/poke_data_from_json.h"
#include "app/widgets/widgets.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/user_data.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;
namespace fs = std::filesystem;

// Also fixes the layout: the controls below the rows are placed from this number.
constexpr int kRows = 5;   // collections shown
constexpr int kFiles = 4;  // files offered for an import

// Falls back to the working directory when HOME is unset or empty.
std::string homeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : ".";
}

// The screen's state and its controls.
class DataScreen : public ComponentOf<DataScreen> {
public:
    PokeDataFromJSON* store = nullptr;
    Object* screen = nullptr;
    std::array<ui::Button*, kRows> rows{};
    std::array<ui::Button*, kFiles> files{};
    ui::InputField* name = nullptr;
    ui::InputField* path = nullptr;
    ui::Text* said = nullptr;
    Object* confirm = nullptr;  // Merge and Replace, while an import waits for them

    const char* typeName() const override { return "DataScreen"; }
    template <class F>
    void fields(F& f) {
        f.ref("store", store);
        f.ref("screen", screen);
        for (auto*& r : rows) f.ref("rows", r);
        for (auto*& b : files) f.ref("files", b);
        f.ref("name", name);
        f.ref("path", path);
        f.ref("said", said);
        f.ref("confirm", confirm);
        f.fresh(drawn_);
        f.fresh(pending_);
        f.fresh(found_);
    }

    // Null without a store or without the player's data. The methods that change data check this
    // first, and recordOf relies on that check because it uses store directly.
    collection::Store* user() const { return store ? store->userStore() : nullptr; }

    void open() {
        if (!screen) return;
        screen->setActive(true);
        // Offers a default only for an empty field, so a path typed earlier is still there when
        // the screen opens again.
        if (path && path->text().empty()) path->setText(homeDir() + "/galardex-export.json");
        say("");
        // An import checked during an earlier visit is dropped; it has to be checked again before
        // it can be applied.
        pending_.reset();
        if (confirm) confirm->setActive(false);
        findFiles();
        // Sets a revision the store is not expected to have, so the next update draws the rows
        // even if no data changed.
        drawn_ = ~std::uint64_t(0);
    }
    void close() {
        // Ends text entry before the fields are hidden, so that neither stays active on a closed
        // screen.
        if (name) name->deactivateInputField();
        if (path) path->deactivateInputField();
        if (screen) screen->setActive(false);
    }

    void update() override {
        collection::Store* u = user();
        // Does nothing while the screen is closed or the data is unchanged. The methods below
        // therefore change the store and leave the redrawing of the rows to this check.
        if (!u || !screen || !screen->activeSelf() || u->revision() == drawn_) return;
        drawn_ = u->revision();
        const auto& all = u->data().collections;
        for (int k = 0; k < kRows; ++k) {
            ui::Button* b = rows[k];
            if (!b) continue;
            // Rows beyond the number of collections are hidden; collections beyond the last row
            // are not listed.
            const bool used = k < static_cast<int>(all.size());
            b->object().setActive(used);
            if (!used) continue;
            const collection::Collection& c = all[k];
            int caught = 0;
            // Counts only marks with caught set; a mark can exist without it.
            for (const auto& entry : c.marks) caught += entry.second.caught ? 1 : 0;
            const bool current = c.id == u->data().current;
            if (auto* face = b->object().getComponent<ui::Image>()) face->color = current ? kInk : kSoft;
            // Relies on the name label being the row's first child, as buildDataScreen makes it.
            if (auto* t = b->object().child(0)->getComponent<ui::Text>()) {
                t->text = c.name + "  \u00B7  " + std::to_string(caught) + " caught";
                t->color = current ? Color::white() : kInk;
            }
        }
    }

    void choose(int row) {
        collection::Store* u = user();
        // Ignores a tap on a row that no longer has a collection behind it.
        if (!u || row >= static_cast<int>(u->data().collections.size())) return;
        u->chooseCollection(u->data().collections[row].id);
        refilter();
    }
    void add() {
        collection::Store* u = user();
        const std::string n = name ? name->text() : "";
        if (!u || n.empty()) return say("Type a name for the new collection first.");
        // Names are compared exactly, so two that differ only in case count as different.
        for (const auto& c : u->data().collections)
            if (c.name == n) return say("A collection is named \u201C" + n + "\u201D already.");
        // The new collection becomes the current one at once, so marks made next go into it.
        u->chooseCollection(u->addCollection(n));
        // The name field is known to exist here: without it n would be empty and the method would
        // have returned.
        name->setText("");
        refilter();
    }
    void rename() {
        collection::Store* u = user();
        const std::string n = name ? name->text() : "";
        if (!u || n.empty()) return say("Type the new name first.");
        // Acts on the current collection, not on one picked by its typed name.
        u->renameCollection(u->data().current, n);
        name->setText("");
    }
    void remove() {
        collection::Store* u = user();
        if (!u || !u->current()) return;
        // The name is copied first because the collection it belongs to is gone by the time the
        // message is built.
        const std::string gone = u->current()->name;
        u->removeCollection(u->data().current);
        say("\u201C" + gone + "\u201D and its marks are gone.");
        refilter();
    }

    void exportTo(bool csv) {
        collection::Store* u = user();
        if (!u || !path) return;
        std::string file = path->text();
        const std::string want = csv ? ".csv" : ".json";
        const auto dot = file.rfind('.');
        // Makes the ending fit the format. A dot counts as an extension only if no slash follows
        // it: for CSV, "/a/dex.json" becomes "/a/dex.csv", while "/a.b/dex" has its only dot in a
        // folder name and becomes "/a.b/dex.csv".
        if (dot == std::string::npos || file.find('/', dot) != std::string::npos)
            file += want;
        else
            file = file.substr(0, dot) + want;
        // Shows the path really used, which may differ from the one typed.
        path->setText(file);
        const std::string text = csv ? collection::exportCsv(u->data(),
                                                             [this](int id) {
                                                                 // An id without a record gives an empty string, so
                                                                 // the export goes on rather than stopping at it.
                                                                 const PokemonData* p = recordOf(id);
                                                                 return p ? p->N : std::string();
                                                             })
                                     : collection::exportJson(u->data(), static_cast<std::int64_t>(std::time(nullptr)));
        // A failed write ends here with the reason, before anything is logged or reported as
        // written.
        if (const Status written = files::writeWhole(file, text); !written.ok())
            return say("Cannot write " + fs::path(file).filename().string() + ": " + written.message());
        log::info("Exported the player's data to " + file);
        say("Written to " + fs::path(file).filename().string() + " in " + fs::path(file).parent_path().string());
        // Searches again so that the new file can appear among the import buttons.
        findFiles();
    }

    // Reads the file and says what an import would change; Merge or Replace then do it.
    void check() {
        collection::Store* u = user();
        if (!u || !path) return;
        // Clears the earlier import before reading, so a file that fails the check cannot leave
        // Merge and Replace offering the previous one.
        pending_.reset();
        if (confirm) confirm->setActive(false);
        // The cap limits how much is read, so a huge file picked by mistake is not loaded whole.
        const Result<std::string> read = files::readRegular(path->text(), collection::kImportCap);
        if (!read.ok()) return say("Cannot read " + fs::path(path->text()).filename().string() + ": " + read.message());
        collection::UserData incoming;
        // The callback tells the reader which ids this store knows, as a monster or as a form. An
        // error ends the check with the player's data untouched.
        if (auto e = collection::readImport(
                *read, [this](int id) { return recordOf(id) != nullptr; }, incoming))
            return say("Nothing changed: " + e->text());
        // Both plans are made only for their summaries and then dropped; nothing is submitted
        // here.
        const collection::ImportPlan merge = collection::planImport(u->data(), incoming, collection::ImportMode::Merge);
        const collection::ImportPlan replace =
            collection::planImport(u->data(), incoming, collection::ImportMode::Replace);
        say("Merge: " + merge.summary() + ".\nReplace: " + replace.summary() + ".");
        // Moved only after both plans have been made from it. From here on pending_ holds a value
        // and apply can run.
        pending_ = std::move(incoming);
        if (confirm) confirm->setActive(true);
    }
    void apply(collection::ImportMode mode) {
        collection::Store* u = user();
        if (!u || !pending_) return;
        // Planned afresh rather than kept from check, because the collections may have been
        // changed while the choice was open.
        collection::ImportPlan plan = collection::planImport(u->data(), *pending_, mode);
        // Taken before the plan's changes are moved into the store.
        const std::string summary = plan.summary();
        u->submit(std::move(plan.changes));
        // Uses the import up, so a second tap on either button finds nothing to apply.
        pending_.reset();
        if (confirm) confirm->setActive(false);
        log::info("Imported " + path->text() + ": " + summary);
        say((mode == collection::ImportMode::Merge ? "Merged: " : "Replaced: ") + summary + ".");
        // The import may have changed the marks that a filtered list was built from.
        refilter();
    }
    void pickFile(int k) {
        // Found files share their index with the buttons, so button k stands for found_[k].
        if (path && k < static_cast<int>(found_.size())) path->setText(found_[k]);
        // Picking a file runs the check at once, but the data changes only after Merge or Replace.
        check();
    }

private:
    // A monster's or a form's record, as marks name them.
    const PokemonData* recordOf(int id) const {
        // Monsters are looked up first, so an id found in both would give the monster. Null means
        // the id is unknown.
        const PokemonData* p = store->findPokemon(id);
        return p ? p : store->findForm(id);
    }
    void say(const std::string& text) {
        if (said) said->text = text;
    }
    // A mark filter shows the marks of the collection now shown.
    void refilter() {
        // Setting the same filter again makes the list rebuild from the current collection.
        // Without a mark filter the list does not depend on the marks, so it is left alone.
        if (auto* query = store ? store->order : nullptr)
            if (query->markFilter != MarkFilter::All) query->FilterByMark(static_cast<int>(query->markFilter));
    }
    // The exports a player keeps: in the data folder and the home folder, newest first.
    void findFiles() {
        found_.clear();
        std::vector<std::pair<fs::file_time_type, std::string>> seen;
        std::vector<std::string> dirs = {userdata::dir()};
        std::error_code same;
        // When both paths name the same folder it is searched once, or its files would be offered
        // twice. If the comparison fails, for example because a folder is missing, the home folder
        // is still added.
        if (!fs::equivalent(userdata::dir(), homeDir(), same)) dirs.push_back(homeDir());
        for (const std::string& dir : dirs) {
            std::error_code ec;
            // A folder that cannot be opened sets ec and is passed over without an exception. The
            // search does not go into subfolders.
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path& p = it->path();
                // Endings are compared exactly, so "dex.JSON" is not offered. The regular file
                // test leaves out a folder that happens to have such a name.
                if ((p.extension() == ".json" || p.extension() == ".csv") && it->is_regular_file(ec))
                    seen.emplace_back(it->last_write_time(ec), p.string());
            }
        }
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // The list is sorted by now, so with six exports the four newest are kept and the two
        // oldest dropped.
        for (const auto& s : seen)
            if (found_.size() < kFiles) found_.push_back(s.second);
        for (int k = 0; k < kFiles; ++k) {
            ui::Button* b = files[k];
            if (!b) continue;
            // Buttons without a file are hidden, including those that showed one before this
            // search.
            const bool used = k < static_cast<int>(found_.size());
            b->object().setActive(used);
            if (used)
                if (auto* t = b->object().child(0)->getComponent<ui::Text>())
                    t->text = fs::path(found_[k]).filename().string();
        }
    }

    // The store revision the rows were last drawn from; all bits set means that they must be drawn
    // again.
    std::uint64_t drawn_ = ~std::uint64_t(0);
    // Holds an import that passed the check and waits for Merge or Replace; empty at other times.
    std::optional<collection::UserData> pending_;
    std::vector<std::string> found_;
};

// Makes a text field from a rounded panel with two labels on it, one for the hint and one for the
// typed text. Both are inset by 18 on each side, hence the width less 36.
ui::InputField* field(Scene& scene, Object* parent, const char* name, Vec2 at, Vec2 size, const char* hint) {
    Object* o =
        &panel(scene, {.name = name, .parent = parent, .at = at, .size = size, .color = kSoft, .radius = 18})->object();
    auto* f = o->addComponent<ui::InputField>();
    f->placeholder = label(scene, {.name = "Hint",
                                   .parent = o,
                                   .text = hint,
                                   .at = {18, 0},
                                   .size = {size.x - 36, size.y},
                                   .font = 24,
                                   .color = kMuted});
    // A path may be long: it wraps before it shrinks.
    f->textComponent = label(scene, {.name = "Text",
                                     .parent = o,
                                     .at = {18, 4},
                                     .size = {size.x - 36, size.y - 8},
                                     .font = 24,
                                     .wrap = true,
                                     .minFont = 13});
    return f;
}

// Makes a button 60 high with a radius of 30, half its height, so its ends are fully round. The
// dark form sets off the main actions, such as the exports and Merge.
ui::Button* action(Scene& scene, Object* parent, const char* name, const char* text, Vec2 at, float w,
                   bool dark = false) {
    return button(scene, {.name = name,
                          .parent = parent,
                          .at = at,
                          .size = {w, 60},
                          .color = dark ? kInk : kSoft,
                          .radius = 30,
                          .text = text,
                          .font = 22,
                          .textColor = dark ? Color::white() : kInk});
}

}  // namespace

void buildDataScreen(Scene& scene, Object* canvas, Object* opener, PokeDataFromJSON* store) {
    // The shade covers the whole canvas and is the parent of the card, so switching this one
    // object shows or hides the entire screen, and a tap beside the card closes it.
    auto* shade = button(scene, {.name = "DataScreen",
                                 .parent = canvas,
                                 .size = {ui::kCanvasWidth, ui::kCanvasHeight},
                                 .color = hex(0x0B0F1A, 0.55f)});
    // The component sits on the canvas, not on the shade it hides, so it is not switched off
    // together with the screen.
    auto* screen = canvas->addComponent<DataScreen>();
    screen->store = store;
    screen->screen = &shade->object();
    // The listeners keep a plain pointer to the component, so it has to live as long as the
    // buttons do.
    shade->onClick.addListener([screen] { screen->close(); });
    constexpr float cardW = ui::kCanvasWidth - 48, inner = cardW - 64;
    Object* card = &panel(scene, {.name = "DataCard",
                                  .parent = &shade->object(),
                                  .at = {24, 120},
                                  .size = {cardW, 1100},
                                  .radius = 32,
                                  .catchesTaps = true})
                        ->object();
    card->addComponent<ui::Button>();  // taps on the card keep it open
    label(scene, {.name = "DataTitle",
                  .parent = card,
                  .text = "Your collections",
                  .at = {32, 20},
                  .size = {inner - 80, 56},
                  .font = 36,
                  .bold = true});
    auto* closeButton = button(scene, {.name = "DataClose",
                                       .parent = card,
                                       .at = {cardW - 96, 16},
                                       .size = {64, 64},
                                       .color = kSoft,
                                       .radius = 32,
                                       .text = "\u2715",
                                       .font = 26,
                                       .textColor = kInk});
    closeButton->onClick.addListener([screen] { screen->close(); });
    for (int k = 0; k < kRows; ++k) {
        // Rows are 60 high and start 70 apart, at 92, 162, 232, 302 and 372, which leaves gaps of
        // 10.
        auto* row = button(scene, {.name = "CollectionRow",
                                   .parent = card,
                                   .at = {32, 92 + 70.0f * k},
                                   .size = {inner, 60},
                                   .color = kSoft,
                                   .radius = 18});
        // Made without text, which update fills in. A long name may wrap and shrink to size 12 to
        // stay inside its row.
        label(scene, {.name = "CollectionName",
                      .parent = &row->object(),
                      .at = {20, 4},
                      .size = {inner - 40, 52},
                      .font = 24,
                      .bold = true,
                      .wrap = true,
                      .minFont = 12});
        // The index is captured by value, so each row keeps its own number after the loop has
        // moved on.
        row->onClick.addListener([screen, k] { screen->choose(k); });
        screen->rows[k] = row;
    }
    // Works out to 92 + 350 + 6 = 448, just below the last row. It follows kRows, but the card's
    // height does not, so more rows would need a taller card.
    constexpr float nameY = 92 + 70 * kRows + 6;
    screen->name = field(scene, card, "CollectionNameField", {32, nameY}, {inner, 60}, "A name for a collection");
    // Three buttons and two gaps of 12 fill the inner width; hence the left edges at 32, 44 +
    // third and 56 + 2 * third.
    const float third = (inner - 24) / 3;
    action(scene, card, "AddCollection", "New", {32, nameY + 72}, third)->onClick.addListener([screen] {
        screen->add();
    });
    action(scene, card, "RenameCollection", "Rename", {44 + third, nameY + 72}, third)->onClick.addListener([screen] {
        screen->rename();
    });
    action(scene, card, "RemoveCollection", "Remove", {56 + 2 * third, nameY + 72}, third)
        ->onClick.addListener([screen] { screen->remove(); });

    // 448 + 164 = 612; the controls of the lower half are placed from here.
    constexpr float fileY = nameY + 164;
    label(scene, {.name = "TransferTitle",
                  .parent = card,
                  .text = "Export and import",
                  .at = {32, fileY},
                  .size = {inner, 44},
                  .font = 28,
                  .bold = true});
    screen->path = field(scene, card, "PathField", {32, fileY + 52}, {inner, 76}, "A file: /home/you/galardex.json");
    action(scene, card, "ExportJson", "Export JSON", {32, fileY + 140}, third, true)->onClick.addListener([screen] {
        screen->exportTo(false);
    });
    action(scene, card, "ExportCsv", "Export CSV", {44 + third, fileY + 140}, third, true)
        ->onClick.addListener([screen] { screen->exportTo(true); });
    action(scene, card, "CheckImport", "Import\u2026", {56 + 2 * third, fileY + 140}, third)
        ->onClick.addListener([screen] { screen->check(); });
    const float half = (inner - 12) / 2;
    // Lays the files out two to a line: k % 2 picks the column and k / 2, a whole number, the
    // line. Button 3 goes in the right column of the second line, at a height of 612 + 212 + 56 =
    // 880.
    for (int k = 0; k < kFiles; ++k) {
        auto* b = button(scene, {.name = "FoundFile",
                                 .parent = card,
                                 .at = {32 + (k % 2) * (half + 12), fileY + 212 + 56.0f * (k / 2)},
                                 .size = {half, 48},
                                 .color = kPaper,
                                 .radius = 14});
        label(scene, {.name = "FoundFileName",
                      .parent = &b->object(),
                      .at = {14, 0},
                      .size = {half - 28, 48},
                      .font = 18,
                      .color = kInk,
                      .minFont = 12});
        b->onClick.addListener([screen, k] { screen->pickFile(k); });
        // Hidden until findFiles has a file for it, which happens when the screen is opened.
        b->object().setActive(false);
        screen->files[k] = b;
    }
    // Starts at 936, below the file buttons that end at 928, and has room for the two-line summary
    // that check writes.
    screen->said = label(scene, {.name = "DataSaid",
                                 .parent = card,
                                 .at = {32, fileY + 324},
                                 .size = {inner, 88},
                                 .font = 20,
                                 .color = kMuted,
                                 .wrap = true,
                                 .minFont = 13});
    // One box holds both choices, so check and apply show or hide them with a single call. It ends
    // at 612 + 420 + 60 = 1092, just inside the card's height of 1100.
    Object* confirm =
        box(scene, {.name = "ImportChoice", .parent = card, .at = {32, fileY + 420}, .size = {inner, 60}});
    action(scene, confirm, "ImportMerge", "Merge", {0, 0}, half, true)->onClick.addListener([screen] {
        screen->apply(collection::ImportMode::Merge);
    });
    action(scene, confirm, "ImportReplace", "Replace", {half + 12, 0}, half)->onClick.addListener([screen] {
        screen->apply(collection::ImportMode::Replace);
    });
    // The choice stays hidden until a check has succeeded.
    confirm->setActive(false);
    screen->confirm = confirm;
    // The screen is built closed and waits for open to show it.
    shade->object().setActive(false);
    // An opener that is null or has no button is passed over; the screen is still built, but
    // nothing here opens it.
    if (auto* b = opener ? opener->getComponent<ui::Button>() : nullptr)
        b->onClick.addListener([screen] { screen->open(); });
}

}  // namespace app
