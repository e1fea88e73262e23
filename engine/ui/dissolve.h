#pragma once
#include "engine/core/object.h"

namespace engine::ui {

// Noise-threshold dissolve on an image: while on, the picture dissolves over `duration`.
// The renderer cuts away the pixels whose perlinNoise(u * 8, v * 8) < progress and draws
// edgeColor along the cut.
class Dissolve : public ComponentOf<Dissolve> {
public:
    bool on = false;
    float duration = 1.5f;
    float progress = 0;  // 0 whole, 1 gone
    Color edgeColor{1.0f, 0.8f, 0.3f, 1};
    void update() override;
    const char* typeName() const override { return "Dissolve"; }
    template <class F>
    void fields(F& f) {
        f.show("on", on);
        f.show("progress", progress);
    }
    void addDrawParts(DrawParts& parts) const override;
};

}  // namespace engine::ui
