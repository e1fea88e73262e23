/*
 * Lists the moves a monster learns by group and opens one's details on a tap. draw finds the
 * learnset with learnsetFor, which may give the species' list to a form, and turns it into a row
 * list per group with moveRows. showGroup hands one of these to MoveList, which binds a fixed set
 * of row objects to the entries in view as the list scrolls. A tap adds the row's number to the
 * first entry bound and goes through showMove to the detail panel. Labels are found by number, so
 * build and the filling code must agree.
 */
#include "app/entry/moves_panel.h"
#include "app/language/messages.h"

#include <algorithm>
#include <cmath>

#include "app/entry/panel_drawing.h"
#include "app/list/type_badges.h"
#include "app/entry/stat_view_buttons.h"
#include "app/list/card_list.h"
#include "app/widgets/widgets.h"
#include "engine/core/description.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

using engine::Object;
using namespace app::drawing;

namespace {

// Names and colours are both indexed by the move's category number, so the two tables keep the
// same order and length.
const char* const kCategoryNames[] = {language::marked("Physical"), language::marked("Special"),
                                      language::marked("Status")};
constexpr engine::Color kCategoryColors[] = {
    {0.85f, 0.33f, 0.17f, 1}, {0.27f, 0.45f, 0.85f, 1}, {0.42f, 0.44f, 0.52f, 1}};

const char* const kDash = "\u2014";
constexpr float kRowInset = 6;  // the name's inset from a row's left without the level column

}  // namespace

// The rows hold the pointers that extras.move returned and copy no move, so they must not outlive
// the records behind extras. An index with no move behind it is left out, so there can be fewer
// rows than entries.
std::vector<MoveRow> moveRows(const DexExtras& extras, const Learnset& learnset, MoveGroup group) {
    std::vector<MoveRow> rows;
    if (group == MoveGroup::Level) {
        rows.reserve(learnset.L.size() / 2);
        // L is a flat list of pairs, a level and then a move's index: 1, 33, 9, 22 gives move 33
        // at level 1 and move 22 at level 9. The k + 1 in the test drops a last level that has no
        // move after it.
        for (std::size_t k = 0; k + 1 < learnset.L.size(); k += 2)
            if (const MoveData* m = extras.move(learnset.L[k + 1])) rows.push_back({learnset.L[k], m});
        return rows;
    }
    const std::vector<int>& list = group == MoveGroup::Machine ? learnset.M
                                   : group == MoveGroup::Egg   ? learnset.E
                                                               : learnset.T;
    rows.reserve(list.size());
    // A level of -1 stands for no level, which moveRowTexts writes as an empty text; 0 could not
    // serve, as it means evolving.
    for (int index : list)
        if (const MoveData* m = extras.move(index)) rows.push_back({-1, m, group == MoveGroup::Machine});
    return rows;
}

// Takes a row without a move too: it returns after the level and leaves the other texts unfilled.
MoveRowTexts moveRowTexts(const MoveRow& row) {
    MoveRowTexts t;
    // The level a move is learnt at, or "Evo": on evolving.
    t.level = row.level < 0 ? "" : row.level == 0 ? language::tr("Evo") : std::to_string(row.level);
    if (!row.move) return t;
    const MoveData& m = *row.move;
    // A move taught by a TM and a TR shows the first.
    if (row.machine) t.level = m.mc.substr(0, m.mc.find(','));
    t.name = m.n;
    t.category = language::tr(kCategoryNames[static_cast<int>(m.c)]);
    t.power = m.p > 0 ? std::to_string(m.p) : kDash;
    t.accuracy = m.a > 0 ? std::to_string(m.a) : kDash;
    t.pp = m.pp > 0 ? std::to_string(m.pp) : kDash;
    return t;
}

