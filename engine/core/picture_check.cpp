#include "engine/core/picture_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

extern "C" {
int engine_png_info_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp);
int engine_png_info_from_callbacks(const stbi_io_callbacks* io, void* user, int* x, int* y, int* comp);
}

namespace engine::pictures {

namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool hasSignature(const void* bytes, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

// What stb_image's PNG header reader (stbi_info's) found, in the door's words. A size it
// refuses as too large (w and h are then what the header states) is above the cap too.
Result<PngSize> judge(int ok, int w, int h) {
    if (!ok) {
        const char* reason = stbi_failure_reason();
        reason = reason ? reason : "unknown";
        if (std::strcmp(reason, "0-pixel image") == 0) return Error("a PNG of no pixels");
        if (std::strcmp(reason, "too large") != 0)
            return Error(std::string("a PNG with a broken header (") + reason + ")");
    }
    if (!ok || w > kMaxSide || h > kMaxSide)
        return Error("a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                     std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
    return PngSize{w, h};
}

// stb_image reads a file through these, only as far as the header goes (a paletted PNG's
// runs on to its palette): first from the bytes already read for the signature.
struct FileReader {
    int fd;
    const char* head;
    std::size_t headSize;
    std::size_t headAt = 0;
    bool atEnd = false;

    static int read(void* user, char* data, int size) {
        auto* r = static_cast<FileReader*>(user);
        if (r->headAt < r->headSize) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), r->headSize - r->headAt);
            std::memcpy(data, r->head + r->headAt, n);
            r->headAt += n;
            return static_cast<int>(n);
        }
        for (;;) {
            const ssize_t n = ::read(r->fd, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) r->atEnd = true;
            return n < 0 ? 0 : static_cast<int>(n);
        }
    }
    static void skip(void* user, int n) {
        auto* r = static_cast<FileReader*>(user);
        const std::size_t inHead = std::min<std::size_t>(static_cast<std::size_t>(n), r->headSize - r->headAt);
        r->headAt += inHead;
        if (static_cast<std::size_t>(n) > inHead) ::lseek(r->fd, static_cast<off_t>(n - inHead), SEEK_CUR);
    }
    static int eof(void* user) {
        auto* r = static_cast<FileReader*>(user);
        return r->headAt >= r->headSize && r->atEnd ? 1 : 0;
    }
};

std::uint32_t bigEndian32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

// Walks a PNG's chunks from the signature on. With toEnd, each chunk up to IEND must state
// a length the format allows (below 2^31) and end inside the bytes: SDL_image feeds libpng
// without telling it where the bytes end, so a chunk running past the end has it
// decompress whatever it finds there, for minutes. Without, only the lengths up to the
// first image data are checked: stb_image skips a length of 2^31 or more one way in memory
// and another way in a file, so the size it reads from a file could differ from the one
// the decoded bytes state. peek(offset, out) reads a chunk's 8 header bytes. Empty when
// the chunks hold.
template <class Peek>
std::string walkChunks(std::uint64_t size, bool toEnd, Peek&& peek) {
    std::uint64_t at = sizeof kSignature;
    for (;;) {
        unsigned char head[8];
        if (at + sizeof head > size || !peek(at, head)) return toEnd ? "a PNG cut short (no IEND chunk)" : "";
        const std::uint32_t length = bigEndian32(head);
        if (length > 0x7fffffffu) return "a PNG with a chunk length the format does not allow";
        if (at + 12 + length > size) return toEnd ? "a PNG cut short (a chunk runs past its end)" : "";
        const bool end = std::memcmp(head + 4, "IEND", 4) == 0;
        if (end || (!toEnd && std::memcmp(head + 4, "IDAT", 4) == 0)) return {};
        at += 12 + length;
    }
}

}  // namespace

Result<PngSize> checkPng(std::string_view bytes) {
    if (!hasSignature(bytes.data(), bytes.size())) return Error("not a PNG");
    int w = 0, h = 0, channels = 0;
    const int ok =
        engine_png_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                    static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), &w, &h, &channels);
    Result<PngSize> size = judge(ok, w, h);
    if (!size.ok()) return size;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string fault = walkChunks(bytes.size(), true, [data](std::uint64_t at, unsigned char* out) {
        std::memcpy(out, data + at, 8);
        return true;
    });
    if (!fault.empty()) return Error(std::move(fault));
    return size;
}

Result<PngSize> checkPngFile(int fd) {
    char head[256];  // a whole header but a palette's, in one read
    std::size_t got = 0;
    bool atEnd = false;
    while (got < sizeof kSignature) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            atEnd = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (!hasSignature(head, got)) return Error("not a PNG");
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error(std::strerror(errno));
    // The chunk lengths up to the image data, read a block at a time (a file may hold many
    // small chunks); the file's own position stays where stb_image expects it.
    unsigned char block[4096];
    std::size_t blockSize = 0;
    std::uint64_t blockAt = 0;
    std::string fault =
        walkChunks(static_cast<std::uint64_t>(st.st_size), false, [&](std::uint64_t at, unsigned char* out) {
            if (blockSize == 0 || at < blockAt || at + 8 > blockAt + blockSize) {
                const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
                blockSize = n > 0 ? static_cast<std::size_t>(n) : 0;
                blockAt = at;
                if (blockSize < 8) return false;
            }
            std::memcpy(out, block + (at - blockAt), 8);
            return true;
        });
    if (!fault.empty()) return Error(std::move(fault));
    FileReader reader{fd, head, got};
    reader.atEnd = atEnd;
    const stbi_io_callbacks io{&FileReader::read, &FileReader::skip, &FileReader::eof};
    int w = 0, h = 0, channels = 0;
    const int ok = engine_png_info_from_callbacks(&io, &reader, &w, &h, &channels);
    return judge(ok, w, h);
}

Result<SDL_Surface*> decodePng(std::string_view bytes) {
    const Result<PngSize> size = checkPng(bytes);
    if (!size.ok()) return size.error();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Error("too many bytes");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return Error(SDL_GetError());
    // The PNG decoder by name: the bytes are never sniffed for another format.
    SDL_Surface* decoded = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) return Error(std::string("a broken PNG (") + IMG_GetError() + ")");
    if (decoded->w != size->width || decoded->h != size->height) {
        SDL_FreeSurface(decoded);
        return Error("a PNG whose pixels do not match its header");
    }
    if (decoded->format->format == SDL_PIXELFORMAT_RGBA32) return decoded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return Error(std::string("cannot convert the picture (") + SDL_GetError() + ")");
    return rgba;
}

Result<std::string> encodePng(SDL_Surface* surface) {
    std::string out;
    SDL_RWops* rw = surface ? SDL_AllocRW() : nullptr;
    if (!rw) return Error(surface ? SDL_GetError() : "no pixels");
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size()); };
    // Bytes are only ever appended; a seek reports the end.
    rw->seek = [](SDL_RWops* ctx, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) return Error(IMG_GetError());
    return out;
}

Result<std::string> encodePng(int w, int h, const std::uint32_t* rgba) {
    if (w <= 0 || h <= 0 || !rgba) return Error("no pixels");
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(rgba), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return Error(SDL_GetError());
    Result<std::string> out = encodePng(s);
    SDL_FreeSurface(s);
    return out;
}

}  // namespace engine::pictures
