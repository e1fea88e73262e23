#pragma once
// The decoded picture behind a Sprite. The renderer includes this to upload pictures to
// textures; it keys its texture cache by id.
#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

struct PictureData {
    SDL_Surface* surface = nullptr;  // RGBA32, owned
    unsigned long long id = 0;       // unique for the run, never reused
    std::string name;

    PictureData() = default;
    PictureData(const PictureData&) = delete;
    PictureData& operator=(const PictureData&) = delete;
    ~PictureData() {
        if (surface) SDL_FreeSurface(surface);
    }
};

// Takes ownership of surface (any format); nullptr when it cannot be converted to RGBA32.
std::shared_ptr<PictureData> makePicture(SDL_Surface* surface, std::string name);

}  // namespace engine
