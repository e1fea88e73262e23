/*
 * Runs a timed overlay in two halves: update turns the image, counts and fades frame by frame,
 * while the Loading task waits the same timeToLoad, starts the fade and unloads the scene. They
 * meet in two flags, startFade set for update and faded set for the task.
 */
#include "app/title/loading_screen.h"

#include <algorithm>

#include "app/store/poke_data_from_json.h"
#include "engine/core/description.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app {

void LoadingScreen::start() {
    startTask(Loading());
}

std::string LoadingScreen::percentText(float p) {
    // Cut, not rounded: 9.99 gives "09%".
    const int whole = static_cast<int>(p);
    return (p < 10 ? "0" : "") + std::to_string(whole) + "%";
}

void LoadingScreen::update() {
    const float d = engine::time::deltaTime();
    if (loadingImage) loadingImage->rotate({0, 0, -speed * d});
    time += d;
    if (loadBackGround) loadBackGround->setFill(time / timeToLoad);
    // time runs on during the fade, so the count is capped at 100.
    if (loadNumber) loadNumber->text = percentText(std::min(time / timeToLoad * 100.0f, 100.0f));
    if (startFade && canvas) canvas->setAlpha(canvas->alpha - d);
    if (canvas && canvas->alpha <= 0) faded = true;
}

engine::Task LoadingScreen::Loading() {
    co_await engine::waitSeconds(timeToLoad);
    Fade();
    co_await engine::waitUntil([this] {
        return faded && PokeDataFromJSON::dex && PokeDataFromJSON::dex->fullyLoaded;
    });
    engine::scenes::unloadAsync("Loading");
}

}  // namespace app
