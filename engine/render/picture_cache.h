#pragma once
// Textures of decoded pictures (by picture id) and of dissolved sprites (per progress step).
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/core/sprite.h"

namespace engine::render {

class PictureCache {
public:
    // Dissolve progress is drawn in steps of 1/kDissolveSteps.
    static constexpr int kDissolveSteps = 64;

    PictureCache() = default;
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // software: the renderer draws into a surface; textures are kept in the format its
    // fast blitters take.
    void setRenderer(SDL_Renderer* renderer, bool software) {
        renderer_ = renderer;
        software_ = software;
    }
    // The texture holding the sprite's picture (the sprite's rectangle is a part of it).
    SDL_Texture* texture(const Sprite& sprite);
    // A texture of the part src of the sprite's picture, scaled to w x h pixels once: a
    // software renderer blends an unscaled copy several times faster than a scaled one.
    // nullptr when the copies in use already fill the budget (a picture whose size
    // changes every frame); the caller then draws it scaled.
    SDL_Texture* scaled(const Sprite& sprite, const SDL_Rect& src, int w, int h, bool nearest);
    // The part of the sprite's rectangle holding its pixels that are not fully transparent
    // (picture coordinates); empty when there are none. Found once per picture and rectangle.
    SDL_Rect opaqueBounds(const Sprite& sprite);
    // A texture of the sprite's rectangle alone, with the pixels whose noise lies below
    // progress cut away and a band of edgeColor along the cut.
    SDL_Texture* dissolved(const Sprite& sprite, float progress, Color edgeColor);
    // Ends a frame, drawn or not: textures of pictures gone or not drawn for a while and
    // dissolve steps unused are freed, and a picture from a file not drawn for a while gives
    // its pixels back (it is decoded again when drawn).
    void endFrame();
    void clear();

private:
    struct PictureEntry {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<PictureData> picture;
        long long lastUsed = 0;
    };
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;
        long long lastUsed = 0;
        unsigned long long picture = 0;
        SDL_Rect src{};
        int w = 0, h = 0;
        bool nearest = false;
    };
    struct BoundsEntry {
        std::weak_ptr<PictureData> picture;
        SDL_Rect rect{};
        SDL_Rect bounds{};
    };
    struct DissolveEntry {
        SDL_Texture* texture = nullptr;
        long long lastUsed = 0;
    };
    SDL_Renderer* renderer_ = nullptr;
    std::unordered_map<unsigned long long, PictureEntry> pictures_;
    std::unordered_map<std::uint64_t, DissolveEntry> dissolves_;
    std::unordered_map<std::uint64_t, ScaledEntry> scaled_;
    std::unordered_map<std::uint64_t, BoundsEntry> bounds_;
    std::size_t scaledBytes_ = 0;
    bool software_ = false;
    long long frame_ = 0;
};

// The dissolve of one pixel: 0 cut away, 1 kept, 2 the edge band.
int dissolveClass(float u, float v, float progress);

}  // namespace engine::render
