#pragma once
// Where a text block sits in its rectangle: the controls set it, the draw list carries it.
#include "engine/core/math.h"

namespace engine::render {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Where a block of w x h goes in rect under an alignment.
Rect placeText(const Rect& rect, float w, float h, TextAlign align);

}  // namespace engine::render