namespace {

// A move's target as the service names it, and as the page writes it.
constexpr std::pair<std::string_view, const char*> kTargets[] = {
    {"selected-pokemon", language::marked("One other Pok\u00E9mon")},
    {"user", language::marked("The user")},
    {"all-opponents", language::marked("All opponents")},
    {"all-other-pokemon", language::marked("All other Pok\u00E9mon")},
    {"entire-field", language::marked("The whole field")},
    {"users-field", language::marked("The user's side")},
    {"user-and-allies", language::marked("The user and its allies")},
    {"random-opponent", language::marked("A random opponent")},
    {"specific-move", language::marked("Depends on the move")},
    {"opponents-field", language::marked("The opponents' side")},
    {"all-pokemon", language::marked("Every Pok\u00E9mon")},
    {"ally", language::marked("An ally")},
    {"user-or-ally", language::marked("The user or an ally")},
    {"all-allies", language::marked("All allies")},
    {"selected-pokemon-me-first", language::marked("One opponent")},
    {"fainting-pokemon", language::marked("A fainted Pok\u00E9mon")},
};

}  // namespace

MoveDetailTexts moveDetailTexts(const MoveData& m) {
    using language::format;
    using language::tr;
    MoveDetailTexts t;
    t.name = m.n;
    const std::string dash = kDash;
    t.facts = std::string(typeLabel(m.t)) + " \u00B7 " + tr(kCategoryNames[static_cast<int>(m.c)]) + " \u00B7 " +
              format(tr("Power %s"), m.p > 0 ? std::to_string(m.p) : dash) + " \u00B7 " +
              format(tr("Accuracy %s"), m.a > 0 ? std::to_string(m.a) : dash) + " \u00B7 " +
              format(tr("PP %s"), m.pp > 0 ? std::to_string(m.pp) : dash);
    // Starts from the raw name, so a target missing from kTargets is shown as the record has it
    // and not dropped.
    std::string target = m.tg;
    for (auto [name, label] : kTargets)
        if (name == m.tg) target = tr(label);
    // to_string gives negative numbers their minus but positive ones no plus: 1 becomes "+1",
    // while 0 stays "0" and -3 stays "-3".
    const std::string priority = m.pr > 0 ? "+" + std::to_string(m.pr) : std::to_string(m.pr);
    t.more = format(tr("Priority %s"), priority);
    if (m.ec > 0) t.more += " \u00B7 " + format(tr("Effect chance %s"), std::to_string(m.ec) + "%");
    if (!target.empty()) t.more += "\n" + format(tr("Target: %s"), target);
    t.effect = m.e;
    return t;
}

// A list of the form's own wins. The species' list is the second choice, and null means that there
// is nothing to show. borrowed is true just when the returned list was taken from the species, so
// draw can word its note without comparing ids.
const Learnset* learnsetFor(const DexRecords& records, const PokemonData& shown, const PokemonData& species,
                            bool& borrowed) {
    borrowed = false;
    if (const Learnset* own = records.extras.learnset(shown.id)) return own;
    // Only a form of these games (a Gigantamax one) learns as its species does.
    if (shown.id == species.id || !records.extras.inGames(shown.id, species.id)) return nullptr;
    borrowed = true;
    if (const Learnset* theirs = records.extras.learnset(species.id)) return theirs;
    borrowed = false;
    return nullptr;
}

// ---- the move list ----------------------------------------------------------------------

void MoveList::awake() {}

// The listener holds this, so it has to go before the list does. scrollHandle_ is asked and not
// scroll, since get can come back null, in which case there is nothing to remove it from.
void MoveList::onDestroy() {
    if (engine::ui::ScrollRect* s = scrollHandle_.get(); s && listener_ >= 0)
        s->onValueChanged.removeListener(listener_);
    listener_ = -1;
}

