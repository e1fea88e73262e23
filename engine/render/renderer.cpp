/*
 * Turns a draw list into SDL calls, on a window or on a memory surface. The public methods pass on
 * to Impl, whose draw() works out the canvas mapping, clears the output, walks the commands while
 * keeping a clip stack, and closes the frame in the texture caches. Shapes arrive in canvas units
 * and become output pixels late, mostly in toPixels(), so the mapping has to be current before
 * anything is drawn. A set surface pointer marks the headless case, and translucent fills there
 * are blended straight into its memory. setUp() must run once a renderer exists and before the
 * first frame.
 */
#include "engine/render/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/picture_check.h"
#include "engine/render/picture_cache.h"
#include "engine/render/text_cache.h"

namespace engine::render {

namespace {

constexpr int kCanvasW = 720;
constexpr int kCanvasH = 1280;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kCircleSize = 64;  // the anti-aliased disc the rounded corners are cut from
// Corners of a size not drawn for this many frames give their texture back.
constexpr long long kUnusedCornerFrames = 600;

// Clamps and rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and anything above 1 gives
// 255.
Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Keeps only the horizontal part of the alignment, which sets how the lines stand within their
// texture. The vertical part comes into play later, when drawText() places the whole block with
// placeText().
TextHAlign hAlignOf(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Left:
        case TextAlign::BottomLeft: return TextHAlign::Left;
        case TextAlign::TopRight:
        case TextAlign::Right:
        case TextAlign::BottomRight: return TextHAlign::Right;
        default: return TextHAlign::Center;
    }
}

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The part of a rect an aspect-keeping picture covers: centred, as large as fits.
Rect fitAspect(const Rect& r, float pictureW, float pictureH) {
    // An empty picture or rectangle leaves r as it is, which also avoids a division by zero.
    // Otherwise the smaller ratio wins: a 50 x 50 picture in a 100 x 200 rectangle gets k = min(2,
    // 4) = 2, so it covers 100 x 100, moved down by 50.
    if (pictureW <= 0 || pictureH <= 0 || r.w <= 0 || r.h <= 0) return r;
    const float k = std::min(r.w / pictureW, r.h / pictureH);
    const float w = pictureW * k, h = pictureH * k;
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

// Written from bytes made in memory, so that the file is written and checked in one go
// (SDL's file writes report no failure of the buffered bytes, as on a full disk).
bool writePng(SDL_Surface* surface, const std::string& path) {
    // A failed encoding is carried on as a Status, so both kinds of failure end in the one error
    // line below and no file is written for a picture that could not be encoded.
    const Result<std::string> bytes = pictures::encodePng(surface);
    const Status written = bytes.ok() ? files::writeWhole(path, *bytes) : Status(bytes.error());
    if (!written.ok()) {
        log::error("Cannot write the screenshot " + path + ": " + written.message());
        return false;
    }
    return true;
}

// Pixel art stays at a whole number of output pixels per picture pixel unless that would
// give up more than this share of the size that fits.
constexpr float kWholeScaleKeeps = 0.8f;

}  // namespace

// The smaller ratio decides the scale and the other direction gets the bars. An output of 1440 x
// 1280 gives min(2, 1) = 1 and offsetX = (1440 - 720) / 2 = 360.
CanvasMapping fitCanvas(int outputWidth, int outputHeight) {
    CanvasMapping m;
    // An output without a size keeps the default scale of 1, so that toCanvas() never divides by
    // zero.
    if (outputWidth <= 0 || outputHeight <= 0) return m;
    m.scale = std::min(static_cast<float>(outputWidth) / kCanvasW, static_cast<float>(outputHeight) / kCanvasH);
    m.offsetX = (outputWidth - kCanvasW * m.scale) / 2;
    m.offsetY = (outputHeight - kCanvasH * m.scale) / 2;
    return m;
}

// Height is limited first by the usable height, then by the height whose matching width still
// fits; the width follows from the result. On 1920 x 1080 with 800 wanted neither limit applies: h
// = 800, w = 800 * 0.5625 = 450, x = (1920 - 450) / 2 = 735 and y = (1080 - 800) / 2 = 140.
WindowPlace placeWindow(const WindowPlace& usable, int wantedHeight) {
    constexpr float kShare = 0.9f;
    const float aspect = static_cast<float>(kCanvasW) / kCanvasH;
    float h = std::min(static_cast<float>(wantedHeight), std::floor(usable.h * kShare));
    h = std::min(h, std::floor(usable.w * kShare / aspect));
    WindowPlace out;
    // At least one pixel each way, even when the usable area or the wanted height is zero.
    out.h = std::max(1, static_cast<int>(h));
    out.w = std::max(1, static_cast<int>(std::lround(out.h * aspect)));
    out.x = usable.x + (usable.w - out.w) / 2;
    out.y = usable.y + (usable.h - out.h) / 2;
    return out;
}


// Everything one renderer owns. The raw SDL pointers belong to this struct and are released in its
// destructor, which also copes with a half-built object, as when a create function gives up early.
// Either window or surface is set, and the code asks surface to tell the two cases apart.
struct Renderer::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless target
    SDL_Texture* white = nullptr;    // 1 x 1, for turned plain rectangles
    SDL_Surface* circle = nullptr;   // the disc rounded corners are stretched from
    // A software renderer blends an unscaled copy without the scratch surfaces a scaled
    // copy takes: pictures and corners are scaled once and kept.
    bool software = false;
    TextCache texts;
    PictureCache pictures;
    CanvasMapping map;
    FrameStats stats;
    // In canvas units, each entry already cut to the one below it; the whole canvas lies at the
    // bottom.
    std::vector<Rect> clips;  // the clip stack of the list being drawn
    // The clip last handed to SDL, in output pixels. It means something only while clipSet is
    // true.
    SDL_Rect currentClip{0, 0, 0, 0};
    bool clipSet = false;
    // The four corners of a disc, each stretched to w x h pixels, side by side in a
    // 2w x 2h texture: rounded panels of one corner size share it. A copy per kind of
    // modulation (colour, alpha, both, none): SDL remaps, and allocates, each time a
    // texture's modulation is switched on or off.
    struct Corners {
        int w = 0, h = 0;
        // Bit 0 is set for a colour other than white, bit 1 for an alpha below 255, so values run
        // from 0 to 3.
        int modulation = 0;
        SDL_Texture* texture = nullptr;
        long long lastUsed = 0;
    };
    std::vector<Corners> corners;
    // Counts frames ended, drawn or skipped; the age of a corner texture is measured against it.
    long long frame = 0;

