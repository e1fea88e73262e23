// The loading overlay "Loading": a turning ball, a bar and the count, over the new list.
#include "app/scenes/dex_art.h"
#include "app/title/loading_screen.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

void buildLoading(Scene& scene) {
    Object* root = ui::createCanvas(scene, "LoadingCanvas", 100);
    Object* canvasObj = box(scene, "canvas", root, 0, 0, ui::kCanvasWidth, ui::kCanvasHeight);
    panel(canvasObj, kRed, 0, true);
    auto* group = canvasObj->addComponent<ui::CanvasGroup>();

    Object* glow = box(scene, "Glow", canvasObj, 360 - 170, 380, 340, 340);
    panel(glow, hex(0xE2304D), 170);
    Object* spinner = box(scene, "loadingImage", canvasObj, 360 - 112, 438, 224, 224);
    picture(spinner, art::ball());

    labelAt(scene, "LoadingTitle", canvasObj, "Loading the Galar Dex", 0, 760, ui::kCanvasWidth, 50, 36, Color::white(),
            ui::TextAlign::Center, true);
    Object* track = box(scene, "LoadTrack", canvasObj, 120, 840, 480, 24);
    panel(track, kRedDark, 12);
    Object* fillObj = box(scene, "loadBackGround", canvasObj, 120, 840, 480, 24);
    auto* fill = panel(fillObj, Color::white(), 12);
    fill->fillMethod = ui::FillMethod::Horizontal;
    fill->setFill(0);
    auto* number = labelAt(scene, "loadNumber", canvasObj, "00%", 0, 884, ui::kCanvasWidth, 60, 44, Color::white(),
                           ui::TextAlign::Center, true);

    auto* screen = canvasObj->addComponent<LoadingScreen>();
    screen->loadingImage = spinner;
    screen->loadNumber = number;
    screen->loadBackGround = fill;
    screen->canvas = group;
}

}  // namespace

void registerLoadingScene() {
    scenes::registerScene("Loading", buildLoading);
}

}  // namespace app
