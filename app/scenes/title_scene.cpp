// The title scene "Title": sky, the turning ball, the logo that dissolves, the start button,
// the ways to the online page and the music room, the grass along the bottom with a
// trainer walking in it, and a control that shows the sponsor's advertisement.
#include "app/scenes/dex_art.h"
#include "app/scenes/title_decor.h"
#include "app/store/poke_data_from_json.h"
#include "app/title/poke_manager.h"
#include "app/widgets/widgets.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/image.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

void buildTitle(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    picture(scene, {.name = "Background",
                    .parent = canvas,
                    .size = kScreen,
                    .sprite = art::titleBackground(),
                    .preserveAspect = false});
    title_decor::addClouds(scene, canvas);

    auto* ball = picture(
        scene,
        {.name = "pokeBallImg", .parent = canvas, .at = {360 - 104, 150}, .size = {208, 208}, .sprite = art::ball()});

    auto* logo = picture(
        scene, {.name = "AppLogo", .parent = canvas, .at = {360 - 290, 410}, .size = {580, 95}, .sprite = art::logo()});
    Object* logoObj = &logo->object();
    auto* dissolve = logoObj->addComponent<ui::Dissolve>();
    dissolve->duration = 1.5f;
    label(scene, {.name = "Tagline",
                  .parent = canvas,
                  .text = msg("The Sword & Shield Pokédex"),
                  .at = {0, 540},
                  .size = {ui::kCanvasWidth, 48},
                  .font = 32,
                  .color = hex(0x16264A),
                  .align = TextAlign::Center,
                  .bold = true});

    auto* gastlyPicture =
        picture(scene, {.name = "gasly", .parent = canvas, .at = {360 - 136, 590}, .size = {272, 224}});
    showPicture(gastlyPicture, resources::loadSprite("Sprites/gastly"));
    Object* gastly = &gastlyPicture->object();
    gastly->setActive(false);

    auto* start = button(scene, {.name = "StartApp",
                                 .parent = canvas,
                                 .at = {150, 826},
                                 .size = {420, 104},
                                 .color = kRed,
                                 .radius = 52,
                                 .text = msg("Start"),
                                 .font = 46});
    auto* online = button(scene, {.name = "OnlineButton",
                                  .parent = canvas,
                                  .at = {60, 950},
                                  .size = {290, 80},
                                  .radius = 42,
                                  .text = msg("Online dex"),
                                  .textColor = kInk});
    auto* musicRoom = button(scene, {.name = "MusicButton",
                                     .parent = canvas,
                                     .at = {370, 950},
                                     .size = {290, 80},
                                     .radius = 42,
                                     .text = msg("Music room"),
                                     .textColor = kInk});
    // Between the advertisement's control and the credits.
    languageControl(scene, {.name = "TitleLanguageDrop",
                            .parent = canvas,
                            .at = {262, 24},
                            .size = {196, 52},
                            .color = hex(0xFFFFFF, 0.6f)});
    auto* credits = button(scene, {.name = "Credits",
                                   .parent = canvas,
                                   .at = {470, 24},
                                   .size = {226, 52},
                                   .color = hex(0xFFFFFF, 0.35f),
                                   .radius = 26,
                                   .text = msg("Data: PokeAPI"),
                                   .font = 22,
                                   .textColor = hex(0x16264A)});

    // Three Galar partners stand in the grass.
    const char* partners[] = {"grookey", "scorbunny", "sobble"};
    for (int k = 0; k < 3; ++k) {
        auto* partner = picture(scene, {.name = "Partner" + std::to_string(k),
                                        .parent = canvas,
                                        .at = {54 + k * 204.0f, 1034},
                                        .size = {204, 168}});
        showPicture(partner, resources::loadSprite(std::string("Sprites/") + partners[k]));
    }

    // Along the bottom edge, as wide as the screen.
    Object* grassObj = anchored(scene, {.name = "GRASS",
                                        .parent = canvas,
                                        .transform = {.sizeDelta = {ui::kCanvasWidth, 144},
                                                      .pivot = {0.5f, 1},
                                                      .anchorMin = {0.5f, 1},
                                                      .anchorMax = {0.5f, 1}}});
    auto* grass = picture(grassObj, art::grass());
    grass->preserveAspect = false;

    title_decor::addWalker(scene, canvas);
    ui::Button* showAd = title_decor::addShowAdControl(scene, canvas);

    Object* managerObj = scene.createObject("PokeManager");
    auto* manager = managerObj->addComponent<PokeManager>();
    manager->StartApp = start;
    manager->AppLogo = logoObj;
    manager->waitTime = 1;
    manager->sceneName = "Dex";
    manager->url = "https://pokeapi.co/";
    manager->heightScale = 26;
    manager->xScale = 0.7f;
    manager->xQ = 0.37f;
    manager->GRASS = grass;
    manager->pokeBallImg = ball;
    manager->RotVector = {0, 0, 1};
    manager->pokeBGM = audio::loadClip("Music/title");
    manager->pokeBG_Img = art::pageBackground();
    manager->gasly = gastly;

    start->onClick.addListener([manager] {
        manager->QuickVibra();
        manager->Disolve_LoadScene();
    });
    online->onClick.addListener([manager] { manager->openScene("Online"); });
    musicRoom->onClick.addListener([manager] { manager->openScene("MusicRoom"); });
    credits->onClick.addListener([manager] { manager->OpenUrl(manager->url); });
    showAd->onClick.addListener([manager] { manager->ShowInterstitialAd(); });
    for (ui::Button* b : {start, online, musicRoom, credits, showAd}) manager->sceneButtons.emplace_back(b);
}

}  // namespace

void registerTitleScene() { scenes::registerScene("Title", buildTitle); }

}  // namespace app
