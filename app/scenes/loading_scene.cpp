// The loading overlay "Loading": a turning ball, a bar and the count, over the new list.
#include "app/scenes/dex_art.h"
#include "app/title/loading_screen.h"
#include "app/widgets/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace app {

namespace {

using namespace engine;
using namespace app::widgets;

// Builds the loading overlay from back to front and hands its moving parts to a LoadingScreen
// component. A full-screen panel comes first, then glow, ball, title, bar and count, so that each
// later piece lies over the earlier ones. Nothing moves here: the builder sets only the starting
// look, an empty bar and "00%", and leaves the rest to the component that gets the pointers.
void buildLoading(Scene& scene) {
    Object* root = ui::createCanvas(scene, "LoadingCanvas", 100);
    Object* canvasObj = box(scene, {.name = "canvas", .parent = root, .size = kScreen});
    panel(canvasObj, {.color = kRed, .catchesTaps = true});
    auto* group = canvasObj->addComponent<ui::CanvasGroup>();

    // The radius is half the side, so the square panel becomes a disc, centred at x 360 and y 380
    // + 170 = 550. The ball below shares that centre, 438 + 112 = 550; move or resize both
    // together.
    panel(scene, {.name = "Glow",
                  .parent = canvasObj,
                  .at = {360 - 170, 380},
                  .size = {340, 340},
                  .color = hex(0xE2304D),
                  .radius = 170});
    auto* spinner = picture(scene, {.name = "loadingImage",
                                    .parent = canvasObj,
                                    .at = {360 - 112, 438},
                                    .size = {224, 224},
                                    .sprite = art::ball()});

    label(scene, {.name = "LoadingTitle",
                  .parent = canvasObj,
                  .text = msg("Loading the Galar Dex"),
                  .at = {0, 760},
                  .size = {ui::kCanvasWidth, 50},
                  .font = 36,
                  .color = Color::white(),
                  .align = TextAlign::Center,
                  .bold = true});
    // The bar fills over its track, both in one place.
    constexpr Vec2 barAt = {120, 840}, barSize = {480, 24};
    panel(scene,
          {.name = "LoadTrack", .parent = canvasObj, .at = barAt, .size = barSize, .color = kRedDark, .radius = 12});
    auto* fill =
        panel(scene, {.name = "loadBackGround", .parent = canvasObj, .at = barAt, .size = barSize, .radius = 12});
    fill->fillMethod = ui::FillMethod::Horizontal;
    // Starts empty to agree with the "00%" of the label below.
    fill->setFill(0);
    auto* number = label(scene, {.name = "loadNumber",
                                 .parent = canvasObj,
                                 .text = "00%",
                                 .at = {0, 884},
                                 .size = {ui::kCanvasWidth, 60},
                                 .font = 44,
                                 .color = Color::white(),
                                 .align = TextAlign::Center,
                                 .bold = true});

    // Added last because it needs widgets that already exist; it points at them and the canvas
    // object owns them as children.
    auto* screen = canvasObj->addComponent<LoadingScreen>();
    screen->loadingImage = &spinner->object();
    screen->loadNumber = number;
    screen->loadBackGround = fill;
    screen->canvas = group;
}

}  // namespace

void registerLoadingScene() { scenes::registerScene("Loading", buildLoading); }

}  // namespace app
