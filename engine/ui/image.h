#pragma once
#include <memory>

#include "engine/core/sprite.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal };

class Image : public Graphic {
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
    std::unique_ptr<Component> clone() const override { return std::make_unique<Image>(*this); }
    const char* typeName() const override { return "Image"; }
    void describe(Description& d) const override;
    void addDrawParts(DrawParts& parts) const override;
};

}  // namespace engine::ui