    // The order matters. Textures go before the renderer they were made with, the renderer before
    // the surface it draws into, and the window last. The caches are cleared by hand because their
    // own destructors run only after this body, when the renderer is gone. The font service is
    // withdrawn only if it is still this one, as another renderer may have installed its own
    // since.
    ~Impl() {
        if (fonts() == &texts) setFonts(nullptr);
        texts.clear();
        pictures.clear();
        for (Corners& c : corners)
            if (c.texture) SDL_DestroyTexture(c.texture);
        if (white) SDL_DestroyTexture(white);
        if (circle) SDL_FreeSurface(circle);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
    }

    // Needs renderer, and surface in the headless case, to be set already. If SDL_ttf does not
    // start, that is logged and the set-up goes on.
    bool setUp() {
        if (!TTF_WasInit() && TTF_Init() != 0) log::error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        IMG_Init(IMG_INIT_PNG);
        SDL_RendererInfo info{};
        // A window can end up with a software renderer too, so the renderer's flags are asked when
        // there is no surface. This has to be known before the picture cache is told about it.
        software = surface || (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        texts.setRenderer(renderer);
        setFonts(&texts);
        pictures.setRenderer(renderer, software);
        makeShapes();
        // Room for the usual depth up front, so that pushing clips and adding corner sizes does
        // not allocate in the middle of a frame until 16 is passed.
        clips.reserve(16);
        corners.reserve(16);
        return true;
    }

    void makeShapes() {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
            white = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
            if (white) SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
        }
        circle = SDL_CreateRGBSurfaceWithFormat(0, kCircleSize, kCircleSize, 32, SDL_PIXELFORMAT_RGBA32);
        if (circle) {
            const float r = kCircleSize / 2.0f;
            for (int y = 0; y < kCircleSize; ++y)
                for (int x = 0; x < kCircleSize; ++x) {
                    const float dx = x + 0.5f - r, dy = y + 0.5f - r;
                    // Coverage falls from 1 to 0 over one pixel around the rim. The pixel at x =
                    // 0, y = 31 has its centre about 31.5 from the middle and gets 32 - 31.5 + 0.5
                    // = 1, nearly full; the one at 0, 0 lies about 44.5 away and gets 0.
                    const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                    // RGBA32 names the byte order in memory on any machine, so byte 3 is the alpha
                    // and no shifts are needed.
                    auto* px = static_cast<Uint8*>(circle->pixels) + y * circle->pitch + x * 4;
                    px[0] = px[1] = px[2] = 255;
                    px[3] = byte(cover);
                }
        }
    }

