// The scene "Online": the page of the web service client, in the dex's colours: the monster
// with its picture, abilities and types, its description, the stats with their three views,
// and the move buttons.
#include <array>
#include <string>

#include "app/online/poke_api.h"
#include "app/scenes/scenes.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {
namespace {

using namespace engine;
using namespace app::widgets;

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
constexpr float kHeaderHeight = 112;
constexpr std::array<const char*, 6> kStatNames = {"HP", "Attack", "Defense", "Sp. Atk", "Sp. Def", "Speed"};
constexpr std::array<Color, 6> kStatColors = {hex(0xE8534A), hex(0xF08C3C), hex(0xE6B729),
                                              hex(0x4F86E8), hex(0x49B26B), hex(0xE5609B)};

// The view tabs follow the stat view shown; a page left empty by a failed list says why.
class OnlineTabs : public ComponentOf<OnlineTabs> {
public:
    PokeApi* api = nullptr;
    std::array<ui::Button*, 3> views{};
    ui::Text* status = nullptr;

    const char* typeName() const override { return "OnlineTabs"; }
    void update() override {
        if (!api) return;
        for (int k = 0; k < 3; ++k) {
            if (!views[k]) continue;
            const bool on = k == api->statView();
            if (auto* face = views[k]->object().getComponent<ui::Image>()) face->color = on ? kInk : kSoft;
            if (auto* caption = views[k]->object().getComponentInChildren<ui::Text>())
                caption->color = on ? Color::white() : kInk;
        }
        if (status) {
            const bool empty = api->pokemon.empty() && !api->loading();
            const char* shown = empty ? "Cannot reach PokeAPI" : "";
            if (status->text != shown) status->text = shown;
        }
    }
};

Object* makeSpinner(Scene& scene, Object* parent, float cx, float cy) {
    Object* spinner = box(scene, "LoadingSpinner", parent, cx - 30, cy - 30, 60, 60);
    constexpr int kDots = 8;
    for (int i = 0; i < kDots; ++i) {
        Object* dot = scene.createObject("Dot" + std::to_string(i), spinner);
        dot->transform().sizeDelta = {12, 12};
        panel(dot, hex(0xDC0A2D, 0.25f + 0.75f * static_cast<float>(kDots - i) / kDots), 6);
    }
    spinner->addComponent<Spinner>()->radius = 22;
    return spinner;
}

Object* card(Scene& scene, const std::string& name, Object* parent, float h) {
    Object* o = box(scene, name, parent, 0, 0, kWidth, h);
    panel(o, Color::white(), 28);
    return o;
}

void setupOnlineScene(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(box(scene, "Background", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight), kPaper);

    Object* header = box(scene, "Header", canvas, 0, 0, ui::kCanvasWidth, kHeaderHeight);
    panel(header, kRed, 0, true);
    panel(box(scene, "HeaderBand", header, 0, kHeaderHeight - 8, ui::kCanvasWidth, 8), kRedDark);
    labelAt(scene, "Title", header, "Online Dex", 180, 0, 360, 104, 44, Color::white(), ui::TextAlign::Center, true);
    auto* back = button(scene, "ReturnButton", header, kSide, 22, 150, 62, kRedDark, 31, "\u2039 Title", 28);
    auto* quit = button(scene, "QuitButton", header, ui::kCanvasWidth - kSide - 150, 22, 150, 62, kRedDark, 31,
                        "Quit", 28);

    Object* manager = scene.createObject("PokeApi", canvas);
    auto* api = manager->addComponent<PokeApi>();
    auto* tabs = manager->addComponent<OnlineTabs>();
    tabs->api = api;

    // The page under the header scrolls when a long description makes it taller than the
    // screen: its cards stack, the description's as tall as its text.
    Object* page = box(scene, "Page", canvas, 0, kHeaderHeight, ui::kCanvasWidth, ui::kCanvasHeight - kHeaderHeight);
    panel(page, Color::clear(), 0, true);
    page->addComponent<ui::Mask>();
    auto* scroll = page->addComponent<ui::ScrollRect>();
    Object* content = scene.createObject("PageContent", page);
    {
        Transform& t = content->transform();
        t.anchorMin = t.anchorMax = {0, 0};
        t.pivot = {0.5f, 0};
        t.sizeDelta = {ui::kCanvasWidth, 0};
        t.localPosition = {ui::kCanvasWidth / 2, 0, 0};
    }
    auto* column = content->addComponent<ui::VerticalLayoutGroup>();
    column->paddingTop = 16;
    column->paddingBottom = 24;
    column->spacing = 16;
    content->addComponent<ui::ContentSizeFitter>();
    scroll->content = content;
    scroll->viewport = page;
    scrollBar(scene, page, scroll);

    // The monster: number and name, the picture, abilities and types beside it.
    Object* hero = card(scene, "Hero", content, 420);
    api->pokeNumber = labelAt(scene, "pokeNumber", hero, "", 28, 16, 300, 40, 28, kMuted, ui::TextAlign::Left, true);
    api->pokeName = labelAt(scene, "pokeName", hero, "", 28, 54, 560, 64, 50, kInk, ui::TextAlign::Left, true);
    tabs->status = labelAt(scene, "StatusText", hero, "", 28, 54, 616, 64, 32, kMuted, ui::TextAlign::Left);

    panel(box(scene, "PictureHalo", hero, 24, 130, 300, 272), kSoft, 136);
    Object* sprite = box(scene, "pokeSprite", hero, 54, 158, 240, 216);
    api->pokeSprite = picture(sprite, nullptr);
    api->pokeSprite->fitOpaque = true;  // the service's pictures have wide transparent borders
    sprite->setActive(false);

    panel(box(scene, "SideBox", hero, 340, 130, 308, 272), kSoft, 24);
    labelAt(scene, "AbilitiesTitle", hero, "Abilities", 360, 138, 268, 36, 24, kMuted, ui::TextAlign::Left, true);
    Object* abilities = box(scene, "abilityPanel", hero, 356, 178, 276, 164);
    api->abilityPanel = abilities;
    for (int k = 0; k < 3; ++k) {
        Object* row = box(scene, "Ability" + std::to_string(k), abilities, 0, k * 56.0f, 276, 48);
        panel(row, Color::white(), 24);
        label(scene, "Label", row, "", 26, Color::black(), ui::TextAlign::Center, true, 10);
        row->setActive(false);
    }
    Object* types = box(scene, "typeImages", hero, 360, 342, 268, 52);
    for (int k = 0; k < 2; ++k) {
        Object* place = box(scene, "typeImage" + std::to_string(k), types, k * 64.0f, 0, 52, 52);
        auto* icon = picture(place, nullptr);
        place->setActive(false);
        api->typeImages.push_back(icon);
    }
    api->loadingSpinner = makeSpinner(scene, hero, 616, 68);

    // The description, whole.
    Object* description = card(scene, "DescriptionBox", content, 60);
    auto* descriptionColumn = description->addComponent<ui::VerticalLayoutGroup>();
    descriptionColumn->paddingTop = descriptionColumn->paddingBottom = 18;
    descriptionColumn->paddingLeft = descriptionColumn->paddingRight = 28;
    descriptionColumn->childControlWidth = true;
    descriptionColumn->childAlignCenter = false;
    description->addComponent<ui::ContentSizeFitter>();
    api->PokeDescription = labelAt(scene, "PokeDescription", description, "", 0, 0, kWidth - 56, 30, 24, kInk,
                                   ui::TextAlign::TopLeft);
    api->PokeDescription->wrap = true;
    api->PokeDescription->fitHeight = true;

    // The stats: three views over bars at the base stat.
    Object* statsBox = card(scene, "StatsBox", content, 320);
    labelAt(scene, "StatsTitle", statsBox, "Stats", 28, 16, 200, 48, 28, kInk, ui::TextAlign::Left, true);
    const char* views[] = {"Base", "Min", "Max"};
    ui::Button* viewButtons[3];
    for (int k = 0; k < 3; ++k)
        viewButtons[k] = button(scene, std::string(views[k]) + "Button", statsBox, kWidth - 24 - 3 * 104 + k * 104, 16, 96,
                                48, kSoft, 24, views[k], 24, kInk);
    for (int k = 0; k < 3; ++k) tabs->views[k] = viewButtons[k];

    constexpr float barX = 238, barW = kWidth - barX - 28;
    Object* stats = box(scene, "statsBars", statsBox, 0, 82, kWidth, 228);
    for (int k = 0; k < 6; ++k) {
        Object* row = box(scene, "StatRow" + std::to_string(k), stats, 0, k * 38.0f, kWidth, 32);
        labelAt(scene, "StatName", row, kStatNames[k], 28, 0, 140, 32, 24, kMuted, ui::TextAlign::Left);
        panel(box(scene, "BarBack", row, barX, 9, barW, 14), kSoft, 7);
        Object* bar = box(scene, "statsBar" + std::to_string(k), row, barX, 9, barW, 14);
        auto* fill = panel(bar, kStatColors[k], 7);
        fill->fillMethod = ui::FillMethod::Horizontal;
        fill->setFill(0);
        labelAt(scene, "Value", bar, "", -86, -9, 70, 32, 25, kInk, ui::TextAlign::Right, true);
        api->statsBars.push_back(fill);
    }

    Object* moves = box(scene, "Moves", content, 0, 0, kWidth, 100);
    auto* previous = button(scene, "BackPokemon", moves, 0, 0, (kWidth - 24) / 2, 100, kInk, 50, "\u2039  Back", 36);
    auto* next = button(scene, "NextPokemon", moves, (kWidth + 24) / 2, 0, (kWidth - 24) / 2, 100, kRed, 50,
                        "Next  \u203A", 36);
    api->moveButtons = {previous, next};

    api->titleScene = kFirstScene;
    back->onClick.addListener([api] { api->ReturnToTitle(); });
    quit->onClick.addListener([api] { api->QuitApp(); });
    viewButtons[0]->onClick.addListener([api] { api->DrawBaseStats(); });
    viewButtons[1]->onClick.addListener([api] { api->DrawMinStats(); });
    viewButtons[2]->onClick.addListener([api] { api->DrawMaxStats(); });
    previous->onClick.addListener([api] { api->BackPokemon(); });
    next->onClick.addListener([api] { api->NextPokemon(); });
}

}  // namespace

void registerOnlineScene() { engine::scenes::registerScene("Online", setupOnlineScene); }

}  // namespace app
