#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

constexpr float kDt = 1.0f / 60;

// Every test starts from an empty world with the event system and layout pass installed.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::reset();
        log::setEcho(false);
        log::clear();
        install();
    }
    void TearDown() override { World::reset(); }

    // Loads a scene built by setup, immediately.
    static Scene* makeScene(std::function<void(Scene&)> setup) {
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
        for (int i = 0; i < n; ++i) input::addBackspace();
        frame();
    }
    static void scroll(Vec2 p, float dy) {
        input::addScroll(p, dy);
        frame();
    }
};

// An object under parent with its top-left corner at (x, y) of the parent, w x h.
inline Object* box(Scene& s, const std::string& name, Object* parent, float x, float y, float w, float h) {
    Object* o = s.createObject(name, parent);
    Transform& t = o->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0, 0};
    t.localPosition = {x, y, 0};
    t.sizeDelta = {w, h};
    return o;
}

inline Button* button(Scene& s, const std::string& name, Object* parent, float x, float y, float w, float h,
                      int* clicks) {
    Object* o = box(s, name, parent, x, y, w, h);
    auto* image = o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->targetGraphic = image;
    if (clicks) b->onClick.addListener([clicks] { ++*clicks; });
    return b;
}

// The first active object under root whose Text shows exactly text.
inline Object* findText(Object* root, const std::string& text) {
    if (!root->activeInHierarchy()) return nullptr;
    if (auto* t = root->getComponent<Text>(); t && t->text == text) return root;
    for (Object* c : root->children())
        if (Object* hit = findText(c, text)) return hit;
    return nullptr;
}

}  // namespace uitest
