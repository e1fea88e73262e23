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
#include "engine/core/object.h"
#include "engine/render/picture_cache.h"
#include "engine/render/text_cache.h"
#include "engine/ui/ui.h"

namespace engine::render {

namespace {

constexpr int kCanvasW = 720;
constexpr int kCanvasH = 1280;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kCircleSize = 64;  // the anti-aliased disc the rounded corners are cut from

// The turn of a drawing: x' = a*x + c*y + tx, y' = b*x + d*y + ty (canvas units).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool turned = false;  // not the identity
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after inner.
    Affine after(const Affine& in) const {
        Affine r;
        r.a = a * in.a + c * in.b;
        r.b = b * in.a + d * in.b;
        r.c = a * in.c + c * in.d;
        r.d = b * in.c + d * in.d;
        r.tx = a * in.tx + c * in.ty + tx;
        r.ty = b * in.tx + d * in.ty + ty;
        r.turned = true;
        return r;
    }
};

// A turn about z spins the drawing about the pivot; a turn about x or y foreshortens it
// (the cosine of the angle; a back side shows mirrored).
Affine turnOf(const Object& o) {
    const Vec3 e = o.transform().localEulerAngles;
    if (e.x == 0 && e.y == 0 && e.z == 0) return {};
    const Vec3 p = o.position();
    const float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    const float fx = std::cos(e.y * kDegToRad), fy = std::cos(e.x * kDegToRad);
    // diag(fx, fy) * R(z); R(z) turns counter-clockwise as seen, in y-down coordinates.
    Affine t;
    t.a = fx * cz;
    t.c = fx * sz;
    t.b = -fy * sz;
    t.d = fy * cz;
    t.tx = p.x - (t.a * p.x + t.c * p.y);
    t.ty = p.y - (t.b * p.x + t.d * p.y);
    t.turned = true;
    return t;
}

Rect boundsOf(const Rect& r, const Affine& m) {
    if (!m.turned) return r;
    const Vec2 q[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x, r.y + r.h}),
                       m.apply({r.x + r.w, r.y + r.h})};
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const Vec2& v : q) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool visibleIn(const Rect& r, const Rect& clip) {
    return r.w > 0 && r.h > 0 && clip.w > 0 && clip.h > 0 && r.overlaps(clip);
}

Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

TextHAlign hAlignOf(ui::TextAlign a) {
    switch (a) {
        case ui::TextAlign::TopLeft:
        case ui::TextAlign::Left:
        case ui::TextAlign::BottomLeft: return TextHAlign::Left;
        case ui::TextAlign::TopRight:
        case ui::TextAlign::Right:
        case ui::TextAlign::BottomRight: return TextHAlign::Right;
        default: return TextHAlign::Center;
    }
}

// The part of a rect an aspect-keeping picture covers: centred, as large as fits.
Rect fitAspect(const Rect& r, float pictureW, float pictureH) {
    if (pictureW <= 0 || pictureH <= 0 || r.w <= 0 || r.h <= 0) return r;
    const float k = std::min(r.w / pictureW, r.h / pictureH);
    const float w = pictureW * k, h = pictureH * k;
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

// A PNG of a surface made in memory, so that the file is written and checked in one go
// (SDL's file writes report no failure of the buffered bytes, as on a full disk).
bool encodePng(SDL_Surface* surface, std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    out.clear();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size()); };
    // Bytes are only ever appended; a seek reports the end.
    rw->seek = [](SDL_RWops* ctx, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

bool writePng(SDL_Surface* surface, const std::string& path) {
    std::string bytes, error;
    if (!encodePng(surface, bytes)) {
        log::error("Cannot write the screenshot " + path + ": " + IMG_GetError());
        return false;
    }
    if (!files::writeWhole(path, bytes, error)) {
        log::error("Cannot write the screenshot " + path + ": " + error);
        return false;
    }
    return true;
}

// Pixel art stays at a whole number of output pixels per picture pixel unless that would
// give up more than this share of the size that fits.
constexpr float kWholeScaleKeeps = 0.8f;

}  // namespace