void MoveList::setRows(std::vector<MoveRow> list, bool withLevels) {
    // Listens from the first call that has a scroll rect, and just once, as listener_ is negative
    // until then. build sets scroll after adding the component, so it is not yet known when the
    // component is made.
    if (scroll && listener_ < 0) {
        scrollHandle_ = scroll;
        listener_ = scroll->onValueChanged.addListener([this](engine::Vec2) { bind(); });
    }
    list_ = std::move(list);
    // The columns are laid out again when the level column comes or goes, and also while
    // boundCount_ is negative, which ends with the first bind.
    if (withLevels != levels || boundCount_ < 0) {
        levels = withLevels;
        for (Object* row : rows) {
            if (Object* level = row->child(0)) level->setActive(levels);
            if (Object* name = row->child(1)) {
                // The name's right edge stays at nameRight. With build's numbers it runs from 60
                // to 272 beside the levels, 212 wide, and from 6 without them, 266 wide.
                const float left = levels ? levelWidth : kRowInset;
                resize(name, nameRight - left, name->transform().sizeDelta.y);
                place(name, left, 0);
            }
        }
    }
    // The content gets the height of the whole list, though few row objects exist, since the
    // scroll range has to cover the entries that are not bound.
    if (content) resize(content, content->transform().sizeDelta.x, rowHeight * static_cast<float>(list_.size()));
    if (scroll) scroll->scrollToTop();
    // bind skips its work when the first entry and the count are unchanged. Another list of the
    // same length would then keep the old texts, so first_ is set to a value bind cannot compute.
    // It comes after scrollToTop, in case the scrolling itself runs bind.
    first_ = -1;
    bind();
}

// Row object i shows entry first + i, and scrolling moves the row objects on to other entries. It
// runs on scroll changes, so it returns at once while the same entries are in place.
void MoveList::bind() {
    const float offset = scroll ? scroll->scrollOffset() : 0;
    // One entry above the first visible one is kept bound. With rows 50 high an offset of 130
    // gives 2 - 1 = 1; at the top, or with a negative offset, max holds it at 0.
    const int first = std::max(0, static_cast<int>(std::floor(offset / rowHeight)) - 1);
    if (first == first_ && boundCount_ == static_cast<int>(list_.size())) return;
    first_ = first;
    boundCount_ = static_cast<int>(list_.size());
    const auto& icons = engine::resources::loadSheet("Type/PokeTypes");
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        Object* row = rows[i];
        const int index = first + i;
        if (index >= static_cast<int>(list_.size())) {
            row->setActive(false);
            continue;
        }
        place(row, 0, rowHeight * static_cast<float>(index));
        // The stripe follows the entry's index and not the row object's, otherwise the colours
        // would jump whenever first changes by an odd number.
        if (auto* shade = row->getComponent<engine::ui::Image>())
            shade->color = index % 2 ? engine::Color{0.933f, 0.945f, 0.973f, 1} : engine::Color::white();
        const MoveRow& entry = list_[index];
        const MoveRowTexts texts = moveRowTexts(entry);
        // 0 to 5 follow the order of kColumns, in which build adds the labels; the type icon is
        // added after them and so is child 6.
        setText(labelOf(row, 0), texts.level);
        setText(labelOf(row, 1), texts.name);
        setText(labelOf(row, 2), texts.category);
        setText(labelOf(row, 3), texts.power);
        setText(labelOf(row, 4), texts.accuracy);
        setText(labelOf(row, 5), texts.pp);
        if (auto* category = labelOf(row, 2); category && entry.move)
            category->color = kCategoryColors[static_cast<int>(entry.move->c)];
        if (Object* icon = row->child(6)) {
            const int t = entry.move ? static_cast<int>(entry.move->t) : -1;
            showPicture(icon->getComponent<engine::ui::Image>(),
                        t >= 0 && t < static_cast<int>(icons.size()) ? icons[t] : nullptr);
        }
        row->setActive(true);
    }
}

// ---- the panel ----------------------------------------------------------------------------

namespace {

constexpr float kSide = 24;
constexpr float kWidth = engine::ui::kCanvasWidth - 2 * kSide;
constexpr float kInner = kWidth - 2 * kSide;  // a panel's width inside its margins

// A move row's columns: level, name, category, power, accuracy, PP (the type icon stands
// between the name and the category); the header's caption and the row's text.
using engine::ui::TextAlign;
struct Column {
    const char* header;
    float x, w;
    TextAlign align;
    float font;
    engine::Color color;
    bool bold;
};
// The columns leave a small gap between them and room for the icon: the name ends at 60 + 212 =
// 272, the type takes 272 to 326 and the category starts at 330. The order here is also the order
// of the labels in a row.
constexpr Column kColumns[] = {
    {language::marked("Lv"), 6, 50, TextAlign::Left, 21, widgets::kMuted, false},
    {language::marked("Move"), 60, 212, TextAlign::Left, 21, widgets::kInk, true},
    {language::marked("Category"), 330, 96, TextAlign::Left, 19, widgets::kInk, false},
    {language::marked("Power"), 428, 62, TextAlign::Center, 21, widgets::kInk, false},
    {language::marked("Acc."), 494, 62, TextAlign::Center, 21, widgets::kInk, false},
    {language::marked("PP"), 558, 46, TextAlign::Center, 21, widgets::kInk, false},
};
constexpr float kTypeX = 272, kTypeW = 54;

}  // namespace

