#pragma once
// The fonts texts are drawn in: found through fontconfig on the desktop (fonts.cpp), carried
// in the data package in the browser (fonts_web.cpp, under /fonts).
#include <string>

namespace engine::render {

// The file of DejaVu Sans (the face the layout is made for), regular or bold, as
// fontconfig matches it; asked once per run. When it is not installed, fontconfig's
// nearest face stands in (one warning line); empty (one error line) when there is none.
const std::string& fontFile(bool bold);

}  // namespace engine::render
