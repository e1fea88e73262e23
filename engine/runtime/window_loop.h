#pragma once
// How a window's frames are run, the platform's way: window_loop_desktop.cpp and
// window_loop_web.cpp (the page, its history, its keyboard and the hooks its tests read).
#include <functional>

namespace engine::runtime {

// Whether a window may open at all, asked before SDL starts (its probing of absent window
// systems prints lines of its own): a display named in the environment on the desktop; the
// page's canvas in the browser.
bool mayHaveDisplay();

// Calls frame() once per frame until it answers false or the app asks to quit. On the
// desktop a loop that holds the pace near 60 frames a second where there is no vsync. In
// the browser one call per animation frame of the page: runFrames does not return, the
// page lives on between frames, and a quit leaves for the page before it in the history.
void runFrames(const std::function<bool()>& frame);

}  // namespace engine::runtime
