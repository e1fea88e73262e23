/*
 * Makes SDL textures of decoded pictures and keeps them in maps: whole pictures, copies scaled to
 * one size, and sprites partly dissolved. A fourth map remembers where a sprite's visible pixels
 * lie. Lookups of textures stamp the entry with the frame counter, and endFrame advances that
 * counter and frees what has gone unused. setRenderer has to come first, as the methods making
 * textures return nullptr without a renderer. The cache owns the textures it hands out, so a
 * caller draws with them at once and never destroys them.
 */
#include "engine/render/picture_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/core/picture_data.h"
#include "engine/core/platform.h"

namespace engine::render {

namespace {
constexpr float kEdgeBand = 0.06f;  // noise width of the coloured band along the cut
// Applies to dissolve textures. A running dissolve leaves one behind for every step it passed, up
// to 65 per sprite and edge colour, so they go much sooner than pictures do.
constexpr long long kUnusedFrames = 30;
// A picture's texture (and the pixels of one from a file) and its scaled copies are kept
// while it was drawn in the last few seconds: a list scrolled back and forth does not
// decode or scale its pictures again.
constexpr long long kUnusedPictureFrames = 600;
// 50,331,648 bytes at 4 bytes a pixel: room for 13 copies of 720 x 1280.
constexpr std::size_t kScaledBudgetBytes = 48u << 20;

// Clamps before the cast, because a float outside the byte's range has no defined conversion.
// Adding 0.5 rounds to the nearest: 0.5 becomes 128.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

// At progress 0.5, noise 0.49 is cut, 0.53 is edge and 0.6 is kept. Zero progress is answered
// first, since otherwise the band would already colour noise below 0.06 on an untouched sprite.
int dissolveClass(float u, float v, float progress) {
    if (progress <= 0) return 1;
    const float n = perlinNoise(u * 8, v * 8);
    if (n < progress) return 0;
    if (n < progress + kEdgeBand) return 2;
    return 1;
}

// Textures must go before their renderer does. An owner that destroys the renderer itself calls
// clear first, which leaves nothing for this call to free.
PictureCache::~PictureCache() { clear(); }

// Entries whose texture could not be made are stored with a null one, hence the checks. The byte
// count has to fall to zero together with scaled_, or the budget would stay partly taken.
void PictureCache::clear() {
    for (auto& [id, e] : pictures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [id, e] : dissolves_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [id, e] : scaled_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    pictures_.clear();
    bounds_.clear();
    dissolves_.clear();
    scaled_.clear();
    scaledBytes_ = 0;
}

// One texture serves the whole picture, so sprites cut from the same sheet share it. A failed
// creation is remembered as well and is not tried again until endFrame drops the entry.
SDL_Texture* PictureCache::texture(const Sprite& sprite) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface || !renderer_) return nullptr;
    auto it = pictures_.find(p->id);
    if (it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    PictureEntry e;
    e.lastUsed = frame_;
    if (software_) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(p->surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, argb);
            SDL_FreeSurface(argb);
        }
    } else {
        e.texture = SDL_CreateTextureFromSurface(renderer_, p->surface);
    }
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    // A weak reference: the cache does not keep a picture alive, and endFrame can tell when it is
    // gone.
    e.picture = sprite.picture;
    return pictures_.emplace(p->id, e).first->second.texture;
}

