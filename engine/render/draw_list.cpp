/*
 * Places a block in a rectangle by working out x and y apart, one switch each; alignments a switch
 * leaves to default keep the left or top edge.
 */
#include "engine/render/draw_list.h"

namespace engine::render {

Rect placeText(const Rect& rect, float w, float h, TextAlign align) {
    float x = rect.x, y = rect.y;
    switch (align) {
        case TextAlign::Top:
        case TextAlign::Center:
        // A block wider than rect sticks out equally on both sides: 140 in 100 moves x by -20.
        case TextAlign::Bottom: x += (rect.w - w) / 2; break;
        case TextAlign::TopRight:
        case TextAlign::Right:
        case TextAlign::BottomRight: x += rect.w - w; break;
        default: break;
    }
    switch (align) {
        case TextAlign::Left:
        case TextAlign::Center:
        case TextAlign::Right: y += (rect.h - h) / 2; break;
        case TextAlign::BottomLeft:
        case TextAlign::Bottom:
        case TextAlign::BottomRight: y += rect.h - h; break;
        default: break;
    }
    return {x, y, w, h};
}

}  // namespace engine::render
