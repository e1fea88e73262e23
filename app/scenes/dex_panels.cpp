// The entry page's tabs and its Matchups, Evolution and Moves panels, and the Galar numbers
// of the hero.
#include "app/scenes/dex_panels.h"

#include <string>

#include "app/entry/dex_handler.h"
#include "app/entry/page_drawer.h"
#include "app/entry/page_panels.h"
#include "app/list/type_badges.h"
#include "app/widgets/widgets.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
// The margin is taken off twice, once for the page and once inside the panel, so positions inside
// a panel start at kSide and end at kWidth - kSide.
constexpr float kInner = kWidth - 2 * kSide;  // a panel's width inside its margins

// A scroll content whose top stays at the viewport's top while its height changes.
Object* scrollContent(Scene& scene, const std::string& name, Object* viewport, float x, float w) {
    Object* content = scene.createObject(name, viewport);
    Transform& t = content->transform();
    // Anchored to the parent's top left with the pivot at the middle of its own top edge, so a
    // change of height moves the bottom edge alone. The pivot is also why x gets half the width: x
    // 24 and w 600 give 324, with the left edge at 24.
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0.5f, 0};
    t.sizeDelta = {w, 0};
    t.localPosition = {x + w / 2, 0, 0};
    return content;
}

ui::ScrollRect* scrollView(Scene& scene, Object* viewport, Object* content) {
    // The viewport carries the mask and the scrolling, and the content has to be its child
    // already. The ScrollRect is returned because the callers hand it to a scroll bar and keep it
    // in their panel's fields.
    panel(viewport, Color::clear(), 0, true);
    viewport->addComponent<ui::Mask>();
    auto* scroll = viewport->addComponent<ui::ScrollRect>();
    scroll->stepSize = 120;
    scroll->content = content;
    scroll->viewport = viewport;
    return scroll;
}

Object* panelSection(Scene& scene, const std::string& name, Object* page, const std::string& title) {
    Object* o = box(scene, name, page, kSide, kPanelTop, kWidth, kPanelHeight);
    panel(o, Color::white(), 28, true);
    labelAt(scene, name + "Title", o, title, kSide, 14, 320, 48, 28, kInk, ui::TextAlign::Left, true);
    // The sections made here share one area of the page and would cover one another, so they start
    // hidden and PagePanels decides which one is seen.
    o->setActive(false);
    return o;
}

Color onColour(Color c) {
    // Green weighs most and blue least, as the eye sees them. Pure green comes to 0.7152 and takes
    // dark ink; pure red comes to 0.2126 and takes white.
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.62f ? kInk : Color::white();
}

void buildTabs(Scene& scene, Object* page, PagePanels& p) {
    // 488 is four tabs of 120 with 4 at both ends.
    Object* bar = box(scene, "PageTabsBar", page, 208, 22, 488, 64);
    panel(bar, kSoft, 32);
    // In the order of PagePanel, because the index is cast to it when a tab is tapped. kPanelCount
    // must not exceed the names listed here.
    const char* const names[] = {"About", "Matchups", "Evolution", "Moves"};
    for (int k = 0; k < kPanelCount; ++k) {
        auto* tab = button(scene, std::string("Tab") + names[k], bar, 4 + k * 120.0f, 4, 120, 56, kSoft, 28, names[k], 20, kInk);
        // p is held by reference, so the PagePanels component has to live as long as the tabs do;
        // k is copied.
        tab->onClick.addListener([&p, k] { p.show(static_cast<PagePanel>(k)); });
        p.tabs[k] = tab;
    }
}

void buildGalarNumbers(Scene& scene, Object* hero, PagePanels& p) {
    Object* row = box(scene, "GalarNumbers", hero, 18, 410, kWidth - 36, 34);
    // Empty pills at the row's start, with widths taken from pillWidths. The row stays hidden
    // until there are numbers to put in them.
    for (int k = 0; k < 3; ++k) {
        Object* pill = box(scene, "GalarNumber" + std::to_string(k), row, 0, 0, p.pillWidths[k], 34);
        panel(pill, kRed, 17);
        label(scene, "GalarNumberLabel", pill, "", 16, Color::white(), ui::TextAlign::Center, true, 8);
        p.galarPills[k] = pill;
    }
    row->setActive(false);
    p.galarRow = row;
}

