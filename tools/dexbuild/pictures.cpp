/*
 * Decodes PNG bytes into plain pixel buffers, scales, crops and pastes them, and writes them back
 * as PNG through SDL_image. A buffer has four bytes per pixel, red, green, blue and alpha, in rows
 * without padding, so pixel (x, y) starts at (y * w + x) * 4. SDL surfaces appear only in decoding
 * and saving; the steps between work on the buffers alone.
 */
#include "tools/dexbuild/pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/picture_check.h"

namespace dexbuild {

void initPictures() {
    // call_once lets several threads ask for the setup while it runs a single time.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG); });
}

engine::Result<Rgba> decodePicture(const std::string& bytes) {
    const engine::Result<SDL_Surface*> decoded = engine::pictures::decodePng(bytes);
    if (!decoded.ok()) return engine::Error("not a picture (" + decoded.message() + ")");
    SDL_Surface* rgba = *decoded;
    Rgba out;
    out.w = rgba->w;
    out.h = rgba->h;
    out.px.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may be larger than w * 4, while the buffer has
    // no padding.
    for (int y = 0; y < out.h; ++y)
        std::memcpy(&out.px[static_cast<std::size_t>(y) * out.w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<std::size_t>(out.w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

// Averages the source area each target pixel covers, weighting source pixels by their overlap.
// From 3 pixels to 2 the step is 1.5: the first target takes pixel 0 whole and half of pixel 1.
// `w` and `h` must be above 0.
Rgba resample(const Rgba& in, int w, int h) {
    Rgba out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    const double sx = static_cast<double>(in.w) / w, sy = static_cast<double>(in.h) / h;
    for (int dy = 0; dy < h; ++dy) {
        const double y0 = dy * sy, y1 = (dy + 1) * sy;
        for (int dx = 0; dx < w; ++dx) {
            const double x0 = dx * sx, x1 = (dx + 1) * sx;
            double sumW = 0, sumA = 0, sumR = 0, sumG = 0, sumB = 0;
            for (int y = static_cast<int>(y0); y < std::min<int>(in.h, static_cast<int>(std::ceil(y1))); ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int x = static_cast<int>(x0); x < std::min<int>(in.w, static_cast<int>(std::ceil(x1))); ++x) {
                    const double wgt = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    const std::uint8_t* p = &in.px[(static_cast<std::size_t>(y) * in.w + x) * 4];
                    // Colour is weighted by alpha so that transparent pixels don't tint the edges:
                    // opaque red beside a transparent pixel, in equal parts, stays 255 red with
                    // alpha 128.
                    const double a = p[3] * wgt;
                    sumW += wgt;
                    sumA += a;
                    sumR += p[0] * a;
                    sumG += p[1] * a;
                    sumB += p[2] * a;
                }
            }
            std::uint8_t* q = &out.px[(static_cast<std::size_t>(dy) * w + dx) * 4];
            auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            // Avoids dividing by zero; a fully transparent pixel keeps the zeros the buffer began
            // with.
            if (sumA > 0) {
                q[0] = channel(sumR / sumA);
                q[1] = channel(sumG / sumA);
                q[2] = channel(sumB / sumA);
            }
            q[3] = sumW > 0 ? channel(sumA / sumW) : 0;
        }
    }
    return out;
}

// Overwrites, alpha included, without blending. Only the right and bottom edges are clipped, so x
// and y must not be negative, nor x greater than dst.w.
void blit(const Rgba& src, Rgba& dst, int x, int y) {
    for (int row = 0; row < src.h && y + row < dst.h; ++row)
        std::memcpy(&dst.px[(static_cast<std::size_t>(y + row) * dst.w + x) * 4],
                    &src.px[static_cast<std::size_t>(row) * src.w * 4],
                    static_cast<std::size_t>(std::min(src.w, dst.w - x)) * 4);
}

Rgba opaquePart(const Rgba& picture) {
    // The box starts inside out, so x1 is still -1 after the scan if no pixel has any alpha.
    // Bounds are inclusive: columns 2 to 5 give a width of 4.
    int x0 = picture.w, y0 = picture.h, x1 = -1, y1 = -1;
    for (int y = 0; y < picture.h; ++y)
        for (int x = 0; x < picture.w; ++x)
            if (picture.px[(static_cast<std::size_t>(y) * picture.w + x) * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    if (x1 < 0) return {};
    Rgba out{x1 - x0 + 1, y1 - y0 + 1, {}};
    out.px.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    for (int y = 0; y < out.h; ++y)
        std::memcpy(&out.px[static_cast<std::size_t>(y) * out.w * 4],
                    &picture.px[(static_cast<std::size_t>(y0 + y) * picture.w + x0) * 4], static_cast<std::size_t>(out.w) * 4);
    return out;
}

engine::Status savePng(const Rgba& picture, const std::filesystem::path& file) {
    // The surface borrows the picture's pixels without copying them, so freeing it leaves the
    // buffer alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.px.data()), picture.w,
                                                        picture.h, 32, picture.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return engine::Error(SDL_GetError());
    int rc = IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return engine::Error(IMG_GetError());
    return {};
}

}  // namespace dexbuild
