#pragma once
// What a frame draws, as a flat list of shapes in canvas units: the user interface fills
// it each frame (in storage it keeps), the renderer draws it in order. Nothing in it
// knows a control.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/text_align.h"

namespace engine {
struct Sprite;
}

namespace engine::render {

// The turn of a drawing: x' = a*x + c*y + tx, y' = b*x + d*y + ty (canvas units).
struct Turn {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool turned = false;  // not the identity
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after inner.
    Turn after(const Turn& in) const {
        Turn r;
        r.a = a * in.a + c * in.b;
        r.b = b * in.a + d * in.b;
        r.c = a * in.c + c * in.d;
        r.d = b * in.c + d * in.d;
        r.tx = a * in.tx + c * in.ty + tx;
        r.ty = b * in.tx + d * in.ty + ty;
        r.turned = true;
        return r;
    }
    // The upright rectangle around r turned.
    Rect bounds(const Rect& r) const {
        if (!turned) return r;
        const Vec2 q[4] = {apply({r.x, r.y}), apply({r.x + r.w, r.y}), apply({r.x, r.y + r.h}),
                           apply({r.x + r.w, r.y + r.h})};
        float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
        for (const Vec2& v : q) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// How a picture takes its rectangle.
enum class PictureFit : std::uint8_t {
    Stretch,  // the whole rectangle
    Aspect,   // centred, as large as fits, its aspect kept
    // Its opaque part centred, aspect kept, on whole output pixels (pixel art at a
    // whole-number scale when that keeps most of the size).
    Opaque,
};

enum class DrawKind : std::uint8_t {
    Rect,         // rect in color, turned
    RoundedRect,  // rect with corners of radius, upright
    Picture,      // the sprite's part of its picture in rect, turned
    Text,         // laid-out lines placed in rect, turned
    PushClip,     // what follows is cut to rect, within the clip around it
    PopClip,      // back to the clip before the last push
};

struct DrawCommand {
    DrawKind kind = DrawKind::Rect;
    Rect rect{};
    Color color{};  // group alpha included
    Turn turn{};
    float radius = 0;  // RoundedRect
    // Picture
    const Sprite* sprite = nullptr;
    PictureFit fit = PictureFit::Stretch;
    float fill = 1;      // the share of the width drawn, from the left
    float dissolve = 0;  // cut away by noise below this; 0 whole
    Color dissolveEdge{};
    // Text: lines joined by '\n', at a pixel size; they stay in the text's own storage.
    std::string_view text;
    int pixelSize = 0;  // output pixels
    // The block's width as laid out (canvas units): drawn no wider, as glyph widths do not
    // scale exactly with the pixel size.
    float textWidth = 0;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    float caretWidth = 0;  // a caret after the last line's end when above 0 (canvas units)
};

struct DrawList {
    std::vector<DrawCommand> commands;
    int culled = 0;  // graphics left out for lying outside the canvas or their clip
    void clear() {
        commands.clear();
        culled = 0;
    }
};

}  // namespace engine::render
