#pragma once
#include "engine/core/object.h"

namespace engine::ui {

// Clips the drawing of its children to its rectangle.
class Mask : public ComponentOf<Mask> {
public:
    bool showMaskGraphic = true;
    const char* typeName() const override { return "Mask"; }
    void addDrawParts(DrawParts& parts) const override;
    template <class F>
    void fields(F&) {}
};

}  // namespace engine::ui
