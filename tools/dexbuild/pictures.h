#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/error.h"

namespace dexbuild {

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows top down.
struct Rgba {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
};

void initPictures();

// The picture in `bytes`: a PNG of at most 2048 x 2048 pixels, checked before decoding.
engine::Result<Rgba> decodePicture(const std::string& bytes);

// Area-weighted resampling; colours weighted by alpha so transparent pixels leave no dark fringe.
Rgba resample(const Rgba& in, int w, int h);

void blit(const Rgba& src, Rgba& dst, int x, int y);

// The smallest part of the picture that holds every pixel not fully transparent; empty
// (0 x 0) for a picture with none.
Rgba opaquePart(const Rgba& picture);

engine::Status savePng(const Rgba& picture, const std::filesystem::path& file);

}  // namespace dexbuild