SDL_Texture* PictureCache::scaled(const Sprite& sprite, const SDL_Rect& src, int w, int h, bool nearest) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface || !renderer_ || w <= 0 || h <= 0 || src.w <= 0 || src.h <= 0) return nullptr;
    // The key is only a hash of the request, so different requests may meet in one slot. That is
    // why a hit is compared field by field before it is used.
    std::uint64_t key = p->id * 0x9E3779B97F4A7C15ull;
    for (int v : {src.x, src.y, src.w, src.h, w, h, nearest ? 1 : 0}) key = (key ^ std::uint64_t(v)) * 0x100000001B3ull;
    auto it = scaled_.find(key);
    if (it != scaled_.end()) {
        ScaledEntry& e = it->second;
        if (e.picture == p->id && e.w == w && e.h == h && e.nearest == nearest && e.src.x == src.x &&
            e.src.y == src.y && e.src.w == src.w && e.src.h == src.h) {
            e.lastUsed = frame_;
            return e.texture;
        }
        // Another request holds this slot: its copy makes way, and its bytes leave the count
        // before the new ones are added.
        if (e.texture) SDL_DestroyTexture(e.texture);
        scaledBytes_ -= std::size_t(e.w) * e.h * 4;
        scaled_.erase(it);
    }
    // Widened before multiplying, so that large sizes do not overflow an int. A copy of 200 x 100
    // counts 80,000 bytes.
    const std::size_t bytes = std::size_t(w) * h * 4;
    if (scaledBytes_ + bytes > kScaledBudgetBytes) {
        // Copies not drawn this frame make room first.
        for (auto old = scaled_.begin(); old != scaled_.end();) {
            if (old->second.lastUsed < frame_) {
                if (old->second.texture) SDL_DestroyTexture(old->second.texture);
                scaledBytes_ -= std::size_t(old->second.w) * old->second.h * 4;
                old = scaled_.erase(old);
            } else {
                ++old;
            }
        }
        // Copies used this frame alone fill the budget. This refusal is not stored, so the next
        // request tries again.
        if (scaledBytes_ + bytes > kScaledBudgetBytes) return nullptr;
    }
    // The stretch functions need both surfaces in one format, so the part is first converted into
    // a surface of its own. Whatever src covers outside the picture stays transparent there.
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* tex = nullptr;
    if (part && out) {
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(p->surface, &mode);
        SDL_SetSurfaceBlendMode(p->surface, SDL_BLENDMODE_NONE);  // copy the pixels as they are
        SDL_Rect from = src;
        SDL_BlitSurface(p->surface, &from, part, nullptr);
        // The surface belongs to the picture and is shared, so its blend mode is put back.
        SDL_SetSurfaceBlendMode(p->surface, mode);
        const int stretched = nearest ? SDL_SoftStretch(part, nullptr, out, nullptr)
                                      : SDL_SoftStretchLinear(part, nullptr, out, nullptr);
        if (stretched == 0) tex = SDL_CreateTextureFromSurface(renderer_, out);
        if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    if (part) SDL_FreeSurface(part);
    if (out) SDL_FreeSurface(out);
    ScaledEntry e;
    e.texture = tex;
    e.lastUsed = frame_;
    e.picture = p->id;
    e.src = src;
    e.w = w;
    e.h = h;
    e.nearest = nearest;
    // Stored even when tex is null, with its bytes counted, so that each removal can subtract the
    // same amount. Later requests then get nullptr without scaling again.
    scaled_[key] = e;
    scaledBytes_ += bytes;
    return tex;
}

