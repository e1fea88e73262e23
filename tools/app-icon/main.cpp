// app-icon: the app's icon, the ball of its window, as a PNG of N x N pixels.
//   app-icon --size 192 --out icon-192.png
#include <SDL.h>
#include <SDL_image.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "app/art/pixel_art.h"

int main(int argc, char** argv) {
    int size = 192;
    std::string out;
    CLI::App cli{"app-icon: the app's icon as a PNG"};
    cli.add_option("--size", size, "Width and height in pixels")->check(CLI::Range(16, 1024));
    cli.add_option("--out", out, "The PNG to write")->required();
    CLI11_PARSE(cli, argc, argv);

    app::art::Pixels icon = app::art::appIcon(size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.w, icon.h, 32, icon.w * 4,
                                                              SDL_PIXELFORMAT_RGBA8888);
    const bool ok = surface && IMG_SavePNG(surface, out.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "app-icon: cannot write %s: %s\n", out.c_str(), SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return ok ? 0 : 1;
}
