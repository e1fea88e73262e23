#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/sprite.h"

namespace engine::ui {
class Button;
class Dissolve;
class Image;
}  // namespace engine::ui

namespace app {

// The title screen's manager. It survives every scene change, so the title music keeps
// playing under the list and the page; the grass and the ball stop when the title goes.
class PokeManager : public engine::ComponentOf<PokeManager> {
public:
    engine::Handle<engine::ui::Button> StartApp;
    engine::Handle<engine::Object> AppLogo;
    engine::Handle<engine::ui::Dissolve> logoDissolve;
    int waitTime = 1;
    std::string sceneName = "Dex";
    std::string url;
    float heightScale = 1;
    float xScale = 1;
    float xQ = 1;
    engine::Handle<engine::ui::Image> GRASS;
    engine::Handle<engine::ui::Image> pokeBallImg;
    engine::Vec3 RotVector{};
    std::string gameId;
    bool testMode = false;
    std::string mySurfacingId = "TimedAds";
    engine::audio::ClipPtr pokeBGM;
    engine::SpritePtr pokeBG_Img;
    engine::Handle<engine::Object> gasly;
    // The title's buttons. Once one of them has started a change of scene they all go still,
    // drawn dimmed, until the title shows again (with a manager of its own).
    std::vector<engine::Handle<engine::ui::Button>> sceneButtons;

    void Disolve_LoadScene();
    // Loads a scene in place of the title (the online page, the music room), unless a change
    // of scene has started already; a scene the program lacks is only logged.
    void openScene(const std::string& name);
    bool leaving() const { return leaving_; }
    void OpenUrl(const std::string& _url);
    void QuickVibra();
    void ShowInterstitialAd();

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    const char* typeName() const override { return "PokeManager"; }
    template <class F>
    void fields(F& f) {
        f.show("sceneName", sceneName);
        f.show("waitTime", waitTime);
        f.state("musicPlaying", [this] { return music_ && music_->isPlaying(); });
        f.show("leaving", leaving_);
        f.ref("StartApp", StartApp);
        f.ref("AppLogo", AppLogo);
        f.ref("logoDissolve", logoDissolve);
        f.ref("GRASS", GRASS);
        f.ref("pokeBallImg", pokeBallImg);
        f.ref("gasly", gasly);
        f.ref("sceneButtons", sceneButtons);
        f.ref("music", music_);
    }

    engine::audio::AudioSource* music() const { return music_; }

private:
    engine::Task Load_Scene(std::string sceneLoadName);
    bool beginSceneChange();
    engine::audio::AudioSource* music_ = nullptr;
    bool leaving_ = false;  // the way into the list has started; later taps are ignored
};

}  // namespace app
