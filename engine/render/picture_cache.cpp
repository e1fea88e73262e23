#include "engine/render/picture_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/core/picture_data.h"
#include "engine/core/platform.h"

namespace engine::render {

namespace {
constexpr float kEdgeBand = 0.06f;  // noise width of the coloured band along the cut
constexpr long long kUnusedFrames = 30;

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

int dissolveClass(float u, float v, float progress) {
    if (progress <= 0) return 1;
    const float n = perlinNoise(u * 8, v * 8);
    if (n < progress) return 0;
    if (n < progress + kEdgeBand) return 2;
    return 1;
}

PictureCache::~PictureCache() { clear(); }

void PictureCache::clear() {
    for (auto& [id, e] : pictures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [id, e] : dissolves_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    pictures_.clear();
    dissolves_.clear();
}

SDL_Texture* PictureCache::texture(const Sprite& sprite) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface || !renderer_) return nullptr;
    auto it = pictures_.find(p->id);
    if (it != pictures_.end()) return it->second.texture;
    PictureEntry e;
    e.texture = SDL_CreateTextureFromSurface(renderer_, p->surface);
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    e.picture = sprite.picture;
    return pictures_.emplace(p->id, e).first->second.texture;
}

SDL_Texture* PictureCache::dissolved(const Sprite& sprite, float progress, Color edgeColor) {
    const PictureData* p = sprite.picture.get();
    if (!p || !p->surface || !renderer_ || sprite.w <= 0 || sprite.h <= 0) return nullptr;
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
                    px[3] = static_cast<std::uint8_t>(px[3] * std::clamp(edgeColor.a, 0.0f, 1.0f));
                    break;
                default: break;
            }
            std::copy_n(px, 4, dst + x * 4);
        }
    }
    SDL_UnlockSurface(src);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, out);
    SDL_FreeSurface(out);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, sprite.pixelArt ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    dissolves_[key] = {tex, frame_};
    return tex;
}

void PictureCache::endFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.picture.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = pictures_.erase(it);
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
