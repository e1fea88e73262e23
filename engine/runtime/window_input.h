#pragma once
// SDL's events of a window turned into engine input.
#include <SDL.h>

#include <functional>
#include <optional>

#include "engine/core/input.h"
#include "engine/core/math.h"

namespace engine::runtime {

std::optional<input::Key> keyOf(SDL_Keycode key);

// A press that stays put is a tap (on release); a press that moves further is a drag,
// fed as scrolls where it began: up and down, or sideways (to carousels) when it set off
// more sideways than upright. The wheel scrolls where the pointer is; typed text and the
// engine's keys go through. Touches arrive as SDL's mouse events.
class WindowInput {
public:
    explicit WindowInput(std::function<Vec2(Vec2 windowPoint)> toCanvas) : toCanvas_(std::move(toCanvas)) {}
    // Applies one event; false when it asks to close the window.
    bool handle(const SDL_Event& e);
    // Applies every pending event, then endFrame(); false when the window was closed.
    bool poll();
    // A press held without moving this frame scrolls by 0 where it began: a scroll view
    // then knows the finger is still down, stops gliding and glides on only after release.
    void endFrame();

private:
    Vec2 canvasAt(int x, int y) const { return toCanvas_({static_cast<float>(x), static_cast<float>(y)}); }
    std::function<Vec2(Vec2)> toCanvas_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool sideways_ = false;  // the drag's direction, chosen as it starts
    bool scrolled_ = false;  // this frame
    Vec2 pressAt_{}, last_{};
    // Where the pointer was last seen, in window coordinates: the browser build's SDL
    // (2.0.20) gives a wheel event no position of its own.
    int pointerX_ = 0, pointerY_ = 0;
};

}  // namespace engine::runtime