void buildMatchups(Scene& scene, Object* page, PagePanels& p) {
    Object* o = panelSection(scene, "Matchups", page, "Damage taken");
    labelAt(scene, "MatchupsHint", o, "from each attacking type", kWidth - kSide - 300, 18, 300, 44, 20, kMuted,
            ui::TextAlign::Right, false);
    // Paired by index with kMatchupFactors, and matchupRows uses the same index. A sixth factor
    // would need a sixth colour, or the loop reads past the array.
    const Color badges[] = {hex(0xA8071F), hex(0xE8534A), hex(0x49B26B), hex(0x2E7D4F), kInk};
    for (int g = 0; g < static_cast<int>(kMatchupFactors.size()); ++g) {
        Object* badge = box(scene, "Matchup" + std::to_string(g), o, kSide, 80, 72, p.chipHeight);
        panel(badge, badges[g], p.chipHeight / 2);
        label(scene, "MatchupFactor", badge, matchupLabel(kMatchupFactors[g]), 24, Color::white(), ui::TextAlign::Center, true);
        badge->setActive(false);
        p.matchupRows[g] = badge;
    }
    // The chips begin 12 beyond the badge, which is 72 wide.
    p.chipsLeft = kSide + 84;
    p.chipsRight = kWidth - kSide;
    const auto& icons = resources::loadSheet("Type/PokeTypes");
    // One chip per type, stored under the type's own number and made at 0, 0; placing and showing
    // it comes later, when a species is known. The icon sheet is read in the same order, and a
    // sheet with too few icons gives a chip without a picture.
    for (int t = 0; t < typeNameCount; ++t) {
        const auto type = static_cast<TypeName>(t);
        Object* chip = box(scene, "Chip" + std::string(typeLabel(type)), o, 0, 0, p.chipWidth, p.chipHeight);
        panel(chip, typeColor(type), p.chipHeight / 2);
        // The disc leaves 4 above and below inside the chip, and the icon another 4 inside the
        // disc. The name starts 4 after the disc and stops 6 before the chip's end.
        const float disc = p.chipHeight - 8;
        Object* discObj = box(scene, "ChipDisc", chip, 4, 4, disc, disc);
        panel(discObj, Color::white(), disc / 2);
        Object* icon = box(scene, "ChipIcon", discObj, 4, 4, disc - 8, disc - 8);
        picture(icon, t < static_cast<int>(icons.size()) ? icons[t] : nullptr);
        labelAt(scene, "ChipName", chip, std::string(typeLabel(type)), disc + 8, 0, p.chipWidth - disc - 14, p.chipHeight, 17,
                onColour(typeColor(type)), ui::TextAlign::Left, true);
        chip->setActive(false);
        p.chips[t] = chip;
    }
    p.matchupNote = labelAt(scene, "MatchupNote", o, "", kSide, 80, kInner, 40, 21, kMuted, ui::TextAlign::Left, false);
    p.matchupNote->object().setActive(false);
    p.abilityNote = labelAt(scene, "AbilityNote", o, "", kSide, 124, kInner, 84, 20, kInk, ui::TextAlign::TopLeft, false);
    p.abilityNote->wrap = true;
    p.abilityNote->object().setActive(false);
    p.panels[static_cast<int>(PagePanel::Matchups)] = o;
}

