#pragma once
// The font service text layout measures with: the renderer's text cache installs itself
// while it lives.
#include <cstddef>
#include <string_view>

namespace engine::render {

// Pixel measures of text at a pixel size, regular or bold.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual int width(std::string_view line, int pixelSize, bool bold) = 0;
    // How many bytes of line (whole code points) fit in maxWidth pixels.
    virtual std::size_t fit(std::string_view line, int pixelSize, bool bold, int maxWidth) = 0;
    // A block of n lines is n line skips tall.
    virtual int lineSkip(int pixelSize, bool bold) = 0;
};

// The service installed, or nullptr.
void setFonts(FontMetrics* fonts);
FontMetrics* fonts();

}  // namespace engine::render
