// The list screen "Dex": the header with the type filter, the order and the search, the
// scrolling card list, and the dex store that fills it.
#include "app/common/fade.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/mark_filter.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/scenes/data_screen.h"
#include "app/scenes/dex_art.h"
#include "app/store/poke_data_from_json.h"
#include "app/widgets/widgets.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_occlusion.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

// The list's top padding, the no-match text and the header itself are all measured from this, so
// they move together when it changes.
constexpr float kHeaderHeight = 316;
constexpr float kCardHeight = 136;
constexpr float kBadgesX = 266, kBadgeWidth = 132, kBadgeHeight = 34, kBadgeGap = 10;

// The order menu is the frame of its drop-down's open list: when the list closes without a
// choice (a tap beside it, or the option already chosen) the menu closes with it.
class SortMenu : public ComponentOf<SortMenu> {
public:
    Object* box = nullptr;
    ui::Dropdown* drop = nullptr;
    const char* typeName() const override { return "SortMenu"; }
    template <class F>
    void fields(F& f) {
        f.ref("box", box);
        f.ref("drop", drop);
    }
    void update() override {
        // The state is polled because closing without a new choice raises no value change to
        // listen to. SortButton activates the frame and opens the list in one handler, so this
        // does not meet a frame that is active while its list has yet to open.
        if (box && drop && box->activeSelf() && !drop->isOpen()) box->setActive(false);
    }
};

// The "In Sword/Shield" switch shows the order component's state: the knob to the right on
// a light track while it is on, and dimmed, taking no taps, until the extras it needs are read.
class SwitchLook : public ComponentOf<SwitchLook> {
public:
    queryDex* query = nullptr;
    ui::CanvasGroup* group = nullptr;
    Object* knob = nullptr;
    ui::Image* knobImage = nullptr;
    ui::Image* track = nullptr;
    const char* typeName() const override { return "SwitchLook"; }
    template <class F>
    void fields(F& f) {
        f.ref("query", query);
        f.ref("group", group);
        f.ref("knob", knob);
        f.ref("knobImage", knobImage);
        f.ref("track", track);
    }
    void update() override {
        // The references are filled in one by one while the scene is built, query last of all, so
        // nothing is drawn before they are complete.
        if (!query || !group || !knob || !knobImage || !track) return;
        // The look is derived from the query each time and no state is kept here, so the switch
        // also follows changes that did not come from a tap on it.
        const bool ready = query->galarReady(), on = query->onlySwordShield;
        group->setAlpha(ready ? 1 : 0.45f);
        group->interactable = ready;
        Transform& t = knob->transform();
        const float x = on ? 33 : 3;
        // x is the knob's left edge inside the track, and localPosition is where its pivot lies.
        // The track is 64 wide and the knob 28, so a margin of 3 gives 3 when off and 64 - 28 - 3
        // = 33 when on; a centred pivot would then stand at 47.
        t.localPosition.x = x + t.pivot.x * t.sizeDelta.x;
        knobImage->color = on ? kRed : Color::white();
        track->color = on ? Color::white() : kRedDark;
    }
};

