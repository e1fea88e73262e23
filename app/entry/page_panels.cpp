// The entry page's panels: matchups, evolution chain, moves, and the Galar dex numbers.
#include "app/entry/page_panels.h"

#include <algorithm>
#include <cmath>

#include "app/list/card_index.h"
#include "app/list/card_list.h"
#include "engine/core/description.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

namespace {

using engine::Object;

// Moves an object placed by its top-left corner (as the scene's boxes are) to (x, y) of its parent.
void place(Object* o, float x, float y) {
    // localPosition is where the pivot sits, so the pivot's share of the size is added to the
    // corner. An object 100 wide with pivot 0.5 placed at x 24 gets localPosition.x 74. The size
    // must be final before this runs.
    engine::Transform& t = o->transform();
    t.localPosition.x = x + t.pivot.x * t.sizeDelta.x;
    t.localPosition.y = y + t.pivot.y * t.sizeDelta.y;
}

void resize(Object* o, float w, float h) {
    engine::Transform& t = o->transform();
    // The old corner is worked out before sizeDelta changes, since it depends on the old size;
    // place() then uses the new one. The object so grows to the right and down from a fixed
    // corner, whatever its pivot is.
    const float x = t.localPosition.x - t.pivot.x * t.sizeDelta.x;
    const float y = t.localPosition.y - t.pivot.y * t.sizeDelta.y;
    t.sizeDelta = {w, h};
    place(o, x, y);
}

engine::ui::Text* labelOf(Object* o, int child = 0) {
    // A missing object, child or text component gives null, which setText() accepts, so callers
    // can chain the two without checks of their own.
    Object* c = o ? o->child(child) : nullptr;
    return c ? c->getComponent<engine::ui::Text>() : nullptr;
}

// Only a changed text is laid out again.
void setText(engine::ui::Text* t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

void setNote(engine::ui::Text* note, const std::string& text) {
    if (!note) return;
    setText(note, text);
    // An empty text hides the note's whole object, so callers switch a note off by passing "".
    note->object().setActive(!text.empty());
}

// Indexed by the number of a move's category, as is the colour table below; both must keep the
// order of that enum.
const char* const kCategoryNames[] = {"Physical", "Special", "Status"};
constexpr engine::Color kCategoryColors[] = {{0.85f, 0.33f, 0.17f, 1}, {0.27f, 0.45f, 0.85f, 1}, {0.42f, 0.44f, 0.52f, 1}};

const char* const kDash = "\u2014";
constexpr float kRowInset = 6;  // the name's inset from a row's left without the level column

}  // namespace

const char* matchupLabel(int quarters) {
    // The factor comes in quarters so that a half and a quarter stay whole numbers: double damage
    // is 8, and two resisted types give 1. A number outside the table yields an empty label.
    switch (quarters) {
        case 16: return "\u00D74";
        case 8: return "\u00D72";
        case 4: return "\u00D71";
        case 2: return "\u00D7\u00BD";
        case 1: return "\u00D7\u00BC";
        case 0: return "\u00D70";
        default: return "";
    }
}

std::vector<std::string> abilityMatchupNotes(const PokemonData& poke) {
    struct Change {
        const char* ability;  // as the service names it
        const char* what;
    };
    static constexpr Change kChanges[] = {
        {"levitate", "no damage from Ground"},        {"flash-fire", "no damage from Fire"},
        {"water-absorb", "no damage from Water"},     {"storm-drain", "no damage from Water"},
        {"dry-skin", "no damage from Water"},         {"volt-absorb", "no damage from Electric"},
        {"lightning-rod", "no damage from Electric"}, {"motor-drive", "no damage from Electric"},
        {"sap-sipper", "no damage from Grass"},       {"thick-fat", "half damage from Fire and Ice"},
        {"heatproof", "half damage from Fire"},       {"water-bubble", "half damage from Fire"},
        {"fluffy", "twice the damage from Fire"},     {"wonder-guard", "hurt only by the types of \u00D72 and \u00D74"},
    };
    std::vector<std::string> notes;
    for (const AbilityData& a : poke.Ab) {
        // National records name an ability as the service does, regional ones in English.
        std::string key;
        // Both spellings are brought to one key: capitals become small letters and spaces become
        // hyphens, so "Flash Fire" and "flash-fire" match the same table entry.
        for (char c : a.n) key += c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const Change& change : kChanges)
            if (key == change.ability) {
                // The note uses the record's own spelling with hyphens turned to spaces, so
                // "flash-fire" reads "With flash fire: no damage from Fire."
                std::string name = a.n;
                std::replace(name.begin(), name.end(), '-', ' ');
                notes.push_back("With " + name + ": " + change.what + ".");
            }
    }
    return notes;
}