CanvasMapping fitCanvas(int outputWidth, int outputHeight) {
    CanvasMapping m;
    if (outputWidth <= 0 || outputHeight <= 0) return m;
    m.scale = std::min(static_cast<float>(outputWidth) / kCanvasW, static_cast<float>(outputHeight) / kCanvasH);
    m.offsetX = (outputWidth - kCanvasW * m.scale) / 2;
    m.offsetY = (outputHeight - kCanvasH * m.scale) / 2;
    return m;
}

WindowPlace placeWindow(const WindowPlace& usable, int wantedHeight) {
    constexpr float kShare = 0.9f;
    const float aspect = static_cast<float>(kCanvasW) / kCanvasH;
    float h = std::min(static_cast<float>(wantedHeight), std::floor(usable.h * kShare));
    h = std::min(h, std::floor(usable.w * kShare / aspect));
    WindowPlace out;
    out.h = std::max(1, static_cast<int>(h));
    out.w = std::max(1, static_cast<int>(std::lround(out.h * aspect)));
    out.x = usable.x + (usable.w - out.w) / 2;
    out.y = usable.y + (usable.h - out.h) / 2;
    return out;
}

struct Renderer::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless target
    SDL_Texture* white = nullptr;    // 1 x 1, for turned plain rectangles
    SDL_Texture* circle = nullptr;   // for rounded corners
    TextCache texts;
    PictureCache pictures;
    CanvasMapping map;
    FrameStats stats;
    std::vector<Object*> canvases;
    SDL_Rect currentClip{0, 0, 0, 0};
    bool clipSet = false;

    ~Impl() {
        if (ui::fontMetricsInstalled() && &ui::fontMetrics() == &texts) ui::setFontMetrics(nullptr);
        texts.clear();
        pictures.clear();
        if (white) SDL_DestroyTexture(white);
        if (circle) SDL_DestroyTexture(circle);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
    }

    bool setUp() {
        if (!TTF_WasInit() && TTF_Init() != 0) log::error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        IMG_Init(IMG_INIT_PNG);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        texts.setRenderer(renderer);
        ui::setFontMetrics(&texts);
        pictures.setRenderer(renderer, surface != nullptr);
        makeShapes();
        return true;
    }

    void makeShapes() {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
            white = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
        }
        s = SDL_CreateRGBSurfaceWithFormat(0, kCircleSize, kCircleSize, 32, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            const float r = kCircleSize / 2.0f;
            for (int y = 0; y < kCircleSize; ++y)
                for (int x = 0; x < kCircleSize; ++x) {
                    const float dx = x + 0.5f - r, dy = y + 0.5f - r;
                    const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                    auto* px = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
                    px[0] = px[1] = px[2] = 255;
                    px[3] = byte(cover);
                }
            circle = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
            if (circle) SDL_SetTextureScaleMode(circle, SDL_ScaleModeLinear);
        }
        for (SDL_Texture* t : {white, circle})
            if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }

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
        c.x = static_cast<int>(std::floor(p.x));
        c.y = static_cast<int>(std::floor(p.y));
        c.w = std::max(0, static_cast<int>(std::ceil(p.x + p.w)) - c.x);
        c.h = std::max(0, static_cast<int>(std::ceil(p.y + p.h)) - c.y);
        if (clipSet && c.x == currentClip.x && c.y == currentClip.y && c.w == currentClip.w && c.h == currentClip.h)
            return;
        currentClip = c;
        clipSet = true;
        SDL_RenderSetClipRect(renderer, &c);
    }

    // Draws a texture part into a canvas rect, turned by m.
    void copy(SDL_Texture* tex, const SDL_Rect* src, const Rect& dst, const Affine& m) {
        if (!m.turned) {
            const SDL_FRect d = toPixels(dst);
            SDL_RenderCopyF(renderer, tex, src, &d);
            return;
        }
        const Vec2 centre = m.apply(dst.center());
        const float ax = m.a * dst.w, ay = m.b * dst.w;  // where the rect's top edge goes
        const float bx = m.c * dst.h, by = m.d * dst.h;  // where its left edge goes
        const float w = std::sqrt(ax * ax + ay * ay), h = std::sqrt(bx * bx + by * by);
        if (w < 1e-3f || h < 1e-3f) return;
        const double angle = std::atan2(ay, ax) / kDegToRad;
        const bool mirrored = (m.a * m.d - m.b * m.c) < 0;
        const Rect upright{centre.x - w / 2, centre.y - h / 2, w, h};
        const SDL_FRect d = toPixels(upright);
        SDL_RenderCopyExF(renderer, tex, src, &d, angle, nullptr, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }

    void fillRect(const Rect& r, Color c, const Affine& m) {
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
        if (!surface || a == 255) {
            setFillColor(c);
            SDL_RenderFillRectF(renderer, &d);
            return;
        }
        SDL_RenderFlush(renderer);  // what was drawn before lies below
        int x0 = static_cast<int>(std::lround(d.x)), y0 = static_cast<int>(std::lround(d.y));
        int x1 = static_cast<int>(std::lround(d.x + d.w)), y1 = static_cast<int>(std::lround(d.y + d.h));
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
        const Uint32 sr = byte(c.r) * Uint32(a) + 128, sg = byte(c.g) * Uint32(a) + 128, sb = byte(c.b) * Uint32(a) + 128;
        auto div255 = [](Uint32 v) { return (v + (v >> 8)) >> 8; };
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = x0; x < x1; ++x) {
                const Uint32 p = row[x];
                const Uint32 r = div255(((p >> 16) & 255u) * inv + sr);
                const Uint32 g = div255(((p >> 8) & 255u) * inv + sg);
                const Uint32 b = div255((p & 255u) * inv + sb);
                const Uint32 al = a + div255((p >> 24) * inv + 128);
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
        if (radius * map.scale < 1 || !circle) {
            fillRect(r, c, {});
            return;
        }
        fillPixels(toPixels({r.x + radius, r.y, r.w - 2 * radius, r.h}), c);
        fillPixels(toPixels({r.x, r.y + radius, radius, r.h - 2 * radius}), c);
        fillPixels(toPixels({r.x + r.w - radius, r.y + radius, radius, r.h - 2 * radius}), c);
        SDL_SetTextureColorMod(circle, byte(c.r), byte(c.g), byte(c.b));
        SDL_SetTextureAlphaMod(circle, byte(c.a));
        const int half = kCircleSize / 2;
        const SDL_Rect quarters[4] = {{0, 0, half, half}, {half, 0, half, half}, {0, half, half, half}, {half, half, half, half}};
        const Rect corners[4] = {{r.x, r.y, radius, radius},
                                 {r.x + r.w - radius, r.y, radius, radius},
                                 {r.x, r.y + r.h - radius, radius, radius},
                                 {r.x + r.w - radius, r.y + r.h - radius, radius, radius}};
        for (int i = 0; i < 4; ++i) {
            const SDL_FRect d = toPixels(corners[i]);
            SDL_RenderCopyF(renderer, circle, &quarters[i], &d);
        }
    }

    void drawImage(const ui::Image& image, const ui::Dissolve* dissolve, const Rect& rect, float alpha,
                   const Affine& m) {
        Color c = image.drawColor();
        c.a *= alpha;
        if (c.a <= 0) return;
        const float fill = image.fillMethod == ui::FillMethod::Horizontal ? std::clamp(image.fillAmount, 0.0f, 1.0f) : 1.0f;
        if (fill <= 0) return;
        const Sprite* sprite = image.sprite.get();
        if (!sprite || !sprite->picture || sprite->w <= 0 || sprite->h <= 0) {
            if (image.sprite) return;  // a sprite that failed to load draws nothing
            const Rect r{rect.x, rect.y, rect.w * fill, rect.h};
            if (image.cornerRadius > 0 && !m.turned)
                fillRounded(r, image.cornerRadius, c);
            else
                fillRect(r, c, m);
            ++stats.images;
            return;
        }
        const float progress = dissolve ? dissolve->progress : 0;
        if (progress >= 1) return;
        SDL_Texture* tex = nullptr;
        SDL_Rect src{sprite->x, sprite->y, sprite->w, sprite->h};
        if (image.fitOpaque) {
            src = pictures.opaqueBounds(*sprite);
            if (src.w <= 0 || src.h <= 0) return;  // nothing but transparent pixels
        }
        if (progress > 0) {
            tex = pictures.dissolved(*sprite, progress, dissolve->edgeColor);
            src.x -= sprite->x;  // the dissolved texture holds the sprite's rectangle alone
            src.y -= sprite->y;
        } else {
            tex = pictures.texture(*sprite);
        }
        if (!tex) return;
        Rect r = image.fitOpaque        ? fitPicture(rect, src.w, src.h, sprite->pixelArt)
                 : image.preserveAspect ? fitAspect(rect, static_cast<float>(sprite->w), static_cast<float>(sprite->h))
                                        : rect;
        if (fill < 1) {
            r.w *= fill;
            src.w = std::max(1, static_cast<int>(std::lround(src.w * fill)));
        }
        if (surface && progress <= 0 && !m.turned) {
            // Headless: scale once, then blend unscaled copies.
            const SDL_FRect d = toPixels(r);
            const int x0 = static_cast<int>(std::lround(d.x)), y0 = static_cast<int>(std::lround(d.y));
            const int w = static_cast<int>(std::lround(d.x + d.w)) - x0, h = static_cast<int>(std::lround(d.y + d.h)) - y0;
            if (w <= 0 || h <= 0) return;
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
        if (pixelArt && k >= 1 && std::floor(k) >= kWholeScaleKeeps * k) k = std::floor(k);
        const float pw = std::round(w * k), ph = std::round(h * k);
        const float px = std::round(box.x + (box.w - pw) / 2), py = std::round(box.y + (box.h - ph) / 2);
        return {(px - map.offsetX) / map.scale, (py - map.offsetY) / map.scale, pw / map.scale, ph / map.scale};
    }

    void drawText(const ui::Text& text, const Object& o, const Rect& rect, float alpha, const Affine& m) {
        Color c = text.drawColor();
        c.a *= alpha;
        if (c.a <= 0 || (text.text.empty() && !text.caret) || text.fontSize <= 0) return;
        const float scaleY = std::fabs(o.lossyScale().y);
        // Laid out at the output's pixel size, so it fits in a window as it does headless.
        const ui::TextLayout& laid = text.layout(map.scale);
        const int pixelSize = laid.pixelSize;
        if (pixelSize < 1) return;
        const TextHAlign h = hAlignOf(text.alignment);
        const std::uint32_t rgb = (std::uint32_t(byte(c.r)) << 16) | (std::uint32_t(byte(c.g)) << 8) | byte(c.b);
        TextTexture t;
        if (!laid.shown.empty()) {
            t = texts.get(laid.shown, pixelSize, text.bold, 0, h, rgb);
            if (!t.texture && !text.caret) return;
        }
        const float w = t.w / map.scale;
        const float hgt = (t.texture ? t.h : texts.lineHeight(pixelSize, text.bold)) / map.scale;
        const Rect at = ui::placeText(rect, w, hgt, text.alignment);
        const float x = at.x, y = at.y;
        if (t.texture) {
            SDL_SetTextureAlphaMod(t.texture, byte(c.a));
            copy(t.texture, nullptr, {x, y, w, hgt}, m);
            ++stats.texts;
        }
        if (text.caret) {
            // Beside the last line's end: input fields hold one line.
            const float lineH = texts.lineHeight(pixelSize, text.bold) / map.scale;
            const float caretW = std::max(2.0f / map.scale, text.fontSize * scaleY * 0.07f);
            const float caretX = w > 0 ? x + w + caretW / 2 : x - 2 * caretW;  // before a placeholder's text
            fillRect({caretX, y + hgt - lineH * 0.9f, caretW, lineH * 0.8f}, c, m);
        }
    }

    void drawObject(const Object& o, float alpha, const Rect& clip, const Affine& parentTurn) {
        if (!o.activeSelf()) return;
        const ui::CanvasGroup* group = nullptr;
        const ui::Mask* mask = nullptr;
        const ui::Image* image = nullptr;
        const ui::Text* text = nullptr;
        const ui::Dissolve* dissolve = nullptr;
        for (const auto& owned : o.components()) {
            const Component* comp = owned.get();
            if (comp->destroyed() || !comp->enabled()) continue;
            if (auto* g = dynamic_cast<const ui::Graphic*>(comp)) {
                if (auto* im = dynamic_cast<const ui::Image*>(g)) {
                    if (!image) image = im;
                } else if (auto* t = dynamic_cast<const ui::Text*>(g)) {
                    if (!text) text = t;
                }
            } else if (auto* cg = dynamic_cast<const ui::CanvasGroup*>(comp)) {
                if (!group) group = cg;
            } else if (auto* mk = dynamic_cast<const ui::Mask*>(comp)) {
                if (!mask) mask = mk;
            } else if (auto* ds = dynamic_cast<const ui::Dissolve*>(comp)) {
                if (!dissolve) dissolve = ds;
            }
        }
        if (group) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        if (alpha <= 0) return;  // nothing below shows

        const Affine turn = turnOf(o);
        const Affine m = turn.turned ? (parentTurn.turned ? parentTurn.after(turn) : turn) : parentTurn;
        const bool hasGraphic = (image && (!mask || mask->showMaskGraphic)) || text;
        Rect rect{};
        Rect bounds{};
        if (hasGraphic || mask) {
            rect = o.worldRect();
            bounds = boundsOf(rect, m);
        }
        if (hasGraphic) {
            if (visibleIn(bounds, clip)) {
                setClip(clip);
                if (image && (!mask || mask->showMaskGraphic)) drawImage(*image, dissolve, rect, alpha, m);
                if (text) drawText(*text, o, rect, alpha, m);
            } else {
                ++stats.culled;
            }
        }
        if (o.children().empty()) return;
        const Rect inner = mask ? intersect(clip, bounds) : clip;
        if (inner.w <= 0 || inner.h <= 0) return;  // a mask with nothing showing hides every child
        for (const Object* child : o.children()) drawObject(*child, alpha, inner, m);
    }

    void draw() {
        updateMapping();
        stats = FrameStats{};
        clipSet = false;
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const Rect canvasRect{0, 0, static_cast<float>(kCanvasW), static_cast<float>(kCanvasH)};
        ui::canvasesInDrawOrder(canvases);
        for (const Object* canvas : canvases)
            if (canvas->activeInHierarchy()) drawObject(*canvas, 1.0f, canvasRect, {});
        SDL_RenderSetClipRect(renderer, nullptr);
        clipSet = false;
        stats.textCacheSize = texts.size();
        stats.textCacheBytes = texts.bytes();
        stats.textRenders = texts.rendersThisFrame();
        texts.endFrame();
        pictures.endFrame();
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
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
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, int wantedHeight, const WindowIcon& icon) {
    auto impl = std::make_unique<Impl>();
    SDL_Rect usable{};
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
    if (icon.w > 0 && icon.h > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.w) * icon.h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.rgba.data()), icon.w, icon.h,
                                                            32, icon.w * 4, SDL_PIXELFORMAT_RGBA8888);
        if (s) {
            SDL_SetWindowIcon(impl->window, s);
            SDL_FreeSurface(s);
        }
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) {
        log::error(std::string("Cannot make a renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    impl->setUp();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::skipFrame() {
    impl_->texts.endFrame();
    impl_->pictures.endFrame();
}

void Renderer::drawFrame() {
    impl_->draw();
    if (impl_->surface)
        SDL_RenderFlush(impl_->renderer);
    else
        SDL_RenderPresent(impl_->renderer);
}

bool Renderer::saveScreenshot(const std::string& path) const {
    if (impl_->surface) {
        SDL_RenderFlush(impl_->renderer);
        return writePng(impl_->surface, path);
    }
    // A window's back buffer is gone after presenting: draw the frame again and read it.
    impl_->draw();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = shot && SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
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

CanvasMapping Renderer::mapping() const { return impl_->map; }
bool Renderer::headless() const { return impl_->surface != nullptr; }
SDL_Window* Renderer::window() const { return impl_->window; }
SDL_Renderer* Renderer::sdlRenderer() const { return impl_->renderer; }
const FrameStats& Renderer::lastFrame() const { return impl_->stats; }

}  // namespace engine::render