// What the player has caught of the dex the list is ordered by: a line of counts over a bar,
// drawn again when the marks, the order or the extras change.
class ListProgress : public ComponentOf<ListProgress> {
public:
    PokeDataFromJSON* store = nullptr;
    queryDex* query = nullptr;
    ui::Dropdown* sortDrop = nullptr;
    ui::Text* label = nullptr;
    Object* fill = nullptr;
    float barWidth = 0;
    const char* typeName() const override { return "ListProgress"; }
    template <class F>
    void fields(F& f) {
        f.ref("store", store);
        f.ref("query", query);
        f.ref("sortDrop", sortDrop);
        f.ref("label", label);
        f.ref("fill", fill);
        f.show("barWidth", barWidth);
        f.fresh(drawnRevision_);
        f.fresh(drawnOrder_);
        f.fresh(drawnExtras_);
        f.fresh(drawnLanguage_, ~std::uint64_t(0));
    }
    void update() override {
        // Until the store has the player's data there is nothing to count, and the line stays as
        // it was built.
        if (!store || !query || !sortDrop || !label || !fill || !store->userStore()) return;
        const std::uint64_t revision = store->userStore()->revision();
        // The drop-down's value is a row number; orderAt turns it into the order that the row
        // stands for.
        const int order = static_cast<int>(query->orderAt(sortDrop->value()));
        const bool extras = store->extras.loaded();
        // Counting goes through the dex, so it is done again only after one of these four has
        // changed. The extras matter because the counts may differ once they are read.
        if (revision == drawnRevision_ && order == drawnOrder_ && extras == drawnExtras_ &&
            drawnLanguage_ == language::revision())
            return;
        drawnLanguage_ = language::revision();
        drawnRevision_ = revision;
        drawnOrder_ = order;
        drawnExtras_ = extras;
        const CardList::DexProgress p = store->progress(static_cast<Filter>(order));
        auto counts = [](const CardList::Progress& d) {
            return language::tr(d.dex) + " " + std::to_string(d.caught) + "/" + std::to_string(d.total);
        };
        // With a single dex the text reads like "Caught: A 12/400". With further ones the lead is
        // left out and the parts are joined, as in "A 12/400 · B 3/90".
        std::string text =
            p.more.empty() ? language::format(language::tr("Caught: %s"), counts(p.main)) : counts(p.main);
        for (const CardList::Progress& more : p.more) text += " \u00B7 " + counts(more);
        label->text = text;
        // An empty dex gives a share of 0 and no division by zero. The bar measures the main dex
        // alone; the further ones appear in the text.
        const float share = p.main.total > 0 ? static_cast<float>(p.main.caught) / static_cast<float>(p.main.total) : 0;
        Transform& t = fill->transform();
        t.sizeDelta.x = barWidth * share;
        // The position is the pivot's, so it has to move with the width to keep the left edge on
        // the bar's start. With 30 of 120 caught, a bar of 600 gets a fill of 150, and a centred
        // pivot goes to 75.
        t.localPosition.x = t.pivot.x * t.sizeDelta.x;
        fill->setActive(p.main.caught > 0);
    }

private:
    // Starting values that no real state equals, so the first update with a store draws.
    std::uint64_t drawnRevision_ = ~std::uint64_t(0);
    std::uint64_t drawnLanguage_ = ~std::uint64_t(0);
    int drawnOrder_ = -1;
    bool drawnExtras_ = false;
};

// The banner over the header's progress line: the marks are not saved (and why; they are
// tried again), or the file was moved aside and a fresh one started (until tapped away).
// The list's drop-downs in the language shown: the orders, the marks filter and the type
// filter's first option, told again after the player changes the language.
class ListLanguage : public ComponentOf<ListLanguage> {
public:
    queryDex* query = nullptr;
    ui::Dropdown* sortDrop = nullptr;
    ui::Dropdown* markDrop = nullptr;
    ui::Dropdown* filterDrop = nullptr;
    ui::Text* orderLabel = nullptr;
    const char* typeName() const override { return "ListLanguage"; }
    template <class F>
    void fields(F& f) {
        f.ref("query", query);
        f.ref("sortDrop", sortDrop);
        f.ref("markDrop", markDrop);
        f.ref("filterDrop", filterDrop);
        f.ref("orderLabel", orderLabel);
        f.fresh(seen_, language::revision());
    }
    void update() override {
        // The revision is noted before the work, so one change of language is handled once.
        if (seen_ == language::revision()) return;
        seen_ = language::revision();
        // The orders' rows are offered again first, because the button's label below is copied
        // from them.
        if (query) query->offerOrders();
        // The drop-down starts without rows, so its value is checked against the count before it
        // is used as an index.
        if (sortDrop && orderLabel && sortDrop->value() < static_cast<int>(sortDrop->options.size()))
            orderLabel->text = sortDrop->options[sortDrop->value()];
        // The texts are replaced in place and the number of options stays the same, so the chosen
        // row keeps its meaning. The bound on both lengths covers a drop-down with fewer rows than
        // the table.
        if (markDrop)
            for (std::size_t k = 0; k < markFilters.size() && k < markDrop->options.size(); ++k)
                markDrop->options[k] = language::tr(markFilters[k].label);
        if (filterDrop && !filterDrop->options.empty()) filterDrop->options[0] = language::tr("All types");
        // A drop-down shows a text taken from its options earlier, so it has to be told to take it
        // again.
        for (ui::Dropdown* d : {sortDrop, markDrop, filterDrop})
            if (d) d->refreshShownValue();
    }

private:
    // The scene is built with texts in the current language, so the first update has nothing to do
    // unless the language has changed since.
    std::uint64_t seen_ = language::revision();
};