void buildEvolution(Scene& scene, Object* page, PagePanels& p) {
    Object* o = panelSection(scene, "Evolution", page, "Evolution");
    Object* viewport = box(scene, "ChainView", o, 0, 72, kWidth, kPanelHeight - 84);
    Object* content = scrollContent(scene, "ChainContent", viewport, kSide, kInner);
    p.chainScroll = scrollView(scene, viewport, content);
    p.chainScroll->topWhenShown = true;
    p.chainContent = content;
    // Arrows and cards are made once, as many as the longest chain needs, and kept hidden in two
    // lists. A longer chain would have no card for its last members unless this number grows.
    constexpr int kMembers = 9;  // eevee and its eight
    for (int k = 0; k < kMembers; ++k) {
        Object* arrow = box(scene, "ChainArrow" + std::to_string(k), content, 0, 0, 40, p.arrowHeight);
        label(scene, "ChainArrowLabel", arrow, "\u2193", 26, kMuted, ui::TextAlign::Center, true);
        arrow->setActive(false);
        p.arrows.push_back(arrow);
    }
    for (int k = 0; k < kMembers; ++k) {
        Object* card = box(scene, "ChainMember" + std::to_string(k), content, 0, 0, 150, p.tallCardHeight);
        auto* background = panel(card, kSoft, 22, true);
        auto* tap = card->addComponent<ui::Button>();
        tap->targetGraphic = background;
        // The page is looked up at the time of the tap, and nothing happens when there is none. k
        // is the card's place in p.members, so the cards must be filled in the order that
        // openChainMember counts.
        tap->onClick.addListener([k] {
            if (auto* d = PageDrawer::page) d->openChainMember(k);
        });
        card->addComponent<ui::CanvasGroup>();
        // The drawer places the parts for the card's width (picture beside or above the words).
        Object* mark = scene.createObject("ChainMark", card);
        // Made before the picture and the words and stretched over the card, so it lies behind
        // them as a tinted ground.
        stretch(*mark);
        panel(mark, hex(0xFBE1E6), 22);
        picture(box(scene, "ChainPicture", card, 0, 0, 96, 84), nullptr)->fitOpaque = true;
        auto* nameText = labelAt(scene, "ChainName", card, "", 0, 0, 100, 30, 20, kInk, ui::TextAlign::Center, true);
        nameText->minFontSize = 14;
        auto* methodText = labelAt(scene, "ChainMethod", card, "", 0, 0, 100, 60, 16, kMuted, ui::TextAlign::Top, false);
        methodText->minFontSize = 12;
        methodText->wrap = true;
        card->setActive(false);
        p.members.push_back(card);
    }
    p.chainNote = labelAt(scene, "ChainNote", content, "", 0, 0, kInner, 40, 22, kMuted, ui::TextAlign::Center, false);
    p.chainNote->object().setActive(false);
    scrollBar(scene, viewport, p.chainScroll);
    p.panels[static_cast<int>(PagePanel::Evolution)] = o;
}

// A move row's columns: level, name, category, power, accuracy, PP; then the type icon.
struct Column {
    const char* header;
    float x, w;
    ui::TextAlign align;
};
// Name runs from 60 to 272, the type icon from 272 to 326, and Category begins at 330. The type
// therefore sits between the second and third of these columns, though it is not listed among
// them.
constexpr Column kColumns[] = {{"Lv", 6, 50, ui::TextAlign::Left},         {"Move", 60, 212, ui::TextAlign::Left},
                               {"Category", 330, 96, ui::TextAlign::Left}, {"Power", 428, 62, ui::TextAlign::Center},
                               {"Acc.", 494, 62, ui::TextAlign::Center},    {"PP", 558, 46, ui::TextAlign::Center}};
constexpr float kTypeX = 272, kTypeW = 54;

