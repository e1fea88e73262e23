// The scene "Online": the page of the web service client, in the dex's colours: the monster
// with its picture, abilities and types, its description, the stats with their three views,
// and the move buttons.
#include <array>
#include <string>

#include "app/online/poke_api.h"
#include "app/scenes/scenes.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace app {
namespace {

const std::string kNothing;

using namespace engine;
using namespace app::widgets;

constexpr float kSide = 24;
constexpr float kWidth = ui::kCanvasWidth - 2 * kSide;
constexpr float kHeaderHeight = 112;
constexpr std::array<const char*, 6> kStatNames = {language::marked("HP"),      language::marked("Attack"),
                                                   language::marked("Defense"), language::marked("Sp. Atk"),
                                                   language::marked("Sp. Def"), language::marked("Speed")};
constexpr std::array<Color, 6> kStatColors = {hex(0xE8534A), hex(0xF08C3C), hex(0xE6B729),
                                              hex(0x4F86E8), hex(0x49B26B), hex(0xE5609B)};

// The view tabs follow the stat view shown; a page left empty by a failed list says why.
class OnlineTabs : public ComponentOf<OnlineTabs> {
public:
    PokeApi* api = nullptr;
    // Place k is the button for statView() == k, in the order Base, Min, Max.
    std::array<ui::Button*, 3> views{};
    ui::Text* status = nullptr;

    const char* typeName() const override { return "OnlineTabs"; }
    template <class F>
    void fields(F& f) {
        f.ref("api", api);
        f.ref("views", views);
        f.ref("status", status);
    }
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
            const std::string& shown = empty ? language::tr("Cannot reach PokeAPI") : kNothing;
            if (status->text != shown) status->text = shown;
        }
    }
};

Object* makeSpinner(Scene& scene, Object* parent, float cx, float cy) {
    Object* spinner =
        box(scene, {.name = "LoadingSpinner", .parent = parent, .at = {cx - 30, cy - 30}, .size = {60, 60}});
    constexpr int kDots = 8;
    for (int i = 0; i < kDots; ++i) {
        // The spinner places its dots round its centre.
        Object* dot = anchored(
            scene, {.name = "Dot" + std::to_string(i), .parent = spinner, .transform = {.sizeDelta = {12, 12}}});
        panel(dot, {.color = hex(0xDC0A2D, 0.25f + 0.75f * static_cast<float>(kDots - i) / kDots), .radius = 6});
    }
    spinner->addComponent<Spinner>()->radius = 22;
    return spinner;
}

// A card of the page's column, as wide as the screen's margins leave.
Object* card(Scene& scene, const std::string& name, Object* parent, float h) {
    return &panel(scene, {.name = name, .parent = parent, .size = {kWidth, h}, .radius = 28})->object();
}