std::vector<MoveRow> moveRows(const DexExtras& extras, const Learnset& learnset, MoveGroup group) {
    std::vector<MoveRow> rows;
    if (group == MoveGroup::Level) {
        rows.reserve(learnset.L.size() / 2);
        // L is a flat run of pairs, level then move index: 12, 5, 0, 7 means move 5 at level 12
        // and move 7 at level 0. The k + 1 bound drops a last level that has no partner. An index
        // without a move record is skipped, so the rows made here have a move.
        for (std::size_t k = 0; k + 1 < learnset.L.size(); k += 2)
            if (const MoveData* m = extras.move(learnset.L[k + 1])) rows.push_back({learnset.L[k], m});
        return rows;
    }
    const std::vector<int>& list = group == MoveGroup::Machine ? learnset.M : group == MoveGroup::Egg ? learnset.E : learnset.T;
    rows.reserve(list.size());
    // The other groups list bare move indices, so their rows carry level -1, which moveRowTexts()
    // turns into an empty level column.
    for (int index : list)
        if (const MoveData* m = extras.move(index)) rows.push_back({-1, m});
    return rows;
}

MoveRowTexts moveRowTexts(const MoveRow& row) {
    MoveRowTexts t;
    // A level of -1 gives no text, 0 gives "Evo" and 12 gives "12". This is set before the check
    // below, so a row without a move still has its level text.
    t.level = row.level < 0 ? "" : row.level == 0 ? "Evo" : std::to_string(row.level);
    if (!row.move) return t;
    const MoveData& m = *row.move;
    t.name = m.n;
    t.category = kCategoryNames[static_cast<int>(m.c)];
    // Zero or less means the move has no such value, and the row shows a dash rather than "0".
    t.power = m.p > 0 ? std::to_string(m.p) : kDash;
    t.accuracy = m.a > 0 ? std::to_string(m.a) : kDash;
    t.pp = m.pp > 0 ? std::to_string(m.pp) : kDash;
    return t;
}

const Learnset* learnsetFor(const DexRecords& records, const PokemonData& shown, const PokemonData& species,
                            bool& borrowed) {
    borrowed = false;
    if (const Learnset* own = records.extras.learnset(shown.id)) return own;
    // When the species itself is shown there is no one to borrow from, and a second look-up would
    // ask for the same id again.
    if (shown.id == species.id) return nullptr;
    borrowed = true;
    if (const Learnset* theirs = records.extras.learnset(species.id)) return theirs;
    // The flag was raised before the species' look-up, so it has to be lowered again when that
    // finds nothing; `borrowed` is true only together with a returned list.
    borrowed = false;
    return nullptr;
}

std::vector<std::string> galarNumberTexts(const SpeciesExtra& s) {
    std::vector<std::string> out;
    if (s.g > 0) out.push_back("Galar No. " + std::to_string(s.g));
    if (s.ia > 0) out.push_back("Isle of Armor No. " + std::to_string(s.ia));
    if (s.ct > 0) out.push_back("Crown Tundra No. " + std::to_string(s.ct));
    // The result holds at least one line. drawGalarNumbers() counts on that, and on the order
    // Galar, Isle of Armor, Crown Tundra, when it pairs the lines with its widths.
    if (out.empty()) out.push_back(s.sw ? "In Sword/Shield, in no Galar dex" : "Not in Sword/Shield");
    return out;
}

// ---- the move list ----------------------------------------------------------------------

void MoveList::awake() {}

