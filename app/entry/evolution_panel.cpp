/*
 * Builds a fixed set of cards and arrows once, then refits them to the evolution chain of each
 * monster shown. The build step leaves them hidden in the scroll content; draw derives each
 * member's depth from its parent link, lays the depths out as centred rows and hides the cards
 * left over. Cards, arrows and drawn_ entries share one index, which is how a tap that knows only
 * its card number finds its species. Drawing creates no objects, so build has to come first.
 */
#include "app/entry/evolution_panel.h"
#include "app/language/messages.h"

#include <algorithm>
#include <string>

#include "app/entry/page_drawer.h"
#include "app/entry/panel_drawing.h"
#include "app/list/card_index.h"
#include "app/list/card_list.h"
#include "app/widgets/widgets.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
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
constexpr int kMembers = 9;                   // eevee and its eight

// A chain member's card: wide, the picture beside the name and the method; or tall, the
// picture above them. Children: 0 the mark, 1 the picture, 2 the name, 3 the method.
void shapeCard(Object* card, float w, float h, bool wide, bool withMethod) {
    // The card gets its size even when a child is missing; only the inner layout is skipped then.
    resize(card, w, h);
    Object* picture = card->child(1);
    Object* name = card->child(2);
    Object* method = card->child(3);
    if (!picture || !name || !method) return;
    auto* nameText = name->getComponent<ui::Text>();
    auto* methodText = method->getComponent<ui::Text>();
    if (wide) {
        // The words start at 128, the picture's 12 + 104 plus a gap of 12, and w - 140 leaves 12
        // free at the right. Without a method the name is centred in the height: at 39 in a card
        // 112 high.
        resize(picture, 104, h - 16), place(picture, 12, 8);
        resize(name, w - 140, 34), place(name, 128, withMethod ? 14 : (h - 34) / 2);
        resize(method, w - 140, h - 56), place(method, 128, 48);
        if (nameText) nameText->alignment = ui::TextAlign::Left;
        if (methodText) methodText->alignment = ui::TextAlign::TopLeft;
    } else {
        resize(picture, w - 16, 84), place(picture, 8, 8);
        resize(name, w - 16, 30), place(name, 8, 94);
        // The method takes the height left under the name: in a card 196 high it runs from 126 to
        // 190.
        resize(method, w - 16, h - 132), place(method, 8, 126);
        if (nameText) nameText->alignment = ui::TextAlign::Center;
        if (methodText) methodText->alignment = ui::TextAlign::Top;
    }
}

}  // namespace

PagePanel* EvolutionPanel::build(const PageBuild& b) {
    Scene& scene = b.scene;
    Object* o = b.section("Evolution", msg("Evolution"));
    auto* p = o->addComponent<EvolutionPanel>();
    const ScrollView view = scrollView(scene, {.name = "ChainView",
                                               .parent = o,
                                               .at = {0, 72},
                                               .size = {kWidth, kPanelHeight - 84},
                                               .content = "ChainContent",
                                               .contentX = kSide,
                                               .step = 120,
                                               .topWhenShown = true});
    p->chainScroll = view.scroll;
    p->chainContent = view.content;
    for (int k = 0; k < kMembers; ++k) {
        Object* arrow = box(
            scene, {.name = "ChainArrow" + std::to_string(k), .parent = view.content, .size = {40, p->arrowHeight}});
        label(scene, {.name = "ChainArrowLabel",
                      .parent = arrow,
                      .text = "\u2193",
                      .font = 26,
                      .color = kMuted,
                      .align = TextAlign::Center,
                      .bold = true});
        arrow->setActive(false);
        p->arrows.push_back(arrow);
    }
    // A member's card: the drawer places its parts for the card's width (picture beside or
    // above the words); the mark behind them shows the monster of the page.
    for (int k = 0; k < kMembers; ++k) {
        auto* background = panel(scene, {.name = "ChainMember" + std::to_string(k),
                                         .parent = view.content,
                                         .size = {150, p->tallCardHeight},
                                         .color = kSoft,
                                         .radius = 22,
                                         .catchesTaps = true});
        Object* card = &background->object();
        auto* tap = card->addComponent<ui::Button>();
        tap->targetGraphic = background;
        // The listener holds the card's index, not a species, because the same card shows another
        // member after each draw; openMember looks the index up in drawn_.
        tap->onClick.addListener([p, k] { p->openMember(k); });
        card->addComponent<ui::CanvasGroup>();
        // The order in which the four children are created matters: shapeCard and draw fetch them
        // by index, 0 to 3.
        Object* mark = scene.createObject("ChainMark", card);
        stretch(*mark);
        panel(mark, {.color = hex(0xFBE1E6), .radius = 22});
        picture(scene, {.name = "ChainPicture", .parent = card, .size = {96, 84}, .fitOpaque = true});
        label(scene, {.name = "ChainName",
                      .parent = card,
                      .size = {100, 30},
                      .font = 20,
                      .align = TextAlign::Center,
                      .bold = true,
                      .minFont = 14});
        label(scene, {.name = "ChainMethod",
                      .parent = card,
                      .size = {100, 60},
                      .font = 16,
                      .color = kMuted,
                      .align = TextAlign::Top,
                      .wrap = true,
                      .minFont = 12});
        card->setActive(false);
        p->members.push_back(card);
    }
    p->chainNote = label(scene, {.name = "ChainNote",
                                 .parent = view.content,
                                 .size = {kInner, 40},
                                 .font = 22,
                                 .color = kMuted,
                                 .align = TextAlign::Center});
    p->chainNote->object().setActive(false);
    return p;
}

