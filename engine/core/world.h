#pragma once
#include <functional>

namespace engine {

// The frame loop's steps. The program (engine/runtime) drives it; tests drive it directly.
// One frame:
//   1. input edges were fed (input::beginFrame, then events); frame() adds dt to the game
//      time and ramps the input axes;
//   2. pending scene loads and unloads are carried out (awake for new components);
//   3. the UI event system delivers taps, typed text and scrolls (a hook set by engine/ui);
//   4. start for live components not started yet, then fixed steps: fixedUpdate for every
//      0.02 s of game time accumulated;
//   5. start for components not started yet, then update for every enabled component on an
//      active object, in scene order (loaded scenes in load order, then the survivors);
//   6. tasks are resumed (not those started during this frame);
//   7. late hooks (layout, the audio clock for offline runs);
//   8. destroyed objects and components are freed; this frame's input edges are cleared.
// Drawing is the renderer's, after the frame.
class World {
public:
    static void reset();              // destroys every scene and survivor, clears time and hooks
    static void frame(float dt);      // runs one frame of dt seconds of game time
    static void runFrames(int n, float dt = 1.0f / 60);
    static void runSeconds(double seconds, float dt = 1.0f / 60);

    // Hooks for the layers above core, run in the frame at steps 3 and 7.
    static void setInputHook(std::function<void()> hook);
    static void addLateHook(std::function<void()> hook);
};

}  // namespace engine