    // The corners stretched to w x h pixels each, made on first use.
    SDL_Texture* cornersOf(int w, int h, int modulation) {
        // A plain search, as few corner sizes are expected at a time. Each hit renews lastUsed,
        // which keeps the texture from being swept away in endFrame().
        for (Corners& c : corners)
            if (c.w == w && c.h == h && c.modulation == modulation) {
                c.lastUsed = frame;
                return c.texture;
            }
        Corners made{w, h, modulation, nullptr, frame};
        SDL_Surface* s = circle ? SDL_CreateRGBSurfaceWithFormat(0, 2 * w, 2 * h, 32, SDL_PIXELFORMAT_RGBA32) : nullptr;
        if (s) {
            const int half = kCircleSize / 2;
            bool ok = true;
            for (int i = 0; i < 4; ++i) {
                // i % 2 picks the column and i / 2 the row: i = 1 takes the disc's top right
                // quarter, from 32, 0, and puts it at w, 0. Stretching quarter by quarter keeps
                // the corners apart at exactly w and h, where fillRounded() cuts them.
                const SDL_Rect from{(i % 2) * half, (i / 2) * half, half, half};
                SDL_Rect to{(i % 2) * w, (i / 2) * h, w, h};
                ok = ok && SDL_SoftStretchLinear(circle, &from, s, &to) == 0;
            }
            if (ok) made.texture = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
            if (made.texture) {
                SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
            }
        }
        // Stored even when no texture could be made. A failure is thus remembered, and the same
        // size is not tried again in each frame that asks for it.
        corners.push_back(made);
        return made.texture;
    }

    // Runs once per frame, drawn or skipped. Corners are swept only in every 30th frame: a size
    // last used in frame 100 is over the limit from frame 701 on and goes in frame 720.
    void endFrame() {
        texts.endFrame();
        pictures.endFrame();
        ++frame;
        if (frame % 30 != 0) return;
        std::erase_if(corners, [this](const Corners& c) {
            if (frame - c.lastUsed <= kUnusedCornerFrames) return false;
            if (c.texture) SDL_DestroyTexture(c.texture);
            return true;
        });
    }