void MoveList::onDestroy() {
    // The listener captures `this`, so it must be taken off before the list is gone. The view is
    // reached through its handle, which gives null if the view no longer exists.
    if (engine::ui::ScrollRect* s = scrollHandle_.get(); s && listener_ >= 0) s->onValueChanged.removeListener(listener_);
    listener_ = -1;
}

void MoveList::setRows(std::vector<MoveRow> list, bool withLevels) {
    // Listening starts with the first rows and only once: listener_ stays at 0 or above
    // afterwards, so later calls add no second listener.
    if (scroll && listener_ < 0) {
        scrollHandle_ = scroll;
        listener_ = scroll->onValueChanged.addListener([this](engine::Vec2) { bind(); });
    }
    list_ = std::move(list);
    // The columns are laid out again only when the level column comes or goes. A boundCount_ of -1
    // marks a list that was never bound, so the first call lays them out even if `levels` already
    // has the wanted value.
    if (withLevels != levels || boundCount_ < 0) {
        levels = withLevels;
        for (Object* row : rows) {
            if (Object* level = row->child(0)) level->setActive(levels);
            if (Object* name = row->child(1)) {
                // The name column keeps its right edge and moves its left one. With the default
                // sizes it is 272 - 60 = 212 wide beside the levels and 272 - 6 = 266 wide without
                // them.
                const float left = levels ? levelWidth : kRowInset;
                resize(name, nameRight - left, name->transform().sizeDelta.y);
                place(name, left, 0);
            }
        }
    }
    // The content is as high as the whole list although few row objects exist, so the scroll range
    // fits every entry: 200 moves of height 52 make 10400.
    if (content) resize(content, content->transform().sizeDelta.x, rowHeight * static_cast<float>(list_.size()));
    if (scroll) scroll->scrollToTop();
    // bind() returns early when neither the first entry nor the count has changed. A new list of
    // the same length would look unchanged at the top, so the reset to -1, which bind() never
    // computes, forces the rows to be filled.
    first_ = -1;
    bind();
}

void MoveList::bind() {
    const float offset = scroll ? scroll->scrollOffset() : 0;
    // One entry above the view is bound too, so a row is ready when the list moves back: offset
    // 520 at height 52 is entry 10, and binding starts at 9. The lower limit of 0 covers the top
    // of the list and a negative offset.
    const int first = std::max(0, static_cast<int>(std::floor(offset / rowHeight)) - 1);
    // Scrolling within one row's height needs no work, as the rows move along with the content.
    if (first == first_ && boundCount_ == static_cast<int>(list_.size())) return;
    first_ = first;
    boundCount_ = static_cast<int>(list_.size());
    const auto& icons = engine::resources::loadSheet("Type/PokeTypes");
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        Object* row = rows[i];
        const int index = first + i;
        // Row objects left over past the end of the list are hidden; they may still carry an entry
        // from an earlier binding.
        if (index >= static_cast<int>(list_.size())) {
            row->setActive(false);
            continue;
        }
        // The row is placed at its entry's position in the content, not in the view, so row object
        // i jumps ahead to wherever entry first + i belongs.
        place(row, 0, rowHeight * static_cast<float>(index));
        // The stripe follows the entry's index, not the row object's. With i instead, the stripes
        // would swap colours each time the first entry moved by one.
        if (auto* shade = row->getComponent<engine::ui::Image>())
            shade->color = index % 2 ? engine::Color{0.933f, 0.945f, 0.973f, 1} : engine::Color::white();
        const MoveRow& entry = list_[index];
        const MoveRowTexts texts = moveRowTexts(entry);
        setText(labelOf(row, 0), texts.level);
        setText(labelOf(row, 1), texts.name);
        setText(labelOf(row, 2), texts.category);
        setText(labelOf(row, 3), texts.power);
        setText(labelOf(row, 4), texts.accuracy);
        setText(labelOf(row, 5), texts.pp);
        // Row objects are reused for other entries, so the colour is set at each binding along
        // with the text.
        if (auto* category = labelOf(row, 2); category && entry.move)
            category->color = kCategoryColors[static_cast<int>(entry.move->c)];
        if (Object* icon = row->child(6)) {
            // A type number outside the sheet, or a row without a move, passes a null picture
            // instead of reading past the icons.
            const int t = entry.move ? static_cast<int>(entry.move->t) : -1;
            showPicture(icon->getComponent<engine::ui::Image>(),
                        t >= 0 && t < static_cast<int>(icons.size()) ? icons[t] : nullptr);
        }
        row->setActive(true);
    }
}

