#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A decoded picture (RGBA pixels, kept in an SDL surface by the implementation) and a
// sprite: a rectangle of a picture. The renderer uploads pictures to textures lazily.
struct PictureData;
struct Sprite {
    std::shared_ptr<PictureData> picture;
    int x = 0, y = 0, w = 0, h = 0;  // pixels of the picture
    std::string name;                // the resource path or sheet entry it came from
    bool pixelArt = true;            // nearest-neighbour scaling
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// Makes a sprite of a whole picture decoded from PNG bytes; nullptr (and one warning line)
// for bytes that are no PNG or state a size above 2048 x 2048.
SpritePtr spriteFromImageBytes(const std::string& bytes, const std::string& name);
// Makes a sprite of w x h pixels, each 0xRRGGBBAA, row by row (pictures drawn in code);
// nullptr (and one warning line) for no pixels or a side above 2048.
SpritePtr spriteFromPixels(int w, int h, const std::vector<std::uint32_t>& rgba, const std::string& name);
int pictureWidth(const PictureData& p);
int pictureHeight(const PictureData& p);

}  // namespace engine
