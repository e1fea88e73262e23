#pragma once
// Text laid out into a box: wrapped at blanks, hyphens and soft hyphens (and between the
// characters of Chinese, Japanese and Korean, engine/text/line_breaks.h), shrunk toward a
// smallest size while it does not fit, then cut with an ellipsis. The renderer draws the
// lines this gives; the tree dump reports whether they fit. Measuring goes through the
// font service the renderer installs (an estimate while there is none).
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/render/text_align.h"

namespace engine::render {
class FontMetrics;
}

namespace engine::ui {

using render::FontMetrics;
using render::TextAlign;
using render::placeText;

// The service layout measures with; nullptr brings back the estimate.
void setFontMetrics(FontMetrics* metrics);
FontMetrics& fontMetrics();
bool fontMetricsInstalled();

// Longer texts are laid out from their start only: a data file or a web answer cannot make
// the drawing of one label take minutes or gigabytes.
inline constexpr std::size_t kMaxTextBytes = 16384;

struct TextBox {
    int width = 0, height = 0;  // pixels
    int pixelSize = 0;
    int minPixelSize = 0;       // the smallest size it may shrink to
    bool bold = false;
    bool wrap = true;
    bool keepEnd = false;       // a line too long keeps its end, as a field being typed into
    friend bool operator==(const TextBox&, const TextBox&) = default;
};

struct TextLayout {
    std::string shown;          // the lines as drawn, joined by '\n'
    int pixelSize = 0;          // the size it was laid out at
    int width = 0, height = 0;  // of the block of lines, pixels
    int lines = 0;
    bool overflow = false;      // larger than its box even so
    bool ellipsis = false;      // cut short to fit
    bool capped = false;        // longer than kMaxTextBytes
};

TextLayout layoutText(std::string_view text, const TextBox& box, FontMetrics& metrics);

}  // namespace engine::ui
