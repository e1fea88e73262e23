/*
 * Gathers input into one shared state and answers queries about the current frame. The feeding
 * calls fill edges, taps, text and scrolls, which the queries read until beginFrame empties them;
 * held keys, axis overrides and the multi-touch switch outlast the frame. updateAxes turns the
 * held keys into the horizontal value, so that value moves only when it is called. Nothing is
 * locked, so feeding and reading belong on one thread.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <array>
#include <map>

namespace engine::input {

namespace {

constexpr int kKeys = static_cast<int>(Key::Other) + 1;
constexpr float kAxisSensitivity = 3;
constexpr float kAxisGravity = 3;

struct State {
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> repeated{};
    std::vector<Tap> taps;
    bool multiTouch = true;
    std::string text;
    int backspaces = 0;
    std::vector<Scroll> scrolls;
    std::map<std::string, float, std::less<>> overrides;
    float horizontal = 0;
};

State& state() {
    static State s;
    return s;
}

// A value outside the enum folds onto Other, the last slot, so the arrays stay in range. Such keys
// share one set of flags.
int index(Key key) {
    const int i = static_cast<int>(key);
    return (i >= 0 && i < kKeys) ? i : kKeys - 1;
}

// Never passes the target: from 0.98 towards 1 with a step of 0.05 the result is exactly 1.
// maxStep must not be negative.
float moveToward(float value, float target, float maxStep) {
    if (value < target) return std::min(value + maxStep, target);
    return std::max(value - maxStep, target);
}

}  // namespace

bool keyDown(Key key) { return state().down[index(key)]; }
void consumeKeyDown(Key key) {
    state().down[index(key)] = false;
    state().repeated[index(key)] = false;
}
bool keyHeld(Key key) { return state().held[index(key)]; }
bool keyDownOrRepeat(Key key) { return state().down[index(key)] || state().repeated[index(key)]; }

const std::vector<Tap>& tapsThisFrame() {
    auto& s = state();
    // Multi-touch may have been switched off after several taps had arrived, so the rule of addTap
    // is applied again here. The first tap wins.
    if (!s.multiTouch && s.taps.size() > 1) s.taps.resize(1);
    return s.taps;
}

void setMultiTouch(bool enabled) { state().multiTouch = enabled; }
bool multiTouch() { return state().multiTouch; }

const std::string& typedText() { return state().text; }
int backspacesThisFrame() { return state().backspaces; }
const std::vector<Scroll>& scrollsThisFrame() { return state().scrolls; }

float getAxis(const std::string& name) {
    auto& s = state();
    // An override wins even when it is 0, which holds the axis still whatever keys are down.
    if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
    if (name == "Horizontal") return s.horizontal;
    return 0;
}

void setAxis(const std::string& name, float value) { state().overrides[name] = std::clamp(value, -1.0f, 1.0f); }
void clearAxis(const std::string& name) { state().overrides.erase(name); }

void beginFrame() {
    auto& s = state();
    s.down.fill(false);
    s.repeated.fill(false);
    s.taps.clear();
    s.text.clear();
    s.backspaces = 0;
    s.scrolls.clear();
}

void pressKey(Key key) {
    auto& s = state();
    const int i = index(key);
    if (!s.held[i]) s.down[i] = true;  // a held key's repeats are no new edge
    s.held[i] = true;
}

void repeatKey(Key key) {
    auto& s = state();
    const int i = index(key);
    // A repeat with no press before it counts as the press, so keyDown sees it too.
    if (!s.held[i]) s.down[i] = true;
    s.held[i] = true;
    s.repeated[i] = true;
}

void releaseKey(Key key) { state().held[index(key)] = false; }

void addTap(Vec2 canvasPosition) {
    auto& s = state();
    if (!s.multiTouch && !s.taps.empty()) return;
    s.taps.push_back({canvasPosition});
}

void addText(const std::string& utf8) { state().text += utf8; }
void addBackspace() { ++state().backspaces; }
void addScroll(Vec2 canvasPosition, float dy) { state().scrolls.push_back({canvasPosition, dy}); }

// With dt 0.02 a step is 0.06, so a full ramp takes a third of a second. At 0.6 with only left
// held, the value drops to 0 and then moves to -0.06 in the same call. Both directions together
// cancel out and let the value decay.
void updateAxes(float dt) {
    auto& s = state();
    const bool right = s.held[index(Key::Right)] || s.held[index(Key::D)];
    const bool left = s.held[index(Key::Left)] || s.held[index(Key::A)];
    const float target = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    if (target != 0) {
        if (s.horizontal * target < 0) s.horizontal = 0;  // snap on reversal
        s.horizontal = moveToward(s.horizontal, target, kAxisSensitivity * dt);
    } else {
        s.horizontal = moveToward(s.horizontal, 0, kAxisGravity * dt);
    }
}

void reset() {
    auto& s = state();
    beginFrame();
    s.held.fill(false);
    s.overrides.clear();
    s.horizontal = 0;
    s.multiTouch = true;
}

}  // namespace engine::input