PagePanel* MovesPanel::build(const PageBuild& b) {
    using namespace engine;
    using namespace app::widgets;
    Scene& scene = b.scene;
    Object* o = b.section("Moves", msg("Moves"));
    auto* p = o->addComponent<MovesPanel>();
    const float tabW = (kInner - 3 * 8) / 4;
    for (int g = 0; g < kMoveGroupCount; ++g) {
        auto* tab = button(scene, {.name = std::string("MoveGroup") + kGroupNames[g],
                                   .parent = o,
                                   .at = {kSide + g * (tabW + 8), 70},
                                   .size = {tabW, 52},
                                   .color = kSoft,
                                   .radius = 26,
                                   .text = msg(kGroupNames[g]),
                                   .font = 19,
                                   .textColor = kInk});
        tab->onClick.addListener([p, g] { p->showGroup(static_cast<MoveGroup>(g)); });
        p->groupTabs[g] = tab;
    }
    p->movesNote = label(
        scene,
        {.name = "MovesNote", .parent = o, .at = {kSide, 128}, .size = {kInner, 34}, .font = 19, .color = kMuted});

    constexpr float headerY = 166, listY = 200, listH = kPanelHeight - listY - 14;
    Object* header = box(scene, {.name = "MoveHeader", .parent = o, .at = {kSide, headerY}, .size = {kInner, 32}});
    for (std::size_t k = 0; k < std::size(kColumns); ++k) {
        const Column& c = kColumns[k];
        auto* t = label(scene, {.name = std::string("MoveHeader") + c.header,
                                .parent = header,
                                .text = msg(c.header),
                                .at = {c.x, 0},
                                .size = {c.w, 32},
                                .font = 17,
                                .color = kMuted,
                                .align = c.align,
                                .bold = true});
        if (k == 0) p->levelHeader = t;
        if (k == 1) p->nameHeader = t;
    }
    // Shares the level header's place, so showGroup shows at most one of the two.
    p->machineHeader = label(scene, {.name = "MoveHeaderMachine",
                                     .parent = header,
                                     .text = msg(kGroupNames[1]),
                                     .at = {kColumns[0].x, 0},
                                     .size = {kColumns[0].w, 32},
                                     .font = 17,
                                     .color = kMuted,
                                     .bold = true,
                                     .minFont = 12});
    p->machineHeader->object().setActive(false);
    label(scene, {.name = "MoveHeaderType",
                  .parent = header,
                  .text = msg("Type"),
                  .at = {kTypeX, 0},
                  .size = {kTypeW, 32},
                  .font = 17,
                  .color = kMuted,
                  .align = TextAlign::Center,
                  .bold = true});
    p->moveHeader = header;

    const ScrollView view = scrollView(scene, {.name = "MoveView",
                                               .parent = o,
                                               .at = {kSide, listY},
                                               .size = {kInner, listH},
                                               .content = "MoveContent",
                                               .step = 120});
    auto* list = view.viewport->addComponent<MoveList>();
    list->scroll = view.scroll;
    list->content = view.content;
    list->levelWidth = kColumns[1].x;
    list->nameRight = kColumns[1].x + kColumns[1].w;
    // Rows for a view and a little more; they are bound to the part of the list in view.
    const int rows = static_cast<int>(listH / list->rowHeight) + 3;
    for (int r = 0; r < rows; ++r) {
        Object* row = &panel(scene, {.name = "MoveRow" + std::to_string(r),
                                     .parent = view.content,
                                     .size = {kInner, list->rowHeight},
                                     .color = r % 2 ? kSoft : Color::white(),
                                     .radius = 12})
                           ->object();
        for (const Column& c : kColumns)
            label(scene, {.name = std::string("Move") + c.header,
                          .parent = row,
                          .at = {c.x, 0},
                          .size = {c.w, list->rowHeight},
                          .font = c.font,
                          .color = c.color,
                          .align = c.align,
                          .bold = c.bold,
                          .minFont = 14});
        picture(scene, {.name = "MoveType",
                        .parent = row,
                        .at = {kTypeX + (kTypeW - 34) / 2, (list->rowHeight - 34) / 2},
                        .size = {34, 34}});
        // A tap on a row opens its move's detail.
        auto* tap = row->addComponent<ui::Button>();
        tap->targetGraphic = row->getComponent<ui::Image>();
        // The entry is worked out at the tap, as the row object may have been bound to other
        // entries since it was built. An index past the end is caught in showMove.
        tap->onClick.addListener([p, list, r] { p->showMove(list->firstShown() + r); });
        row->setActive(false);
        list->rows.push_back(row);
    }
    p->moveList = list;
    p->emptyGroup = label(scene, {.name = "EmptyGroup",
                                  .parent = o,
                                  .text = msg("It learns no moves this way."),
                                  .at = {kSide, listY + 20},
                                  .size = {kInner, 40},
                                  .font = 22,
                                  .color = kMuted,
                                  .align = TextAlign::Center});
    p->emptyGroup->object().setActive(false);

    // The detail of a move, over the list; a tap anywhere on it closes it.
    auto* detailPanel = panel(scene, {.name = "MoveDetail",
                                      .parent = o,
                                      .at = {kSide - 8, 128},
                                      .size = {kInner + 16, kPanelHeight - 128 - 14},
                                      .color = hex(0xE6EAF3),
                                      .radius = 22,
                                      .catchesTaps = true});
    Object* detail = &detailPanel->object();
    auto* closeTap = detail->addComponent<ui::Button>();
    closeTap->targetGraphic = detailPanel;
    closeTap->onClick.addListener([p] { p->closeMove(); });
    column(detail, {.spacing = 12,
                    .paddingTop = 18,
                    .paddingLeft = 24,
                    .paddingRight = 24,
                    .controlWidth = true,
                    .alignCenter = false});
    const float detailW = kInner + 16 - 48;
    // showMove fills the first four labels by number, 0 to 3, so these must stay in the order
    // name, facts, more, effect, with the fixed hint last.
    label(scene, {.name = "MoveDetailName", .parent = detail, .size = {detailW, 40}, .font = 30, .bold = true, .minFont = 18});
    label(scene, {.name = "MoveDetailFacts",
                  .parent = detail,
                  .size = {detailW, 30},
                  .font = 21,
                  .align = TextAlign::TopLeft,
                  .wrap = true,
                  .fitHeight = true});
    label(scene, {.name = "MoveDetailMore",
                  .parent = detail,
                  .size = {detailW, 30},
                  .font = 21,
                  .align = TextAlign::TopLeft,
                  .wrap = true,
                  .fitHeight = true});
    label(scene, {.name = "MoveDetailEffect",
                  .parent = detail,
                  .size = {detailW, 30},
                  .font = 22,
                  .color = kMuted,
                  .align = TextAlign::TopLeft,
                  .wrap = true,
                  .fitHeight = true});
    label(scene, {.name = "MoveDetailHint",
                  .parent = detail,
                  .text = msg("Tap to close"),
                  .size = {detailW, 30},
                  .font = 18,
                  .color = kMuted});
    detail->setActive(false);
    p->moveDetail = detail;
    return p;
}

