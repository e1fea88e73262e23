#pragma once
#include <memory>

#include "engine/core/sprite.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal };

class Image : public ComponentOf<Image, Graphic> {
public:
    SpritePtr sprite;  // none: a plain colour rectangle (unless color.a is 0)
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // held within 0 and 1 on assignment through setFill
    bool preserveAspect = false;
    float cornerRadius = 0;  // rounded rectangles for plain-colour panels
    // Fits the picture's opaque part instead of the whole picture: centred, aspect kept, and
    // for pixel art at a whole-number scale when that keeps most of the size. Box art with
    // wide transparent borders then fills its place whatever the size of the figure.
    bool fitOpaque = false;
    void setFill(float amount);
    const char* typeName() const override { return "Image"; }
    void addDrawParts(DrawParts& parts) const override;
    template <class F>
    void fields(F& f) {
        f.state("sprite", [this] { return sprite ? sprite->name : std::string(); });
        f.show("fill", fillAmount);
        f.show("color", color);
    }
};

}  // namespace engine::ui
