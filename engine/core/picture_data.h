#pragma once
// The picture behind a Sprite. The renderer includes this to upload pictures to textures;
// it keys its texture cache by id.
#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

struct PictureData;

// The pixels of a picture: an RGBA32 surface, owned. A picture loaded from a file is
// decoded on the first read of its surface, so every reader gets pixels without asking;
// until then only its size is known (read from the file's header).
class PictureSurface {
public:
    explicit PictureSurface(const PictureData* owner) : owner_(owner) {}
    PictureSurface(const PictureSurface&) = delete;
    PictureSurface& operator=(const PictureSurface&) = delete;
    ~PictureSurface() { SDL_FreeSurface(surface_); }

    PictureSurface& operator=(SDL_Surface* surface) {
        if (surface != surface_) SDL_FreeSurface(surface_);
        surface_ = surface;
        return *this;
    }
    // Null when there are no pixels: none set, or the file cannot be decoded (one warning
    // line, then null for good).
    SDL_Surface* get() const;
    operator SDL_Surface*() const { return get(); }
    SDL_Surface* operator->() const { return get(); }
    bool decoded() const { return surface_ != nullptr; }
    // Gives the pixels of a picture decoded from a file back; the next read decodes the
    // file again. A picture made from pixels keeps them.
    void release();

private:
    const PictureData* owner_;
    mutable SDL_Surface* surface_ = nullptr;
    mutable bool failed_ = false;
};

struct PictureData {
    PictureSurface surface{this};
    int width = 0;
    int height = 0;
    unsigned long long id = 0;  // unique for the run, never reused
    std::string name;
    std::string file;  // the file it is decoded from; empty for a picture made from pixels

    PictureData() = default;
    PictureData(const PictureData&) = delete;
    PictureData& operator=(const PictureData&) = delete;
};

// Takes ownership of surface (any format); nullptr when it cannot be converted to RGBA32.
std::shared_ptr<PictureData> makePicture(SDL_Surface* surface, std::string name);

}  // namespace engine
