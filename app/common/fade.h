#pragma once
#include "engine/core/object.h"

namespace engine::ui {
class CanvasGroup;
}  // namespace engine::ui

namespace app {

// Ramps the alpha of the group on its own object. Each frame adds the time accumulated since
// the ramp began over the time setting, so a fade ends well before timeIn or timeOut.
class Fade : public engine::ComponentOf<Fade> {
public:
    bool fadedIn = false;   // set when a fade-in completes; the caller clears it
    bool fadedOut = false;  // set when a fade-out completes; the caller clears it
    bool startIn = false;
    bool StartOut = false;
    float timeIn = 1;
    float timeOut = 1;
    float currentTime = 0;
    engine::ui::CanvasGroup* ui = nullptr;

    void FadeIn() { startIn = true; }
    void FadeOut() { StartOut = true; }

    void awake() override;
    void update() override;
    const char* typeName() const override { return "Fade"; }
    template <class F>
    void fields(F& f) {
        f.show("fadedIn", fadedIn);
        f.show("fadedOut", fadedOut);
        f.show("startIn", startIn);
        f.show("StartOut", StartOut);
        f.ref("ui", ui);
    }
};

}  // namespace app
