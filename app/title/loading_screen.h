#pragma once
#include <string>

#include "engine/core/object.h"

namespace engine::ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui

namespace app {

// The overlay laid over the freshly built list: counts 00% to 100% over timeToLoad seconds,
// fades out and unloads its own scene once the dex store has finished loading.
class LoadingScreen : public engine::ComponentOf<LoadingScreen> {
public:
    engine::Object* loadingImage = nullptr;
    engine::ui::Text* loadNumber = nullptr;
    engine::ui::Image* loadBackGround = nullptr;
    engine::ui::CanvasGroup* canvas = nullptr;
    float speed = 120;
    float timeToLoad = 2;
    float time = 0;
    bool faded = false;
    bool startFade = false;

    void Fade() { startFade = true; }

    void start() override;
    void update() override;
    const char* typeName() const override { return "LoadingScreen"; }
    template <class F>
    void fields(F& f) {
        f.show("time", time);
        f.show("faded", faded);
        f.show("startFade", startFade);
        f.ref("loadingImage", loadingImage);
        f.ref("loadNumber", loadNumber);
        f.ref("loadBackGround", loadBackGround);
        f.ref("canvas", canvas);
    }

    // The label for a count of p percent: "00%" to "100%".
    static std::string percentText(float p);

private:
    engine::Task Loading();
};

}  // namespace app
