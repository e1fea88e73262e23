/*
 * Turns a monster's encounter records into text rows and shows them as cards under three game
 * sections. draw() computes the rows and the note at once but marks the cards stale; bind() then
 * lays them out, straight away if the panel is active, else from update(). Cards are copies of one
 * hidden template and are reused from monster to monster, so bind() must also hide those left
 * over.
 */
#include "app/entry/where_panel.h"

#include "app/entry/panel_drawing.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

using namespace engine;
using namespace app::drawing;
using namespace app::widgets;

namespace {

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
constexpr float kInner = kWidth - 2 * kSide;  // a panel's width inside its margins

constexpr const char* kGames[] = {language::marked("Sword and Shield"), language::marked("The Isle of Armor"),
                                  language::marked("The Crown Tundra")};

// Skips empty parts, so a missing chance or an encounter without conditions leaves no stray
// separator: "A", "" and "B" with ", " give "A, B".
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += between;
        out += p;
    }
    return out;
}

}  // namespace

// The first match wins: a mask with bits of both the base game and an expansion counts as the base
// game. A mask with none of the four bits tested falls to 2.
int gameOf(int versions) {
    if (versions & (kSword | kShield)) return 0;
    if (versions & (kIsleOfArmorSword | kIsleOfArmorShield)) return 1;
    return 2;
}

std::vector<WhereRow> whereRows(const DexExtras& extras, const PokemonExtra& pokemon) {
    std::vector<WhereRow> rows;
    for (const Encounter& e : readEncounters(pokemon.en)) {
        WhereRow row;
        row.game = gameOf(e.v);
        const std::string levels = e.lo == e.hi ? std::to_string(e.lo) : std::to_string(e.lo) + "\u2013" + std::to_string(e.hi);
        // With lo 13, hi 15 and c 30 the title reads as the method, then "Lv. 13–15", then "30%",
        // with dots between. Equal bounds give a single level, and a chance of 0 is left out.
        row.title = joined({std::string(extras.methodName(e.m)), language::format(language::tr("Lv. %s"), levels),
                            e.c > 0 ? std::to_string(e.c) + "%" : std::string()},
                           " \u00B7 ");
        std::vector<std::string> places;
        for (int area : e.a) places.push_back(std::string(extras.areaName(area)));
        std::vector<std::string> lines{joined(places, ", ")};
        // A version of the pair alone: the other does not have it there.
        const int pair = row.game == 0 ? e.v & 3 : row.game == 1 ? (e.v >> 2) & 3 : (e.v >> 4) & 3;
        // The two bits of the row's own game are moved down to 1 for Sword and 2 for Shield. In
        // game 1 a mask of 8 gives (8 >> 2) & 3 = 2, Shield alone; 12 gives 3, both, and no line
        // is added.
        if (pair == 1) lines.push_back(language::tr("Sword only"));
        if (pair == 2) lines.push_back(language::tr("Shield only"));
        std::vector<std::string> conditions;
        // The inner lists are alternatives and the outer list joins them: [[a, b], [c]] reads "a /
        // b; c".
        for (const auto& list : e.k) {
            std::vector<std::string> any;
            for (int value : list) any.push_back(std::string(extras.conditionName(value)));
            conditions.push_back(joined(any, " / "));
        }
        lines.push_back(joined(conditions, "; "));
        row.body = joined(lines, "\n");
        rows.push_back(std::move(row));
    }
    return rows;
}

// The order of the tests matters: without loaded extras nothing can be said about the games, and a
// monster outside them must not be called merely absent from the wild.
std::string whereNote(const ShownMonster& monster, bool anyRow) {
    const DexExtras& extras = monster.records.extras;
    if (!extras.loaded()) return language::tr("Where it is met has not been read");
    if (!extras.inGames(monster.shown.id, monster.species.id)) return language::tr("Not in Sword/Shield");
    if (anyRow) return {};
    // Met nowhere: it comes by evolving, from the first member of its chain.
    if (const EvolutionChain* chain = extras.chainFor(monster.shown.id, monster.species.id))
        for (const ChainMember& m : chain->m)
            if (m.s == monster.species.id && m.f >= 0) {
                const ChainMember& first = chain->m.front();
                // The first member's form is tried before its species; if neither record is found,
                // the species number stands in for the name.
                const PokemonData* from = first.p != 0 ? monster.records.findForm(first.p) : nullptr;
                if (!from) from = monster.records.findPokemon(first.s);
                return language::format(language::tr("Not found in the wild: evolve it from %s."),
                                        from ? from->N : std::to_string(first.s));
            }
    return language::tr("Not found in the wild.");
}

