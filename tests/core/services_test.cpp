// Resources, input, log, platform services and the tree-dump description.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>

#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/picture_data.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/core/settings.h"
#include "tests/core/core_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"

using namespace engine;
using coretest::CoreTest;
using testsupport::logHas;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A private resources root per test, removed afterwards.
class ResourcesTest : public CoreTest {
protected:
    // The root is a subfolder of dir, which lets a test put files beside it that no resource path
    // may reach.
    void SetUp() override {
        CoreTest::SetUp();
        dir = testsupport::scratchDir();
        fs::create_directories(dir / "root" / "Data");
        fs::create_directories(dir / "root" / "Type");
        resources::setRoot(dir / "root");
    }
    // The cache goes first: the tests reuse names such as Type/PokeTypes, and an entry left behind
    // could answer for a file of another test.
    void TearDown() override {
        resources::clearCache();
        fs::remove_all(dir);
        CoreTest::TearDown();
    }
    void write(const fs::path& file, const std::string& text) { testsupport::writeFile(file, text); }
    // A w x h PNG whose pixel (x, y) has red = x and green = y.
    void writePng(const fs::path& file, int w, int h) {
        // RGBA32 means the bytes lie in memory as red, green, blue, alpha on any byte order, which
        // the byte-wise writes below rely on.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are addressed by pitch because SDL may pad them beyond w * 4 bytes.
                auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
                p[0] = static_cast<Uint8>(x);
                p[1] = static_cast<Uint8>(y);
                p[2] = 0;
                p[3] = 255;
            }
        // An ASSERT leaves just this helper. The calling test goes on without the picture.
        ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
        SDL_FreeSurface(s);
    }
    fs::path dir;
};

}  // namespace

TEST_F(ResourcesTest, PathsThatWouldLeaveTheRootLoadNothingAndWarn) {
    // A real file outside the root, so that a null result means the path was refused and not that
    // the target was absent.
    write(dir / "secret.json", "{\"leaked\":true}");
    write(dir / "root" / "Data" / "ok.json", "{}");
    // The s suffix keeps the embedded zero byte in the string. Without it the path would end at
    // Data/ok, which exists and would load. A backslash must not serve as a way around the check
    // for parent folders either.
    const std::string cases[] = {
        "../secret",
        "Data/../../secret",
        "..",
        "Data/..",
        (dir / "secret").string(),  // absolute
        "/etc/passwd",
        "Data\\..\\..\\secret",
        "Data/ok\0../../secret"s,
        "",
    };
    for (const std::string& path : cases) {
        // Cleared for each path, so the warning found below belongs to this one and not to an
        // earlier case.
        log::clear();
        EXPECT_EQ(resources::loadText(path), nullptr) << path;
        EXPECT_EQ(resources::loadSprite(path), nullptr) << path;
        EXPECT_TRUE(resources::loadSheet(path).empty()) << path;
        EXPECT_FALSE(resources::resolve(path, ".json")) << path;
        EXPECT_TRUE(logHas("Refused resource path")) << path;
        for (const auto& line : log::lines()) EXPECT_EQ(line.level, LogLevel::Warning);
    }
    // Names that merely contain dots are ordinary.
    write(dir / "root" / "Data" / "a..b.txt", "dots");
    log::clear();
    ASSERT_NE(resources::loadText("Data/a..b"), nullptr);
    EXPECT_EQ(*resources::loadText("./Data/a..b"), "dots");
    EXPECT_TRUE(log::lines().empty());
}

TEST_F(ResourcesTest, TextIsReadByPathWithoutExtensionAndCached) {
    write(dir / "root" / "Data" / "dex.json", "[1,2]");
    write(dir / "root" / "Data" / "notes.txt", "hello");
    auto dex = resources::loadText("Data/dex");
    ASSERT_NE(dex, nullptr);
    EXPECT_EQ(*dex, "[1,2]");
    EXPECT_EQ(*resources::loadText("Data/notes"), "hello");
    // Rewrites the file behind the cache. The comparison that follows is between pointers, so it
    // proves that the same text object comes back and not merely equal text.
    write(dir / "root" / "Data" / "dex.json", "changed");
    EXPECT_EQ(resources::loadText("Data/dex"), dex);  // cached
    EXPECT_EQ(resources::loadText("Data/missing"), nullptr);
    EXPECT_TRUE(log::lines().empty());  // a plain miss logs nothing
}

