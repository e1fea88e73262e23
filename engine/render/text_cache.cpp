/*
 * Turns text into SDL textures that are kept between frames, and measures text with the same
 * fonts. A draw request enters through get, which hashes the text with its style, hands back the
 * kept texture on a match, and otherwise renders, stores and trims to the byte budget. endFrame
 * moves the frame counter by which the budget and the periodic sweep judge age, so it has to run
 * once per frame. Fonts are opened on first use and stay open until the cache is destroyed.
 */
#include "engine/render/text_cache.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/fonts.h"

namespace engine::render {

namespace {

constexpr int kMaxPixelSize = 512;
// A text not drawn for this many frames gives its texture back.
constexpr long long kUnusedFrames = 90;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t keyOf(std::string_view text, int pixelSize, bool bold, int wrapPixels, TextHAlign align,
                    std::uint32_t rgb) {
    std::uint64_t h = std::hash<std::string_view>{}(text);
    h = mix(h, rgb);
    h = mix(h, static_cast<std::uint64_t>(pixelSize));
    h = mix(h, static_cast<std::uint64_t>(wrapPixels));
    // align takes 0 to 2 and bold adds 4, so the two share one value without overlap: bold and
    // Right give 6.
    h = mix(h, (bold ? 4u : 0u) | static_cast<std::uint64_t>(align));
    return h;
}

std::size_t textureBytes(const TextTexture& t) { return t.texture ? std::size_t(t.w) * std::size_t(t.h) * 4 : 0; }

}  // namespace

TextCache::~TextCache() {
    clear();
    // Null entries are fonts that failed to open. SDL_ttf must still be running for TTF_CloseFont,
    // so after TTF_Quit the handles are left alone.
    for (auto& [key, f] : fonts_)
        if (f && TTF_WasInit()) TTF_CloseFont(f);
}

void TextCache::clear() {
    for (auto& [key, e] : entries_)
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    entries_.clear();
    bytes_ = 0;
}

void TextCache::erase(std::unordered_map<std::uint64_t, Entry>::iterator it) {
    if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
    // The destroyed handle is still non-null here, so textureBytes gives the same amount that get
    // added.
    bytes_ -= textureBytes(it->second.tex);
    entries_.erase(it);
}

// Entries of the current frame are not candidates, since their textures may still be drawn, so one
// heavy frame can stay over the budget. Failed renders are passed over because they hold no bytes.
void TextCache::keepToBudget() {
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::pair<long long, std::uint64_t>> old;  // last use, key
    for (const auto& [key, e] : entries_)
        if (e.lastUsed < frame_ && e.tex.texture) old.emplace_back(e.lastUsed, key);
    std::sort(old.begin(), old.end());
    for (const auto& [used, key] : old) {
        if (bytes_ <= kBudgetBytes) break;
        erase(entries_.find(key));
    }
}

TTF_Font* TextCache::font(int pixelSize, bool bold) {
    // A null result is stored under the key too, so a font that failed is not opened again at each
    // call. Size 20 has key 40, in bold 41.
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log::error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return fonts_[key] = nullptr;
    }
    const std::string& file = fontFile(bold);
    TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelSize);
    if (!f && !file.empty() && !fontMissingLogged_) {
        fontMissingLogged_ = true;
        log::error("Cannot open the font " + file + ": " + TTF_GetError());
    }
    return fonts_[key] = f;
}

