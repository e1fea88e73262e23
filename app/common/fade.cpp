/*
 * Steps a canvas group's alpha each frame while a start flag is set, then raises the matching
 * finished flag.
 */
#include "app/common/fade.h"

#include "engine/core/description.h"
#include "engine/core/time.h"
#include "engine/ui/canvas_group.h"

namespace app {

void Fade::awake() {
    ui = object().getComponent<engine::ui::CanvasGroup>();
}

void Fade::update() {
    if (!ui) return;
    const float d = engine::time::deltaTime();
    if (startIn) {
        currentTime += d;
        // With 0.1 s frames and timeIn 1, the steps are 0.1, 0.2, 0.3 and 0.4: opaque after about
        // 0.4 s.
        ui->setAlpha(ui->alpha + currentTime / timeIn);
        if (ui->alpha >= 1) {
            startIn = false;
            fadedIn = true;
            // Both ramps share this sum; without the reset the next fade would begin with large
            // steps.
            currentTime = 0;
        }
    }
    if (StartOut) {
        currentTime += d;
        ui->setAlpha(ui->alpha - currentTime / timeOut);
        if (ui->alpha <= 0) {
            StartOut = false;
            fadedOut = true;
            currentTime = 0;
        }
    }
}

}  // namespace app
