#include "engine/core/resources.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
    std::string rootPrefix = "./";  // root ending in '/', to join file names to as plain text
    std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;
    std::unordered_map<std::string, SpritePtr> sprites;
    std::unordered_map<std::string, std::vector<SpritePtr>> sheets;
};

Cache& cache() {
    static Cache* c = new Cache;  // pictures hold SDL surfaces; never torn down at exit
    return *c;
}

// A regular file opened for reading (one path look-up: no separate existence check), or -1.
int openRegular(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Room left after a text's end, zeroed: a parser that reads ahead (simdjson reads 64
// bytes past the end) takes the text where it is instead of copying it.
constexpr std::size_t kTextRoom = 64;

// Reads to the end of the file and closes it; null when reading fails.
std::shared_ptr<const std::string> readAll(int fd) {
    struct stat st {};
    auto text = std::make_shared<std::string>();
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text->resize(static_cast<std::size_t>(st.st_size) + kTextRoom);
    std::size_t got = 0;
    for (;;) {
        if (got == text->size()) text->resize(std::max<std::size_t>(4096, text->size() * 2));
        const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return nullptr;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Everything past `got` is still the zeros resize() wrote.
    if (text->size() - got < kTextRoom) text->resize(got + kTextRoom);
    text->resize(got);  // the capacity stays
    return text;
}

std::shared_ptr<const std::string> readFile(const std::string& file) {
    const int fd = openRegular(file);
    return fd < 0 ? nullptr : readAll(fd);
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

std::shared_ptr<PictureData> decodeFile(const std::string& file, const std::string& name) {
    SDL_Surface* surface = IMG_Load(file.c_str());
    if (!surface) {
        log::warning("Cannot decode the picture \"" + name + "\": " + IMG_GetError());
        return nullptr;
    }
    return makePicture(surface, name);
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The size a PNG file states in its header; false when the file does not start as a PNG.
// Closes the file.
bool pngSize(int fd, int& width, int& height) {
    unsigned char head[24];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < sizeof head || std::memcmp(head, kSignature, sizeof kSignature) != 0) return false;
    if (bigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t w = bigEndian32(head + 16), h = bigEndian32(head + 20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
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
    surface_ = toRgba(IMG_Load(owner_->file.c_str()));
    if (!surface_) {
        failed_ = true;
        log::warning("Cannot decode the picture \"" + owner_->name + "\": " + IMG_GetError());
    }
    return surface_;
}

int pictureWidth(const PictureData& p) { return p.width; }
int pictureHeight(const PictureData& p) { return p.height; }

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
        auto text = readFile(c.rootPrefix + path + ext);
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
    const std::string file = c.rootPrefix + path + ".png";
    const int fd = openRegular(file);
    if (fd < 0) return nullptr;
    // Decoding waits for the first drawing: a list loads hundreds of pictures it does not
    // show yet. A file that does not start as a PNG is decoded now (another format is read,
    // junk is refused here as before).
    std::shared_ptr<PictureData> picture;
    int w = 0, h = 0;
    if (pngSize(fd, w, h)) {
        picture = std::make_shared<PictureData>();
        picture->width = w;
        picture->height = h;
        picture->id = nextPictureId++;
        picture->name = path;
        picture->file = file;
    } else {
        picture = decodeFile(file, path);
    }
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
    auto text = readFile(jsonFile->string());
    std::vector<detail::SheetRect> rects;
    std::string error;
    if (!text || !detail::parseSheet(*text, rects, error)) {
        log::warning("The picture sheet \"" + path + "\" has a bad .json: " + error);
        return kEmpty;
    }
    auto picture = decodeFile(pngFile->string(), path);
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
