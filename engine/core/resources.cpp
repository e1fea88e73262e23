#include "engine/core/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/picture_check.h"
#include "engine/core/picture_data.h"
#include "engine/json/json.h"

namespace engine {

namespace {

std::atomic<unsigned long long> nextPictureId{1};

// A picture sheet's JSON file:
//   {"sprites": [{"name": "bug", "x": 0, "y": 0, "w": 32, "h": 32}, ...]}
// Other keys are skipped; a missing name leaves it empty (the sheet then names it by index).
struct SheetRect {
    std::string name;
    double x = 0, y = 0, w = 0, h = 0;
};
struct SheetFile {
    std::vector<SheetRect> sprites;
};

// The rectangles of a sheet's text; false with a line that says where the text is wrong.
Status readSheet(const std::string& text, SheetFile& sheet) {
    json::Document doc;
    if (Status parsed = json::parse(text, doc); !parsed.ok())
        return Error("not valid JSON at byte " + std::to_string(parsed.error().offset) + ": " + parsed.message());
    return json::read(doc.root(), sheet);
}

int pixels(double d) {
    if (!(d > -1e9)) return -1000000000;  // NaN too
    if (d > 1e9) return 1000000000;
    return static_cast<int>(std::lround(d));
}

// A sheet's rectangle kept inside its picture (pw x ph), so a bad sheet cannot read past it.
void placeInside(Sprite& sprite, const SheetRect& r, int pw, int ph) {
    sprite.x = std::clamp(pixels(r.x), 0, pw);
    sprite.y = std::clamp(pixels(r.y), 0, ph);
    sprite.w = std::clamp(pixels(r.w), 0, pw - sprite.x);
    sprite.h = std::clamp(pixels(r.h), 0, ph - sprite.y);
}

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

// An atlas as read from its files: one picture, decoded when first drawn, and the
// rectangle of every name it lists. Without its files (or with a bad one) it lists nothing.
struct Atlas {
    std::shared_ptr<PictureData> picture;
    std::unordered_map<std::string, SheetRect> rects;
};

struct AtlasRule {
    std::string prefix;  // "Sprites/"
    std::string atlas;   // "Atlas/Cards"
};

struct Cache {
    std::filesystem::path root = ".";
    std::string rootPrefix = "./";  // root ending in '/', to join file names to as plain text
    std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;
    std::unordered_map<std::string, SpritePtr> sprites;
    std::unordered_map<std::string, std::vector<SpritePtr>> sheets;
    std::vector<AtlasRule> atlasRules;  // kept across roots
    std::unordered_map<std::string, Atlas> atlases;
};

Cache& cache() {
    static Cache* c = new Cache;  // pictures hold SDL surfaces; never torn down at exit
    return *c;
}

// Room left after a text's end, zeroed: a parser that reads ahead (simdjson reads 64
// bytes past the end) takes the text where it is instead of copying it.
constexpr std::size_t kTextRoom = 64;

// A file the loaders may not read (a FIFO, a device, a folder, too large) gives one
// warning line; a plain miss gives none.
void warnRefused(const std::string& what, const std::string& name, const Error& error) {
    if (!error.missing) log::warning("Refused the " + what + " \"" + printable(name) + "\": " + error.message);
}

std::shared_ptr<const std::string> readText(const std::string& file, const std::string& name) {
    Result<std::string> r = files::readRegular(file, files::kDataFileCap, kTextRoom);
    if (!r.ok()) {
        warnRefused("file", name, r.error());
        return nullptr;
    }
    return std::make_shared<const std::string>(std::move(r).value());
}

SpritePtr wholeSprite(std::shared_ptr<PictureData> picture, const std::string& name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->w = pictureWidth(*picture);
    sprite->h = pictureHeight(*picture);
    sprite->picture = std::move(picture);
    sprite->name = name;
    return sprite;
}

// Takes ownership of surface; null when it cannot be converted.
SDL_Surface* toRgba(SDL_Surface* surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    return rgba;
}

// The pixels of a picture file; null (and one warning line) when it is refused or no PNG.
SDL_Surface* decodeFile(const std::string& file, const std::string& name) {
    const Result<std::string> r = files::readRegular(file, files::kPictureFileCap);
    if (!r.ok()) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + r.message());
        return nullptr;
    }
    const Result<SDL_Surface*> surface = pictures::decodePng(*r);
    if (!surface.ok()) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + surface.message());
        return nullptr;
    }
    return *surface;
}