TextTexture TextCache::get(std::string_view text, int pixelSize, bool bold, int wrapPixels, TextHAlign align,
                           std::uint32_t rgb) {
    if (text.empty() || pixelSize <= 0 || !renderer_) return {};
    // Clamped before hashing, so sizes 600 and 512 share one entry.
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    wrapPixels = std::max(wrapPixels, 0);
    const std::uint64_t key = keyOf(text, pixelSize, bold, wrapPixels, align, rgb);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& e = it->second;
        // Equal keys do not prove equal requests, so every hashed value is compared.
        if (e.pixelSize == pixelSize && e.wrapPixels == wrapPixels && e.bold == bold && e.align == align &&
            e.rgb == rgb && e.text == text) {
            e.lastUsed = frame_;
            return e.tex;
        }
        // A hash collision: the newer text takes the slot.
        erase(it);
    }

    Entry e;
    e.text.assign(text);
    e.pixelSize = pixelSize;
    e.wrapPixels = wrapPixels;
    e.bold = bold;
    e.align = align;
    e.rgb = rgb;
    e.lastUsed = frame_;
    ++renders_;
    if (TTF_Font* f = font(pixelSize, bold)) {
        TTF_SetFontWrappedAlign(f, align == TextHAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == TextHAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                                 : TTF_WRAPPED_ALIGN_RIGHT);
        // Drawn in its colour: a colour modulation would take SDL's slow blitters.
        const SDL_Color color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
        // Blanks go into a copy; the entry keeps the text as given, which later calls are compared
        // with.
        std::string shown = e.text;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = ' ';
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), color, static_cast<Uint32>(wrapPixels));
        if (s) {
            e.tex.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.tex.w = s->w;
            e.tex.h = s->h;
            SDL_FreeSurface(s);
            if (e.tex.texture) SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
        }
    }
    // A failed render is cached too (as empty), so it is not retried every frame.
    bytes_ += textureBytes(e.tex);
    // The new entry carries the current frame, so keepToBudget cannot evict it and the returned
    // handle stays good.
    const TextTexture made = entries_.emplace(key, std::move(e)).first->second.tex;
    keepToBudget();
    return made;
}

int TextCache::lineHeight(int pixelSize, bool bold) {
    if (pixelSize <= 0) return 0;
    TTF_Font* f = font(std::min(pixelSize, kMaxPixelSize), bold);
    return f ? TTF_FontHeight(f) : 0;
}

int TextCache::width(std::string_view line, int pixelSize, bool bold) {
    if (line.empty()) return 0;
    TTF_Font* f = font(std::clamp(pixelSize, 1, kMaxPixelSize), bold);
    measured_.assign(line);
    int w = 0, h = 0;
    // Without a font each byte counts as pixelSize wide: 5 bytes at size 20 give 100.
    if (!f || TTF_SizeUTF8(f, measured_.c_str(), &w, &h) != 0) return static_cast<int>(line.size()) * pixelSize;
    return w;
}

std::size_t TextCache::fit(std::string_view line, int pixelSize, bool bold, int maxWidth) {
    if (line.empty() || maxWidth <= 0) return 0;
    TTF_Font* f = font(std::clamp(pixelSize, 1, kMaxPixelSize), bold);
    measured_.assign(line);
    int extent = 0, count = 0;
    if (!f || TTF_MeasureUTF8(f, measured_.c_str(), maxWidth, &extent, &count) != 0) return 0;
    // count is in code points.
    std::size_t i = 0;
    // A code point is one lead byte plus its continuation bytes (10xxxxxx). For "éa" and a count
    // of 2, i goes to 2, then to 3.
    for (int k = 0; k < count && i < line.size(); ++k) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

int TextCache::lineSkip(int pixelSize, bool bold) {
    TTF_Font* f = font(std::clamp(pixelSize, 1, kMaxPixelSize), bold);
    return f ? TTF_FontLineSkip(f) : pixelSize;
}

void TextCache::endFrame() {
    ++frame_;
    renders_ = 0;
    if (frame_ % 30 != 0) return;
    // With a sweep on every 30th frame, an entry last used in frame 0 is exactly 90 old at frame
    // 90 and stays, then goes at frame 120. next is taken first because erase invalidates the
    // iterator it is given.
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (frame_ - it->second.lastUsed > kUnusedFrames) erase(it);
        it = next;
    }
}

}  // namespace engine::render
