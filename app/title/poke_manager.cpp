/*
 * Runs the title screen: its music, the start of the ads, its moving images and the ways out of
 * it. Disolve_LoadScene leaves after a timed dissolve and openScene leaves at once. Both pass
 * through beginSceneChange, whose flag lets one departure through and is not cleared again.
 */
#include "app/title/poke_manager.h"

#include "app/common/advertising.h"
#include "engine/ads/ads.h"
#include "engine/core/description.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/image.h"

namespace app {

namespace {
engine::Handle<PokeManager> current;
}  // namespace

void PokeManager::awake() {
    // The title scene opens again on the way back from the online page or the music room;
    // the surviving manager of the earlier opening goes, so one title theme plays.
    if (PokeManager* earlier = current.get(); earlier && earlier != this) engine::destroy(&earlier->object());
    current = engine::Handle<PokeManager>(this);
    engine::scenes::dontDestroyOnLoad(&object());
}

void PokeManager::start() {
    music_ = object().addComponent<engine::audio::AudioSource>();
    music_->clip = pokeBGM;
    music_->play();
    music_->loop = true;

    // The id is settled before initialize takes it; where none applies, the value gameId already
    // has is used.
    if (advertisingGameIdApplies()) gameId = advertisingGameId();
    testMode = false;
    engine::ads::initialize(gameId, testMode);

    if (!logoDissolve) logoDissolve = engine::findComponent<engine::ui::Dissolve>();
}

// Claims the change of scene: true for the first caller, false for later ones, who must then do
// nothing.
bool PokeManager::beginSceneChange() {
    if (leaving_) return false;
    leaving_ = true;
    for (const auto& b : sceneButtons)
        if (b) b->interactable = false;
    return true;
}

void PokeManager::openScene(const std::string& name) {
    if (leaving_) return;
    // Tested before the change is claimed, so an unknown name leaves the title's buttons working.
    if (!engine::scenes::isRegistered(name)) {
        engine::log::info("The scene " + name + " is not available");
        return;
    }
    beginSceneChange();
    engine::scenes::loadAsync(name, engine::LoadMode::Single);
}

void PokeManager::Disolve_LoadScene() {
    if (!beginSceneChange()) return;
    if (logoDissolve && !logoDissolve->on) logoDissolve->on = true;
    // fixedUpdate applies RotVector at every step, so this sets the ball spinning until the scene
    // changes.
    RotVector.z = 4;
    startTask(Load_Scene(sceneName));
}

engine::Task PokeManager::Load_Scene(std::string sceneLoadName) {
    co_await engine::waitSeconds(2);
    if (gasly) gasly->setActive(true);
    // The name is read again after the first wait, so sceneName as it stands then decides. With
    // waitTime 1 the load starts 3 seconds after the tap.
    sceneLoadName = sceneName;
    co_await engine::waitSeconds(waitTime);
    engine::scenes::loadAsync(sceneLoadName, engine::LoadMode::Single);
}

void PokeManager::ShowInterstitialAd() {
    showInterstitialAd(mySurfacingId);
}

void PokeManager::OpenUrl(const std::string& _url) {
    engine::platform::openUrl(_url);
}

void PokeManager::QuickVibra() {
    engine::platform::vibrate();
}

void PokeManager::update() {
    // The manager outlives the title's images, so they are tested at each use.
    if (!GRASS) return;
    auto& t = GRASS->transform();
    const float noise = engine::perlinNoise(static_cast<float>(engine::time::sinceStart()) * xScale, xQ);
    t.localPosition.y = heightScale * noise;
}

void PokeManager::fixedUpdate() {
    if (pokeBallImg) pokeBallImg->object().rotate(RotVector);
    if (engine::scenes::activeName() != "DexJSON") return;
    engine::Object* background = engine::findObject("Sprite");
    if (!background) return;
    if (auto* image = background->getComponent<engine::ui::Image>()) image->sprite = pokeBG_Img;
}

}  // namespace app