void setupOnlineScene(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    panel(scene, {.name = "Background", .parent = canvas, .size = kScreen, .color = kPaper});

    Object* header = box(scene, {.name = "Header", .parent = canvas, .size = {ui::kCanvasWidth, kHeaderHeight}});
    panel(header, {.color = kRed, .catchesTaps = true});
    panel(scene, {.name = "HeaderBand",
                  .parent = header,
                  .at = {0, kHeaderHeight - 8},
                  .size = {ui::kCanvasWidth, 8},
                  .color = kRedDark});
    label(scene, {.name = "Title",
                  .parent = header,
                  .text = msg("Online Dex"),
                  .at = {180, 0},
                  .size = {360, 104},
                  .font = 44,
                  .color = Color::white(),
                  .align = TextAlign::Center,
                  .bold = true});
    auto* back = button(scene, {.name = "ReturnButton",
                                .parent = header,
                                .at = {kSide, 22},
                                .size = {150, 62},
                                .color = kRedDark,
                                .radius = 31,
                                .text = msg("\u2039 Title"),
                                .font = 28});
    auto* quit = button(scene, {.name = "QuitButton",
                                .parent = header,
                                .at = {ui::kCanvasWidth - kSide - 150, 22},
                                .size = {150, 62},
                                .color = kRedDark,
                                .radius = 31,
                                .text = msg("Quit"),
                                .font = 28});

    Object* manager = scene.createObject("PokeApi", canvas);
    auto* api = manager->addComponent<PokeApi>();
    auto* tabs = manager->addComponent<OnlineTabs>();
    tabs->api = api;

    // The page under the header scrolls when a long description makes it taller than the
    // screen: its cards stack, the description's as tall as its text.
    const ScrollView page = scrollView(scene, {.name = "Page",
                                               .parent = canvas,
                                               .at = {0, kHeaderHeight},
                                               .size = {ui::kCanvasWidth, ui::kCanvasHeight - kHeaderHeight},
                                               .content = "PageContent"});
    Object* content = page.content;
    column(content, {.spacing = 16, .paddingTop = 16, .paddingBottom = 24, .fit = true});

    // The monster: number and name, the picture, abilities and types beside it.
    Object* hero = card(scene, "Hero", content, 420);
    api->pokeNumber = label(scene, {.name = "pokeNumber",
                                    .parent = hero,
                                    .at = {28, 16},
                                    .size = {300, 40},
                                    .font = 28,
                                    .color = kMuted,
                                    .bold = true});
    api->pokeName =
        label(scene, {.name = "pokeName", .parent = hero, .at = {28, 54}, .size = {560, 64}, .font = 50, .bold = true});
    tabs->status = label(
        scene, {.name = "StatusText", .parent = hero, .at = {28, 54}, .size = {616, 64}, .font = 32, .color = kMuted});

    panel(scene,
          {.name = "PictureHalo", .parent = hero, .at = {24, 130}, .size = {300, 272}, .color = kSoft, .radius = 136});
    // The service's pictures have wide transparent borders.
    api->pokeSprite =
        picture(scene, {.name = "pokeSprite", .parent = hero, .at = {54, 158}, .size = {240, 216}, .fitOpaque = true});
    api->pokeSprite->object().setActive(false);

    panel(scene,
          {.name = "SideBox", .parent = hero, .at = {340, 130}, .size = {308, 272}, .color = kSoft, .radius = 24});
    label(scene, {.name = "AbilitiesTitle",
                  .parent = hero,
                  .text = msg("Abilities"),
                  .at = {360, 138},
                  .size = {268, 36},
                  .font = 24,
                  .color = kMuted,
                  .bold = true});
    Object* abilities = box(scene, {.name = "abilityPanel", .parent = hero, .at = {356, 178}, .size = {276, 164}});
    api->abilityPanel = abilities;
    for (int k = 0; k < 3; ++k) {
        Object* row = &panel(scene, {.name = "Ability" + std::to_string(k),
                                     .parent = abilities,
                                     .at = {0, k * 56.0f},
                                     .size = {276, 48},
                                     .radius = 24})
                           ->object();
        label(scene, {.name = "Label",
                      .parent = row,
                      .inset = 10,
                      .font = 26,
                      .color = Color::black(),
                      .align = TextAlign::Center,
                      .bold = true});
        row->setActive(false);
    }
    Object* types = box(scene, {.name = "typeImages", .parent = hero, .at = {360, 342}, .size = {268, 52}});
    for (int k = 0; k < 2; ++k) {
        auto* icon = picture(
            scene, {.name = "typeImage" + std::to_string(k), .parent = types, .at = {k * 64.0f, 0}, .size = {52, 52}});
        icon->object().setActive(false);
        api->typeImages.push_back(icon);
    }
    api->loadingSpinner = makeSpinner(scene, hero, 616, 68);

    // The description, whole.
    Object* description = card(scene, "DescriptionBox", content, 60);
    column(description, {.paddingTop = 18,
                         .paddingBottom = 18,
                         .paddingLeft = 28,
                         .paddingRight = 28,
                         .controlWidth = true,
                         .alignCenter = false,
                         .fit = true});
    api->PokeDescription = label(scene, {.name = "PokeDescription",
                                         .parent = description,
                                         .size = {kWidth - 56, 30},
                                         .font = 24,
                                         .align = TextAlign::TopLeft,
                                         .wrap = true,
                                         .fitHeight = true});

    // The stats: three views over bars at the base stat.
    Object* statsBox = card(scene, "StatsBox", content, 320);
    label(scene, {.name = "StatsTitle",
                  .parent = statsBox,
                  .text = msg("Stats"),
                  .at = {28, 16},
                  .size = {200, 48},
                  .font = 28,
                  .bold = true});
    const char* views[] = {language::marked("Base"), language::marked("Min"), language::marked("Max")};
    ui::Button* viewButtons[3];
    for (int k = 0; k < 3; ++k)
        viewButtons[k] = button(scene, {.name = std::string(views[k]) + "Button",
                                        .parent = statsBox,
                                        .at = {kWidth - 24 - 3 * 104 + k * 104.0f, 16},
                                        .size = {96, 48},
                                        .color = kSoft,
                                        .radius = 24,
                                        .text = msg(views[k]),
                                        .font = 24,
                                        .textColor = kInk});
    for (int k = 0; k < 3; ++k) tabs->views[k] = viewButtons[k];

    // A row per stat: its name, then its bar over the track with the value left of the bar.
    constexpr float barX = 238, barW = kWidth - barX - 28;
    Object* stats = box(scene, {.name = "statsBars", .parent = statsBox, .at = {0, 82}, .size = {kWidth, 228}});
    for (int k = 0; k < 6; ++k) {
        Object* row =
            box(scene,
                {.name = "StatRow" + std::to_string(k), .parent = stats, .at = {0, k * 38.0f}, .size = {kWidth, 32}});
        label(scene, {.name = "StatName",
                      .parent = row,
                      .text = msg(kStatNames[k]),
                      .at = {28, 0},
                      .size = {140, 32},
                      .font = 24,
                      .color = kMuted});
        panel(scene,
              {.name = "BarBack", .parent = row, .at = {barX, 9}, .size = {barW, 14}, .color = kSoft, .radius = 7});
        auto* fill = panel(scene, {.name = "statsBar" + std::to_string(k),
                                   .parent = row,
                                   .at = {barX, 9},
                                   .size = {barW, 14},
                                   .color = kStatColors[k],
                                   .radius = 7});
        fill->fillMethod = ui::FillMethod::Horizontal;
        fill->setFill(0);
        label(scene, {.name = "Value",
                      .parent = &fill->object(),
                      .at = {-86, -9},
                      .size = {70, 32},
                      .font = 25,
                      .align = TextAlign::Right,
                      .bold = true});
        api->statsBars.push_back(fill);
    }

    Object* moves = box(scene, {.name = "Moves", .parent = content, .size = {kWidth, 100}});
    constexpr float moveW = (kWidth - 24) / 2;
    auto* previous = button(scene, {.name = "BackPokemon",
                                    .parent = moves,
                                    .size = {moveW, 100},
                                    .color = kInk,
                                    .radius = 50,
                                    .text = msg("\u2039  Back"),
                                    .font = 36});
    auto* next = button(scene, {.name = "NextPokemon",
                                .parent = moves,
                                .at = {(kWidth + 24) / 2, 0},
                                .size = {moveW, 100},
                                .color = kRed,
                                .radius = 50,
                                .text = msg("Next  \u203A"),
                                .font = 36});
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
