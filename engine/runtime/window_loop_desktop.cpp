/*
 * Looks for a display in the environment before SDL starts, then runs frames on the calling thread
 * until the callback answers false or a quit is requested.
 */
#include <SDL.h>

#include <cstdlib>

#include "engine/core/platform.h"
#include "engine/runtime/window_loop.h"

namespace engine::runtime {

namespace {
bool setInEnvironment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty value counts as unset.
    return v && *v;
}
}  // namespace

bool mayHaveDisplay() {
    return setInEnvironment("DISPLAY") || setInEnvironment("WAYLAND_DISPLAY") || setInEnvironment("SDL_VIDEODRIVER");
}

void runFrames(const std::function<bool()>& frame) {
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!platform::quitRequested()) {
        const Uint64 start = SDL_GetPerformanceCounter();
        if (!frame()) return;
        // Without vsync (a software display) hold the pace near 60 frames a second.
        const double spent = (SDL_GetPerformanceCounter() - start) / ticks;
        // The cast drops the fraction: 5 ms spent leaves 11.67 ms, so the delay is 11.
        if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
    }
}

}  // namespace engine::runtime
