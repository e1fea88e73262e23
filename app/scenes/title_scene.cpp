// The title scene "Title": sky, the turning ball, the logo that dissolves, the start button,
// the ways to the online page and the music room, the grass along the bottom with a
// trainer walking in it, and a control that shows the sponsor's advertisement.
#include "app/scenes/dex_art.h"
#include "app/scenes/title_decor.h"
#include "app/store/poke_data_from_json.h"
#include "app/title/poke_manager.h"
#include "app/widgets/widgets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

void buildTitle(Scene& scene) {
    Object* canvas = ui::createCanvas(scene, "Canvas");
    Object* sky = box(scene, "Background", canvas, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    picture(sky, art::titleBackground())->preserveAspect = false;
    title_decor::addClouds(scene, canvas);

    Object* ballObj = box(scene, "pokeBallImg", canvas, 360 - 104, 150, 208, 208);
    auto* ball = picture(ballObj, art::ball());

    Object* logoObj = box(scene, "AppLogo", canvas, 360 - 290, 410, 580, 95);
    picture(logoObj, art::logo());
    auto* dissolve = logoObj->addComponent<ui::Dissolve>();
    dissolve->duration = 1.5f;
    labelAt(scene, "Tagline", canvas, "The Sword & Shield Pokédex", 0, 540, ui::kCanvasWidth, 48, 32,
            hex(0x16264A), ui::TextAlign::Center, true);

    Object* gastly = box(scene, "gasly", canvas, 360 - 136, 590, 272, 224);
    showPicture(picture(gastly, nullptr), resources::loadSprite("Sprites/gastly"));
    gastly->setActive(false);

    auto* start = button(scene, "StartApp", canvas, 150, 826, 420, 104, kRed, 52, "Start", 46);
    auto* online = button(scene, "OnlineButton", canvas, 60, 950, 290, 80, Color::white(), 42, "Online dex", 30, kInk);
    auto* musicRoom = button(scene, "MusicButton", canvas, 370, 950, 290, 80, Color::white(), 42, "Music room", 30, kInk);
    auto* credits = button(scene, "Credits", canvas, 470, 24, 226, 52, hex(0xFFFFFF, 0.35f), 26, "Data: PokeAPI", 22,
                           hex(0x16264A));

    // Three Galar partners stand in the grass.
    const char* partners[] = {"grookey", "scorbunny", "sobble"};
    for (int k = 0; k < 3; ++k) {
        Object* o = box(scene, std::string("Partner") + std::to_string(k), canvas, 54 + k * 204, 1034, 204, 168);
        showPicture(picture(o, nullptr), resources::loadSprite(std::string("Sprites/") + partners[k]));
    }

    Object* grassObj = scene.createObject("GRASS", canvas);
    {
        Transform& t = grassObj->transform();
        t.anchorMin = t.anchorMax = {0.5f, 1};
        t.pivot = {0.5f, 1};
        t.sizeDelta = {ui::kCanvasWidth, 144};
        t.localPosition = {0, 0, 0};
    }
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

void registerTitleScene() {
    scenes::registerScene("Title", buildTitle);
}

}  // namespace app
