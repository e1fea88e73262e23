#pragma once
// Text rasterised once through SDL_ttf and kept as textures while it is in use.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/font_metrics.h"

namespace engine::render {

enum class TextHAlign { Left, Center, Right };

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;  // pixels
    int advance = 0;   // the widest line's advance, as width() measures it (the ink may reach past)
};

// Also the font service that text layout measures with.
class TextCache : public FontMetrics {
public:
    TextCache() = default;
    ~TextCache() override;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    void setRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }
    // The texture of a text at a pixel size in an opaque colour (0xRRGGBB; the caller
    // fades it with an alpha modulation), wrapped at wrapPixels (0: only at line breaks),
    // lines aligned as asked. Control characters other than line breaks (the form feeds
    // of old dex texts) show as blanks. Each character is drawn from the first face of the
    // font chain that has it, on the first face's baseline; one no face has is left out.
    // A text whose widest line is wider than widest pixels (when above 0) is scaled down to
    // it. Empty on failure. A hit allocates nothing.
    TextTexture get(std::string_view text, int pixelSize, bool bold, int wrapPixels, TextHAlign align,
                    std::uint32_t rgb, int widest = 0);
    // The height of one line of text at a pixel size (0 when the font is missing).
    int lineHeight(int pixelSize, bool bold);
    int width(std::string_view line, int pixelSize, bool bold) override;
    std::size_t fit(std::string_view line, int pixelSize, bool bold, int maxWidth) override;
    int lineSkip(int pixelSize, bool bold) override;
    // Ends a frame, drawn or not (a headless run draws only for screenshots): entries not
    // used for a while are freed.
    void endFrame();
    void clear();
    int size() const { return static_cast<int>(entries_.size()); }
    int rendersThisFrame() const { return renders_; }
    std::size_t bytes() const { return bytes_; }
    // The textures kept are held under this many bytes: past it, those used longest ago go
    // first (never one the frame being drawn uses).
    static constexpr std::size_t kBudgetBytes = std::size_t(48) << 20;

private:
    struct Entry {
        std::string text;
        int pixelSize = 0;
        int wrapPixels = 0;
        int widest = 0;
        bool bold = false;
        TextHAlign align = TextHAlign::Left;
        std::uint32_t rgb = 0;
        TextTexture tex;
        long long lastUsed = 0;
    };
    // One piece of a line drawn from one face of the chain (-1: from none, not drawn).
    struct Run {
        std::size_t begin = 0, end = 0;
        int face = 0;
    };
    TTF_Font* font(int pixelSize, bool bold, int face = 0);
    // The face of the chain that draws a code point first, or -1.
    int faceOf(char32_t c, bool bold);
    // The line's runs into runs_; false when it is all in the first face (the one run).
    bool splitRuns(std::string_view line, bool bold);
    int runWidth(std::string_view line, const Run& run, int pixelSize, bool bold);
    SDL_Surface* renderLines(const std::string& shown, int pixelSize, bool bold, TextHAlign align, SDL_Color color);
    void erase(std::unordered_map<std::uint64_t, Entry>::iterator it);
    void keepToBudget();

    SDL_Renderer* renderer_ = nullptr;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::unordered_map<int, TTF_Font*> fonts_;            // key: (size * 2 + bold) * 8 + face
    std::unordered_map<char32_t, std::int8_t> faces_[2];  // code point: its face, regular and bold
    std::vector<Run> runs_;
    long long frame_ = 0;
    std::size_t bytes_ = 0;
    int renders_ = 0;
    bool fontMissingLogged_ = false;
    std::string measured_;  // the measured text, ended for SDL_ttf
};

}  // namespace engine::render