SDL_Rect PictureCache::opaqueBounds(const Sprite& sprite) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface) return {};
    const SDL_Surface* s = p->surface;  // RGBA32
    // Cut to the picture, so the scan stays inside its pixels: x 90 and width 20 in a picture 100
    // wide leave a width of 10.
    const SDL_Rect rect{std::max(0, sprite.x), std::max(0, sprite.y), std::min(sprite.w, s->w - std::max(0, sprite.x)),
                        std::min(sprite.h, s->h - std::max(0, sprite.y))};
    if (rect.w <= 0 || rect.h <= 0) return {};
    std::uint64_t key = p->id * 0x9E3779B97F4A7C15ull;
    for (int v : {rect.x, rect.y, rect.w, rect.h}) key = (key ^ std::uint64_t(v)) * 0x100000001B3ull;
    if (auto it = bounds_.find(key); it != bounds_.end()) {
        const BoundsEntry& e = it->second;
        // Besides the rectangle, the entry must still refer to this very picture object. On a
        // mismatch the scan runs and overwrites the entry.
        if (e.picture.lock().get() == p && e.rect.x == rect.x && e.rect.y == rect.y && e.rect.w == rect.w &&
            e.rect.h == rect.h)
            return e.bounds;
    }
    // Starts inside out, so the first visible pixel sets all four edges, and x1 stays below x0
    // when there is none.
    int x0 = rect.x + rect.w, y0 = rect.y + rect.h, x1 = rect.x - 1, y1 = rect.y - 1;
    SDL_LockSurface(const_cast<SDL_Surface*>(s));
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = rect.x; x < rect.x + rect.w; ++x)
            if (row[x * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    SDL_UnlockSurface(const_cast<SDL_Surface*>(s));
    // Both ends are inclusive: columns 3 to 7 give a width of 5.
    const SDL_Rect bounds = x1 < x0 ? SDL_Rect{} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    bounds_[key] = {sprite.picture, rect, bounds};
    return bounds;
}

// The noise is worked out pixel by pixel on the CPU, once for each combination of sprite, step and
// edge colour. Later frames on the same step reuse the texture.
SDL_Texture* PictureCache::dissolved(const Sprite& sprite, float progress, Color edgeColor) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface || !renderer_ || sprite.w <= 0 || sprite.h <= 0) return nullptr;
    // Rounding progress limits how many textures a dissolve makes: 0.3 becomes step 19, which is
    // drawn with a cut of 19/64, about 0.297.
    const int step = std::clamp(static_cast<int>(std::lround(progress * kDissolveSteps)), 0, kDissolveSteps);
    const std::uint32_t edge = (std::uint32_t(channel(edgeColor.r)) << 24) | (std::uint32_t(channel(edgeColor.g)) << 16) |
                               (std::uint32_t(channel(edgeColor.b)) << 8) | channel(edgeColor.a);
    std::uint64_t key = p->id * 1000003ull;
    key = (key ^ (std::uint64_t(sprite.x) << 40) ^ (std::uint64_t(sprite.y) << 20) ^ std::uint64_t(sprite.w)) * 31 +
          std::uint64_t(sprite.h);
    key = key * 131 + std::uint64_t(step);
    key = key * 1000033ull + edge;
    if (auto it = dissolves_.find(key); it != dissolves_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }

    SDL_Surface* src = p->surface;  // RGBA32
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, sprite.w, sprite.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    const float cut = static_cast<float>(step) / kDissolveSteps;
    SDL_LockSurface(src);
    for (int y = 0; y < sprite.h; ++y) {
        const int sy = sprite.y + y;
        auto* dst = static_cast<std::uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < sprite.w; ++x) {
            const int sx = sprite.x + x;
            std::uint8_t px[4] = {0, 0, 0, 0};
            // A sprite's rectangle may reach past its picture; those pixels stay transparent.
            if (sx >= 0 && sy >= 0 && sx < src->w && sy < src->h)
                std::copy_n(static_cast<const std::uint8_t*>(src->pixels) + sy * src->pitch + sx * 4, 4, px);
            // Texture coordinates run from the bottom-left corner, as the noise expects.
            const float u = (x + 0.5f) / sprite.w;
            const float v = 1.0f - (y + 0.5f) / sprite.h;
            switch (dissolveClass(u, v, cut)) {
                case 0: px[3] = 0; break;
                case 2:
                    px[0] = channel(edgeColor.r);
                    px[1] = channel(edgeColor.g);
                    px[2] = channel(edgeColor.b);
                    // Multiplied by the picture's own alpha, so the band does not show where the
                    // sprite is transparent.
                    px[3] = static_cast<std::uint8_t>(px[3] * std::clamp(edgeColor.a, 0.0f, 1.0f));
                    break;
                default: break;
            }
            std::copy_n(px, 4, dst + x * 4);
        }
    }
    SDL_UnlockSurface(src);
    if (software_)
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(out, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(out);
            out = argb;
        }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, out);
    SDL_FreeSurface(out);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, sprite.pixelArt ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    dissolves_[key] = {tex, frame_};
    return tex;
}

// Sweeps only on every 30th frame, so an entry can outlive its limit by up to 30 frames.
void PictureCache::endFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        std::shared_ptr<PictureData> picture = it->second.picture.lock();
        if (picture && frame_ - it->second.lastUsed <= kUnusedPictureFrames) {
            ++it;
            continue;
        }
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        // The pixels go along with the texture. The locked pointer keeps the picture alive while
        // this happens.
        if (picture) picture->surface.release();
        it = pictures_.erase(it);
    }
    std::erase_if(bounds_, [](const auto& entry) { return entry.second.picture.expired(); });
    // Scaled copies hold just the picture's id, so those of a vanished picture leave by age too.
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastUsed > kUnusedPictureFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            scaledBytes_ -= std::size_t(it->second.w) * it->second.h * 4;
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = dissolves_.begin(); it != dissolves_.end();) {
        if (frame_ - it->second.lastUsed > kUnusedFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = dissolves_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