// Shows the state of saving to the player. The store's status is compared by revision, so the
// banner is touched only when the status or the language changes or a tap dismisses it. A fault
// comes before a notice: with both present the fault is told, and it cannot be tapped away.
class SaveBanner : public ComponentOf<SaveBanner> {
public:
    PokeDataFromJSON* store = nullptr;
    Object* banner = nullptr;
    ui::Image* face = nullptr;
    ui::Text* text = nullptr;
    const char* typeName() const override { return "SaveBanner"; }
    template <class F>
    void fields(F& f) {
        f.ref("store", store);
        f.ref("banner", banner);
        f.ref("face", face);
        f.ref("text", text);
        f.fresh(drawn_);
        f.fresh(drawnLanguage_, ~std::uint64_t(0));
        f.fresh(dismissed_);
    }
    // A tap on the banner puts a notice away; a fault stays while it lasts.
    void dismiss() {
        // The banner is not hidden here. Clearing the drawn revision makes the next update judge
        // the status again: a notice then goes, while a fault is simply drawn once more.
        dismissed_ = true;
        drawn_ = ~std::uint64_t(0);
    }
    void update() override {
        collection::Store* user = store ? store->userStore() : nullptr;
        if (!user || !banner || !text || !face) return;
        if (user->statusRevision() == drawn_ && drawnLanguage_ == language::revision()) return;
        // Noted before the choice below, so that a status with nothing to say also counts as
        // handled and is not examined again on each update.
        drawn_ = user->statusRevision();
        drawnLanguage_ = language::revision();
        const collection::Store::Status& s = user->status();
        if (!s.fault.empty()) {
            text->text = language::format(
                language::tr("Not saved yet (%s). Your marks are kept; saving is tried again."), s.fault);
            face->color = kInk;
        } else if (!s.notice.empty() && !dismissed_) {
            text->text = language::tr(
                "Your collection file could not be read: a fresh one was started, the old one kept beside it. Tap to "
                "close.");
            face->color = kRedDark;
        } else {
            // Reached when there is neither fault nor notice, and also when the notice has been
            // dismissed.
            banner->setActive(false);
            return;
        }
        banner->setActive(true);
    }

private:
    std::uint64_t drawn_ = ~std::uint64_t(0);
    std::uint64_t drawnLanguage_ = ~std::uint64_t(0);
    bool dismissed_ = false;
};