void MoveList::describe(engine::Description& d) const {
    d.add("rows", static_cast<int>(list_.size()));
    d.add("firstShown", first_);
}

void MoveList::remap(const engine::CloneMap& map) {
    map.remap(scroll);
    map.remap(content);
    // The loop variable is a reference to the pointer, so remap() is given the vector's own
    // element and not a copy of it. The same holds for the loops in PagePanels::remap().
    for (auto*& r : rows) map.remap(r);
}

// ---- the panels -------------------------------------------------------------------------

void PagePanels::start() { paintTabs(); }

void PagePanels::show(PagePanel panel) {
    shown_ = panel;
    // Each panel is set in the one pass, so the chosen one is on and the others off whatever was
    // shown before. A missing panel is skipped.
    for (int k = 0; k < kPanelCount; ++k)
        if (panels[k]) panels[k]->setActive(k == static_cast<int>(panel));
    paintTabs();
}

void PagePanels::paintTabs() {
    const engine::Color ink{0.114f, 0.129f, 0.188f, 1}, soft{0.933f, 0.945f, 0.973f, 1};
    // Colours a tab's background and caption together, so that the caption stays readable: white
    // on ink when chosen, ink on the soft grey otherwise. Page tabs and group tabs share it.
    const auto paint = [&](engine::ui::Button* b, bool on) {
        if (!b) return;
        if (auto* image = b->object().getComponent<engine::ui::Image>()) image->color = on ? ink : soft;
        if (auto* caption = labelOf(&b->object())) caption->color = on ? engine::Color::white() : ink;
    };
    for (int k = 0; k < kPanelCount; ++k) paint(tabs[k], k == static_cast<int>(shown_));
    for (int k = 0; k < kMoveGroupCount; ++k) paint(groupTabs[k], k == static_cast<int>(group_));
}

void PagePanels::showGroup(MoveGroup group) {
    group_ = group;
    const auto& rows = groups_[static_cast<int>(group)];
    // setRows() takes its list by value, so the list gets a copy and groups_ keeps the rows for
    // the next change of group.
    if (moveList) moveList->setRows(rows, group == MoveGroup::Level);
    if (levelHeader) levelHeader->object().setActive(group == MoveGroup::Level);
    // The header follows the name column, with the same left edges that MoveList::setRows() uses.
    if (nameHeader && moveList)
        place(&nameHeader->object(), group == MoveGroup::Level ? moveList->levelWidth : kRowInset, 0);
    // The text for an empty group shows only while the column header does. Without a learnset the
    // groups are empty too, but then the note already says why, so drawMoves() must switch the
    // header before it calls this.
    if (emptyGroup) emptyGroup->object().setActive(rows.empty() && moveHeader && moveHeader->activeSelf());
    paintTabs();
}

void PagePanels::draw(const DexRecords& records, const PokemonData& shown, const PokemonData& species,
                      const CardList& listed) {
    // The dex numbers and the chain belong to the species, while the matchups follow the types of
    // the form shown. The moves need both, since a form may borrow its species' list.
    drawGalarNumbers(records, species);
    drawMatchups(records, shown);
    drawEvolution(records, species, listed);
    drawMoves(records, shown, species);
}

