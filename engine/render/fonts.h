#pragma once
// The fonts texts are drawn in: found through fontconfig on the desktop (fonts.cpp), carried
// in the data package in the browser (fonts_web.cpp, under /fonts).
#include <string>
#include <vector>

namespace engine::render {

struct FontFace {
    std::string file;
    long index = 0;         // the face within a font collection
    bool embolden = false;  // a regular face standing in for the bold one, drawn bolder
};

// The faces a character is looked for in, in order: DejaVu Sans (the face the layout is made
// for), then Noto Sans CJK for the ideographs, kana and hangul. A character none of them has
// is not drawn. Asked once per run. When DejaVu Sans is not installed, fontconfig's nearest
// face stands first (one warning line); a face that cannot be found is left out (one line).
const std::vector<FontFace>& fontChain(bool bold);

}  // namespace engine::render
