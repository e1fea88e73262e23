#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine::input {

enum class Key { Escape, Left, Right, Up, Down, A, D, Enter, Backspace, PageUp, PageDown, Home, End, Other };

// Edge of this frame: the key went down during it. The back key is Escape.
bool keyDown(Key key);
// The key went down or, held, repeated during this frame (as a keyboard repeats).
bool keyDownOrRepeat(Key key);
bool keyHeld(Key key);
inline bool backKeyDown() { return keyDown(Key::Escape); }
// The key's press of this frame has been used up (the back key closing an open list or the
// keyboard, as a phone does before the app sees it): keyDown answers false for it.
void consumeKeyDown(Key key);

// Taps in canvas units, delivered to the event system once per frame.
struct Tap {
    Vec2 position;
};
const std::vector<Tap>& tapsThisFrame();
void setMultiTouch(bool enabled);  // off: at most one tap per frame is delivered
bool multiTouch();

// Text typed this frame, for the focused input field.
const std::string& typedText();
int backspacesThisFrame();

// Scroll wheel or drag this frame, in canvas units, at a canvas position.
struct Scroll {
    Vec2 position;
    float dy;
};
const std::vector<Scroll>& scrollsThisFrame();

// Virtual axes by name. "Horizontal": arrow keys and A/D, ramping toward -1 or +1 like a
// game engine's axis (sensitivity 3 per second, gravity 3 per second, snap on reversal);
// a script can set it directly.
float getAxis(const std::string& name);
void setAxis(const std::string& name, float value);  // held until cleared
void clearAxis(const std::string& name);

// The frame loop feeds these; scripts and tests use them too.
void beginFrame();  // clears this frame's edges, taps, text and scrolls (World::frame also does at its end)
void pressKey(Key key);
void repeatKey(Key key);  // a held key's repeat
void releaseKey(Key key);
void addTap(Vec2 canvasPosition);
void addText(const std::string& utf8);
void addBackspace();
void addScroll(Vec2 canvasPosition, float dy);
void updateAxes(float dt);  // World::frame calls it with the frame's time
void reset();               // releases every key, clears axes; multi-touch back on

}  // namespace engine::input