void PagePanels::drawGalarNumbers(const DexRecords& records, const PokemonData& species) {
    if (!galarRow) return;
    const SpeciesExtra* s = records.galarInfo(species.id);
    galarRow->setActive(s != nullptr);
    if (!s) return;
    const std::vector<std::string> texts = galarNumberTexts(*s);
    const bool none = s->g == 0 && s->ia == 0 && s->ct == 0;
    std::vector<float> widths;
    // `widths` runs parallel to `texts`: one entry for the plain line, otherwise one for each
    // number above 0, in the same order as galarNumberTexts() writes them.
    if (none) widths.push_back(noNumberWidth);
    for (int k = 0; k < 3 && !none; ++k)
        if ((k == 0 ? s->g : k == 1 ? s->ia : s->ct) > 0) widths.push_back(pillWidths[k]);
    constexpr float gap = 8;
    // Starting at minus one gap cancels the gap after the last pill. Widths 100 and 120 give -8 +
    // 108 + 128 = 228, and half of what the row has left over becomes the left margin.
    float total = -gap;
    for (float w : widths) total += w + gap;
    float x = (galarRow->transform().sizeDelta.x - total) / 2;
    for (int k = 0; k < static_cast<int>(galarPills.size()); ++k) {
        Object* pill = galarPills[k];
        if (!pill) continue;
        const bool used = k < static_cast<int>(texts.size());
        pill->setActive(used);
        if (!used) continue;
        setText(labelOf(pill), texts[k]);
        // Numbers sit in red pills; the line of a species without one is plain.
        if (auto* image = pill->getComponent<engine::ui::Image>()) image->color.a = none ? 0 : 1;
        if (auto* label = labelOf(pill)) label->color = none ? engine::Color{0.42f, 0.44f, 0.52f, 1} : engine::Color::white();
        // The size comes first, because place() works from the width the pill has at that moment.
        resize(pill, widths[k], pill->transform().sizeDelta.y);
        place(pill, x, 0);
        x += widths[k] + gap;
    }
}

void PagePanels::drawMatchups(const DexRecords& records, const PokemonData& shown) {
    const bool have = records.extras.loaded();
    const DamageFactors m = records.extras.matchups(shown.T);
    // The first row's top is the start of the whole block. That row is either put back at this
    // same y or left where it was, so drawing again and again does not make the block drift.
    float y = matchupRows[0] ? matchupRows[0]->transform().localPosition.y - matchupRows[0]->transform().pivot.y *
                                                                              matchupRows[0]->transform().sizeDelta.y
                             : 0;
    const float top = y;
    std::array<bool, typeNameCount> placed{};
    for (int g = 0; g < static_cast<int>(kMatchupFactors.size()); ++g) {
        Object* row = matchupRows[g];
        std::vector<int> types;
        if (have)
            for (int t = 0; t < typeNameCount; ++t)
                if (m[t] == kMatchupFactors[g]) types.push_back(t);
        if (!row) continue;
        row->setActive(!types.empty());
        if (types.empty()) continue;
        place(row, row->transform().localPosition.x - row->transform().pivot.x * row->transform().sizeDelta.x, y);
        // The last chip of a line needs no gap after it, so one gap is added to the room before
        // dividing: 500 of room with chips of 92 and gaps of 8 gives 508 / 100, so 5. At least 1
        // is kept, as the result is a divisor below.
        const int perLine = std::max(1, static_cast<int>((chipsRight - chipsLeft + chipGap) / (chipWidth + chipGap)));
        for (int k = 0; k < static_cast<int>(types.size()); ++k) {
            Object* chip = chips[types[k]];
            if (!chip) continue;
            place(chip, chipsLeft + static_cast<float>(k % perLine) * (chipWidth + chipGap),
                  y + static_cast<float>(k / perLine) * (chipHeight + chipGap));
            placed[types[k]] = true;
        }
        // Rounds up to whole lines: 7 types at 5 to a line take 2. The next line of code adds
        // their height without the gap under the last one, and then the space between rows.
        const int lines = (static_cast<int>(types.size()) + perLine - 1) / perLine;
        y += static_cast<float>(lines) * (chipHeight + chipGap) - chipGap + rowGap;
    }
    // A type has one chip, which moves between the rows. Those no row took this time are hidden,
    // or they would stay where the monster before had them.
    for (int t = 0; t < typeNameCount; ++t)
        if (chips[t]) chips[t]->setActive(placed[t]);
    if (matchupNote) {
        const engine::Transform& t = matchupNote->object().transform();
        const float x = t.localPosition.x - t.pivot.x * t.sizeDelta.x;
        // y still equal to top means no row was shown, and the note then starts where the first
        // row would have been.
        place(&matchupNote->object(), x, y == top ? top : y + 4);
        setNote(matchupNote, have ? "Every other type: \u00D71" : "The type chart has not been read");
        if (abilityNote) {
            std::string text;
            if (have)
                for (const std::string& note : abilityMatchupNotes(shown)) text += (text.empty() ? "" : " ") + note;
            // This note sits 6 below the first one, at the same left edge, so its place needs that
            // note's position and height.
            place(&abilityNote->object(), x, (y == top ? top : y + 4) + t.sizeDelta.y + 6);
            setNote(abilityNote, text);
        }
    }
}