bool MovesPanel::detailOpen() const { return moveDetail && moveDetail->activeSelf(); }

// Takes an index into the list on show. Outside the list, or for a row without a move, it does
// nothing and an open detail stays as it is.
void MovesPanel::showMove(int k) {
    const auto& list = moveList ? moveList->list() : groups_[0];
    if (k < 0 || k >= static_cast<int>(list.size()) || !list[k].move) return;
    showMove(*list[k].move);
}

// Keeps the address of the move in shownMove_, so the move has to outlive the open detail;
// closeMove clears it.
void MovesPanel::showMove(const MoveData& move) {
    if (!moveDetail) return;
    shownMove_ = &move;
    const MoveDetailTexts t = moveDetailTexts(move);
    setText(labelOf(moveDetail, 0), t.name);
    setText(labelOf(moveDetail, 1), t.facts);
    setText(labelOf(moveDetail, 2), t.more);
    setText(labelOf(moveDetail, 3), t.effect);
    moveDetail->setActive(true);
}

void MovesPanel::closeMove() {
    if (moveDetail) moveDetail->setActive(false);
    shownMove_ = nullptr;
}

// Returns true when there was a detail to close, so the caller learns whether the call did
// something.
bool MovesPanel::closeTopMost() {
    if (!detailOpen()) return false;
    closeMove();
    return true;
}