    // The surface has the canvas's own size, so headless units are pixels. A window is asked anew
    // each time because it can be resized between frames.
    void updateMapping() {
        if (surface) {
            map = CanvasMapping{};
            return;
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        map = fitCanvas(w, h);
    }

    SDL_FRect toPixels(const Rect& r) const {
        return {map.offsetX + r.x * map.scale, map.offsetY + r.y * map.scale, r.w * map.scale, r.h * map.scale};
    }

    void setClip(const Rect& clip) {
        const SDL_FRect p = toPixels(clip);
        SDL_Rect c;
        // Rounded outwards, so that pixels the clip covers in part are still drawn: 10.4 to 20.2
        // becomes x = 10 and a width of 21 - 10 = 11.
        c.x = static_cast<int>(std::floor(p.x));
        c.y = static_cast<int>(std::floor(p.y));
        c.w = std::max(0, static_cast<int>(std::ceil(p.x + p.w)) - c.x);
        c.h = std::max(0, static_cast<int>(std::ceil(p.y + p.h)) - c.y);
        // Many commands in a row share a clip; SDL is told only when the pixels change.
        if (clipSet && c.x == currentClip.x && c.y == currentClip.y && c.w == currentClip.w && c.h == currentClip.h)
            return;
        currentClip = c;
        clipSet = true;
        SDL_RenderSetClipRect(renderer, &c);
    }

    // Draws a texture part into a canvas rect, turned by m.
    void copy(SDL_Texture* tex, const SDL_Rect* src, const Rect& dst, const Turn& m) {
        if (!m.turned) {
            const SDL_FRect d = toPixels(dst);
            SDL_RenderCopyF(renderer, tex, src, &d);
            return;
        }
        // SDL can only rotate and flip an upright rectangle, so the matrix is taken apart into a
        // centre, two side lengths, an angle and a mirroring. This fits turns made of rotation,
        // scaling and mirroring. With a = 0, b = 1, c = -1, d = 0 a rectangle of 100 x 50 keeps
        // its lengths and gets an angle of 90 degrees.
        const Vec2 centre = m.apply(dst.center());
        const float ax = m.a * dst.w, ay = m.b * dst.w;  // where the rect's top edge goes
        const float bx = m.c * dst.h, by = m.d * dst.h;  // where its left edge goes
        const float w = std::sqrt(ax * ax + ay * ay), h = std::sqrt(bx * bx + by * by);
        // Squeezed to nothing in one direction, as halfway through a flip: there is nothing to
        // see, and the angle would be meaningless.
        if (w < 1e-3f || h < 1e-3f) return;
        const double angle = std::atan2(ay, ax) / kDegToRad;
        // A negative determinant means mirrored. A left-right mirror has a = -1 and d = 1: its
        // angle comes out as 180 degrees, and a vertical flip turned by 180 degrees is just that
        // mirror.
        const bool mirrored = (m.a * m.d - m.b * m.c) < 0;
        const Rect upright{centre.x - w / 2, centre.y - h / 2, w, h};
        const SDL_FRect d = toPixels(upright);
        SDL_RenderCopyExF(renderer, tex, src, &d, angle, nullptr, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }

    void fillRect(const Rect& r, Color c, const Turn& m) {
        // SDL fills only upright rectangles, so a turned one is drawn as the white texture, tinted
        // and stretched.
        if (m.turned) {
            SDL_SetTextureColorMod(white, byte(c.r), byte(c.g), byte(c.b));
            SDL_SetTextureAlphaMod(white, byte(c.a));
            copy(white, nullptr, r, m);
            return;
        }
        fillPixels(toPixels(r), c);
    }

    // A rectangle of output pixels in a colour. SDL's software fill blends one pixel at
    // a time through generic code; a blended fill of the headless surface is done here.
    void fillPixels(const SDL_FRect& d, Color c) {
        const Uint8 a = byte(c.a);
        if (a == 0) return;
        // Whole pixels from rounded edges: rectangles side by side meet without a seam.
        int x0 = static_cast<int>(std::lround(d.x)), y0 = static_cast<int>(std::lround(d.y));
        // The far edge is rounded, not the width. A rectangle from 10.4, 10.2 wide, covers 10 to
        // 21, and its neighbour starting at 20.6 begins at 21 as well.
        int x1 = static_cast<int>(std::lround(d.x + d.w)), y1 = static_cast<int>(std::lround(d.y + d.h));
        if (x1 <= x0 || y1 <= y0) return;  // SDL would fill a line for it
        if (!surface || a == 255) {
            setFillColor(c);
            const SDL_Rect whole{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderFillRect(renderer, &whole);
            return;
        }
        SDL_RenderFlush(renderer);  // what was drawn before lies below
        // Writing to the surface directly goes past SDL's own clipping, so the clip is applied
        // here, and then the bounds of the surface, without which the loops would write outside
        // its memory.
        if (clipSet) {
            x0 = std::max(x0, currentClip.x);
            y0 = std::max(y0, currentClip.y);
            x1 = std::min(x1, currentClip.x + currentClip.w);
            y1 = std::min(y1, currentClip.y + currentClip.h);
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, surface->w);
        y1 = std::min(y1, surface->h);
        const Uint32 inv = 255u - a;
        // The colour's share is the same for all pixels and is worked out once; the 128 in it
        // makes div255 round to nearest. Full red with a = 128 gives 255 * 128 + 128 = 32768,
        // which div255 turns into 128 over black.
        const Uint32 sr = byte(c.r) * Uint32(a) + 128, sg = byte(c.g) * Uint32(a) + 128, sb = byte(c.b) * Uint32(a) + 128;
        auto div255 = [](Uint32 v) { return (v + (v >> 8)) >> 8; };
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = x0; x < x1; ++x) {
                const Uint32 p = row[x];
                const Uint32 r = div255(((p >> 16) & 255u) * inv + sr);
                const Uint32 g = div255(((p >> 8) & 255u) * inv + sg);
                const Uint32 b = div255((p & 255u) * inv + sb);
                // Alpha adds up the same way, so an opaque surface stays opaque: with a = 128 over
                // 255 it is 128 + 127 = 255.
                const Uint32 al = a + div255((p >> 24) * inv + 128);
                // These shifts match the ARGB8888 format that createHeadless() gives the surface;
                // the two have to change together.
                row[x] = (al << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }

    // Opaque fills skip blending: a plain copy is many times faster in software.
    void setFillColor(Color c) {
        const Uint8 a = byte(c.a);
        SDL_SetRenderDrawBlendMode(renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), a);
    }

    void fillRounded(const Rect& r, float radius, Color c) {
        radius = std::min({radius, r.w / 2, r.h / 2});
        // On whole output pixels, so that the parts meet without a seam at any scale.
        const SDL_FRect p = toPixels(r);
        const int x0 = static_cast<int>(std::lround(p.x)), y0 = static_cast<int>(std::lround(p.y));
        const int x1 = static_cast<int>(std::lround(p.x + p.w)), y1 = static_cast<int>(std::lround(p.y + p.h));
        // The corner's size in output pixels, at most half of either side so that corners cannot
        // overlap. A panel of 100 x 40 pixels with radius 30 at scale 1 gets k = 20.
        const int k = std::min({static_cast<int>(std::lround(radius * map.scale)), (x1 - x0) / 2, (y1 - y0) / 2});
        // Too small for a visible corner, or no disc to cut it from: the panel is drawn with
        // square corners.
        if (k < 1 || !circle) {
            fillRect(r, c, {});
            return;
        }
        const auto pixels = [](int x, int y, int w, int h) {
            return SDL_FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
        };
        // A middle column of full height and a strip at each side between the corners. The parts
        // must not overlap, since a translucent colour would be blended twice there. When k is
        // half the height the strips are empty and fillPixels() leaves them out.
        fillPixels(pixels(x0 + k, y0, x1 - x0 - 2 * k, y1 - y0), c);
        fillPixels(pixels(x0, y0 + k, k, y1 - y0 - 2 * k), c);
        fillPixels(pixels(x1 - k, y0 + k, k, y1 - y0 - 2 * k), c);
        const Uint8 red = byte(c.r), green = byte(c.g), blue = byte(c.b), alpha = byte(c.a);
        SDL_Texture* tex = cornersOf(k, k, (red != 255 || green != 255 || blue != 255 ? 1 : 0) | (alpha != 255 ? 2 : 0));
        if (!tex) return;
        // Set on each use, because panels of different colours share the texture.
        SDL_SetTextureColorMod(tex, red, green, blue);
        SDL_SetTextureAlphaMod(tex, alpha);
        const int cornerX[4] = {x0, x1 - k, x0, x1 - k}, cornerY[4] = {y0, y0, y1 - k, y1 - k};
        for (int i = 0; i < 4; ++i) {
            const SDL_Rect part{(i % 2) * k, (i / 2) * k, k, k};
            const SDL_Rect at{cornerX[i], cornerY[i], k, k};
            SDL_RenderCopy(renderer, tex, &part, &at);
        }
    }

    void drawRect(const DrawCommand& cmd) {
        if (cmd.kind == DrawKind::RoundedRect)
            fillRounded(cmd.rect, cmd.radius, cmd.color);
        else
            fillRect(cmd.rect, cmd.color, cmd.turn);
        ++stats.images;
    }

    void drawPicture(const DrawCommand& cmd) {
        const Sprite* sprite = cmd.sprite;
        // At a dissolve of 1 or more the whole picture has been cut away.
        if (!sprite || !sprite->picture || sprite->w <= 0 || sprite->h <= 0 || cmd.dissolve >= 1) return;
        const Color c = cmd.color;
        const Turn& m = cmd.turn;
        SDL_Texture* tex = nullptr;
        SDL_Rect src{sprite->x, sprite->y, sprite->w, sprite->h};
        if (cmd.fit == PictureFit::Opaque) {
            src = pictures.opaqueBounds(*sprite);
            if (src.w <= 0 || src.h <= 0) return;  // nothing but transparent pixels
        }
        if (cmd.dissolve > 0) {
            tex = pictures.dissolved(*sprite, cmd.dissolve, cmd.dissolveEdge);
            src.x -= sprite->x;  // the dissolved texture holds the sprite's rectangle alone
            src.y -= sprite->y;
        } else {
            tex = pictures.texture(*sprite);
        }
        if (!tex) return;
        // For Opaque the size that counts is that of the visible part, for Aspect that of the
        // whole sprite; Stretch takes the rectangle as it is.
        Rect r = cmd.fit == PictureFit::Opaque   ? fitPicture(cmd.rect, src.w, src.h, sprite->pixelArt)
                 : cmd.fit == PictureFit::Aspect ? fitAspect(cmd.rect, static_cast<float>(sprite->w), static_cast<float>(sprite->h))
                                                 : cmd.rect;
        // Both the target and the source are cut by the same share, so the picture is cropped and
        // not squeezed: a fill of 0.25 draws 16 of 64 picture pixels into 50 of 200 units. At
        // least one source pixel stays.
        if (cmd.fill < 1) {
            r.w *= cmd.fill;
            src.w = std::max(1, static_cast<int>(std::lround(src.w * cmd.fill)));
        }
        if (software && cmd.dissolve <= 0 && !m.turned) {
            // Scale once, then blend unscaled copies. The size does not follow the place's
            // fractions, so a picture moving through a list keeps its copy.
            const SDL_FRect d = toPixels(r);
            const int x0 = static_cast<int>(std::lround(d.x)), y0 = static_cast<int>(std::lround(d.y));
            const int w = static_cast<int>(std::lround(d.w)), h = static_cast<int>(std::lround(d.h));
            if (w <= 0 || h <= 0) return;
            // A picture already at its size needs no copy, and one larger than twice the canvas
            // either way is not worth keeping. In both cases, and when scaled() returns nullptr,
            // drawing goes on with the ordinary copy below.
            if ((w != src.w || h != src.h) && w <= kCanvasW * 2 && h <= kCanvasH * 2)
                if (SDL_Texture* once = pictures.scaled(*sprite, src, w, h, sprite->pixelArt)) {
                    SDL_SetTextureColorMod(once, byte(c.r), byte(c.g), byte(c.b));
                    SDL_SetTextureAlphaMod(once, byte(c.a));
                    const SDL_Rect dst{x0, y0, w, h};
                    SDL_RenderCopy(renderer, once, nullptr, &dst);
                    ++stats.images;
                    return;
                }
        }
        // Set before each copy, as sprites cut from one picture share its texture and may want
        // other settings.
        SDL_SetTextureScaleMode(tex, sprite->pixelArt ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(tex, byte(c.r), byte(c.g), byte(c.b));
        SDL_SetTextureAlphaMod(tex, byte(c.a));
        copy(tex, &src, r, m);
        ++stats.images;
    }

    // Where a picture part of w x h pixels goes in r: centred, as large as fits, and on
    // whole output pixels; pixel art at a whole-number scale where that keeps most of it.
    Rect fitPicture(const Rect& r, int w, int h, bool pixelArt) const {
        const SDL_FRect box = toPixels(r);
        float k = std::min(box.w / w, box.h / h);
        // A fitting scale of 3.4 drops to 3, since 3 is at least 0.8 * 3.4 = 2.72. At 1.9 a scale
        // of 1 would fall below 1.52, so 1.9 stays.
        if (pixelArt && k >= 1 && std::floor(k) >= kWholeScaleKeeps * k) k = std::floor(k);
        const float pw = std::round(w * k), ph = std::round(h * k);
        const float px = std::round(box.x + (box.w - pw) / 2), py = std::round(box.y + (box.h - ph) / 2);
        // Back in canvas units, because copy() and toPixels() expect them; mapped again, the
        // values land on the whole pixels chosen here.
        return {(px - map.offsetX) / map.scale, (py - map.offsetY) / map.scale, pw / map.scale, ph / map.scale};
    }

    void drawText(const DrawCommand& cmd) {
        const Color c = cmd.color;
        const Turn& m = cmd.turn;
        const bool caret = cmd.caretWidth > 0;
        if (cmd.pixelSize < 1) return;
        // Alpha is left out of the packed colour and set on the finished texture instead, when it
        // is drawn.
        const std::uint32_t rgb = (std::uint32_t(byte(c.r)) << 16) | (std::uint32_t(byte(c.g)) << 8) | byte(c.b);
        TextTexture t;
        if (!cmd.text.empty()) {
            // Rasterised at the output's size, a text may come out a pixel or two wider than
            // laid out: it is then made that little smaller.
            const int widest = cmd.textWidth > 0 ? static_cast<int>(std::lround(cmd.textWidth * map.scale)) : 0;
            t = texts.get(cmd.text, cmd.pixelSize, cmd.bold, 0, hAlignOf(cmd.align), rgb, widest);
            // With a caret there is still something to draw, even if the text gave no texture.
            if (!t.texture && !caret) return;
        }
        const float w = t.w / map.scale;
        // Without a texture the height of one line stands in, so that the caret of an empty field
        // sits where its text would be.
        const float hgt = (t.texture ? t.h : texts.lineHeight(cmd.pixelSize, cmd.bold)) / map.scale;
        const Rect at = placeText(cmd.rect, w, hgt, cmd.align);
        const float x = at.x, y = at.y;
        if (t.texture) {
            SDL_SetTextureAlphaMod(t.texture, byte(c.a));
            if (m.turned) {
                copy(t.texture, nullptr, {x, y, w, hgt}, m);
            } else {
                // Rasterised at the output's size: copied pixel for pixel.
                SDL_FRect d = toPixels({x, y, w, hgt});
                // Dividing by the scale and multiplying again can leave a fraction, which would
                // blur the glyphs; the texture's own size is put back.
                d.w = static_cast<float>(t.w);
                d.h = static_cast<float>(t.h);
                SDL_RenderCopyF(renderer, t.texture, nullptr, &d);
            }
            ++stats.texts;
        }
        if (caret) {
            // Beside the last line's end: input fields hold one line.
            const float lineH = texts.lineHeight(cmd.pixelSize, cmd.bold) / map.scale;
            const float caretW = cmd.caretWidth;
            const float caretX = w > 0 ? x + w + caretW / 2 : x - 2 * caretW;  // before a placeholder's text
            // The caret spans 0.8 of the last line and leaves a tenth free above and below: for a
            // line of 40 it starts 36 above the block's bottom and ends 4 above it.
            fillRect({caretX, y + hgt - lineH * 0.9f, caretW, lineH * 0.8f}, c, m);
        }
    }

    void draw(const DrawList& list) {
        updateMapping();
        stats = FrameStats{};
        // The clip of the frame before is dropped, so the first setClip() must reach SDL even if
        // it asks for the same pixels.
        clipSet = false;
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        clips.clear();
        // The canvas itself is the lowest clip, which keeps drawings off the bars beside it.
        clips.push_back({0, 0, static_cast<float>(kCanvasW), static_cast<float>(kCanvasH)});
        for (const DrawCommand& cmd : list.commands) {
            switch (cmd.kind) {
                case DrawKind::PushClip: clips.push_back(intersect(clips.back(), cmd.rect)); continue;
                case DrawKind::PopClip:
                    // The canvas entry is never popped, so clips.back() stays valid even with more
                    // pops than pushes.
                    if (clips.size() > 1) clips.pop_back();
                    continue;
                default: break;
            }
            // Applied only once something is drawn, so a push followed directly by its pop costs
            // no SDL call.
            setClip(clips.back());
            switch (cmd.kind) {
                case DrawKind::Rect:
                case DrawKind::RoundedRect: drawRect(cmd); break;
                case DrawKind::Picture: drawPicture(cmd); break;
                case DrawKind::Text: drawText(cmd); break;
                default: break;
            }
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        clipSet = false;
        // Read before endFrame(), which closes the text cache's frame as well.
        stats.culled = list.culled;
        stats.textCacheSize = texts.size();
        stats.textCacheBytes = texts.bytes();
        stats.textRenders = texts.rendersThisFrame();
        endFrame();
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::createHeadless() {
    auto impl = std::make_unique<Impl>();
    // ARGB8888: the format SDL's software blitters and fills have their fast paths for.
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!impl->surface) {
        log::error(std::string("Cannot make the drawing surface: ") + SDL_GetError());
        return nullptr;
    }
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        log::error(std::string("Cannot make the software renderer: ") + SDL_GetError());
        return nullptr;
    }
    impl->setUp();
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, int wantedHeight, const WindowIcon& icon) {
    auto impl = std::make_unique<Impl>();
    SDL_Rect usable{};
    // Three steps down: the usable area of the first display, then its full desktop size, and if
    // neither is known a window of the wanted height that SDL centres.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) usable = {0, 0, mode.w, mode.h};
    }
    WindowPlace place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                      static_cast<int>(std::lround(wantedHeight * static_cast<float>(kCanvasW) / kCanvasH)), wantedHeight};
    if (usable.w > 0 && usable.h > 0) place = placeWindow({usable.x, usable.y, usable.w, usable.h}, wantedHeight);
    impl->window = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        log::error(std::string("Cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    // The pixel count has to match the size, or SDL would read past the end of the vector. An icon
    // that does not match is left out without a message.
    if (icon.w > 0 && icon.h > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.w) * icon.h) {
        // The surface only borrows the icon's pixels. SDL_SetWindowIcon makes its own copy, so the
        // surface can be freed right after.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.rgba.data()), icon.w, icon.h,
                                                            32, icon.w * 4, SDL_PIXELFORMAT_RGBA8888);
        if (s) {
            SDL_SetWindowIcon(impl->window, s);
            SDL_FreeSurface(s);
        }
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Second try with whatever renderer SDL can offer, possibly a software one or one without
    // vsync.
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) {
        log::error(std::string("Cannot make a renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    impl->setUp();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::skipFrame() { impl_->endFrame(); }

CanvasMapping Renderer::frameMapping() {
    impl_->updateMapping();
    return impl_->map;
}

void Renderer::drawFrame(const DrawList& list) {
    impl_->draw(list);
    // SDL queues its drawing; the flush makes sure that the surface holds the whole frame when
    // this returns.
    if (impl_->surface)
        SDL_RenderFlush(impl_->renderer);
    else
        SDL_RenderPresent(impl_->renderer);
}

bool Renderer::saveScreenshot(const std::string& path, const DrawList* frame) const {
    // The surface still holds the last frame, so the frame passed in is not needed here.
    if (impl_->surface) {
        SDL_RenderFlush(impl_->renderer);
        return writePng(impl_->surface, path);
    }
    // A window's back buffer is gone after presenting: the frame is drawn again and read.
    if (!frame) {
        log::error("Cannot write the screenshot " + path + ": no frame to draw");
        return false;
    }
    // This counts as a full frame: it replaces the statistics and ages the caches. The pixels have
    // to be read before any present.
    impl_->draw(*frame);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = shot && SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
    // Converted to a format without alpha, so that the window's leftover alpha values do not make
    // the PNG see-through.
    SDL_Surface* opaque = ok ? SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    if (shot) SDL_FreeSurface(shot);
    if (!opaque) {
        log::error("Cannot write the screenshot " + path + ": " + SDL_GetError());
        return false;
    }
    ok = writePng(opaque, path);
    SDL_FreeSurface(opaque);
    return ok;
}

Vec2 Renderer::windowToCanvas(Vec2 windowPoint) const {
    if (impl_->surface) return windowPoint;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    SDL_GetRendererOutputSize(impl_->renderer, &pw, &ph);
    // High-density displays: window coordinates are not output pixels.
    const float kx = ww > 0 ? static_cast<float>(pw) / ww : 1.0f;
    const float ky = wh > 0 ? static_cast<float>(ph) / wh : 1.0f;
    return fitCanvas(pw, ph).toCanvas({windowPoint.x * kx, windowPoint.y * ky});
}

// The mapping worked out last, by a drawn frame or by frameMapping(); it does not look at the
// window's present size.
CanvasMapping Renderer::mapping() const { return impl_->map; }
bool Renderer::headless() const { return impl_->surface != nullptr; }
SDL_Window* Renderer::window() const { return impl_->window; }
SDL_Renderer* Renderer::sdlRenderer() const { return impl_->renderer; }
const FrameStats& Renderer::lastFrame() const { return impl_->stats; }

}  // namespace engine::render
