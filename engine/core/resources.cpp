#include "engine/core/resources.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/picture_data.h"
#include "engine/core/sheet_json.h"

namespace engine {

namespace {

std::atomic<unsigned long long> nextPictureId{1};

std::string printable(const std::string& path) {
    std::string out;
    for (unsigned char ch : path) {
        if (ch == 0)
            out += "\\0";
        else if (ch < 0x20)
            out += '?';
        else
            out += static_cast<char>(ch);
    }
    return out;
}

bool safePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    if (path.front() == '/') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

struct Cache {
    std::filesystem::path root = ".";
    std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;
    std::unordered_map<std::string, SpritePtr> sprites;
    std::unordered_map<std::string, std::vector<SpritePtr>> sheets;
};

Cache& cache() {
    static Cache* c = new Cache;  // pictures hold SDL surfaces; never torn down at exit
    return *c;
}

std::shared_ptr<const std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    return std::make_shared<const std::string>(ss.str());
}

SpritePtr wholeSprite(std::shared_ptr<PictureData> picture, const std::string& name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->w = pictureWidth(*picture);
    sprite->h = pictureHeight(*picture);
    sprite->picture = std::move(picture);
    sprite->name = name;
    return sprite;
}

std::shared_ptr<PictureData> decodeFile(const std::filesystem::path& file, const std::string& name) {
    SDL_Surface* surface = IMG_Load(file.c_str());
    if (!surface) {
        log::warning("Cannot decode the picture \"" + name + "\": " + IMG_GetError());
        return nullptr;
    }
    return makePicture(surface, name);
}

}  // namespace

std::shared_ptr<PictureData> makePicture(SDL_Surface* surface, std::string name) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
    }
    auto picture = std::make_shared<PictureData>();
    picture->surface = rgba;
    picture->id = nextPictureId++;
    picture->name = std::move(name);
    return picture;
}

int pictureWidth(const PictureData& p) { return p.surface ? p.surface->w : 0; }
int pictureHeight(const PictureData& p) { return p.surface ? p.surface->h : 0; }

SpritePtr spriteFromImageBytes(const std::string& bytes, const std::string& name) {
    if (bytes.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (!surface) {
        log::warning("Cannot decode the picture \"" + printable(name) + "\": " + IMG_GetError());
        return nullptr;
    }
    auto picture = makePicture(surface, name);
    return picture ? wholeSprite(std::move(picture), name) : nullptr;
}

namespace resources {

void setRoot(const std::filesystem::path& root) {
    cache().root = root;
    clearCache();
}

const std::filesystem::path& root() { return cache().root; }

std::optional<std::filesystem::path> resolve(const std::string& path, const std::string& extension) {
    if (!safePath(path)) {
        log::warning("Refused resource path \"" + printable(path) + "\"");
        return std::nullopt;
    }
    std::filesystem::path file = cache().root / (path + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::shared_ptr<const std::string> loadText(const std::string& path) {
    auto& c = cache();
    if (auto it = c.texts.find(path); it != c.texts.end()) return it->second;
    if (!safePath(path)) {
        log::warning("Refused resource path \"" + printable(path) + "\"");
        return nullptr;
    }
    for (const char* ext : {".json", ".txt", ""}) {
        auto file = resolve(path, ext);
        if (!file) continue;
        auto text = readFile(*file);
        if (!text) continue;
        c.texts[path] = text;
        return text;
    }
    return nullptr;
}

SpritePtr loadSprite(const std::string& path) {
    auto& c = cache();
    if (auto it = c.sprites.find(path); it != c.sprites.end()) return it->second;
    auto file = resolve(path, ".png");
    if (!file) return nullptr;
    auto picture = decodeFile(*file, path);
    if (!picture) return nullptr;
    SpritePtr sprite = wholeSprite(std::move(picture), path);
    c.sprites[path] = sprite;
    return sprite;
}

const std::vector<SpritePtr>& loadSheet(const std::string& path) {
    static const std::vector<SpritePtr> kEmpty;
    auto& c = cache();
    if (auto it = c.sheets.find(path); it != c.sheets.end()) return it->second;
    auto pngFile = resolve(path, ".png");
    if (!pngFile) return kEmpty;
    auto jsonFile = resolve(path, ".json");
    if (!jsonFile) {
        log::warning("The picture sheet \"" + path + "\" has no .json beside it");
        return kEmpty;
    }
    auto text = readFile(*jsonFile);
    std::vector<detail::SheetRect> rects;
    std::string error;
    if (!text || !detail::parseSheet(*text, rects, error)) {
        log::warning("The picture sheet \"" + path + "\" has a bad .json: " + error);
        return kEmpty;
    }
    auto picture = decodeFile(*pngFile, path);
    if (!picture) return kEmpty;
    const int pw = pictureWidth(*picture), ph = pictureHeight(*picture);
    std::vector<SpritePtr> sprites;
    sprites.reserve(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto& r = rects[i];
        auto sprite = std::make_shared<Sprite>();
        sprite->picture = picture;
        // Rectangles are kept inside the picture, so a bad sheet cannot read past it.
        sprite->x = std::clamp(r.x, 0, pw);
        sprite->y = std::clamp(r.y, 0, ph);
        sprite->w = std::clamp(r.w, 0, pw - sprite->x);
        sprite->h = std::clamp(r.h, 0, ph - sprite->y);
        sprite->name = r.name.empty() ? path + "_" + std::to_string(i) : r.name;
        sprites.push_back(std::move(sprite));
    }
    return c.sheets.emplace(path, std::move(sprites)).first->second;
}

void clearCache() {
    auto& c = cache();
    c.texts.clear();
    c.sprites.clear();
    c.sheets.clear();
}

}  // namespace resources

}  // namespace engine