// The size a picture file states, read from its header; nullopt (and one warning
// line) when the file is refused, no PNG or too large. A plain miss logs nothing.
std::optional<pictures::PngSize> pictureFileSize(const std::string& file, const std::string& name) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            log::warning("Refused the picture \"" + printable(name) + "\": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    Result<pictures::PngSize> size = Error();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        size = Error(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    else if (static_cast<unsigned long long>(st.st_size) > files::kPictureFileCap)
        size = Error("larger than " + files::sizeText(files::kPictureFileCap));
    else
        size = pictures::checkPngFile(fd);
    ::close(fd);
    if (!size.ok()) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + size.message());
        return std::nullopt;
    }
    return *size;
}

// A picture of a file, of the size its header states, decoded at the first read of its pixels.
std::shared_ptr<PictureData> filePicture(const std::string& file, const std::string& name, pictures::PngSize size) {
    auto picture = std::make_shared<PictureData>();
    picture->width = size.width;
    picture->height = size.height;
    picture->id = nextPictureId++;
    picture->name = name;
    picture->file = file;
    return picture;
}

// Reads an atlas's rectangles and its picture's size, once per root; the pixels wait for
// the first drawing.
const Atlas& atlasOf(const std::string& path) {
    auto& c = cache();
    if (auto it = c.atlases.find(path); it != c.atlases.end()) return it->second;
    Atlas& atlas = c.atlases[path];
    if (!safePath(path)) return atlas;
    const std::string png = c.rootPrefix + path + ".png";
    auto text = readText(c.rootPrefix + path + ".json", path + ".json");
    if (!text) return atlas;  // no atlas: every picture comes from its own file
    SheetFile sheet;
    if (Status read = readSheet(*text, sheet); !read.ok()) {
        log::warning("The picture atlas \"" + path + "\" has a bad .json: " + read.message());
        return atlas;
    }
    const auto size = pictureFileSize(png, path);
    if (!size) {
        log::warning("The picture atlas \"" + path + "\" has no picture");
        return atlas;
    }
    atlas.picture = filePicture(png, path, *size);
    atlas.rects.reserve(sheet.sprites.size());
    for (SheetRect& r : sheet.sprites)
        if (!r.name.empty()) atlas.rects.try_emplace(std::move(r.name), r);
    return atlas;
}