namespace {

// A chain member's card: wide, the picture beside the name and the method; or tall, the
// picture above them. Children: 0 the mark, 1 the picture, 2 the name, 3 the method.
void shapeCard(Object* card, float w, float h, bool wide, bool withMethod) {
    resize(card, w, h);
    Object* picture = card->child(1);
    Object* name = card->child(2);
    Object* method = card->child(3);
    // A card lacking one of these parts keeps its new size, and its inside is left alone.
    if (!picture || !name || !method) return;
    auto* nameText = name->getComponent<engine::ui::Text>();
    auto* methodText = method->getComponent<engine::ui::Text>();
    if (wide) {
        // In a wide card the text column starts at 128, which is 12 past the picture's right edge
        // at 116, and the width w - 140 leaves 12 free at the right.
        resize(picture, 104, h - 16), place(picture, 12, 8);
        // Without a method the name is centred in the height: a card 120 high puts it at (120 -
        // 34) / 2 = 43. With one it moves up to 14 and ends at 48, where the method begins.
        resize(name, w - 140, 34), place(name, 128, withMethod ? 14 : (h - 34) / 2);
        resize(method, w - 140, h - 56), place(method, 128, 48);
        if (nameText) nameText->alignment = engine::ui::TextAlign::Left;
        if (methodText) methodText->alignment = engine::ui::TextAlign::TopLeft;
    } else {
        // The tall card stacks its parts: picture from 8 to 92, name from 94 to 124, method from
        // 126 down to 6 above the lower edge.
        resize(picture, w - 16, 84), place(picture, 8, 8);
        resize(name, w - 16, 30), place(name, 8, 94);
        resize(method, w - 16, h - 132), place(method, 8, 126);
        if (nameText) nameText->alignment = engine::ui::TextAlign::Center;
        if (methodText) methodText->alignment = engine::ui::TextAlign::Top;
    }
}

}  // namespace