PagePanel* WherePanel::build(const PageBuild& b) {
    Scene& scene = b.scene;
    Object* o = b.section("Where", msg("Where to catch"));
    auto* p = o->addComponent<WherePanel>();
    const ScrollView view = scrollView(scene, {.name = "WhereView",
                                               .parent = o,
                                               .at = {0, 72},
                                               .size = {kWidth, kPanelHeight - 84},
                                               .content = "WhereContent",
                                               .contentX = kSide,
                                               .step = 120,
                                               .topWhenShown = true});
    p->scroll = view.scroll;
    p->content = view.content;
    // The column stacks the note and the sections, so hidden sections and a changing number of
    // cards need no positions set by hand.
    column(view.content, {.spacing = 18, .paddingBottom = 12, .controlWidth = true, .alignCenter = false, .fit = true});
    p->note = label(scene, {.name = "WhereNote",
                            .parent = view.content,
                            .size = {kInner, 40},
                            .font = 22,
                            .color = kMuted,
                            .align = TextAlign::TopLeft,
                            .wrap = true,
                            .fitHeight = true});
    for (int g = 0; g < 3; ++g) {
        Object* section = box(scene, {.name = "WhereGame" + std::to_string(g), .parent = view.content, .size = {kInner, 40}});
        column(section, {.spacing = 8, .controlWidth = true, .alignCenter = false, .fit = true});
        label(scene, {.name = "WhereGameTitle",
                      .parent = section,
                      .text = msg(kGames[g]),
                      .size = {kInner, 36},
                      .font = 24,
                      .bold = true,
                      .minFont = 16});
        // Stays hidden until bind() puts a row in it.
        section->setActive(false);
        p->sections[g] = section;
    }
    // The template hangs on the panel's root, not in the scrolled content, so it is never counted
    // among a section's cards. Its children must stay title first, body second: bind() fills them
    // by index.
    Object* row = &panel(scene, {.name = "WhereRow", .parent = o, .size = {kInner, 80}, .color = kSoft, .radius = 18})
                       ->object();
    column(row, {.spacing = 4,
                 .paddingTop = 10,
                 .paddingBottom = 12,
                 .paddingLeft = 16,
                 .paddingRight = 16,
                 .controlWidth = true,
                 .alignCenter = false,
                 .fit = true});
    label(scene, {.name = "WhereRowTitle",
                  .parent = row,
                  .size = {kInner - 32, 30},
                  .font = 20,
                  .align = TextAlign::TopLeft,
                  .bold = true,
                  .wrap = true,
                  .fitHeight = true});
    label(scene, {.name = "WhereRowBody",
                  .parent = row,
                  .size = {kInner - 32, 28},
                  .font = 18,
                  .color = kMuted,
                  .align = TextAlign::TopLeft,
                  .wrap = true,
                  .fitHeight = true});
    row->setActive(false);
    p->rowTemplate = row;
    return p;
}

void WherePanel::draw(const ShownMonster& monster) {
    // Cleared first, so a monster with no record, or one outside the games, does not keep the rows
    // of the one before.
    rows_.clear();
    if (const PokemonExtra* p = monster.records.extras.pokemon(monster.shown.id))
        if (monster.records.extras.inGames(monster.shown.id, monster.species.id))
            rows_ = whereRows(monster.records.extras, *p);
    setNote(note, whereNote(monster, !rows_.empty()));
    // Must be reset even when the panel is hidden: it is what makes update() bind the new rows
    // later.
    bound_ = false;
    if (object().activeInHierarchy()) bind();
}

// The rows are laid out only where they show: a page walked with another panel open binds
// none of them.
void WherePanel::update() {
    if (!bound_) bind();
}

void WherePanel::bind() {
    bound_ = true;
    std::array<int, 3> used{};
    for (const WhereRow& row : rows_) {
        Object* section = sections[row.game];
        if (!section || !rowTemplate) continue;
        // The section's children: its header, then its row cards.
        const int at = ++used[row.game];
        // A card of an earlier monster is refilled if there is one at this place, else the
        // template is copied into the section.
        Object* card = at < section->childCount() ? section->child(at) : instantiate(*rowTemplate, section);
        setText(labelOf(card, 0), row.title);
        setText(labelOf(card, 1), row.body);
        // Needed for both kinds of card: a copy comes from an inactive template, and a reused one
        // may have been hidden by an earlier bind.
        card->setActive(true);
    }
    for (int g = 0; g < 3; ++g) {
        Object* section = sections[g];
        if (!section) continue;
        section->setActive(used[g] > 0);
        // With a header and three cards but two rows, used is 2 and the loop starts at 3, hiding
        // the last card. The cards stay in the section for a later monster.
        for (int k = used[g] + 1; k < section->childCount(); ++k) section->child(k)->setActive(false);
    }
    // The new rows should be read from the start, not from where the last list was left.
    if (scroll) scroll->scrollToTop();
}

}  // namespace app