// The card template: button, mask and CardIndex on the root; decoration, number, name and
// picture as children 0 to 3, the chevron, then two type badges and the mark control.
Object* makeCardTemplate(Scene& scene, Object* parent) {
    // 24 of margin on either side, the same as the list's side padding.
    constexpr float cardW = ui::kCanvasWidth - 48;
    Object* card = box(scene, {.name = "CardTemplate", .parent = parent, .at = {24, 0}, .size = {cardW, kCardHeight}});
    auto* background = panel(card, {.radius = 24, .catchesTaps = true});
    auto* tap = card->addComponent<ui::Button>();
    tap->targetGraphic = background;
    tap->pressedColor = hex(0xE4E8F2);
    card->addComponent<ui::Mask>()->showMaskGraphic = false;
    card->addComponent<CardIndex>();

    // The order in which the parts are created is their child number. A part added in between
    // would shift the badges from 5 and 6 and the mark from 7, so a new one belongs at the end.
    panel(scene,
          {.name = "CardDecor", .parent = card, .at = {14, 12}, .size = {140, 112}, .color = kSoft, .radius = 56});
    label(scene, {.name = "CardNumber",
                  .parent = card,
                  .text = "000",
                  .at = {176, 24},
                  .size = {84, 36},
                  .font = 28,
                  .color = kMuted,
                  .bold = true});
    label(scene, {.name = "CardName", .parent = card, .at = {176, 58}, .size = {360, 56}, .font = 40, .bold = true});
    // Small monsters fill the circle as large ones do.
    picture(scene, {.name = "CardPicture", .parent = card, .at = {22, 18}, .size = {124, 100}, .fitOpaque = true});
    // The chevron takes the last 64 of the card's width, and the mark control ends where it
    // begins.
    label(scene, {.name = "CardChevron",
                  .parent = card,
                  .text = "\u203A",
                  .at = {cardW - 64, 0},
                  .size = {40, kCardHeight},
                  .font = 56,
                  .color = hex(0xC3C8D6),
                  .align = TextAlign::Center});

    // Beside the number, a badge per type (children 5 and 6): its icon and its name.
    for (int k = 0; k < 2; ++k) {
        // The badges start at 266 and at 266 + 132 + 10 = 408, so the second ends at 540. They
        // reach down to 59, in line with the number, whose box ends at 60.
        Object* badge = &panel(scene, {.name = "TypeBadge" + std::to_string(k),
                                       .parent = card,
                                       .at = {kBadgesX + k * (kBadgeWidth + kBadgeGap), 25},
                                       .size = {kBadgeWidth, kBadgeHeight},
                                       .color = kSoft,
                                       .radius = kBadgeHeight / 2})
                             ->object();
        // An icon of 26 with 4 above and below. The name starts at 36 and is 132 - 26 - 20 = 86
        // wide, which leaves 10 free on the right.
        constexpr float icon = kBadgeHeight - 8;
        picture(scene, {.name = "TypeIcon", .parent = badge, .at = {6, 4}, .size = {icon, icon}});
        label(scene, {.name = "TypeName",
                      .parent = badge,
                      .at = {icon + 10, 0},
                      .size = {kBadgeWidth - icon - 20, kBadgeHeight},
                      .font = 20,
                      .align = TextAlign::Center,
                      .bold = true});
        // Hidden until a card is filled, so a species with one type shows no empty second badge.
        badge->setActive(false);
    }

    // The mark control (child 7): a disc with a tick, red once caught; a tap marks or unmarks.
    constexpr float markSide = 60;
    // A button of its own inside the card's button, so marking a card is a different tap from
    // opening it. It spans 48 to 108 of the card's 136, 10 lower than the middle.
    auto* mark = button(scene, {.name = "CardMark",
                                .parent = card,
                                .at = {cardW - 64 - markSide, (kCardHeight - markSide) / 2 + 10},
                                .size = {markSide, markSide},
                                .color = kSoft,
                                .radius = markSide / 2});
    label(scene, {.name = "CardMarkGlyph",
                  .parent = &mark->object(),
                  .text = "\u2713",
                  .size = {markSide, markSide},
                  .font = 34,
                  .color = hex(0xC3C8D6),
                  .align = TextAlign::Center,
                  .bold = true});
    // The template stays in the scene hidden and goes to the store, which is why it is inactive
    // from the start.
    card->setActive(false);
    return card;
}