// An open detail is closed first, as it belongs to the list being replaced. setRows gets its own
// copy of the rows, so groups_ can be cleared later without touching the list on show.
void MovesPanel::showGroup(MoveGroup group) {
    group_ = group;
    const auto& rows = groups_[static_cast<int>(group)];
    // The level column shows the level, or in the TM/TR group the machine.
    const bool firstColumn = group == MoveGroup::Level || group == MoveGroup::Machine;
    closeMove();
    if (moveList) moveList->setRows(rows, firstColumn);
    if (levelHeader) levelHeader->object().setActive(group == MoveGroup::Level);
    if (machineHeader) machineHeader->object().setActive(group == MoveGroup::Machine);
    // The name header follows the name column in the rows, which setRows moves by the same test.
    if (nameHeader && moveList) place(&nameHeader->object(), firstColumn ? moveList->levelWidth : kRowInset, 0);
    // A hidden header means that there is no learnset, which the note already explains, so the
    // message is kept for an empty group of a known learnset.
    if (emptyGroup) emptyGroup->object().setActive(rows.empty() && moveHeader && moveHeader->activeSelf());
    for (int k = 0; k < kMoveGroupCount; ++k) paintTab(groupTabs[k], k == static_cast<int>(group_));
}

void MovesPanel::draw(const ShownMonster& monster) {
    const DexRecords& records = monster.records;
    bool borrowed = false;
    const Learnset* learnset = learnsetFor(records, monster.shown, monster.species, borrowed);
    // Cleared first, so that without a learnset the former monster's moves do not stay.
    for (auto& g : groups_) g.clear();
    if (learnset)
        for (int g = 0; g < kMoveGroupCount; ++g)
            groups_[g] = moveRows(records.extras, *learnset, static_cast<MoveGroup>(g));
    for (int g = 0; g < kMoveGroupCount; ++g)
        if (groupTabs[g]) {
            groupTabs[g]->object().setActive(learnset != nullptr);
            setText(labelOf(&groupTabs[g]->object()),
                    language::tr(kGroupNames[g]) + " (" + std::to_string(groups_[g].size()) + ")");
        }
    if (moveHeader) moveHeader->setActive(learnset != nullptr);
    if (moveList) moveList->object().setActive(learnset != nullptr);
    // The first case that fits wins. Unread extras are tested before a missing learnset, since
    // otherwise a monster could be called absent from the games just because nothing was loaded.
    std::string note;
    if (!records.extras.loaded())
        note = language::tr("The learnsets have not been read");
    else if (!learnset)
        note = language::tr("Not in Sword/Shield: it learns no moves there.");
    else if (borrowed)
        note =
            language::format(language::tr("As %s learns them: this form has no list of its own."), monster.species.N);
    else
        note = language::tr("As it learns them in Sword/Shield.");
    setNote(movesNote, note);
    // Without lists the note takes the place of the group tabs.
    if (movesNote) place(&movesNote->object(), notePlace.x, learnset ? notePlace.y : notePlace.y - 56);
    // Comes last, as it reads the refilled groups and whether the header is shown. group_ is kept
    // from one monster to the next, so the page stays on the tab last chosen.
    showGroup(group_);
}

}  // namespace app
