// The list screen "Dex": the header with the type filter, the order and the search, the
// scrolling card list, and the dex store that fills it.
#include "app/common/fade.h"
#include "app/list/card_index.h"
#include "app/list/card_pooling.h"
#include "app/list/query_dex.h"
#include "app/list/search_handler.h"
#include "app/scenes/dex_art.h"
#include "app/store/poke_data_from_json.h"
#include "app/widgets/widgets.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

constexpr float kHeaderHeight = 252;
constexpr float kCardHeight = 136;
constexpr float kBadgesX = 266, kBadgeWidth = 132, kBadgeHeight = 34, kBadgeGap = 10;

// The order menu is the frame of its drop-down's open list: when the list closes without a
// choice (a tap beside it, or the option already chosen) the menu closes with it.
class SortMenu : public ComponentOf<SortMenu> {
public:
    Object* box = nullptr;
    ui::Dropdown* drop = nullptr;
    const char* typeName() const override { return "SortMenu"; }
    void update() override {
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
    void update() override {
        if (!query || !group || !knob || !knobImage || !track) return;
        const bool ready = query->galarReady(), on = query->onlySwordShield;
        group->setAlpha(ready ? 1 : 0.45f);
        group->interactable = ready;
        Transform& t = knob->transform();
        const float x = on ? 33 : 3;
        t.localPosition.x = x + t.pivot.x * t.sizeDelta.x;
        knobImage->color = on ? kRed : Color::white();
        track->color = on ? Color::white() : kRedDark;
    }
};

// The card template: button, mask and CardIndex on the root; decoration, number, name and
// picture as children 0 to 3, the chevron, then two type badges.
Object* makeCardTemplate(Scene& scene, Object* parent) {
    Object* card = box(scene, "CardTemplate", parent, 24, 0, ui::kCanvasWidth - 48, kCardHeight);
    auto* background = panel(card, Color::white(), 24, true);
    auto* tap = card->addComponent<ui::Button>();
    tap->targetGraphic = background;
    tap->pressedColor = hex(0xE4E8F2);
    card->addComponent<ui::Mask>()->showMaskGraphic = false;
    card->addComponent<CardIndex>();

    Object* decor = box(scene, "CardDecor", card, 14, 12, 140, 112);
    panel(decor, kSoft, 56);
    labelAt(scene, "CardNumber", card, "000", 176, 24, 84, 36, 28, kMuted, ui::TextAlign::Left, true);
    labelAt(scene, "CardName", card, "", 176, 58, 440, 56, 40, kInk, ui::TextAlign::Left, true);
    Object* art = box(scene, "CardPicture", card, 22, 18, 124, 100);
    picture(art, nullptr)->fitOpaque = true;  // small monsters fill the circle as large ones do
    labelAt(scene, "CardChevron", card, "\u203A", ui::kCanvasWidth - 48 - 64, 0, 40, kCardHeight, 56, hex(0xC3C8D6),
            ui::TextAlign::Center, false);

    // Beside the number, a badge per type (children 5 and 6): its icon and its name.
    for (int k = 0; k < 2; ++k) {
        Object* badge = box(scene, "TypeBadge" + std::to_string(k), card, kBadgesX + k * (kBadgeWidth + kBadgeGap), 25,
                            kBadgeWidth, kBadgeHeight);
        panel(badge, kSoft, kBadgeHeight / 2);
        constexpr float icon = kBadgeHeight - 8;
        picture(box(scene, "TypeIcon", badge, 6, 4, icon, icon), nullptr);
        labelAt(scene, "TypeName", badge, "", icon + 10, 0, kBadgeWidth - icon - 20, kBadgeHeight, 20, kInk,
                ui::TextAlign::Center, true);
        badge->setActive(false);
    }
    card->setActive(false);
    return card;
}

void buildDex(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(canvas, kPaper, 0);

    // The list fills the screen; its padding starts the first card under the header, so
    // the content at the top of the screen is the list scrolled to its top.
    Object* area = box(scene, "DexArea", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    panel(area, Color::clear(), 0, true);
    area->addComponent<ui::CanvasGroup>();
    auto* listFade = area->addComponent<Fade>();
    listFade->timeIn = 1;
    listFade->timeOut = 1;
    auto* scroll = area->addComponent<ui::ScrollRect>();
    Object* list = scene.createObject("DexList", area);
    {
        Transform& t = list->transform();
        t.anchorMin = {0, 0};
        t.anchorMax = {1, 0};
        t.pivot = {0.5f, 0};
        t.sizeDelta = {0, 0};
        t.localPosition = {0, 0, 0};
    }
    auto* layout = list->addComponent<ui::VerticalLayoutGroup>();
    layout->spacing = 14;
    layout->paddingTop = kHeaderHeight + 16;
    layout->paddingBottom = 40;
    layout->paddingLeft = layout->paddingRight = 24;
    layout->childControlWidth = true;
    list->addComponent<ui::ContentSizeFitter>();
    scroll->content = list;
    scroll->viewport = area;
    auto* occlusion = area->addComponent<ui::ScrollOcclusion>();
    occlusion->initOnAwake = false;
    occlusion->margin = 300;

    // Said instead of an empty list: what matched nothing.
    auto* noMatch = labelAt(scene, "NoMatch", canvas, "", 24, kHeaderHeight + 48, ui::kCanvasWidth - 48, 150, 30, kMuted,
                            ui::TextAlign::Top, false);
    noMatch->wrap = true;
    noMatch->object().setActive(false);

    Object* pool = box(scene, "CardPool", canvas, 0, 0, 0, 0);
    Object* cardTemplate = makeCardTemplate(scene, canvas);

    // Header: title, order and search buttons, the type filter.
    Object* header = box(scene, "Header", canvas, 0, 0, ui::kCanvasWidth, kHeaderHeight);
    panel(header, kRed, 0, true);
    Object* band = box(scene, "HeaderBand", header, 0, kHeaderHeight - 10, ui::kCanvasWidth, 10);
    panel(band, kRedDark, 0);
    labelAt(scene, "Title", header, "Galar Dex", 32, 24, 420, 72, 56, Color::white(), ui::TextAlign::Left, true);

    auto* searchButton = button(scene, "SearchButton", header, 608, 16, 88, 88, kRedDark, 44);
    picture(box(scene, "SearchIcon", &searchButton->object(), 16, 16, 56, 56), art::searchIcon());

    constexpr float rowY = 116, rowH = 64;
    auto* filterDrop = dropdown(scene, "filterDrop", header, 24, rowY, 330, rowH);
    filterDrop->itemHeight = 52;  // all nineteen options fit under the header
    filterDrop->options = {"All types"};
    filterDrop->refreshShownValue();
    auto* sortButton = button(scene, "SortButton", header, 370, rowY, 326, rowH, kRedDark, rowH / 2);
    auto* orderLabel = labelAt(scene, "OrderLabel", &sortButton->object(), "No. ascending", 26, 0, 230, rowH, 26,
                               Color::white(), ui::TextAlign::Left, true);
    picture(box(scene, "SortIcon", &sortButton->object(), 326 - 66, (rowH - 42) / 2, 42, 42), art::sortIcon());

    // The "In Sword/Shield" switch under the type filter: a track with its knob and the caption.
    auto* swordShield = button(scene, "SwordShieldSwitch", header, 24, 190, 330, 46, Color::clear(), 0);
    auto* switchGroup = swordShield->object().addComponent<ui::CanvasGroup>();
    Object* track = box(scene, "SwitchTrack", &swordShield->object(), 0, 6, 64, 34);
    auto* trackImage = panel(track, kRedDark, 17);
    Object* knob = box(scene, "SwitchKnob", track, 3, 3, 28, 28);
    auto* knobImage = panel(knob, Color::white(), 14);
    labelAt(scene, "SwitchCaption", &swordShield->object(), "In Sword/Shield", 78, 0, 252, 46, 26, Color::white(),
            ui::TextAlign::Left, true);

    // The search field over the title; shown by SearchButton, hidden by its close control.
    // Its strip in the header's colour covers the title, which would show round the
    // field's ends otherwise.
    Object* searchObj = box(scene, "search", header, 0, 0, 604, 110);
    panel(searchObj, kRed, 0, true);
    auto* searchGroup = searchObj->addComponent<ui::CanvasGroup>();
    searchGroup->alpha = 0;
    searchGroup->interactable = false;
    auto* field = searchObj->addComponent<ui::InputField>();
    constexpr float boxH = 88;
    Object* searchBox = box(scene, "SearchBox", searchObj, 24, 16, 572, boxH);
    panel(searchBox, Color::white(), boxH / 2);
    // The texts end before the close control.
    constexpr float closeSide = 64, closeX = 572 - 12 - closeSide, textX = 34, textW = closeX - 10 - textX;
    field->placeholder = labelAt(scene, "SearchPlaceholder", searchBox, "Name or number", textX, 0, textW, boxH, 32, kMuted,
                                 ui::TextAlign::Left, false);
    field->textComponent = labelAt(scene, "SearchText", searchBox, "", textX, 0, textW, boxH, 32, kInk, ui::TextAlign::Left, false);
    auto* searchClose = button(scene, "SearchClose", searchBox, closeX, (boxH - closeSide) / 2, closeSide, closeSide, kSoft,
                               closeSide / 2, "\u2715", 26, kInk);

    // The order menu, opened by SortButton under it; a choice closes it.
    Object* sortbox = box(scene, "sortbox", canvas, 360, rowY + rowH + 6, 336, 120);
    panel(sortbox, Color::white(), 24, true);
    labelAt(scene, "SortTitle", sortbox, "Order by", 24, 8, 288, 36, 24, kMuted, ui::TextAlign::Left, true);
    auto* sortDrop = dropdown(scene, "sortDrop", sortbox, 16, 46, 304, 64, 26);
    sortDrop->object().getComponent<ui::Image>()->color = kSoft;
    sortDrop->options = {"No. ascending", "No. descending", "A to Z", "Z to A"};
    sortDrop->refreshShownValue();
    sortbox->setActive(false);
    auto* sortMenu = canvas->addComponent<SortMenu>();
    sortMenu->box = sortbox;
    sortMenu->drop = sortDrop;
    auto* switchLook = canvas->addComponent<SwitchLook>();
    switchLook->group = switchGroup;
    switchLook->knob = knob;
    switchLook->knobImage = knobImage;
    switchLook->track = trackImage;

    Object* clickMask = box(scene, "ClickMask", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    panel(clickMask, Color::clear(), 0, true);
    clickMask->setActive(false);

    // The store and its helpers.
    Object* storeObj = scene.createObject("PokeDataFromJSON");
    auto* store = storeObj->addComponent<PokeDataFromJSON>();
    store->pokemonData = TextResource::load("Data/pokemonData");
    store->DetailsData = TextResource::load("Data/DetailsData");
    store->GalarData = TextResource::load("Data/GalarData");
    store->AbData = TextResource::load("Data/AbData");
    store->ExtrasData = "Data/DexExtras";
    store->DexList = list;
    store->CardTemplate = cardTemplate;
    store->DexArea = area;
    store->dexListScene = "Dex";
    store->scroll = scroll;
    store->content = list;
    store->ClickMask = clickMask;
    storeObj->addComponent<CardPooling>()->cardList = pool;
    auto* query = storeObj->addComponent<queryDex>();
    query->ClickMask = clickMask;
    query->sortbox = sortbox;
    query->ListFade = listFade;
    query->filterDrop = filterDrop;
    query->sortDrop = sortDrop;
    auto* search = storeObj->addComponent<SearchHandler>();
    search->search = field;
    search->helper = query;
    search->noMatch = noMatch;

    filterDrop->onValueChanged.addListener([query](int i) { query->FilterByType(i); });
    sortDrop->onValueChanged.addListener([query, sortDrop, orderLabel](int) {
        orderLabel->text = sortDrop->options[sortDrop->value()];
        query->OrderBy();
    });
    switchLook->query = query;
    swordShield->onClick.addListener([query] { query->SwitchSwordShield(); });
    sortButton->onClick.addListener([sortbox, sortDrop] {
        const bool open = !sortbox->activeSelf();
        sortbox->setActive(open);
        if (open) sortDrop->show();
    });
    searchButton->onClick.addListener([search] { search->SearchOn(); });
    searchClose->onClick.addListener([search] { search->closeSearch(); });
    field->onValueChanged.addListener([search](const std::string&) { search->Search(); });
}

}  // namespace

void registerDexScene() {
    scenes::registerScene("Dex", buildDex);
    // The cards' pictures come from the one atlas dexbuild writes beside the pictures.
    resources::addAtlas("Sprites/", "Atlas/Cards");
}

}  // namespace app