void PagePanels::drawEvolution(const DexRecords& records, const PokemonData& species, const CardList& listed) {
    // One entry is added for each card drawn below, in the order of the card objects, so entry k
    // describes members[k].
    drawn_.clear();
    const EvolutionChain* chain = records.extras.chainOf(species.id);
    std::vector<ChainMember> chainMembers;
    if (chain) chainMembers = chain->m;
    // A species without a chain is drawn as a chain of one, so the layout below needs no case of
    // its own for it.
    if (chainMembers.empty()) chainMembers.push_back({species.id, -1, ""});
    // The cards are a fixed set of objects. Cutting the list to their number keeps members[used]
    // within range; since a parent counts only when it stands earlier in the list, the members
    // kept do not lose theirs.
    if (chainMembers.size() > members.size()) chainMembers.resize(members.size());

    // Rows by depth, in tree order, so a branch's members stand side by side; more than
    // four in a row go on in the row below.
    std::vector<int> depth(chainMembers.size(), 0);
    int deepest = 0;
    for (std::size_t k = 1; k < chainMembers.size(); ++k) {
        const int from = chainMembers[k].f;
        // f is the parent's position in the list. Its depth is already known only if it comes
        // first, so any other value counts as a root: parents -1, 0, 0 give depths 0, 1, 1, and
        // parents -1, 0, 1 give 0, 1, 2.
        depth[k] = from >= 0 && from < static_cast<int>(k) ? depth[from] + 1 : 0;
        deepest = std::max(deepest, depth[k]);
    }
    constexpr int kPerRow = 4;
    constexpr float kWidest = 460;
    const float width = chainContent ? chainContent->transform().sizeDelta.x : 0;
    float y = 0;
    std::size_t used = 0;
    for (int d = 0; d <= deepest; ++d) {
        std::vector<int> inRow;
        for (std::size_t k = 0; k < chainMembers.size(); ++k)
            if (depth[k] == d) inRow.push_back(static_cast<int>(k));
        // A depth with 6 members becomes a row of 4 and a row of 2, each centred by itself.
        for (std::size_t start = 0; start < inRow.size(); start += kPerRow) {
            const int n = static_cast<int>(std::min<std::size_t>(kPerRow, inRow.size() - start));
            // The room left after the gaps is shared equally: width 980 with gaps of 20 gives four
            // cards 230 each. A lone card would get 980 and is held to 460, then centred at x 260.
            const float room = (width - static_cast<float>(n - 1) * memberGap) / static_cast<float>(n);
            const float cardWidth = std::min(kWidest, room);
            const bool wide = cardWidth >= wideCardWidth;
            const float cardHeight = wide ? wideCardHeight : tallCardHeight;
            float x = (width - (static_cast<float>(n) * cardWidth + static_cast<float>(n - 1) * memberGap)) / 2;
            // The arrows lead into a depth's first row; the rows it goes on in follow closely.
            const bool arrowed = d > 0 && start == 0;
            // The first row of depth 0 adds nothing, the first row of a deeper one leaves room for
            // the arrows, and a continued row leaves just the gap between cards.
            y += arrowed ? arrowHeight : start > 0 ? memberGap : 0;
            for (int i = 0; i < n; ++i) {
                const ChainMember& member = chainMembers[inRow[start + i]];
                Object* card = members[used];
                Object* arrow = used < arrows.size() ? arrows[used] : nullptr;
                // Cards and arrows are handed out in drawing order across all depths, so an
                // object's number is not its member's position in the chain.
                ++used;
                const PokemonData* record = records.findPokemon(member.s);
                int position = -1;
                // The search stops at the first match and leaves -1 for a member the list does not
                // show at present.
                for (std::size_t c = 0; c < listed.currentList.size() && position < 0; ++c)
                    if (listed.currentList[c]->id == member.s) position = static_cast<int>(c);
                const bool marked = member.s == species.id;
                // The card of the species on the page is marked rather than tappable, since it
                // leads nowhere new.
                const bool tappable = position >= 0 && !marked;
                drawn_.push_back({member.s, tappable, marked});

                shapeCard(card, cardWidth, cardHeight, wide, !member.m.empty());
                place(card, x, y);
                card->setActive(true);
                if (arrow) {
                    arrow->setActive(arrowed);
                    // The arrow is centred over its card and starts at the top of the strip that
                    // was added to y for it.
                    place(arrow, x + (cardWidth - arrow->transform().sizeDelta.x) / 2, y - arrowHeight);
                }
                if (Object* mark = card->child(0)) mark->setActive(marked);
                if (Object* picture = card->child(1))
                    showPicture(picture->getComponent<engine::ui::Image>(),
                                record ? engine::resources::loadSprite("Sprites/" + record->N) : nullptr);
                // A member without a record still gets a card, with its number for a name, such as
                // "No. 133", and no picture.
                setText(labelOf(card, 2), record ? record->N : "No. " + std::to_string(member.s));
                setText(labelOf(card, 3), member.m);
                // Those the list does not show now are dimmed and take no tap.
                if (auto* group = card->getComponent<engine::ui::CanvasGroup>()) group->setAlpha(tappable || marked ? 1 : 0.4f);
                if (auto* button = card->getComponent<engine::ui::Button>()) button->interactable = tappable;
                x += cardWidth + memberGap;
            }
            y += cardHeight;
        }
    }
    // A chain drawn before may have used more cards and arrows than this one.
    for (std::size_t k = used; k < members.size(); ++k) members[k]->setActive(false);
    for (std::size_t k = used; k < arrows.size(); ++k) arrows[k]->setActive(false);

    std::string note;
    // This is asked first because unread extras also leave a single member, and the page would
    // then claim that the species does not evolve.
    if (!records.extras.loaded()) note = "The evolution chains have not been read";
    else if (chainMembers.size() == 1) note = "It does not evolve.";
    if (chainNote) {
        place(&chainNote->object(), 0, y + 12);
        setNote(chainNote, note);
        // The note's height counts only when it shows, so a hidden note leaves no empty stretch at
        // the end of the scroll content.
        if (!note.empty()) y += 12 + chainNote->object().transform().sizeDelta.y;
    }
    if (chainContent) resize(chainContent, width, y + 12);
    if (chainScroll) chainScroll->scrollToTop();
}