void buildMoves(Scene& scene, Object* page, PagePanels& p) {
    Object* o = panelSection(scene, "Moves", page, "Moves");
    const char* const groups[] = {"Level up", "TM/TR", "Egg", "Tutor"};
    // Four tabs and three gaps of 8 fill the inner width exactly: 600 would give (600 - 24) / 4 =
    // 144 each.
    const float tabW = (kInner - 3 * 8) / 4;
    for (int g = 0; g < kMoveGroupCount; ++g) {
        auto* tab = button(scene, std::string("MoveGroup") + groups[g], o, kSide + g * (tabW + 8), 70, tabW, 52, kSoft, 26,
                           groups[g], 19, kInk);
        // As with the page's tabs, the index is cast to MoveGroup, so the names above must keep
        // that order.
        tab->onClick.addListener([&p, g] { p.showGroup(static_cast<MoveGroup>(g)); });
        p.groupTabs[g] = tab;
    }
    p.movesNote = labelAt(scene, "MovesNote", o, "", kSide, 128, kInner, 34, 19, kMuted, ui::TextAlign::Left, false);

    constexpr float headerY = 166, listY = 200;
    Object* header = box(scene, "MoveHeader", o, kSide, headerY, kInner, 32);
    for (int c = 0; c < 6; ++c) {
        auto* t = labelAt(scene, std::string("MoveHeader") + kColumns[c].header, header, kColumns[c].header,
                          kColumns[c].x, 0, kColumns[c].w, 32, 17, kMuted, kColumns[c].align, true);
        // These two headers are kept so that they can change with the group shown; the other four
        // stay as built.
        if (c == 0) p.levelHeader = t;
        if (c == 1) p.nameHeader = t;
    }
    labelAt(scene, "MoveHeaderType", header, "Type", kTypeX, 0, kTypeW, 32, 17, kMuted, ui::TextAlign::Center, true);
    p.moveHeader = header;

    Object* viewport = box(scene, "MoveView", o, kSide, listY, kInner, kPanelHeight - listY - 14);
    Object* content = scrollContent(scene, "MoveContent", viewport, 0, kInner);
    auto* scroll = scrollView(scene, viewport, content);
    auto* list = viewport->addComponent<MoveList>();
    list->scroll = scroll;
    list->content = content;
    // The list gets the edges of the name column, 60 and 272, from the same table as the headers,
    // so rows and headers stay aligned when a column moves.
    list->levelWidth = kColumns[1].x;
    list->nameRight = kColumns[1].x + kColumns[1].w;
    // The count follows the viewport and not the number of moves. The view is 692 - 200 - 14 = 478
    // high, so a row height of 48 would give 9 whole rows plus 3 spare ones, which cover the
    // partly visible rows at both ends while scrolling.
    const int rows = static_cast<int>((kPanelHeight - listY - 14) / list->rowHeight) + 3;
    for (int r = 0; r < rows; ++r) {
        Object* row = box(scene, "MoveRow" + std::to_string(r), content, 0, 0, kInner, list->rowHeight);
        panel(row, r % 2 ? kSoft : Color::white(), 12);
        // The six texts become children 0 to 5 in column order and the type picture child 6. Code
        // that fills a row by position depends on this order.
        for (int c = 0; c < 6; ++c) {
            auto* t = labelAt(scene, std::string("Move") + kColumns[c].header, row, "", kColumns[c].x, 0, kColumns[c].w,
                              list->rowHeight, c == 2 ? 19 : 21, c == 0 ? kMuted : kInk, kColumns[c].align, c == 1);
            t->minFontSize = 14;
        }
        // Centred in its column and in the row: a 34 icon in 54 leaves 10 on either side, so it
        // starts at 282.
        picture(box(scene, "MoveType", row, kTypeX + (kTypeW - 34) / 2, (list->rowHeight - 34) / 2, 34, 34), nullptr);
        row->setActive(false);
        list->rows.push_back(row);
    }
    scrollBar(scene, viewport, scroll);
    p.moveList = list;
    p.emptyGroup = labelAt(scene, "EmptyGroup", o, "It learns no moves this way.", kSide, listY + 20, kInner, 40, 22, kMuted,
                           ui::TextAlign::Center, false);
    p.emptyGroup->object().setActive(false);
    p.panels[static_cast<int>(PagePanel::Moves)] = o;
}

}  // namespace

void buildPagePanels(Scene& scene, Object* page, Object* hero, Object* about, DexHandler& h) {
    // The holder draws nothing; it carries the component that the build steps fill with pointers.
    // The About panel is made by the caller and just takes its slot, while the other three slots
    // are filled below. The handler receives the component last, when all its parts exist.
    Object* holder = scene.createObject("PagePanels", page);
    auto* p = holder->addComponent<PagePanels>();
    p->panels[static_cast<int>(PagePanel::About)] = about;
    buildTabs(scene, page, *p);
    buildGalarNumbers(scene, hero, *p);
    buildMatchups(scene, page, *p);
    buildEvolution(scene, page, *p);
    buildMoves(scene, page, *p);
    h.panels = p;
}

}  // namespace app
