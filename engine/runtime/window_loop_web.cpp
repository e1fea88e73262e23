// The page's side of the window: frames on the browser's animation frames, the browser's
// back (its history) and the phone's keyboard handed to the app as a window's keys and
// text, a quit that leaves the page, and the hooks the page and its tests read.
// web/index.html holds the page's half (Module.galardexLeave, Module.galardexKeyboard).
#include <SDL.h>
#include <emscripten.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/input.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world_state.h"
#include "engine/runtime/tree_dump.h"
#include "engine/runtime/window_loop.h"
#include "engine/ui/event_system.h"

namespace engine::runtime {

namespace {

struct Loop {
    std::function<bool()> frame;
    bool keyboardShown = false;
};

Loop& loop() {
    static Loop* l = new Loop;  // the page never tears down
    return *l;
}

EM_JS(void, leavePage, (), {
    if (Module.galardexLeave) Module.galardexLeave();
});
EM_JS(void, showKeyboard, (int shown), {
    if (Module.galardexKeyboard) Module.galardexKeyboard(!!shown);
});

void step() {
    Loop& l = loop();
    if (!l.frame()) {
        emscripten_cancel_main_loop();
        return;
    }
    // A page cannot close itself: it goes back past itself in the history, or runs on.
    if (platform::quitRequested()) {
        platform::detail::resetQuit();
        leavePage();
    }
    // The phone's keyboard shows while a text field has the focus.
    const bool focused = ui::events::focusedField() != nullptr;
    if (focused != l.keyboardShown) {
        l.keyboardShown = focused;
        showKeyboard(focused);
    }
}

void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

std::string& hookText() {
    static std::string* text = new std::string;
    return *text;
}

}  // namespace

bool mayHaveDisplay() { return true; }

void runFrames(const std::function<bool()>& frame) {
    loop().frame = frame;
    // 0: on the browser's animation frames; true: main() goes no further, as after a loop.
    emscripten_set_main_loop(step, 0, true);
}

}  // namespace engine::runtime

using namespace engine;

extern "C" {

// The browser's back button (a step back in the page's history) and Escape: the back key.
EMSCRIPTEN_KEEPALIVE void galardex_back() { runtime::pushKey(SDLK_AC_BACK); }
// The phone's keyboard, through the page's hidden text field: 1 Enter, 2 Backspace.
EMSCRIPTEN_KEEPALIVE void galardex_key(int key) {
    if (key == 1) runtime::pushKey(SDLK_RETURN);
    if (key == 2) runtime::pushKey(SDLK_BACKSPACE);
}
EMSCRIPTEN_KEEPALIVE void galardex_text(const char* utf8) {
    if (utf8 && *utf8) input::addText(utf8);
}

// For the page's tests: the tree dump as --dump-tree writes it, the loaded scenes (a JSON
// array), the frames run, the game time and the frames the mixer has mixed.
EMSCRIPTEN_KEEPALIVE const char* galardex_tree_dump() {
    runtime::hookText() = runtime::treeDumpJson();
    return runtime::hookText().c_str();
}
EMSCRIPTEN_KEEPALIVE const char* galardex_scenes() {
    std::string& out = runtime::hookText();
    out = "[";
    for (Scene* s : scenes::loaded()) {
        if (out.size() > 1) out += ",";
        out += "\"" + s->name() + "\"";  // scene names are the app's own, plain words
    }
    out += "]";
    return out.c_str();
}
EMSCRIPTEN_KEEPALIVE double galardex_frames() { return static_cast<double>(time::frameCount()); }
EMSCRIPTEN_KEEPALIVE double galardex_time() { return time::sinceStart(); }
EMSCRIPTEN_KEEPALIVE double galardex_audio_frames() { return static_cast<double>(audio::framesMixed()); }

}  // extern "C"