// Before the first draw drawn_ is empty, so the range check also covers an early tap. The card of
// the page itself is not tappable and ends here too.
void EvolutionPanel::openMember(int k) const {
    if (k < 0 || k >= static_cast<int>(drawn_.size()) || !drawn_[k].tappable) return;
    if (PageDrawer* d = PageDrawer::page) d->openMember(drawn_[k].species, drawn_[k].pokemon);
}

void EvolutionPanel::draw(const ShownMonster& monster) {
    const DexRecords& records = monster.records;
    const PokemonData& species = monster.species;
    drawn_.clear();
    const EvolutionChain* chain = records.extras.chainFor(monster.shown.id, species.id);
    std::vector<ChainMember> chainMembers;
    // Copied, because the list may be filled in or cut below without touching the records.
    if (chain) chainMembers = chain->m;
    // With no chain, or an empty one, the species stands alone as a root: no form, no parent (-1),
    // no method.
    if (chainMembers.empty()) chainMembers.push_back({species.id, 0, -1, ""});
    // The cards are a fixed set, so members beyond it are dropped from the end. This keeps
    // members[used] in range below, and the parent links of those that stay still hold, since a
    // link counts only when it points to an earlier index.
    if (chainMembers.size() > members.size()) chainMembers.resize(members.size());
    // The member of the page: the variety shown, else its species.
    const auto pokemonOf = [](const ChainMember& m) { return m.p != 0 ? m.p : m.s; };
    // An exact match wins over a species match, so a chain that lists both a species and its
    // regional form marks the right one. A variety the chain does not list falls back to the first
    // member of its species; if that fails too, markedAt stays -1 and no card is marked.
    int markedAt = -1;
    for (std::size_t k = 0; k < chainMembers.size() && markedAt < 0; ++k)
        if (pokemonOf(chainMembers[k]) == monster.shown.id) markedAt = static_cast<int>(k);
    for (std::size_t k = 0; k < chainMembers.size() && markedAt < 0; ++k)
        if (chainMembers[k].s == species.id) markedAt = static_cast<int>(k);

    // Rows by depth, in tree order, so a branch's members stand side by side; more than
    // four in a row go on in the row below.
    std::vector<int> depth(chainMembers.size(), 0);
    int deepest = 0;
    // Parents must come before their children, as depth[from] has to be final when it is read.
    // Parent links -1, 0, 0, 1 give depths 0, 1, 1, 2; a link that is negative or not to an
    // earlier member gives depth 0.
    for (std::size_t k = 1; k < chainMembers.size(); ++k) {
        const int from = chainMembers[k].f;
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
        for (std::size_t start = 0; start < inRow.size(); start += kPerRow) {
            // Eight members of one depth make rows of 4 and 4, five make 4 and 1.
            const int n = static_cast<int>(std::min<std::size_t>(kPerRow, inRow.size() - start));
            // The layout is chosen per row. With a content width of 1000, two cards have room for
            // 494 each, are capped at 460 and are wide; four have 241 each, below wideCardWidth,
            // and are tall.
            const float room = (width - static_cast<float>(n - 1) * memberGap) / static_cast<float>(n);
            const float cardWidth = std::min(kWidest, room);
            const bool wide = cardWidth >= wideCardWidth;
            const float cardHeight = wide ? wideCardHeight : tallCardHeight;
            // Centres the row; it is above 0 only when the cards were capped, as with two cards of
            // 460 in 1000, which start at 34.
            float x = (width - (static_cast<float>(n) * cardWidth + static_cast<float>(n - 1) * memberGap)) / 2;
            // The arrows lead into a depth's first row; the rows it goes on in follow closely.
            const bool arrowed = d > 0 && start == 0;
            // For one wide card leading to eight tall ones, y goes 0, 112 after the card, 146
            // after the arrows, 342 after the first four, 354 after the gap and 550 at the end.
            y += arrowed ? arrowHeight : start > 0 ? memberGap : 0;
            for (int i = 0; i < n; ++i) {
                const ChainMember& member = chainMembers[inRow[start + i]];
                Object* card = members[used];
                Object* arrow = used < arrows.size() ? arrows[used] : nullptr;
                ++used;
                // The form's own record gives the picture and name; the species' record serves
                // when there is no form or it has no record.
                const PokemonData* record = member.p != 0 ? records.findForm(member.p) : nullptr;
                if (!record) record = records.findPokemon(member.s);
                const bool marked = inRow[start + i] == markedAt;
                // Every member opens its page, in the list or outside it.
                const bool tappable = !marked && records.findPokemon(member.s) != nullptr;
                // Pushed once for each card taken, so drawn_[k] describes members[k].
                drawn_.push_back({member.s, member.p, tappable, marked});

                shapeCard(card, cardWidth, cardHeight, wide, !member.m.empty());
                place(card, x, y);
                card->setActive(true);
                if (arrow) {
                    arrow->setActive(arrowed);
                    // The arrow is centred over its card, in the strip that arrowHeight added to y
                    // just above the row.
                    place(arrow, x + (cardWidth - arrow->transform().sizeDelta.x) / 2, y - arrowHeight);
                }
                if (Object* mark = card->child(0)) mark->setActive(marked);
                if (Object* picture = card->child(1))
                    showPicture(picture->getComponent<ui::Image>(),
                                record ? resources::loadSprite("Sprites/" + record->N) : nullptr);
                setText(labelOf(card, 2),
                        record ? record->N : language::format(language::tr("No. %s"), std::to_string(member.s)));
                setText(labelOf(card, 3), member.m);
                // A member without a record is dimmed and takes no tap.
                if (auto* group = card->getComponent<ui::CanvasGroup>()) group->setAlpha(tappable || marked ? 1 : 0.4f);
                if (auto* button = card->getComponent<ui::Button>()) button->interactable = tappable;
                x += cardWidth + memberGap;
            }
            y += cardHeight;
        }
    }
    // A longer chain drawn before may have left these showing.
    for (std::size_t k = used; k < members.size(); ++k) members[k]->setActive(false);
    for (std::size_t k = used; k < arrows.size(); ++k) arrows[k]->setActive(false);

    std::string note;
    // The order matters: while the extras are unread the lone fallback card says nothing about
    // evolving, so that case is tested first. A chain of several members without a text of its own
    // leaves the note empty.
    if (!records.extras.loaded())
        note = language::tr("The evolution chains have not been read");
    else if (chain && !chain->n.empty())
        note = chain->n + ".";
    else if (chainMembers.size() == 1)
        note = language::tr("It does not evolve.");
    if (chainNote) {
        place(&chainNote->object(), 0, y + 12);
        setNote(chainNote, note);
        // The label's height is read after setNote has run, and an empty note adds nothing to the
        // content's height.
        if (!note.empty()) y += 12 + chainNote->object().transform().sizeDelta.y;
    }
    if (chainContent) resize(chainContent, width, y + 12);
    if (chainScroll) chainScroll->scrollToTop();
}

}  // namespace app
