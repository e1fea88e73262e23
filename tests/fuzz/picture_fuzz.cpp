// Pictures from outside, by both ways in: bytes from the web (spriteFromImageBytes) and a
// file under the resources (loadSprite, sized from its header, decoded at first use). Only
// a whole PNG within the size cap may come out, and it has the size its header states.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/picture_check.h"
#include "engine/core/picture_data.h"
#include "engine/core/resources.h"
#include "tests/fuzz/fuzz.h"

namespace fs = std::filesystem;
namespace pictures = engine::pictures;

namespace {
fs::path root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setEcho(false);
    IMG_Init(IMG_INIT_PNG);
    root = fs::temp_directory_path() / ("fuzz_picture_" + std::to_string(::getpid()));
    fs::create_directories(root / "Sprites");
    engine::resources::setRoot(root);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::text(data, size));
    const engine::Result<pictures::PngSize> stated = pictures::checkPng(bytes);
    if (const engine::Result<SDL_Surface*> decoded = pictures::decodePng(bytes); decoded.ok()) {
        SDL_Surface* s = *decoded;
        if (!stated.ok() || s->w != stated->width || s->h != stated->height)
            fuzz::broken("decoded a size the header does not state");
        if (s->w > pictures::kMaxSide || s->h > pictures::kMaxSide) fuzz::broken("decoded past the size cap");
        if (s->format->format != SDL_PIXELFORMAT_RGBA32) fuzz::broken("decoded to another pixel format");
        SDL_FreeSurface(s);
    }

    if (engine::SpritePtr web = engine::spriteFromImageBytes(bytes, "http://127.0.0.1/sprites/x.png"))
        if (!stated.ok() || web->w != stated->width || web->h != stated->height)
            fuzz::broken("a web picture of another size");

    std::ofstream(root / "Sprites" / "x.png", std::ios::binary | std::ios::trunc) << bytes;
    engine::resources::clearCache();
    // A file is sized from its header alone; the rest of it is judged when its pixels are
    // first read, and what it decodes to must then be what it was sized as.
    if (engine::SpritePtr file = engine::resources::loadSprite("Sprites/x")) {
        if (SDL_Surface* pixels = file->picture->surface.get()) {
            if (!stated.ok() || file->w != stated->width || file->h != stated->height)
                fuzz::broken("a file picture of another size");
            if (pixels->w != file->w || pixels->h != file->h) fuzz::broken("a file picture decoded to another size");
        }
    }
    engine::resources::clearCache();
    engine::log::clear();
    return 0;
}
