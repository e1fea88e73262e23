/*
 * Drives UI tests one frame at a time: the input helpers queue their events and then run a single
 * frame, so a test can check the outcome on its next line. Scenes are registered under a fresh
 * name and loaded at once, and button() builds a clickable box whose clicks land in a counter the
 * test owns.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "tests/support/engine_test.h"
#include "tests/support/scene.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

constexpr float kDt = 1.0f / 60;

// Every test starts from an empty world with the event system and layout pass installed.
class UiTest : public testsupport::EngineTest {
protected:
    UiTest() : EngineTest(testsupport::quietEngine(true)) {}

    // Loads a scene built by setup, immediately.
    static Scene* makeScene(std::function<void(Scene&)> setup) {
        // The counter outlives the single test, so each scene in the process gets its own name:
        // UiTest1, UiTest2 and so on.
        static int counter = 0;
        const std::string name = "UiTest" + std::to_string(++counter);
        scenes::registerScene(name, [setup](Scene& s) { setup(s); });
        return scenes::load(name);
    }

    static void frame() { World::frame(kDt); }
    static void tap(Vec2 p) {
        input::addTap(p);
        frame();
    }
    static void tapCenter(const Object& o) { tap(o.worldRect().center()); }
    static void type(const std::string& text) {
        input::addText(text);
        frame();
    }
    static void backspace(int n) {
        // The n deletions are queued first and share one frame.
        for (int i = 0; i < n; ++i) input::addBackspace();
        frame();
    }
    static void scroll(Vec2 p, float dy) {
        input::addScroll(p, dy);
        frame();
    }
};

using testsupport::box;
using testsupport::findText;

inline Button* button(Scene& s, const std::string& name, Object* parent, float x, float y, float w, float h,
                      int* clicks) {
    Object* o = box(s, name, parent, x, y, w, h);
    auto* image = o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->targetGraphic = image;
    // The listener keeps the bare pointer, so the counter must outlive the button; null leaves it
    // without a listener.
    if (clicks) b->onClick.addListener([clicks] { ++*clicks; });
    return b;
}

}  // namespace uitest
