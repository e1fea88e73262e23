#pragma once
#include "engine/core/object.h"

namespace engine::ui {

// Alpha multiplies the whole subtree; a non-interactable group takes no taps (its
// controls do not respond; its graphics still stop taps unless blocksRaycasts is false);
// blocksRaycasts false lets taps through.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha = 1;  // held within 0 and 1 by setAlpha
    bool interactable = true;
    bool blocksRaycasts = true;
    void setAlpha(float a);
    const char* typeName() const override { return "CanvasGroup"; }
    void addDrawParts(DrawParts& parts) const override;
    template <class F>
    void fields(F& f) {
        f.show("alpha", alpha);
        f.show("interactable", interactable);
        f.show("blocksRaycasts", blocksRaycasts);
    }
};

// The product of the alphas of the enabled groups on the object and above it.
float groupAlpha(const Object& object);

}  // namespace engine::ui