TEST_F(ResourcesTest, PicturesDecodeOnceIntoRgbaAndSheetsCutThem) {
    // The sheet below describes this 64 x 32 picture. Its "meta" and "extra" members, nested
    // values and null included, have to be skipped without an error.
    writePng(dir / "root" / "Type" / "PokeTypes.png", 64, 32);
    write(dir / "root" / "Type" / "PokeTypes.json",
          R"({"meta": {"size": [64, 32]}, "sprites": [
                {"name": "bug", "x": 0, "y": 0, "w": 32, "h": 32},
                {"x": 32, "y": 16, "w": 32, "h": 16, "extra": [1, {"a": null}]},
                {"name": "outside", "x": 60, "y": 30, "w": 32, "h": 32}]})");
    SpritePtr whole = resources::loadSprite("Type/PokeTypes");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->w, 64);
    EXPECT_EQ(whole->h, 32);
    EXPECT_EQ(whole->name, "Type/PokeTypes");
    EXPECT_EQ(whole->picture->surface->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    EXPECT_EQ(resources::loadSprite("Type/PokeTypes"), whole);

    const auto& sheet = resources::loadSheet("Type/PokeTypes");
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0]->name, "bug");
    EXPECT_EQ(sheet[1]->name, "Type/PokeTypes_1");  // unnamed: by index
    EXPECT_EQ((std::vector<int>{sheet[1]->x, sheet[1]->y, sheet[1]->w, sheet[1]->h}),
              (std::vector<int>{32, 16, 32, 16}));
    EXPECT_EQ(sheet[0]->picture, sheet[1]->picture);  // one decoded picture per sheet
    // A rectangle past the picture's edge is cut to it.
    EXPECT_EQ((std::vector<int>{sheet[2]->x, sheet[2]->y, sheet[2]->w, sheet[2]->h}),
              (std::vector<int>{60, 30, 4, 2}));
    // Address of the first pixel of the second rectangle, (32, 16) in the whole picture. By the
    // writePng pattern its red is 32 and its green 16, so the rectangle is an offset into a shared
    // picture, not a copy of the pixels.
    const auto* px = static_cast<const Uint8*>(sheet[1]->picture->surface->pixels) +
                     sheet[1]->y * sheet[1]->picture->surface->pitch + sheet[1]->x * 4;
    EXPECT_EQ(px[0], 32);
    EXPECT_EQ(px[1], 16);

    // Pictures made from bytes get their own ids.
    std::ifstream in(dir / "root" / "Type" / "PokeTypes.png", std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read. Binary mode
    // keeps the bytes unchanged.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    SpritePtr fromBytes = spriteFromImageBytes(bytes, "downloaded");
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(fromBytes->w, 64);
    // The same image content decoded from another source is still a separate picture, so code that
    // keys on the id does not mix the two.
    EXPECT_NE(fromBytes->picture->id, whole->picture->id);
    EXPECT_EQ(spriteFromImageBytes("not a picture", "junk"), nullptr);
}