// Builds the screen from back to front: list, header, search strip, order menu and click mask,
// where what is made later lies over what came before. The store and its helpers follow, as they
// need pointers to these parts, and the listeners that join the two sides come last. Moving a
// block can therefore change both what covers what and what a pointer can refer to.
void buildDex(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(canvas, {.color = kPaper});

    // The list fills the screen; its padding starts the first card under the header, so
    // the content at the top of the screen is the list scrolled to its top.
    Object* area = box(scene, {.name = "DexArea", .parent = canvas, .size = kScreen});
    // Clear but catching taps, so that a drag begun in the gap between two cards still reaches the
    // list.
    panel(area, {.color = Color::clear(), .catchesTaps = true});
    area->addComponent<ui::CanvasGroup>();
    auto* listFade = area->addComponent<Fade>();
    listFade->timeIn = 1;
    listFade->timeOut = 1;
    auto* scroll = area->addComponent<ui::ScrollRect>();
    // As wide as the screen, its top at the screen's top; as tall as its cards.
    Object* list = anchored(
        scene, {.name = "DexList",
                .parent = area,
                .transform = {.sizeDelta = {0, 0}, .pivot = {0.5f, 0}, .anchorMin = {0, 0}, .anchorMax = {1, 0}}});
    // The padding of 316 + 16 = 332 belongs to the content, so the cards scroll away under the
    // header instead of stopping at its edge. The list takes its height from the cards in it,
    // which the scrolling relies on.
    column(list, {.spacing = 14,
                  .paddingTop = kHeaderHeight + 16,
                  .paddingBottom = 40,
                  .paddingLeft = 24,
                  .paddingRight = 24,
                  .controlWidth = true,
                  .fit = true});
    scroll->content = list;
    scroll->viewport = area;
    auto* occlusion = area->addComponent<ui::ScrollOcclusion>();
    // There are no cards yet when the scene wakes, so the occlusion must not measure the list then
    // and is left to be set up later.
    occlusion->initOnAwake = false;
    // Two cards with their gaps, 2 * (136 + 14), are kept beyond the edges, so a card is ready
    // before it scrolls into view.
    occlusion->margin = 300;

    // Said instead of an empty list: what matched nothing.
    auto* noMatch = label(scene, {.name = "NoMatch",
                                  .parent = canvas,
                                  .at = {24, kHeaderHeight + 48},
                                  .size = {ui::kCanvasWidth - 48, 150},
                                  .font = 30,
                                  .color = kMuted,
                                  .align = TextAlign::Top,
                                  .wrap = true});
    noMatch->object().setActive(false);

    // The parent for cards that are not in use; it is handed to CardPooling below.
    Object* pool = box(scene, {.name = "CardPool", .parent = canvas});
    Object* cardTemplate = makeCardTemplate(scene, canvas);

    // Header: title, order and search buttons, the type filter.
    Object* header = box(scene, {.name = "Header", .parent = canvas, .size = {ui::kCanvasWidth, kHeaderHeight}});
    // Cards pass under the header, so it has to catch taps, or a tap between its controls would
    // land on a card behind it.
    panel(header, {.color = kRed, .catchesTaps = true});
    panel(scene, {.name = "HeaderBand",
                  .parent = header,
                  .at = {0, kHeaderHeight - 10},
                  .size = {ui::kCanvasWidth, 10},
                  .color = kRedDark});
    label(scene, {.name = "Title",
                  .parent = header,
                  .text = msg("Galar Dex"),
                  .at = {32, 24},
                  .size = {400, 72},
                  .font = 56,
                  .color = Color::white(),
                  .bold = true});

    // Fits between the title, which ends at 432, and the search button at 608.
    languageControl(scene,
                    {.name = "ListLanguageDrop", .parent = header, .at = {440, 32}, .size = {160, 56}, .font = 18});
    auto* searchButton = button(
        scene,
        {.name = "SearchButton", .parent = header, .at = {608, 16}, .size = {88, 88}, .color = kRedDark, .radius = 44});
    // The icon is drawn 14 pixels wide, so 56 shows each pixel as an even 4 by 4 block. The order
    // icon below is shown at 42 for the same reason, 3 by 3.
    picture(scene, {.name = "SearchIcon",
                    .parent = &searchButton->object(),
                    .at = {16, 16},
                    .size = {56, 56},
                    .sprite = art::searchIcon()});

    constexpr float rowY = 116, rowH = 64;
    // Just the first option is given here, the one for no type filter. ListLanguage rewrites that
    // same index 0 when the language changes, so it has to stay in front.
    auto* filterDrop = dropdown(scene, {.name = "filterDrop",
                                        .parent = header,
                                        .at = {24, rowY},
                                        .size = {330, rowH},
                                        .itemHeight = 52,  // all nineteen options fit under the header
                                        .options = {language::tr("All types")}});
    constexpr float sortW = 326;
    auto* sortButton = button(scene, {.name = "SortButton",
                                      .parent = header,
                                      .at = {370, rowY},
                                      .size = {sortW, rowH},
                                      .color = kRedDark,
                                      .radius = rowH / 2});
    // Shows the first order, matching a drop-down that starts at row 0. After that it is set by
    // the listener on sortDrop and by ListLanguage.
    auto* orderLabel = label(scene, {.name = "OrderLabel",
                                     .parent = &sortButton->object(),
                                     .text = language::tr(orders[0].label),
                                     .at = {26, 0},
                                     .size = {230, rowH},
                                     .font = 26,
                                     .color = Color::white(),
                                     .bold = true});
    picture(scene, {.name = "SortIcon",
                    .parent = &sortButton->object(),
                    .at = {sortW - 66, (rowH - 42) / 2},
                    .size = {42, 42},
                    .sprite = art::sortIcon()});

    // The "In Sword/Shield" switch under the type filter: a track with its knob and the caption.
    auto* swordShield = button(
        scene,
        {.name = "SwordShieldSwitch", .parent = header, .at = {24, 190}, .size = {330, 46}, .color = Color::clear()});
    // The group sits on the button that holds track, knob and caption, so SwitchLook dims and
    // disables them together.
    auto* switchGroup = swordShield->object().addComponent<ui::CanvasGroup>();
    auto* trackImage = panel(scene, {.name = "SwitchTrack",
                                     .parent = &swordShield->object(),
                                     .at = {0, 6},
                                     .size = {64, 34},
                                     .color = kRedDark,
                                     .radius = 17});
    // A child of the track, so the places 3 and 33 that SwitchLook uses count from the track's
    // left edge.
    auto* knobImage = panel(
        scene, {.name = "SwitchKnob", .parent = &trackImage->object(), .at = {3, 3}, .size = {28, 28}, .radius = 14});
    label(scene, {.name = "SwitchCaption",
                  .parent = &swordShield->object(),
                  .text = msg("In Sword/Shield"),
                  .at = {78, 0},
                  .size = {252, 46},
                  .font = 26,
                  .color = Color::white(),
                  .bold = true});

    // Beside the switch, which marks the list keeps.
    std::vector<std::string> markOptions;
    // Kept in the order of markFilters, because FilterByMark receives the row number and
    // ListLanguage rewrites the options by the same index.
    for (const MarkFilterRow& row : markFilters) markOptions.emplace_back(language::tr(row.label));
    auto* markDrop = dropdown(scene, {.name = "markDrop",
                                      .parent = header,
                                      .at = {370, 186},
                                      .size = {326, 52},
                                      .font = 24,
                                      .itemHeight = 56,
                                      .options = markOptions});

    // What is caught of the dex the list is ordered by, over a bar.
    auto* progressLabel = label(scene, {.name = "ProgressLabel",
                                        .parent = header,
                                        .at = {24, 248},
                                        .size = {604, 32},
                                        .font = 22,
                                        .color = Color::white(),
                                        .bold = true,
                                        .minFont = 15});
    // The player's data screen (the collections, export and import) opens from beside it.
    auto* dataButton = button(scene, {.name = "DataButton",
                                      .parent = header,
                                      .at = {640, 238},
                                      .size = {56, 44},
                                      .color = kRedDark,
                                      .radius = 22,
                                      .text = "\u2630",
                                      .font = 28});
    // Also given to ListProgress as the width of a full bar, so the fill cannot outgrow its track
    // when this changes.
    constexpr float barW = ui::kCanvasWidth - 48;
    Object* bar = &panel(scene, {.name = "ProgressBar",
                                 .parent = header,
                                 .at = {24, 284},
                                 .size = {barW, 12},
                                 .color = kRedDark,
                                 .radius = 6})
                       ->object();
    // Starts with no width and hidden; ListProgress sets the width and shows it once something is
    // caught.
    Object* barFill =
        &panel(scene, {.name = "ProgressFill", .parent = bar, .size = {0, 12}, .color = Color::white(), .radius = 6})
             ->object();
    barFill->setActive(false);

    // Over the progress line while it has something to say: the marks are not saved, or the
    // file was moved aside. In the header, so that no card runs under it.
    auto* bannerButton = button(scene, {.name = "SaveBanner",
                                        .parent = header,
                                        .at = {16, 242},
                                        .size = {ui::kCanvasWidth - 32, 62},
                                        .color = kInk,
                                        .radius = 18});
    // 18 of margin on both sides of a button that is itself 32 narrower than the canvas, hence 68.
    // Long reasons wrap and may shrink to size 13.
    auto* bannerText = label(scene, {.name = "SaveBannerText",
                                     .parent = &bannerButton->object(),
                                     .at = {18, 4},
                                     .size = {ui::kCanvasWidth - 68, 54},
                                     .font = 19,
                                     .color = Color::white(),
                                     .align = TextAlign::Center,
                                     .wrap = true,
                                     .minFont = 13});
    // SaveBanner shows it when the store's status calls for it.
    bannerButton->object().setActive(false);

    // The search field over the title; shown by SearchButton, hidden by its close control.
    // Its strip in the header's colour covers the title, which would show round the
    // field's ends otherwise.
    Object* searchObj = box(scene, {.name = "search", .parent = header, .size = {604, 110}});
    // The strip is 604 wide and so ends just before the search button at 608, which stays in reach
    // while the field is open. It catches taps so that the language control beneath is not hit by
    // mistake.
    panel(searchObj, {.color = kRed, .catchesTaps = true});
    auto* searchGroup = searchObj->addComponent<ui::CanvasGroup>();
    // The field is hidden through its group and stays active as an object. All three settings are
    // needed: with alpha alone, an invisible strip would still take the taps meant for the
    // language control.
    searchGroup->alpha = 0;
    searchGroup->interactable = false;
    searchGroup->blocksRaycasts = false;
    auto* field = searchObj->addComponent<ui::InputField>();
    constexpr float boxW = 572, boxH = 88;
    Object* searchBox =
        &panel(scene,
               {.name = "SearchBox", .parent = searchObj, .at = {24, 16}, .size = {boxW, boxH}, .radius = boxH / 2})
             ->object();
    // The texts end before the close control.
    constexpr float closeSide = 64, closeX = boxW - 12 - closeSide, textX = 34, textW = closeX - 10 - textX;
    // The close control starts at 572 - 12 - 64 = 496, and the texts run from 34 to 486. The
    // placeholder and the typed text share one rectangle, so the text does not jump when typing
    // begins.
    field->placeholder = label(scene, {.name = "SearchPlaceholder",
                                       .parent = searchBox,
                                       .text = msg("Name or number"),
                                       .at = {textX, 0},
                                       .size = {textW, boxH},
                                       .font = 32,
                                       .color = kMuted});
    field->textComponent =
        label(scene, {.name = "SearchText", .parent = searchBox, .at = {textX, 0}, .size = {textW, boxH}, .font = 32});
    auto* searchClose = button(scene, {.name = "SearchClose",
                                       .parent = searchBox,
                                       .at = {closeX, (boxH - closeSide) / 2},
                                       .size = {closeSide, closeSide},
                                       .color = kSoft,
                                       .radius = closeSide / 2,
                                       .text = "\u2715",
                                       .font = 26,
                                       .textColor = kInk});

    // The order menu, opened by SortButton under it; a choice closes it.
    Object* sortbox = &panel(scene, {.name = "sortbox",
                                     .parent = canvas,
                                     .at = {360, rowY + rowH + 6},
                                     .size = {336, 120},
                                     .radius = 24,
                                     .catchesTaps = true})
                           ->object();
    label(scene, {.name = "SortTitle",
                  .parent = sortbox,
                  .text = msg("Order by"),
                  .at = {24, 8},
                  .size = {288, 36},
                  .font = 24,
                  .color = kMuted,
                  .bold = true});
    // No options are given here, so code that indexes them must check first or run after the rows
    // have been offered.
    auto* sortDrop = dropdown(scene, {.name = "sortDrop",
                                      .parent = sortbox,
                                      .at = {16, 46},
                                      .size = {304, 64},
                                      .font = 26,
                                      .color = kSoft});  // the store offers the orders' rows
    sortbox->setActive(false);
    // These helpers sit on the canvas and not on the parts they show or hide, so they do not
    // depend on those parts being active.
    auto* sortMenu = canvas->addComponent<SortMenu>();
    sortMenu->box = sortbox;
    sortMenu->drop = sortDrop;
    auto* switchLook = canvas->addComponent<SwitchLook>();
    // Its query is set further down, once that component exists; until then SwitchLook does
    // nothing.
    switchLook->group = switchGroup;
    switchLook->knob = &knobImage->object();
    switchLook->knobImage = knobImage;
    switchLook->track = trackImage;

    // Covers the whole screen and is made after the list, the header and the menu, so while it is
    // active it takes the taps meant for them. The store and the query share this one object.
    Object* clickMask = box(scene, {.name = "ClickMask", .parent = canvas, .size = kScreen});
    panel(clickMask, {.color = Color::clear(), .catchesTaps = true});
    clickMask->setActive(false);

    // The store and its helpers.
    Object* storeObj = scene.createObject("PokeDataFromJSON");
    // The fields are set after addComponent returns, so the component cannot rely on them while it
    // is being constructed.
    auto* store = storeObj->addComponent<PokeDataFromJSON>();
    store->pokemonData = TextResource::load("Data/pokemonData");
    store->DetailsData = TextResource::load("Data/DetailsData");
    store->GalarData = TextResource::load("Data/GalarData");
    store->AbData = TextResource::load("Data/AbData");
    // A name and not a loaded text, unlike the four above. The extras are read later, which is why
    // ListProgress and SwitchLook ask whether they are there.
    store->ExtrasData = "Data/DexExtras";
    store->DexList = list;
    store->CardTemplate = cardTemplate;
    store->DexArea = area;
    store->dexListScene = "Dex";
    store->scroll = scroll;
    // The same object as DexList: the store knows it both as the cards' parent and as what
    // scrolls.
    store->content = list;
    store->ClickMask = clickMask;
    storeObj->addComponent<CardPooling>()->cardList = pool;
    // The query works on the same parts that the listeners and the small helpers use, so one
    // choice of order or filter is seen by all of them.
    auto* query = storeObj->addComponent<queryDex>();
    query->ClickMask = clickMask;
    query->sortbox = sortbox;
    query->ListFade = listFade;
    query->filterDrop = filterDrop;
    query->sortDrop = sortDrop;
    auto* search = storeObj->addComponent<SearchHandler>();
    search->search = field;
    // The search works through the query instead of filtering on its own, and is given the text
    // that replaces an empty list.
    search->helper = query;
    search->noMatch = noMatch;

    query->markDrop = markDrop;
    // Both filters receive the row number, so the rows' order is part of what they mean.
    filterDrop->onValueChanged.addListener([query](int i) { query->FilterByType(i); });
    markDrop->onValueChanged.addListener([query](int i) { query->FilterByMark(i); });
    auto* progress = canvas->addComponent<ListProgress>();
    progress->store = store;
    progress->query = query;
    progress->sortDrop = sortDrop;
    progress->label = progressLabel;
    progress->fill = barFill;
    progress->barWidth = barW;
    auto* saveBanner = canvas->addComponent<SaveBanner>();
    saveBanner->store = store;
    saveBanner->banner = &bannerButton->object();
    // The button's own image, which SaveBanner recolours to tell a fault from a notice.
    saveBanner->face = bannerButton->object().getComponent<ui::Image>();
    saveBanner->text = bannerText;
    bannerButton->onClick.addListener([saveBanner] { saveBanner->dismiss(); });
    // Called after the mask and the header are made, so the data screen lies over them; its opener
    // is the button beside the progress line.
    buildDataScreen(scene, canvas, &dataButton->object(), store);
    auto* relabel = canvas->addComponent<ListLanguage>();
    relabel->query = query;
    relabel->sortDrop = sortDrop;
    relabel->markDrop = markDrop;
    relabel->filterDrop = filterDrop;
    relabel->orderLabel = orderLabel;
    // Runs on a new choice. The label is copied from the chosen row first, then the query orders
    // the list; the number passed in is ignored in favour of the drop-down's own value.
    sortDrop->onValueChanged.addListener([query, sortDrop, orderLabel](int) {
        orderLabel->text = sortDrop->options[sortDrop->value()];
        query->OrderBy();
    });
    // The last reference SwitchLook waits for; from here on its update draws.
    switchLook->query = query;
    swordShield->onClick.addListener([query] { query->SwitchSwordShield(); });
    // A second tap on the button closes the frame again. On opening, the frame is activated before
    // its list is shown, and both must happen in this one handler, because SortMenu closes an
    // active frame whose list is not open.
    sortButton->onClick.addListener([sortbox, sortDrop] {
        const bool open = !sortbox->activeSelf();
        sortbox->setActive(open);
        if (open) sortDrop->show();
    });
    searchButton->onClick.addListener([search] { search->SearchOn(); });
    searchClose->onClick.addListener([search] { search->closeSearch(); });
    // Runs on each change of the text, not on a final confirmation. The handler holds the field
    // itself, so the text passed in is not needed.
    field->onValueChanged.addListener([search](const std::string&) { search->Search(); });
}

}  // namespace

void registerDexScene() {
    // The name has to match the dexListScene given to the store above.
    scenes::registerScene("Dex", buildDex);
    // The cards' pictures come from the one atlas dexbuild writes beside the pictures.
    resources::addAtlas("Sprites/", "Atlas/Cards");
}

}  // namespace app