void PagePanels::drawMoves(const DexRecords& records, const PokemonData& shown, const PokemonData& species) {
    bool borrowed = false;
    const Learnset* learnset = learnsetFor(records, shown, species, borrowed);
    // All groups are emptied first, so that a monster without a learnset does not keep the rows of
    // the one before.
    for (auto& g : groups_) g.clear();
    // All groups are built here and not just the one shown, because the tabs carry their counts,
    // as in "Egg (7)". Changing the group later needs only showGroup().
    if (learnset)
        for (int g = 0; g < kMoveGroupCount; ++g) groups_[g] = moveRows(records.extras, *learnset, static_cast<MoveGroup>(g));
    const char* const names[] = {"Level up", "TM/TR", "Egg", "Tutor"};
    for (int g = 0; g < kMoveGroupCount; ++g)
        if (groupTabs[g]) {
            groupTabs[g]->object().setActive(learnset != nullptr);
            setText(labelOf(&groupTabs[g]->object()),
                    std::string(names[g]) + " (" + std::to_string(groups_[g].size()) + ")");
        }
    if (moveHeader) moveHeader->setActive(learnset != nullptr);
    if (moveList) moveList->object().setActive(learnset != nullptr);
    std::string note;
    // The order of the cases matters: unread extras also give no learnset, which alone would read
    // as not being in the games.
    if (!records.extras.loaded()) note = "The learnsets have not been read";
    else if (!learnset) note = "Not in Sword/Shield: it learns no moves there.";
    else if (borrowed) note = "As " + species.N + " learns them: this form has no list of its own.";
    else note = "As it learns them in Sword/Shield.";
    setNote(movesNote, note);
    // Without lists the note takes the place of the group tabs.
    if (movesNote) place(&movesNote->object(), notePlace.x, learnset ? notePlace.y : notePlace.y - 56);
    // The group chosen earlier stays chosen for the next monster. This call comes last, since it
    // reads the new groups_ and whether the column header is active.
    showGroup(group_);
}

void PagePanels::describe(engine::Description& d) const {
    // Indexed by the number of the panel shown, so the names must stay in the order of the
    // PagePanel enum.
    const char* const names[] = {"About", "Matchups", "Evolution", "Moves"};
    d.add("panel", names[static_cast<int>(shown_)]);
    d.add("moveGroup", static_cast<int>(group_));
}

void PagePanels::remap(const engine::CloneMap& map) {
    for (auto*& t : tabs) map.remap(t);
    for (auto*& p : panels) map.remap(p);
    map.remap(galarRow);
    for (auto*& p : galarPills) map.remap(p);
    for (auto*& r : matchupRows) map.remap(r);
    for (auto*& c : chips) map.remap(c);
    map.remap(matchupNote);
    map.remap(abilityNote);
    map.remap(chainScroll);
    map.remap(chainContent);
    for (auto*& m : members) map.remap(m);
    for (auto*& a : arrows) map.remap(a);
    map.remap(chainNote);
    for (auto*& g : groupTabs) map.remap(g);
    map.remap(moveHeader);
    map.remap(levelHeader);
    map.remap(nameHeader);
    map.remap(moveList);
    map.remap(movesNote);
    map.remap(emptyGroup);
}

}  // namespace app