TEST_F(ResourcesTest, PicturesFromFilesAreSizedAtOnceAndDecodedAtTheirFirstUse) {
    fs::create_directories(dir / "root" / "Sprites");
    writePng(dir / "root" / "Sprites" / "whole.png", 5, 3);
    SpritePtr whole = resources::loadSprite("Sprites/whole");
    ASSERT_NE(whole, nullptr);
    // The sprite and its picture both report 5 x 3 here, before any pixels exist. The size helpers
    // must not trigger the decoding, or the next check would fail.
    EXPECT_EQ((std::vector<int>{whole->w, whole->h, pictureWidth(*whole->picture), pictureHeight(*whole->picture)}),
              (std::vector<int>{5, 3, 5, 3}));
    EXPECT_FALSE(whole->picture->surface.decoded());
    // Converting the surface to SDL_Surface* is what decodes it, so the decoded() check has to
    // come before this line.
    SDL_Surface* pixels = whole->picture->surface;
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    // Two rows down and four pixels of 4 bytes along. Red equals x in these pictures, hence 4.
    EXPECT_EQ(static_cast<const Uint8*>(pixels->pixels)[pixels->pitch * 2 + 4 * 4], 4);  // red of (4, 2)
    EXPECT_EQ(whole->picture->surface.get(), pixels);  // decoded once

    // A paletted PNG states its size before its palette and is read as far as that.
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 7, 2, 8, SDL_PIXELFORMAT_INDEX8);
    // With 200 colours the palette chunk takes 600 bytes, and it stands between the header and the
    // image data.
    SDL_Color colours[200];
    for (int i = 0; i < 200; ++i) colours[i] = {static_cast<Uint8>(i), 0, 0, 255};
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 200);
    ASSERT_EQ(IMG_SavePNG(indexed, (dir / "root" / "Sprites" / "indexed.png").c_str()), 0);
    SDL_FreeSurface(indexed);
    SpritePtr paletted = resources::loadSprite("Sprites/indexed");
    ASSERT_NE(paletted, nullptr);
    EXPECT_EQ((std::vector<int>{paletted->w, paletted->h}), (std::vector<int>{7, 2}));
    // The cast forces the decoding, which shows that the file is usable beyond its header too.
    EXPECT_NE(static_cast<SDL_Surface*>(paletted->picture->surface), nullptr);

    // A PNG cut after its header: sized now, one warning when first used, empty for good.
    std::ifstream in(dir / "root" / "Sprites" / "whole.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // 33 bytes are the 8-byte signature plus the header chunk: 4 for length, 4 for type, 13 of
    // data and 4 of CRC.
    write(dir / "root" / "Sprites" / "cut.png", bytes.substr(0, 33));  // the header alone
    SpritePtr cut = resources::loadSprite("Sprites/cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ((std::vector<int>{cut->w, cut->h}), (std::vector<int>{5, 3}));
    EXPECT_TRUE(log::lines().empty());
    // Asked twice on purpose. The first call fails and logs, the second returns null without
    // another line, so the failure is remembered.
    EXPECT_EQ(cut->picture->surface.get(), nullptr);
    EXPECT_EQ(cut->picture->surface.get(), nullptr);
    ASSERT_EQ(log::lines().size(), 1u);
    EXPECT_TRUE(logHas("Refused the picture \"Sprites/cut\": a PNG cut short"));
}

// A folder's pictures from one atlas: the names it lists are its rectangles of one picture,
// sized from the header and decoded at the first use; other names, and every name while
// the atlas is missing or broken, come from their own files.
TEST_F(ResourcesTest, AtlasPicturesAreRectanglesOfOnePictureDecodedAtTheirFirstUse) {
    fs::create_directories(dir / "root" / "Atlas");
    fs::create_directories(dir / "root" / "Cards");
    writePng(dir / "root" / "Cards" / "own.png", 3, 3);
    // The file is 9 wide and the atlas rectangle 5, so the width tells which source a sprite came
    // from.
    writePng(dir / "root" / "Cards" / "a.png", 9, 9);  // the atlas's rectangle wins over the file
    resources::addAtlas("Cards/", "Atlas/Cards");
    EXPECT_EQ(resources::loadSprite("Cards/a")->w, 9);  // no atlas files yet: the file

    writePng(dir / "root" / "Atlas" / "Cards.png", 40, 20);
    write(dir / "root" / "Atlas" / "Cards.json",
          R"({"sprites": [{"name": "a", "x": 2, "y": 3, "w": 5, "h": 4}, {"name": "b", "x": 10, "y": 0, "w": 6, "h": 6},)"
          R"( {"name": "wide", "x": 36, "y": 18, "w": 50, "h": 50}]})");
    // Cards/a is cached as the 9-wide file from the load above. Without this the new atlas files
    // would not show.
    resources::clearCache();
    SpritePtr a = resources::loadSprite("Cards/a");
    SpritePtr b = resources::loadSprite("Cards/b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((std::vector<int>{a->x, a->y, a->w, a->h}), (std::vector<int>{2, 3, 5, 4}));
    EXPECT_EQ(a->name, "Cards/a");
    EXPECT_EQ(a->picture, b->picture);
    // The picture's size is that of the whole atlas, 40 x 20. The rectangle's own size is in the
    // sprite.
    EXPECT_EQ((std::vector<int>{pictureWidth(*a->picture), pictureHeight(*a->picture)}), (std::vector<int>{40, 20}));
    EXPECT_FALSE(a->picture->surface.decoded());
    SDL_Surface* pixels = a->picture->surface;
    ASSERT_NE(pixels, nullptr);
    // The rectangle starts at row 3, column 2, so the byte read is the red of its top left pixel.
    EXPECT_EQ(static_cast<const Uint8*>(pixels->pixels)[pixels->pitch * 3 + 2 * 4], 2);  // red of (2, 3)
    EXPECT_EQ(resources::loadSprite("Cards/a"), a);
    // The listed 50 x 50 at (36, 18) leaves the 40 x 20 atlas, so 40 - 36 = 4 and 20 - 18 = 2
    // remain.
    SpritePtr wide = resources::loadSprite("Cards/wide");  // cut to the picture
    EXPECT_EQ((std::vector<int>{wide->x, wide->y, wide->w, wide->h}), (std::vector<int>{36, 18, 4, 2}));
    EXPECT_EQ(resources::loadSprite("Cards/own")->w, 3);  // not in the atlas: its own file
    EXPECT_EQ(resources::loadSprite("Cards/none"), nullptr);
    EXPECT_TRUE(log::lines().empty());

    // JSON cut off in the middle discards the atlas as a whole, including the entry for a. Two
    // names are then loaded but one line is logged, so the broken atlas is reported once and not
    // per sprite.
    write(dir / "root" / "Atlas" / "Cards.json", R"({"sprites": [{"name": "a", )");
    resources::clearCache();
    EXPECT_EQ(resources::loadSprite("Cards/a")->w, 9);
    EXPECT_EQ(resources::loadSprite("Cards/own")->w, 3);
    ASSERT_EQ(log::lines().size(), 1u);
    EXPECT_TRUE(logHas("The picture atlas \"Atlas/Cards\" has a bad .json"));
}

// Every hostile file and picture loads nothing, writes one warning line and never blocks or
// fills memory; the app's other files still load.
TEST_F(ResourcesTest, HostileFilesAndPicturesLoadNothingWithOneLine) {
    const fs::path sprites = dir / "root" / "Sprites";
    fs::create_directories(sprites);
    // Builds a 33-byte PNG start: signature, then a header chunk stating 13 bytes of data. The
    // explicit lengths keep the zero bytes that a plain literal would end at. The CRC is left as
    // zeros.
    auto pngHeader = [](std::uint32_t w, std::uint32_t h) {
        std::string b = "\x89PNG\r\n\x1a\n"s + std::string("\0\0\0\x0dIHDR", 8);
        // PNG stores numbers with the highest byte first, so 60000 is written as 00 00 EA 60.
        for (std::uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
        return b + std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour, CRC
    };
    // A real, decodable bitmap. It shows that the contents decide and not the .png name, even for
    // a format SDL could read.
    auto bmp = [] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 7, 32, SDL_PIXELFORMAT_RGBA32);
        std::string out(4096, '\0');
        SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
        // The 0 tells SDL not to close the stream, because its position is still needed on the
        // next line to trim the buffer to the bytes written.
        SDL_SaveBMP_RW(s, rw, 0);
        out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
        SDL_RWclose(rw);
        SDL_FreeSurface(s);
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // makes Sprites/<name>.png
        const char* logged;
    };
    // Several cases would hurt if merely tried: 60000 x 60000 pixels need 14.4 GB as RGBA,
    // /dev/zero has no end, and opening a FIFO for reading waits for a writer. The sparse file
    // states 17 MB, above the 16 MB limit, without being written in full.
    const Case cases[] = {
        {"bitmap", [&](const fs::path& f) { write(f, bmp()); }, "not a PNG"},
        {"svg", [&](const fs::path& f) { write(f, "<svg xmlns='http://www.w3.org/2000/svg' width='9e9'/>"); },
         "not a PNG"},
        {"huge", [&](const fs::path& f) { write(f, pngHeader(60000, 60000)); }, "a PNG of 60000 x 60000 pixels"},
        {"wide", [&](const fs::path& f) { write(f, pngHeader(2049, 1)); }, "a PNG of 2049 x 1 pixels"},
        {"empty", [&](const fs::path& f) { write(f, pngHeader(0, 5)); }, "a PNG of no pixels"},
        {"short", [&](const fs::path& f) { write(f, "\x89PNG\r\n\x1a\n"); }, "a PNG with a broken header"},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
        {"device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder"},
        {"sparse", [](const fs::path& f) { std::ofstream(f).close(); fs::resize_file(f, 17u << 20); },
         "larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear();
        c.make(sprites / (std::string(c.name) + ".png"));
        EXPECT_EQ(resources::loadSprite(std::string("Sprites/") + c.name), nullptr);
        // Exactly one line: the refusal must neither pass silently nor be repeated by a later
        // stage of the load.
        ASSERT_EQ(log::lines().size(), 1u);
        EXPECT_EQ(log::lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(logHas("Refused the picture \"Sprites/" + std::string(c.name) + "\": " + c.logged))
            << log::lines()[0].text;
    }
    // The same bytes from the web are refused the same way.
    log::clear();
    EXPECT_EQ(spriteFromImageBytes(pngHeader(60000, 60000), "http://x/y.png"), nullptr);
    EXPECT_EQ(spriteFromImageBytes(bmp(), "http://x/z.png"), nullptr);
    // One line for each of the two refused byte strings.
    EXPECT_EQ(log::lines().size(), 2u);

    // Chunk lengths that lie. An image-data chunk claiming 16 MB more than there is had
    // libpng decompress past the end for minutes; a length of 2^31 or more before the image
    // data had the file's header read differently from the bytes'.
    writePng(dir / "whole.png", 64, 56);
    std::ifstream in(dir / "whole.png", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    // A chunk's 4-byte length stands right before its type, so this is the offset of the length's
    // highest byte.
    const std::size_t idat = good.find("IDAT") - 4;
    std::string longData = good;
    // Raises the length by 0x01000000, which is 16777216 bytes, while the data itself stays as it
    // was.
    longData[idat] = '\x01';
    // Inserts a chunk after the 33-byte header whose length field is 0x80000000, that is 2^31, one
    // more than PNG permits. Neither data nor CRC follows it.
    std::string hugeChunk = good.substr(0, 33) + std::string("\x80\0\0\0tEXt", 8) + good.substr(33);
    // The members are references. The substr temporary bound to the last one lives as long as this
    // array. It drops 12 bytes, the whole IEND chunk: length, type and CRC with no data.
    const struct {
        const char* name;
        const std::string& bytes;
        const char* logged;
    } lies[] = {
        {"long-data", longData, "a PNG cut short (a chunk runs past its end)"},
        {"huge-chunk", hugeChunk, "a PNG with a chunk length the format does not allow"},
        {"no-end", good.substr(0, good.size() - 12), "a PNG cut short (no IEND chunk)"},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.name);
        log::clear();
        EXPECT_EQ(spriteFromImageBytes(lie.bytes, "http://x/lie.png"), nullptr);
        write(sprites / (std::string(lie.name) + ".png"), lie.bytes);
        // A file may be refused at loading or not until its pixels are asked for, depending on
        // where the lie sits. Both ways are accepted, provided that no surface comes out.
        if (SpritePtr file = resources::loadSprite(std::string("Sprites/") + lie.name)) {
            EXPECT_EQ((std::vector<int>{file->w, file->h}), (std::vector<int>{64, 56}));
            EXPECT_EQ(file->picture->surface.get(), nullptr);  // refused when first drawn
        }
        // One line from the bytes and one from the file, and both must give the same reason.
        ASSERT_EQ(log::lines().size(), 2u);
        for (const auto& line : log::lines()) EXPECT_NE(line.text.find(lie.logged), std::string::npos) << line.text;
    }

    // Text files: a FIFO, a device and a folder load nothing, and a good file still loads.
    log::clear();
    ASSERT_EQ(::mkfifo((dir / "root" / "Data" / "pipe.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "root" / "Data" / "zero.json");
    fs::create_directory(dir / "root" / "Data" / "folder.json");
    for (const char* name : {"Data/pipe", "Data/zero", "Data/folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resources::loadText(name), nullptr);
    }
    EXPECT_EQ(log::lines().size(), 3u);
    write(dir / "root" / "Data" / "fine.json", "{}");
    ASSERT_NE(resources::loadText("Data/fine"), nullptr);
}

TEST_F(ResourcesTest, BrokenSheetsLoadNothingAndSayWhere) {
    writePng(dir / "root" / "Type" / "Bad.png", 8, 8);
    struct Case {
        std::string json;
        std::string where;
    };
    // Offsets count from 0. In the first case the stray comma is byte 20 and the brace after it
    // byte 21, where a value's name was due. The unknown escape in the fourth is reported at the
    // opening quote of its string, byte 22. The last two are valid JSON of the wrong shape and are
    // located by member instead.
    const Case cases[] = {
        {R"({"sprites": [{"x": 0,}]})", "not valid JSON at byte 21"},
        {R"({"sprites": )", "not valid JSON at byte 12"},
        {R"({"sprites": [{"x": 0}]} trailing)", "not valid JSON at byte 24"},
        {R"({"sprites": [{"name": "a\q"}]})", "not valid JSON at byte 22"},
        {R"([1, 2])", "value: expected an object"},
        {R"({"sprites": [{"x": 0}, {"y": "2"}]})", "\"sprites[1].y\": expected a number"},
    };
    for (const Case& c : cases) {
        // All cases use the same path, so a result cached from the previous one would hide the
        // JSON written below.
        resources::clearCache();
        log::clear();
        write(dir / "root" / "Type" / "Bad.json", c.json);
        EXPECT_TRUE(resources::loadSheet("Type/Bad").empty()) << c.json;
        EXPECT_TRUE(logHas("The picture sheet \"Type/Bad\" has a bad .json: " + c.where)) << c.json;
    }
    resources::clearCache();
    log::clear();
    // Leaves the picture alone in its folder. A missing description gets a message of its own,
    // unlike a malformed one.
    fs::remove(dir / "root" / "Type" / "Bad.json");
    EXPECT_TRUE(resources::loadSheet("Type/Bad").empty());
    EXPECT_TRUE(logHas("has no .json beside it"));
}

TEST_F(CoreTest, TheHorizontalAxisRampsSnapsOnReversalAndYieldsToAScript) {
    const float dt = 0.1f;
    // Presses the key without releasing it, so keys from earlier calls stay held until a
    // releaseKey.
    auto frameWith = [&](input::Key down) {
        input::pressKey(down);
        World::frame(dt);
        return input::getAxis("Horizontal");
    };
    // The axis moves by 3 per second, so a 0.1 s frame adds 0.3. With D held as well the next
    // frame gives 0.6 and not 0.9.
    EXPECT_NEAR(frameWith(input::Key::Right), 0.3f, 1e-5);
    EXPECT_NEAR(frameWith(input::Key::D), 0.6f, 1e-5);  // D and the arrow are one direction
    // Three more steps would reach 1.5, but the axis stops at 1.
    World::runFrames(3, dt);
    EXPECT_FLOAT_EQ(input::getAxis("Horizontal"), 1.0f);  // held at the end
    // Both keys have to go, since either one alone keeps the direction held.
    input::releaseKey(input::Key::Right);
    input::releaseKey(input::Key::D);
    World::frame(dt);
    EXPECT_NEAR(input::getAxis("Horizontal"), 0.7f, 1e-5);  // gravity back toward 0
    // From 0.7 the value drops to 0 and then takes one step of 0.3 to the left. Without the snap
    // it would read 0.4.
    EXPECT_NEAR(frameWith(input::Key::Left), -0.3f, 1e-5);   // reversal snaps to 0 first
    input::releaseKey(input::Key::Left);
    // The way back from -0.3 ends at 0 and does not swing past it in the remaining frames.
    World::runFrames(5, dt);
    EXPECT_FLOAT_EQ(input::getAxis("Horizontal"), 0.0f);

    // While a script's value is set it hides the keys, but the ramp goes on underneath: after
    // clearAxis, with no frame in between, the axis already reads the -0.3 that the held A has
    // built up.
    input::setAxis("Horizontal", 0.05f);
    input::pressKey(input::Key::A);
    World::frame(dt);
    EXPECT_FLOAT_EQ(input::getAxis("Horizontal"), 0.05f);
    input::clearAxis("Horizontal");
    EXPECT_NEAR(input::getAxis("Horizontal"), -0.3f, 1e-5);
}

TEST_F(CoreTest, KeyEdgesTapsAndTextLastOneFrame) {
    input::pressKey(input::Key::Escape);
    input::pressKey(input::Key::Escape);  // a repeat is no second edge
    input::addTap({1, 2});
    input::addTap({3, 4});
    input::addText("Pi");
    input::addText("ka");
    // Input added between frames is readable at once. The frame that follows consumes it.
    EXPECT_TRUE(input::backKeyDown());
    EXPECT_EQ(input::tapsThisFrame().size(), 2u);
    EXPECT_EQ(input::typedText(), "Pika");
    World::frame(0.01f);
    EXPECT_FALSE(input::backKeyDown());
    // The edge is gone after the frame but the key was not released, so it still counts as held.
    EXPECT_TRUE(input::keyHeld(input::Key::Escape));
    EXPECT_TRUE(input::tapsThisFrame().empty());
    EXPECT_TRUE(input::typedText().empty());

    // With multi-touch off, the first tap of a frame is kept and later ones are dropped.
    input::setMultiTouch(false);
    input::addTap({5, 6});
    input::addTap({7, 8});
    ASSERT_EQ(input::tapsThisFrame().size(), 1u);
    EXPECT_EQ(input::tapsThisFrame()[0].position, (Vec2{5, 6}));
    // Escape is still held at this point, so the checks below show that a reset releases keys and
    // turns multi-touch back on.
    World::reset();
    EXPECT_TRUE(input::multiTouch());
    EXPECT_FALSE(input::keyHeld(input::Key::Escape));
}

TEST_F(CoreTest, LogLinesGoToMemoryAndToTheFile) {
    // The process id in the name keeps test processes running side by side from sharing one file.
    const fs::path file = fs::temp_directory_path() / ("core_log_" + std::to_string(::getpid()) + ".txt");
    ASSERT_TRUE(log::setFile(file.string()));
    log::info("Started");
    log::warning("careful");
    log::error("Deu ruim!");
    ASSERT_EQ(log::lines().size(), 3u);
    EXPECT_EQ(log::lines()[2].level, LogLevel::Error);
    EXPECT_TRUE(log::contains("Deu ruim!"));
    EXPECT_FALSE(log::contains("Deu ruim"));  // whole lines only
    // The file is read while the log still has it open, so the lines must have been flushed by now
    // and not wait for a close.
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "[info] Started\n[warning] careful\n[error] Deu ruim!\n");
    fs::remove(file);
    log::clear();
    // A path that cannot be opened returns false and leaves its message in memory, where the next
    // line finds it.
    EXPECT_FALSE(log::setFile("/nonexistent-dir/x.log"));
    EXPECT_TRUE(logHas("Cannot open the log file"));
}

TEST_F(CoreTest, OnlyWebAddressesAreOpenedAndAsOneArgument) {
    std::vector<std::string> opened;
    // Stands in for the real opener, so no browser starts, and records each address exactly as it
    // was handed over.
    platform::setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Covers schemes other than http and https, one that merely begins like them, an empty
    // address, one with a line break, and one with a leading dash, which a command could take for
    // an option.
    const std::string refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "mailto:a@b",
                                   "httpx://x", "", "https://ok.example/\nnext", "-https://x"};
    for (const std::string& url : refused) {
        log::clear();
        EXPECT_FALSE(platform::openUrl(url)) << url;
        EXPECT_TRUE(logHas("Refused to open")) << url;
    }
    EXPECT_TRUE(opened.empty());
    // Spaces and shell characters in a web address are no reason to refuse it. They must arrive
    // unchanged in a single string. The scheme is matched without regard to case, so HTTP passes
    // as well.
    EXPECT_TRUE(platform::openUrl("https://pokeapi.co/?a=1;rm -rf /&b=$(x)"));
    EXPECT_TRUE(platform::openUrl("HTTP://example.com"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://pokeapi.co/?a=1;rm -rf /&b=$(x)", "HTTP://example.com"}));
    // Drops the test's opener, which refers to the local vector and must not be called once this
    // test has returned.
    platform::setUrlOpener(nullptr);
    EXPECT_EQ(platform::name(), "Linux");
    EXPECT_FALSE(platform::isAndroid());
    // Only raises a flag: the process goes on and the request can be read back.
    platform::quit();
    EXPECT_TRUE(platform::quitRequested());
}

TEST_F(CoreTest, PerlinNoiseIsSmoothDeterministicAndWithinZeroAndOne) {
    // The bounds start the wrong way round, so the first sample replaces both.
    float lo = 1, hi = 0, maxStep = 0;
    float prev = perlinNoise(-50.0f, 0.37f);
    for (int i = 1; i < 20000; ++i) {
        // Walks x from about -50 to 150 and y from 0.37 to about 60, which takes in negative
        // coordinates and many lattice cells.
        const float x = i * 0.01f - 50.0f, y = 0.37f + i * 0.003f;
        const float v = perlinNoise(x, y);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        maxStep = std::max(maxStep, std::fabs(v - prev));
        prev = v;
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f);  // it really varies
    EXPECT_GT(hi, 0.75f);
    EXPECT_LT(maxStep, 0.05f);  // continuous: small moves, small changes
    // Gradient noise is zero at whole coordinates, which the mapping onto 0 to 1 turns into 0.5.
    EXPECT_FLOAT_EQ(perlinNoise(3, 7), 0.5f);  // lattice points
    EXPECT_EQ(perlinNoise(1.25f, 2.5f), perlinNoise(1.25f, 2.5f));
    // Swapping the coordinates gives another value, so x and y are not interchangeable.
    EXPECT_NE(perlinNoise(1.25f, 2.5f), perlinNoise(2.5f, 1.25f));
}

// Bytes that are not UTF-8 become U+FFFD, as everywhere the JSON writer writes.
TEST_F(CoreTest, DescriptionsAreValidJsonWhateverTheText) {
    Description d;
    // The two bytes of the accented e are valid UTF-8 and pass through. The control character
    // becomes an escape, while FF and the C3 with nothing after it each become one U+FFFD.
    d.add("text", std::string("Say \"hi\"\n\\ Pok\xC3\xA9mon \x01 \xFF\xC3"));
    d.add("on", true);
    d.add("count", 3);
    // 2^40 does not fit in 32 bits and has to come out digit for digit.
    d.add("big", 1LL << 40);
    d.add("alpha", 0.5);
    // JSON has no way to write NaN, so null takes its place and the document stays parseable.
    d.add("nan", std::nan(""));
    d.add("ids", std::vector<int>{1, 2});
    d.add("names", std::vector<std::string>{"a", "b\"c"});
    // Channels are written with at most three decimals: 50 / 255 is 0.19607..., which gives 0.196,
    // and 0.8f comes out as 0.8.
    d.add("color", Color{1, 0.8f, 50 / 255.0f, 0});
    EXPECT_EQ(d.toJson(),
              "{\"text\":\"Say \\\"hi\\\"\\n\\\\ Pok\xC3\xA9mon \\u0001 \xEF\xBF\xBD\xEF\xBF\xBD\",\"on\":true,"
              "\"count\":3,\"big\":1099511627776,\"alpha\":0.5,\"nan\":null,\"ids\":[1,2],"
              "\"names\":[\"a\",\"b\\\"c\"],\"color\":[1,0.8,0.196,0]}");
}

// Runs without the CoreTest fixture.
TEST(Settings, DefaultsAndOverrides) {
    EXPECT_EQ(settings::apiBase(), "https://pokeapi.co/");
    EXPECT_EQ(settings::adGameId(), "");
    settings::setApiBase("http://127.0.0.1:8080/");
    EXPECT_EQ(settings::apiBase(), "http://127.0.0.1:8080/");
    // The address is global to the process, so the default is put back for whichever test runs
    // next.
    settings::setApiBase("https://pokeapi.co/");
}
