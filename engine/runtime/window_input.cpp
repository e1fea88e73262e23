/*
 * Turns SDL's event stream into taps, scrolls, text and key changes for the engine. handle() takes
 * one event at a time and keeps the state of the current press between calls; endFrame() then
 * closes the frame. poll() does both, while a caller that feeds handle() itself must call
 * endFrame() once after each frame's events.
 */
#include "engine/runtime/window_input.h"

#include <cmath>

#include "engine/ui/event_system.h"

namespace engine::runtime {

namespace {
constexpr float kDragStartUnits = 12;  // a press that moves further is a drag, not a tap
constexpr float kWheelUnits = 150;     // canvas units per wheel notch: about one list card
}  // namespace

std::optional<input::Key> keyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return input::Key::Escape;
        case SDLK_LEFT: return input::Key::Left;
        case SDLK_RIGHT: return input::Key::Right;
        case SDLK_UP: return input::Key::Up;
        case SDLK_DOWN: return input::Key::Down;
        case SDLK_a: return input::Key::A;
        case SDLK_d: return input::Key::D;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return input::Key::Enter;
        case SDLK_BACKSPACE: return input::Key::Backspace;
        case SDLK_PAGEUP: return input::Key::PageUp;
        case SDLK_PAGEDOWN: return input::Key::PageDown;
        case SDLK_HOME: return input::Key::Home;
        case SDLK_END: return input::Key::End;
        default: return std::nullopt;
    }
}

bool WindowInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            pressed_ = true;
            dragging_ = false;
            pressAt_ = last_ = canvasAt(e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION: {
            pointerX_ = e.motion.x;
            pointerY_ = e.motion.y;
            if (!pressed_) break;
            const Vec2 p = canvasAt(e.motion.x, e.motion.y);
            // Distance is measured from the press, not from the last event, so slow movement adds
            // up: 9 across and 9 down is about 12.7 units and starts a drag, while exactly 12 is
            // still a tap.
            if (!dragging_ && std::hypot(p.x - pressAt_.x, p.y - pressAt_.y) > kDragStartUnits) {
                dragging_ = true;
                // Chosen once per drag, a tie counting as upright. Later movement across the
                // chosen direction scrolls nothing.
                sideways_ = std::fabs(p.x - pressAt_.x) > std::fabs(p.y - pressAt_.y);
            }
            if (dragging_ && sideways_ && p.x != last_.x) {
                ui::events::addSidewaysScroll(pressAt_, last_.x - p.x);  // finger left: later pages
                scrolled_ = true;
            } else if (dragging_ && !sideways_ && p.y != last_.y) {
                input::addScroll(pressAt_, last_.y - p.y);  // finger up: later content
                scrolled_ = true;
            }
            // Also updated before the drag starts, so the first scroll is only the latest step.
            // With y going 100, 92, 85, the move to 92 is within the limit and the move to 85
            // scrolls by 7, not 15.
            last_ = p;
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !pressed_) break;
            pressed_ = false;
            if (!dragging_) input::addTap(canvasAt(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL:
            // Turned toward the user (y < 0) brings later content into view.
#if SDL_VERSION_ATLEAST(2, 26, 0)
            pointerX_ = e.wheel.mouseX;
            pointerY_ = e.wheel.mouseY;
#endif
            // The sign flips because SDL counts turns away from the user as positive: preciseY of
            // -1 scrolls by +150.
            input::addScroll(canvasAt(pointerX_, pointerY_), -e.wheel.preciseY * kWheelUnits);
            break;
        case SDL_TEXTINPUT: input::addText(e.text.text); break;
        case SDL_KEYDOWN:
            if (auto k = keyOf(e.key.keysym.sym)) {
                if (e.key.repeat)
                    input::repeatKey(*k);
                else
                    input::pressKey(*k);
                if (*k == input::Key::Backspace) input::addBackspace();  // repeats delete on
            }
            break;
        case SDL_KEYUP:
            if (auto k = keyOf(e.key.keysym.sym)) input::releaseKey(*k);
            break;
        default: break;
    }
    return true;
}

bool WindowInput::poll() {
    SDL_Event e;
    // handle(e) stands before && open so that the events queued after a quit are still applied.
    bool open = true;
    while (SDL_PollEvent(&e)) open = handle(e) && open;
    endFrame();
    return open;
}

void WindowInput::endFrame() {
    // A drag gets its zero scroll along its own direction; a press that is not yet a drag gets the
    // upright kind. After a release pressed_ is false and nothing is sent.
    if (pressed_ && !scrolled_) {
        if (dragging_ && sideways_)
            ui::events::addSidewaysScroll(pressAt_, 0);
        else
            input::addScroll(pressAt_, 0);
    }
    scrolled_ = false;
}

}  // namespace engine::runtime