// The picture at `path` from the atlas of its folder, when one lists it.
SpritePtr atlasSprite(const std::string& path) {
    for (const AtlasRule& rule : cache().atlasRules) {
        if (path.size() <= rule.prefix.size() || path.compare(0, rule.prefix.size(), rule.prefix) != 0) continue;
        const Atlas& atlas = atlasOf(rule.atlas);
        if (!atlas.picture) continue;
        auto it = atlas.rects.find(path.substr(rule.prefix.size()));
        if (it == atlas.rects.end()) continue;
        auto sprite = std::make_shared<Sprite>();
        sprite->picture = atlas.picture;
        placeInside(*sprite, it->second, atlas.picture->width, atlas.picture->height);
        sprite->name = path;
        if (sprite->w > 0 && sprite->h > 0) return sprite;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<PictureData> makePicture(SDL_Surface* surface, std::string name) {
    SDL_Surface* rgba = toRgba(surface);
    if (!rgba) return nullptr;
    auto picture = std::make_shared<PictureData>();
    picture->surface = rgba;
    picture->width = rgba->w;
    picture->height = rgba->h;
    picture->id = nextPictureId++;
    picture->name = std::move(name);
    return picture;
}

SDL_Surface* PictureSurface::get() const {
    if (surface_ || failed_ || owner_->file.empty()) return surface_;
    surface_ = decodeFile(owner_->file, owner_->name);
    failed_ = surface_ == nullptr;
    return surface_;
}

void PictureSurface::release() {
    if (owner_->file.empty() || !surface_) return;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

int pictureWidth(const PictureData& p) { return p.width; }
int pictureHeight(const PictureData& p) { return p.height; }

SpritePtr spriteFromImageBytes(const std::string& bytes, const std::string& name) {
    if (bytes.empty()) return nullptr;
    const Result<SDL_Surface*> surface = pictures::decodePng(bytes);
    if (!surface.ok()) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + surface.message());
        return nullptr;
    }
    auto picture = makePicture(*surface, name);
    return picture ? wholeSprite(std::move(picture), name) : nullptr;
}

SpritePtr spriteFromPixels(int w, int h, const std::vector<std::uint32_t>& rgba, const std::string& name) {
    if (w <= 0 || h <= 0 || w > pictures::kMaxSide || h > pictures::kMaxSide ||
        rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels from " + std::to_string(rgba.size()));
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    if (!surface) {
        log::warning("Refused the picture \"" + printable(name) + "\": " + SDL_GetError());
        return nullptr;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch, rgba.data() + static_cast<std::size_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
    auto picture = makePicture(surface, name);
    return picture ? wholeSprite(std::move(picture), name) : nullptr;
}

namespace resources {

void setRoot(const std::filesystem::path& root) {
    cache().root = root;
    cache().rootPrefix = root.string();
    if (cache().rootPrefix.empty() || cache().rootPrefix.back() != '/') cache().rootPrefix += '/';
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
        auto text = readText(c.rootPrefix + path + ext, path + ext);
        if (!text) continue;
        c.texts[path] = text;
        return text;
    }
    return nullptr;
}

SpritePtr loadSprite(const std::string& path) {
    auto& c = cache();
    if (auto it = c.sprites.find(path); it != c.sprites.end()) return it->second;
    if (!safePath(path)) {
        log::warning("Refused resource path \"" + printable(path) + "\"");
        return nullptr;
    }
    if (SpritePtr fromAtlas = atlasSprite(path)) {
        c.sprites[path] = fromAtlas;
        return fromAtlas;
    }
    const std::string file = c.rootPrefix + path + ".png";
    // Decoding waits for the first drawing: a list loads hundreds of pictures it does not
    // show yet. Until then the header's size, checked here, stands for the picture.
    const auto size = pictureFileSize(file, path);
    if (!size) return nullptr;
    SpritePtr sprite = wholeSprite(filePicture(file, path, *size), path);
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
    auto text = readText(jsonFile->string(), path + ".json");
    SheetFile sheet;
    const Status read = text ? readSheet(*text, sheet) : Status();
    if (!text || !read.ok()) {
        log::warning("The picture sheet \"" + path + "\" has a bad .json: " + (text ? read.message() : ""));
        return kEmpty;
    }
    const std::vector<SheetRect>& rects = sheet.sprites;
    // As for a single picture, the pixels wait for the first drawing.
    const auto size = pictureFileSize(pngFile->string(), path);
    if (!size) return kEmpty;
    auto picture = filePicture(pngFile->string(), path, *size);
    const int pw = pictureWidth(*picture), ph = pictureHeight(*picture);
    std::vector<SpritePtr> sprites;
    sprites.reserve(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto& r = rects[i];
        auto sprite = std::make_shared<Sprite>();
        sprite->picture = picture;
        placeInside(*sprite, r, pw, ph);
        sprite->name = r.name.empty() ? path + "_" + std::to_string(i) : r.name;
        sprites.push_back(std::move(sprite));
    }
    return c.sheets.emplace(path, std::move(sprites)).first->second;
}

void addAtlas(const std::string& prefix, const std::string& atlas) {
    auto& c = cache();
    for (const AtlasRule& rule : c.atlasRules)
        if (rule.prefix == prefix && rule.atlas == atlas) return;
    c.atlasRules.push_back({prefix, atlas});
    c.atlases.erase(atlas);
    c.sprites.clear();  // names loaded from files before may now come from the atlas
}

void clearCache() {
    auto& c = cache();
    c.texts.clear();
    c.sprites.clear();
    c.sheets.clear();
    c.atlases.clear();
}

}  // namespace resources

}  // namespace engine
