#pragma once
// Building and searching scenes in tests.
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace testsupport {

// An object under parent with its top-left corner at (x, y) of the parent, w x h.
inline engine::Object* box(engine::Scene& scene, const std::string& name, engine::Object* parent, float x, float y,
                           float w, float h) {
    engine::Object* o = scene.createObject(name, parent);
    engine::Transform& t = o->transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.pivot = {0, 0};
    t.localPosition = {x, y, 0};
    t.sizeDelta = {w, h};
    return o;
}

// The first active object under root (root included) whose Text shows exactly text.
engine::Object* findText(engine::Object* root, const std::string& text);

}  // namespace testsupport
