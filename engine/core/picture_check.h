#pragma once
// Pictures from outside (files, web answers, the data source): only PNG is decoded, and
// only after its signature and the size its header states have passed, so that no
// picture can ask for more memory than the cap allows.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/error.h"

struct SDL_Surface;

namespace engine::pictures {

// A picture of this size takes 16 MB a copy; the app's own are a few hundred pixels wide.
inline constexpr int kMaxSide = 2048;

struct PngSize {
    int width = 0;
    int height = 0;
};

// The size a PNG states in its header, as stb_image reads it (stbi_info) once the PNG
// signature is there; an error when the bytes are no PNG, the header is broken, a side is
// above kMaxSide, or a chunk runs past the end or IEND is missing.
Result<PngSize> checkPng(std::string_view bytes);
// The same for a file open for reading at its start; it reads only as far as the header
// goes (a paletted PNG's runs on to its palette) and checks the chunk lengths up to the
// image data (the rest is checked when the pixels are decoded).
Result<PngSize> checkPngFile(int fd);

// Decodes PNG bytes that pass checkPng into a new RGBA32 surface (the caller frees it).
Result<SDL_Surface*> decodePng(std::string_view bytes);

// PNG bytes of a surface (any format), made in memory so that a file of them is written
// and checked in one go.
Result<std::string> encodePng(SDL_Surface* surface);
// PNG bytes of w x h pixels, each 0xRRGGBBAA, row by row.
Result<std::string> encodePng(int w, int h, const std::uint32_t* rgba);

}  // namespace engine::pictures
