#include "engine/core/picture_check.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace engine::pictures {

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::optional<PngSize> checkPng(std::string_view bytes, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < sizeof kSignature || std::memcmp(p, kSignature, sizeof kSignature) != 0) {
        error = "not a PNG";
        return std::nullopt;
    }
    if (bytes.size() < 24 || bigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        error = "a PNG without its header";
        return std::nullopt;
    }
    const std::uint32_t w = bigEndian32(p + 16), h = bigEndian32(p + 20);
    if (w == 0 || h == 0) {
        error = "a PNG of no pixels";
        return std::nullopt;
    }
    if (w > static_cast<std::uint32_t>(kMaxSide) || h > static_cast<std::uint32_t>(kMaxSide)) {
        error = "a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
        return std::nullopt;
    }
    return PngSize{static_cast<int>(w), static_cast<int>(h)};
}

SDL_Surface* decodePng(std::string_view bytes, std::string& error) {
    const auto size = checkPng(bytes, error);
    if (!size) return nullptr;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "too many bytes";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    // The PNG decoder by name: the bytes are never sniffed for another format.
    SDL_Surface* decoded = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) {
        error = std::string("a broken PNG (") + IMG_GetError() + ")";
        return nullptr;
    }
    if (decoded->w != size->width || decoded->h != size->height) {
        SDL_FreeSurface(decoded);
        error = "a PNG whose pixels do not match its header";
        return nullptr;
    }
    if (decoded->format->format == SDL_PIXELFORMAT_RGBA32) return decoded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) error = std::string("cannot convert the picture (") + SDL_GetError() + ")";
    return rgba;
}

}  // namespace engine::pictures
