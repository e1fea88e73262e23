/*
 * Turns strings into SDL textures through SDL_ttf and keeps them across frames, so a repeated text
 * costs a hash lookup. get finds the entry for a text and its style, or renders and uploads it and
 * then trims the store to a byte budget. Characters the first font lacks are sought down a
 * fallback chain, and splitRuns cuts a line into runs by face for measuring, fitting and drawing.
 * runs_ and measured_ are scratch shared by these methods, so one call overwrites what another
 * left. endFrame advances the counter that ageing and the budget go by, so it must run once per
 * frame.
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

// Drawing and measuring share this cap: a request for 600 is both drawn and measured at 512, so
// the two agree.
constexpr int kMaxPixelSize = 512;
// A text not drawn for this many frames gives its texture back.
constexpr long long kUnusedFrames = 90;

// Depends on the order of the calls, so a wrap of 200 with no widest and the reverse give
// different hashes.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t keyOf(std::string_view text, int pixelSize, bool bold, int wrapPixels, TextHAlign align,
                    std::uint32_t rgb, int widest) {
    std::uint64_t h = std::hash<std::string_view>{}(text);
    h = mix(h, rgb);
    h = mix(h, static_cast<std::uint64_t>(pixelSize));
    h = mix(h, static_cast<std::uint64_t>(wrapPixels));
    h = mix(h, static_cast<std::uint64_t>(widest));
    // bold takes bit 2, which keeps it apart from align while the align values stay below 4.
    h = mix(h, (bold ? 4u : 0u) | static_cast<std::uint64_t>(align));
    return h;
}

// Four bytes a pixel: 200 x 50 counts as 40000. An entry without a texture counts as 0, so adding
// and erasing it leave bytes_ unchanged.
std::size_t textureBytes(const TextTexture& t) { return t.texture ? std::size_t(t.w) * std::size_t(t.h) * 4 : 0; }

}  // namespace

// Textures belong to the renderer, so this has to run while the renderer still exists. Fonts are
// closed only while SDL_ttf is still up, since closing one after TTF_Quit is not valid.
TextCache::~TextCache() {
    clear();
    for (auto& [key, f] : fonts_)
        if (f && TTF_WasInit()) TTF_CloseFont(f);
}

// Copies of TextTexture handed out earlier hold dangling pointers after this. Fonts and the known
// faces stay, so refilling does not reopen files.
void TextCache::clear() {
    for (auto& [key, e] : entries_)
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    entries_.clear();
    bytes_ = 0;
}

void TextCache::erase(std::unordered_map<std::uint64_t, Entry>::iterator it) {
    if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
    // The size is read through it, so this must come before the entry is erased.
    bytes_ -= textureBytes(it->second.tex);
    entries_.erase(it);
}

// Drops the least recently used textures until the budget holds. Entries used in the current frame
// are passed over, because their textures may still be waiting to be drawn; the total can
// therefore stay above the budget until a later call.
void TextCache::keepToBudget() {
    if (bytes_ <= kBudgetBytes) return;
    // Keys are gathered first, as erasing while walking the map would invalidate the loop's
    // iterator. Sorting the pairs puts the oldest use first.
    std::vector<std::pair<long long, std::uint64_t>> old;  // last use, key
    for (const auto& [key, e] : entries_)
        if (e.lastUsed < frame_ && e.tex.texture) old.emplace_back(e.lastUsed, key);
    std::sort(old.begin(), old.end());
    for (const auto& [used, key] : old) {
        if (bytes_ <= kBudgetBytes) break;
        erase(entries_.find(key));
    }
}

// Opens a face once per size and weight and keeps the handle. Failures are stored as null too, so
// a missing file is not tried again at every call.
TTF_Font* TextCache::font(int pixelSize, bool bold, int face) {
    // Size 16, bold, face 2 gives (32 + 1) * 8 + 2 = 266. The low three bits hold the face, so
    // keys stay distinct for faces 0 to 7.
    const int key = (pixelSize * 2 + (bold ? 1 : 0)) * 8 + face;
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log::error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return fonts_[key] = nullptr;
    }
    const std::vector<FontFace>& chain = fontChain(bold);
    if (face < 0 || face >= static_cast<int>(chain.size())) return fonts_[key] = nullptr;
    const FontFace& f = chain[static_cast<std::size_t>(face)];
    TTF_Font* opened = TTF_OpenFontIndex(f.file.c_str(), pixelSize, f.index);
    // The style stays on the cached handle, so later measuring and drawing both include the
    // emboldening.
    if (opened && f.embolden) TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
    if (!opened && !fontMissingLogged_) {
        fontMissingLogged_ = true;
        log::error("Cannot open the font " + f.file + ": " + TTF_GetError());
    }
    return fonts_[key] = opened;
}

namespace {

// The code point at i, and i moved past it; a byte that starts none stands for U+FFFD.
char32_t decode(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The count of continuation bytes, from the lead byte's range; -1 marks a byte that cannot
    // lead, such as a stray continuation byte.
    const int more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    // Keeps the lead byte's payload bits. For C3 A9, more is 1, C3 & 1F is 3, and (3 << 6) | 29
    // gives E9.
    char32_t c = b & (0x3Fu >> more);
    for (int k = 0; k < more; ++k) {
        // i stays on the offending byte, so the next call decodes it as a start of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        ++i;
    }
    return c;
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// The first face in the chain that has c, or -1 if none does. The answer is remembered per weight,
// misses included, so the chain is searched once per character.
int TextCache::faceOf(char32_t c, bool bold) {
    auto& known = faces_[bold ? 1 : 0];
    if (auto it = known.find(c); it != known.end()) return it->second;
    int found = -1;
    const int count = static_cast<int>(fontChain(bold).size());
    // Any size answers: a face has the same characters at every size.
    for (int k = 0; k < count && found < 0; ++k)
        if (TTF_Font* f = font(16, bold, k); f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) found = k;
    // Line breaks and other controls are the first face's (drawn as blanks).
    if (found < 0 && c < 0x20) found = 0;
    // Stored in eight signed bits, so chain positions must stay below 128.
    known.emplace(c, static_cast<std::int8_t>(found));
    return found;
}

// Fills runs_ with stretches of one face and returns whether the first face alone is not enough. A
// pure ASCII line returns false with runs_ empty, so callers that walk the runs must put in a
// single run themselves on false.
bool TextCache::splitRuns(std::string_view line, bool bold) {
    runs_.clear();
    if (ascii(line)) return false;
    bool mixed = false;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t at = i;
        const int face = faceOf(decode(line, i), bold);
        // Face -1 counts as mixed too, so characters no face has are left out rather than drawn by
        // the first face.
        mixed = mixed || face != 0;
        if (!runs_.empty() && runs_.back().face == face)
            runs_.back().end = i;
        else
            runs_.push_back({at, i, face});
    }
    return mixed;
}

int TextCache::runWidth(std::string_view line, const Run& run, int pixelSize, bool bold) {
    if (run.face < 0) return 0;
    TTF_Font* f = font(pixelSize, bold, run.face);
    // SDL_ttf wants a terminated string and a view has no terminator, hence the copy.
    measured_.assign(line.substr(run.begin, run.end - run.begin));
    int w = 0, h = 0;
    if (!f || TTF_SizeUTF8(f, measured_.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Lines of more than one face, each run drawn on the first face's baseline and copied in
// as it is (the runs do not overlap).
SDL_Surface* TextCache::renderLines(const std::string& shown, int pixelSize, bool bold, TextHAlign align,
                                    SDL_Color color) {
    // The first face sets the spacing and baseline for the whole block. The caller owns the
    // returned surface; null means no font or no surface.
    TTF_Font* first = font(pixelSize, bold, 0);
    if (!first) return nullptr;
    const int skip = TTF_FontLineSkip(first), height = TTF_FontHeight(first), ascent = TTF_FontAscent(first);
    std::vector<std::string_view> lines;
    // Empty lines are kept, and a trailing newline adds one: "a\n" gives "a" and "".
    for (std::size_t b = 0;;) {
        const std::size_t e = shown.find('\n', b);
        lines.push_back(std::string_view(shown).substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    std::vector<int> widths;
    int w = 1;
    for (std::string_view l : lines) {
        // width overwrites runs_, so all widths are taken before the drawing loop walks the runs.
        widths.push_back(width(l, pixelSize, bold));
        w = std::max(w, widths.back());
    }
    // The last line needs its height, not a full skip: 3 lines with skip 20 and height 18 give 58.
    const int h = (static_cast<int>(lines.size()) - 1) * skip + height;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Transparent, but in the text's colour: smoothing at glyph edges would otherwise blend in a
    // foreign colour.
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, color.r, color.g, color.b, 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        int x = align == TextHAlign::Left ? 0 : align == TextHAlign::Center ? (w - widths[i]) / 2 : w - widths[i];
        if (!splitRuns(l, bold)) runs_.assign(1, Run{0, l.size(), 0});
        for (const Run& run : runs_) {
            TTF_Font* f = run.face >= 0 ? font(pixelSize, bold, run.face) : nullptr;
            if (!f) continue;
            measured_.assign(l.substr(run.begin, run.end - run.begin));
            SDL_Surface* piece = TTF_RenderUTF8_Blended(f, measured_.c_str(), color);
            if (!piece) continue;
            // Copies the alpha as it is instead of blending it onto the transparent ground.
            SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
            SDL_Rect to{x, static_cast<int>(i) * skip + ascent - TTF_FontAscent(f), piece->w, piece->h};
            SDL_Rect from{0, 0, piece->w, piece->h};
            // Cut to the line, so that a taller face leaves the lines around it alone.
            const int top = static_cast<int>(i) * skip, bottom = top + height;
            if (to.y < top) {
                from.y = top - to.y;
                from.h -= from.y;
                to.y = top;
            }
            if (to.y + from.h > bottom) from.h = bottom - to.y;
            if (from.h > 0) SDL_BlitSurface(piece, &from, out, &to);
            x += piece->w;
            SDL_FreeSurface(piece);
        }
    }
    return out;
}

TextTexture TextCache::get(std::string_view text, int pixelSize, bool bold, int wrapPixels, TextHAlign align,
                           std::uint32_t rgb, int widest) {
    if (text.empty() || pixelSize <= 0 || !renderer_) return {};
    // Limits are applied before the key is made, so requests that would draw alike share one
    // entry.
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    wrapPixels = std::max(wrapPixels, 0);
    widest = std::max(widest, 0);
    const std::uint64_t key = keyOf(text, pixelSize, bold, wrapPixels, align, rgb, widest);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        Entry& e = it->second;
        // Equal hashes do not prove equal texts, so the whole request is compared.
        if (e.pixelSize == pixelSize && e.wrapPixels == wrapPixels && e.widest == widest && e.bold == bold &&
            e.align == align && e.rgb == rgb && e.text == text) {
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
    e.widest = widest;
    e.bold = bold;
    e.align = align;
    e.rgb = rgb;
    e.lastUsed = frame_;
    ++renders_;
    if (TTF_Font* f = font(pixelSize, bold)) {
        // Alignment is state on the shared font handle, so it is set before each render; another
        // entry may have left a different one.
        TTF_SetFontWrappedAlign(f, align == TextHAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == TextHAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                                 : TTF_WRAPPED_ALIGN_RIGHT);
        // Drawn in its colour: a colour modulation would take SDL's slow blitters.
        const SDL_Color color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
        // A changed copy: e.text keeps the original, which later lookups compare with. Blanking
        // also covers zero bytes, which would end the C string early.
        std::string shown = e.text;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = ' ';
        bool mixed = false;
        int advance = 0;
        for (std::size_t b = 0; b < shown.size();) {
            const std::size_t n = shown.find('\n', b);
            const std::size_t lineEnd = n == std::string::npos ? shown.size() : n;
            const std::string_view line = std::string_view(shown).substr(b, lineEnd - b);
            mixed = splitRuns(line, bold) || mixed;
            // Widest line without wrapping. Wrapped text keeps advance 0, so the shrinking below
            // never applies to it.
            if (wrapPixels == 0) advance = std::max(advance, width(line, pixelSize, bold));
            b = lineEnd + 1;
        }
        // A wrap of 0 makes SDL_ttf break at newlines alone, as renderLines does.
        SDL_Surface* s = mixed && wrapPixels == 0
                             ? renderLines(shown, pixelSize, bold, align, color)
                             : TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), color, static_cast<Uint32>(wrapPixels));
        // Scales both sides by one factor so letters keep their shape: advance 300 with widest 200
        // turns a 306 x 30 surface into 204 x 20. If a step fails, the full-size surface and its
        // advance are kept.
        if (s && widest > 0 && advance > widest) {
            const float k = static_cast<float>(widest) / static_cast<float>(advance);
            SDL_Surface* smaller = SDL_CreateRGBSurfaceWithFormat(
                0, std::max(1, static_cast<int>(std::lround(s->w * k))),
                std::max(1, static_cast<int>(std::lround(s->h * k))), 32, SDL_PIXELFORMAT_ARGB8888);
            // The stretch needs both surfaces in the same 32-bit format.
            SDL_Surface* from = smaller ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (from && SDL_SoftStretchLinear(from, nullptr, smaller, nullptr) == 0) {
                SDL_FreeSurface(s);
                s = smaller;
                // s now owns the new surface; clearing this keeps the cleanup below from freeing
                // it.
                smaller = nullptr;
                advance = widest;
            }
            if (from) SDL_FreeSurface(from);
            if (smaller) SDL_FreeSurface(smaller);
        }
        if (s) {
            e.tex.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.tex.w = s->w;
            e.tex.h = s->h;
            e.tex.advance = advance;
            SDL_FreeSurface(s);
            if (e.tex.texture) {
                SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.tex.texture, SDL_ScaleModeLinear);
            }
        }
    }
    // A failed render is cached too (as empty), so it is not retried every frame.
    bytes_ += textureBytes(e.tex);
    // emplace would keep an older entry under this key, which is why a collision is erased first.
    // The new entry carries the current frame, so the trim that follows cannot take it.
    const TextTexture made = entries_.emplace(key, std::move(e)).first->second.tex;
    keepToBudget();
    return made;
}

int TextCache::lineHeight(int pixelSize, bool bold) {
    if (pixelSize <= 0) return 0;
    TTF_Font* f = font(std::min(pixelSize, kMaxPixelSize), bold);
    return f ? TTF_FontHeight(f) : 0;
}

// Without a usable font this estimates one pixelSize per byte, so "abc" at 16 gives 48. It
// overwrites runs_ and measured_.
int TextCache::width(std::string_view line, int pixelSize, bool bold) {
    if (line.empty()) return 0;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return static_cast<int>(line.size()) * pixelSize;
    if (splitRuns(line, bold)) {
        int w = 0;
        for (const Run& run : runs_) w += runWidth(line, run, pixelSize, bold);
        return w;
    }
    measured_.assign(line);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, measured_.c_str(), &w, &h) != 0) return static_cast<int>(line.size()) * pixelSize;
    return w;
}

namespace {
// The bytes of the first count code points of s.
std::size_t bytesOf(std::string_view s, int count) {
    // Steps over whole characters, so the result never splits one: for C3 A9 21, a count of 1
    // gives 2 bytes.
    std::size_t i = 0;
    for (int k = 0; k < count && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}
}  // namespace

// How many leading bytes of line fit in maxWidth, cut between characters. Each run is measured
// against the room the earlier ones left: with 100 in all and a first run of 60, the second gets
// 40.
std::size_t TextCache::fit(std::string_view line, int pixelSize, bool bold, int maxWidth) {
    if (line.empty() || maxWidth <= 0) return 0;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return 0;
    if (!splitRuns(line, bold)) runs_.assign(1, Run{0, line.size(), 0});
    int room = maxWidth;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run run = runs_[r];
        if (run.face < 0) continue;
        TTF_Font* runFont = font(pixelSize, bold, run.face);
        measured_.assign(line.substr(run.begin, run.end - run.begin));
        int extent = 0, count = 0;
        // If a run cannot be measured, the text before it is still reported as fitting.
        if (!runFont || TTF_MeasureUTF8(runFont, measured_.c_str(), room, &extent, &count) != 0) return run.begin;
        // count is in code points.
        const std::size_t n = bytesOf(std::string_view(measured_), count);
        // The run did not fit whole, so the cut lies inside it.
        if (run.begin + n < run.end) return run.begin + n;
        room -= extent;
        if (room <= 0) {
            // Characters no face draws take no room.
            std::size_t e = run.end;
            while (r + 1 < runs_.size() && runs_[r + 1].face < 0) e = runs_[++r].end;
            return e;
        }
    }
    return line.size();
}

// Distance between baselines, as renderLines uses it; without a font the size asked for stands in.
int TextCache::lineSkip(int pixelSize, bool bold) {
    TTF_Font* f = font(std::clamp(pixelSize, 1, kMaxPixelSize), bold);
    return f ? TTF_FontLineSkip(f) : pixelSize;
}

void TextCache::endFrame() {
    ++frame_;
    renders_ = 0;
    // Sweeping every 30 frames spares a walk of the map each frame. At frame 120 an entry last
    // used at 29 goes (91 > 90), while one from 30 stays until 150.
    if (frame_ % 30 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken before the erase, which invalidates it but leaves iterators to other entries
        // valid.
        auto next = std::next(it);
        if (frame_ - it->second.lastUsed > kUnusedFrames) erase(it);
        it = next;
    }
}

}  // namespace engine::render
