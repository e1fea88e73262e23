// The renderer draws scenes headless; every check reads the PNG screenshot back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/picture_data.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/font_metrics.h"
#include "engine/render/picture_cache.h"
#include "engine/render/render.h"
#include "engine/render/text_cache.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dissolve.h"
#include "engine/ui/draw.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tests/support/scene.h"

namespace engine::render {
namespace {

namespace fs = std::filesystem;

// Draws small scenes or hand-made draw lists without a window and checks the pixels of the
// resulting picture. Most tests go through build, which registers and loads a scene and runs one
// world frame, and then draw, which renders it, saves a PNG and loads that back as a Shot. The
// saved picture is 720 x 1280, so canvas units and pixels are the same and positions in the checks
// can be read straight off the boxes. Some tests also read the counters of the last frame or the
// text cache. The last two tests check the window arithmetic and need no renderer.
struct Rgba {
    int r, g, b, a;
};

// A screenshot read back from its PNG.
class Shot {
public:
    // When the file can't be loaded surface_ stays null, and then only ok() may be called, as the
    // other methods read through it.
    explicit Shot(const std::string& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (loaded) {
            // RGBA32 means the bytes lie in the order r, g, b, a on any machine, which is what
            // at() reads. The conversion makes a new surface, so the loaded one is freed here and
            // the new one by the destructor.
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Shot() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    // Rows are pitch bytes apart, which can be more than 4 * width. Nothing checks x and y, so
    // callers keep inside the picture.
    Rgba at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in [x0, x1) x [y0, y1) that differ from the colour c.
    int countUnlike(int x0, int y0, int x1, int y1, Rgba c, int tolerance = 8) const {
        // A pixel counts once as soon as one of its three colour channels is off by more than the
        // tolerance. Alpha is not compared, and an empty range gives 0.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgba p = at(x, y);
                if (std::abs(p.r - c.r) > tolerance || std::abs(p.g - c.g) > tolerance || std::abs(p.b - c.b) > tolerance) ++n;
            }
        return n;
    }
    // The columns of row y whose colour differs from c: the first and the last.
    std::pair<int, int> inkSpan(int y0, int y1, Rgba c) const {
        // Stays at -1, -1 when no pixel differs. The search covers the full width, so whatever
        // else lies in these rows widens the span.
        int first = -1, last = -1;
        for (int x = 0; x < width(); ++x)
            for (int y = y0; y < y1; ++y)
                if (countUnlike(x, y, x + 1, y + 1, c) > 0) {
                    if (first < 0) first = x;
                    last = x;
                    // One differing pixel is enough for a column, so the rest of it can be
                    // skipped.
                    break;
                }
        return {first, last};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// Compares r, g and b but not alpha. A mismatch is reported with its place and the test goes on.
void expectColor(const Shot& s, int x, int y, Rgba c, int tolerance = 6) {
    const Rgba p = s.at(x, y);
    EXPECT_NEAR(p.r, c.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, c.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, c.b, tolerance) << "at " << x << "," << y;
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

using testsupport::box;

// No sprite is set, so the box shows as a plain area of the colour. The component is returned so
// that a test can set more on it.
ui::Image* imageOn(Object* o, Color c) {
    auto* im = o->addComponent<ui::Image>();
    im->color = c;
    return im;
}

// A picture of 2 x 2 pixels: red, green / blue, white.
SpritePtr quadSprite(bool pixelArt = true) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    auto* p = static_cast<Uint8*>(s->pixels);
    const Uint8 colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int i = 0; i < 4; ++i) {
        // Index to row and column: i = 2 gives row 1, column 0, which is the blue pixel at the
        // lower left.
        Uint8* px = p + (i / 2) * s->pitch + (i % 2) * 4;
        for (int k = 0; k < 4; ++k) px[k] = colors[i][k];
    }
    auto sprite = std::make_shared<Sprite>();
    // The surface is handed over to the picture and is not freed here.
    sprite->picture = makePicture(s, "quad");
    sprite->w = sprite->h = 2;
    sprite->name = "quad";
    // Decides how the picture is enlarged: sharp pixels when true, blended neighbours when false.
    sprite->pixelArt = pixelArt;
    return sprite;
}

// A picture of one colour.
SpritePtr plainSprite(int w, int h, Rgba c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    auto sprite = std::make_shared<Sprite>();
    sprite->picture = makePicture(s, "plain");
    sprite->w = w;
    sprite->h = h;
    sprite->name = "plain";
    return sprite;
}

// A transparent picture of w x h with an opaque block of bw x bh at (bx, by).
SpritePtr bordered(int w, int h, int bx, int by, int bw, int bh, bool pixelArt = true) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // Everything is made transparent first, so that the block painted next is the only opaque
    // part.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    const SDL_Rect block{bx, by, bw, bh};
    // A block of 0 x 0 paints nothing and leaves a picture with no opaque pixel at all.
    SDL_FillRect(s, &block, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    auto sprite = std::make_shared<Sprite>();
    sprite->picture = makePicture(s, "bordered");
    sprite->w = w;
    sprite->h = h;
    sprite->name = "bordered";
    sprite->pixelArt = pixelArt;
    return sprite;
}

// The renderer is a member and so is destroyed after TearDown, when the world of the test has
// already been taken down. Each test gets a fixture of its own, and with it a new renderer.
class RenderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        renderer_ = Renderer::createHeadless();
        // Without a renderer the test body would follow a null pointer, so the test stops here.
        ASSERT_NE(renderer_, nullptr);
        dir_ = testsupport::scratchDir();
        file_ = (dir_ / "frame.png").string();
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    // Builds a scene with the given set-up on a black canvas and draws one frame.
    Scene& build(const std::function<void(Scene&, Object* canvas)>& setup) {
        // The lambda keeps its own copy of setup, because it is stored with the scene's name while
        // the argument is only a reference. What setup itself captures by reference still has to
        // outlive the scene.
        scenes::registerScene("RenderTest", [setup](Scene& s) { setup(s, ui::createCanvas(s, "Canvas")); });
        Scene* s = scenes::load("RenderTest");
        // One world frame runs before anything is drawn. When build returns, setup has run, so
        // pointers it stored in the test's variables can be used.
        World::frame(1.0f / 60);
        return *s;
    }
    // Draws the scene as it stands and does not advance the world. Each call overwrites the same
    // file, but a Shot holds its pixels in memory, so an earlier one stays valid.
    std::unique_ptr<Shot> draw() {
        ui::drawFrame(*renderer_);
        EXPECT_TRUE(ui::saveScreenshot(*renderer_, file_));
        auto shot = std::make_unique<Shot>(file_);
        EXPECT_TRUE(shot->ok());
        return shot;
    }

    std::unique_ptr<Renderer> renderer_;
    std::filesystem::path dir_;
    std::string file_;
};

TEST_F(RenderTest, ScreenshotIsTheWholeCanvasWithImagesWhereTheyAre) {
    build([](Scene& s, Object* canvas) {
        imageOn(box(s, "Red", canvas, 100, 200, 300, 100), {1, 0, 0, 1});
        // Tint: the graphic's colour times its control's tint.
        auto* tinted = imageOn(box(s, "Tinted", canvas, 100, 400, 100, 100), {1, 1, 1, 1});
        // White times green is green, so the check at (150, 450) fails if the tint is ignored.
        tinted->tint = {0, 1, 0, 1};
        auto* big = box(s, "Sprite", canvas, 400, 400, 200, 200)->addComponent<ui::Image>();
        big->sprite = quadSprite();
        auto* smooth = box(s, "Smooth", canvas, 400, 700, 200, 200)->addComponent<ui::Image>();
        smooth->sprite = quadSprite(false);
    });
    auto shot = draw();
    // The size is asserted first because reading a pixel outside the picture is not caught.
    ASSERT_EQ(shot->width(), 720);
    ASSERT_EQ(shot->height(), 1280);
    // The red box covers 100 to 400 across and 200 to 300 down. These points lie just inside its
    // corners, and the next two just outside its edges.
    expectColor(*shot, 101, 201, kRed);
    expectColor(*shot, 398, 298, kRed);
    expectColor(*shot, 99, 250, kBlack);
    expectColor(*shot, 250, 301, kBlack);
    expectColor(*shot, 150, 450, kGreen);
    // The 2 x 2 picture scaled to 200 x 200 with nearest-neighbour: four sharp quarters.
    expectColor(*shot, 405, 405, kRed);
    expectColor(*shot, 595, 405, kGreen);
    expectColor(*shot, 405, 595, kBlue);
    expectColor(*shot, 595, 595, kWhite);
    // The halves meet at x = 500. With a tolerance of 0, any blending two pixels from the seam
    // would show.
    expectColor(*shot, 498, 450, kRed, 0);
    expectColor(*shot, 502, 450, kGreen, 0);
    // Not pixel art: smooth scaling blends neighbours across the middle.
    const Rgba mid = shot->at(500, 720);
    // Row 720 is in the upper quarter of the box, where only red and green meet. Halfway between
    // them both channels are near 128, while sharp scaling would leave one of them at 0.
    EXPECT_GT(mid.r, 60);
    EXPECT_GT(mid.g, 60);
    // Blending also reaches towards the corner, hence the wide tolerance.
    expectColor(*shot, 405, 705, kRed, 40);
}

TEST_F(RenderTest, FillAspectAndRoundedCornersShapeTheImage) {
    build([](Scene& s, Object* canvas) {
        auto* half = imageOn(box(s, "Half", canvas, 0, 0, 400, 100), {1, 0, 0, 1});
        half->fillMethod = ui::FillMethod::Horizontal;
        // A quarter of 400 is 100, so red ends between the points at 98 and 102.
        half->setFill(0.25f);
        // A 2:1 picture in a square keeps its shape, centred.
        auto* aspect = box(s, "Aspect", canvas, 0, 200, 200, 200)->addComponent<ui::Image>();
        // 20 x 10 in a square of 200 can grow ten times, to 200 x 100. The spare 100 is split
        // above and below, so blue runs from 250 to 350.
        aspect->sprite = plainSprite(20, 10, kBlue);
        aspect->preserveAspect = true;
        auto* round = imageOn(box(s, "Round", canvas, 300, 200, 200, 200), {0, 1, 0, 1});
        // The arc's centre is at (350, 250). The point (302, 202) is about 68 away from it, more
        // than the radius of 50, and so lies outside the shape.
        round->cornerRadius = 50;
    });
    auto shot = draw();
    expectColor(*shot, 98, 50, kRed);
    expectColor(*shot, 102, 50, kBlack);
    expectColor(*shot, 100, 249, kBlack);
    expectColor(*shot, 100, 251, kBlue);
    expectColor(*shot, 100, 349, kBlue);
    expectColor(*shot, 100, 351, kBlack);
    expectColor(*shot, 302, 202, kBlack);  // the corner is cut away
    expectColor(*shot, 400, 202, kGreen);
    expectColor(*shot, 302, 300, kGreen);
    expectColor(*shot, 400, 300, kGreen);
}

TEST_F(RenderTest, TextShowsInkAlignedAndWrappedInItsRect) {
    ui::Text* left = nullptr;
    ui::Text* right = nullptr;
    ui::Text* wrapped = nullptr;
    build([&](Scene& s, Object* canvas) {
        auto text = [&](const char* name, float y, float h, ui::TextAlign align, bool wrap) {
            auto* t = box(s, name, canvas, 100, y, 400, h)->addComponent<ui::Text>();
            t->text = "Bulbasaur Ivysaur Venusaur";
            t->fontSize = 30;
            t->color = Color::white();
            t->alignment = align;
            t->wrap = wrap;
            return t;
        };
        // Left and right lie in separate bands of rows, so that inkSpan can measure one without
        // the other.
        left = text("Left", 100, 60, ui::TextAlign::Left, false);
        right = text("Right", 200, 60, ui::TextAlign::Right, false);
        wrapped = text("Wrapped", 400, 300, ui::TextAlign::TopLeft, true);
        wrapped->text = "Bulbasaur Ivysaur Venusaur Charmander Charmeleon Charizard";
    });
    auto shot = draw();
    // Three texts are on the canvas, and each of them has to be drawn.
    EXPECT_GT(renderer_->lastFrame().texts, 2);
    const auto leftInk = shot->inkSpan(100, 160, kBlack);
    const auto rightInk = shot->inkSpan(200, 260, kBlack);
    ASSERT_GE(leftInk.first, 0);
    ASSERT_GE(rightInk.first, 0);
    // A glyph may start a little inside its box, so a few pixels of room are allowed on this side
    // and on the right.
    EXPECT_LT(leftInk.first, 106);
    EXPECT_GT(rightInk.second, 493);
    EXPECT_LE(rightInk.second, 500);
    // Unwrapped lines are wider than the rect here; the wrapped one keeps inside it and
    // takes more than one line.
    const auto wrapInk = shot->inkSpan(400, 700, kBlack);
    EXPECT_GE(wrapInk.first, 100);
    EXPECT_LE(wrapInk.second, 500);
    int rowsWithInk = 0;
    // The comparison adds 1 for each row that holds ink. Counting rows shows the wrapping without
    // tying the test to exact line positions.
    for (int y = 400; y < 700; ++y) rowsWithInk += shot->countUnlike(100, y, 500, y + 1, kBlack) > 0;
    EXPECT_GT(rowsWithInk, 60);  // two or more lines of about 30 units
    // The box of the wrapped text ends at 700, and nothing may run out below it.
    EXPECT_EQ(shot->countUnlike(0, 700, 720, 1280, kBlack), 0);
}

// The pixels of two boxes of the same size, one dy below the other, are the same.
bool samePixels(const Shot& s, int x0, int y0, int w, int h, int dy) {
    // The colours must match exactly; alpha is not compared. The caller sees to it that the lower
    // box, dy further down, is still inside the picture.
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const Rgba a = s.at(x, y), b = s.at(x, y + dy);
            if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
        }
    return true;
}

// Each character comes from the first face of the chain that has it (DejaVu Sans, then
// Noto Sans CJK); one that no face has, as most emoji, is left out, never drawn as a box.
TEST_F(RenderTest, CharactersNoFaceHasAreLeftOutAndCjkOnesDrawFromTheNextFace) {
    // The tests need the measuring methods of TextCache itself, so the installed font object is
    // cast to that type.
    auto* installed = dynamic_cast<TextCache*>(render::fonts());
    ASSERT_NE(installed, nullptr) << "the renderer's text cache measures";
    TextCache& fonts = *installed;
    const std::string emoji = "\xF0\x9F\x94\xA5";  // U+1F525, in none of the faces
    EXPECT_EQ(fonts.width(emoji, 30, false), 0);
    EXPECT_EQ(fonts.width("A" + emoji + "B", 30, false), fonts.width("AB", 30, false));
    // fit answers in bytes, not characters: one for A, four for the emoji and one for B make 6.
    EXPECT_EQ(fonts.fit("A" + emoji + "B", 30, false, 1000), 6u) << "all of it fits, the emoji taking no room";
    for (const char* cjk : {"\xE6\xBC\xA2", "\xE3\x83\x94", "\xED\x94\xBC"}) {  // 漢 ピ 피
        const int one = fonts.width(cjk, 30, false);
        EXPECT_GT(one, 20) << cjk << ": an ideograph, kana or hangul is about a square wide";
        EXPECT_LE(one, 31) << cjk;
        // Two of the same character take exactly twice the room of one, so nothing is squeezed or
        // added between them.
        EXPECT_EQ(fonts.width(std::string(cjk) + cjk, 30, true), 2 * fonts.width(cjk, 30, true)) << cjk;
    }
    const std::string mixed = "Pika \xE3\x83\x94\xE3\x82\xAB";  // Pika ピカ
    // The part in each face is measured by itself, and the widths add up with no adjustment where
    // the faces meet.
    EXPECT_EQ(fonts.width(mixed, 30, false),
              fonts.width("Pika ", 30, false) + fonts.width("\xE3\x83\x94\xE3\x82\xAB", 30, false));
    // Given exactly the width of a prefix, fit returns that prefix: five bytes for "Pika " and
    // three for the first kana, 8 in all. It does not stop in the middle of a character.
    EXPECT_EQ(fonts.fit(mixed, 30, false, fonts.width("Pika \xE3\x83\x94", 30, false)),
              std::string("Pika \xE3\x83\x94").size());

    build([&](Scene& s, Object* canvas) {
        // The boxes are 80 high and stand 100 apart, so a distance of 100 in samePixels compares a
        // line with the one below it.
        auto text = [&](const char* name, float y, const std::string& t) {
            auto* c = box(s, name, canvas, 0, y, 720, 80)->addComponent<ui::Text>();
            c->text = t;
            c->fontSize = 40;
            c->color = Color::white();
            c->alignment = ui::TextAlign::Left;
        };
        text("Kan", 0, "\xE6\xBC\xA2");   // 漢
        text("Ji", 100, "\xE5\xAD\x97");  // 字
        text("AB", 200, "AB");
        text("AEmojiB", 300, "A" + emoji + "B");
        text("Mixed", 400, mixed);
        text("Latin", 500, "Pika ");
        text("Smile", 600, "\xF0\x9F\x98\x80");  // U+1F600
        text("Heart", 700, "\xE2\x9D\xA4");      // U+2764
    });
    auto shot = draw();
    EXPECT_GT(shot->countUnlike(0, 0, 80, 80, kBlack), 100) << "the ideograph draws";
    // A placeholder box would be the same picture for both characters.
    EXPECT_FALSE(samePixels(*shot, 0, 0, 80, 80, 100)) << "two ideographs are two glyphs, not one box twice";
    // The emoji draws nothing (the letters are drawn apart, so their kerning may move B by a pixel).
    const auto ab = shot->inkSpan(200, 280, kBlack), aEmojiB = shot->inkSpan(300, 380, kBlack);
    EXPECT_EQ(aEmojiB.first, ab.first);
    EXPECT_NEAR(aEmojiB.second, ab.second, 1) << "the emoji draws nothing";
    // Equal amounts of ink show that nothing was drawn where the emoji stands. The margin covers
    // the slight shift of the letters.
    EXPECT_NEAR(shot->countUnlike(0, 300, 720, 380, kBlack), shot->countUnlike(0, 200, 720, 280, kBlack), 20);
    EXPECT_GT(shot->countUnlike(0, 600, 720, 680, kBlack), 100) << "one DejaVu Sans has draws from it";
    // The characters at 600 and 700 must differ from each other, which two placeholder boxes would
    // not.
    EXPECT_FALSE(samePixels(*shot, 0, 600, 80, 80, 100)) << "as a glyph of its own";
    // The Latin part of the mixed line is drawn as it is alone, on the same baseline.
    const int latinRight = shot->inkSpan(500, 580, kBlack).second;
    ASSERT_GT(latinRight, 0);
    EXPECT_TRUE(samePixels(*shot, 0, 400, latinRight + 1, 80, 100));
    // The Latin letters end at latinRight, so ink to the right of it must come from the kana.
    EXPECT_GT(shot->countUnlike(latinRight + 1, 400, 720, 480, kBlack), 200) << "and the kana after it";
    EXPECT_EQ(shot->countUnlike(latinRight + 1, 480, 720, 500, kBlack), 0) << "within the line";
}

TEST_F(RenderTest, SoftHyphensDrawAsNothingOrAsTheHyphenOfTheLineBreakingThere) {
    // U+00AD, the soft hyphen, takes two bytes in UTF-8.
    const std::string shy = "\xC2\xAD";
    struct Pair {
        const char* what;
        std::string withSoftHyphens, asDrawn;
        float width;
    };
    // The second box holds "pleas-" but not "pleasant.".
    const float narrow = static_cast<float>(ui::fontMetrics().width("pleas-", 36, false) + 4);
    // Measured with the same font size as the labels below. Four extra units let the hyphen fit on
    // the first line but not the rest of the word.
    const Pair pairs[] = {
        {"inside a line", "It be" + shy + "comes pleas" + shy + " ant.", "It becomes pleasant.", 600},
        {"at a break", "pleas" + shy + "ant.", "pleas-\nant.", narrow},
    };
    build([&](Scene& s, Object* canvas) {
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) {
                // Each pair stands 200 apart, with the soft hyphens above and the plain spelling
                // below. The pairs themselves start at 100 and 500.
                auto* t = box(s, "T", canvas, 40, 100 + i * 400.0f + k * 200.0f, pairs[i].width, 160)->addComponent<ui::Text>();
                t->text = k == 0 ? pairs[i].withSoftHyphens : pairs[i].asDrawn;
                t->fontSize = 36;
                // With the smallest size equal to the normal one, the text can't shrink to fit the
                // narrow box and has to break.
                t->minFontSize = 36;
                t->color = Color::white();
                t->alignment = ui::TextAlign::TopLeft;
            }
    });
    auto shot = draw();
    for (int i = 0; i < 2; ++i) {
        const int top = 100 + i * 400;
        // Two empty boxes would also be equal, so ink is required before they are compared.
        EXPECT_GT(shot->countUnlike(40, top, 680, top + 160, kBlack), 100) << pairs[i].what;
        EXPECT_TRUE(samePixels(*shot, 40, top, 640, 160, 200)) << pairs[i].what;
    }
}

TEST_F(RenderTest, LongLabelsShrinkToFitThenEndInAnEllipsisAndStayInTheirBox) {
    ui::Text* shrunk = nullptr;
    ui::Text* cut = nullptr;
    build([&](Scene& s, Object* canvas) {
        // Both labels have the same text and differ in the width of their box: one can be saved by
        // shrinking, the other can't.
        auto label = [&](float y, float w) {
            auto* t = box(s, "Label", canvas, 100, y, w, 60)->addComponent<ui::Text>();
            t->text = "zygarde-10-power-construct";
            t->fontSize = 50;
            t->bold = true;
            // Without wrapping, a label that is too wide can only get smaller or be cut.
            t->wrap = false;
            t->color = Color::white();
            return t;
        };
        shrunk = label(100, 470);
        cut = label(300, 200);
    });
    auto shot = draw();
    const ui::TextLayout& a = shrunk->layout();
    // Smaller than the 50 asked for but not below the floor of 18, so this label shows in full and
    // needs no ellipsis.
    EXPECT_LT(a.pixelSize, 50);
    EXPECT_GE(a.pixelSize, 18);
    EXPECT_FALSE(a.ellipsis);
    EXPECT_FALSE(a.overflow);
    const ui::TextLayout& b = cut->layout();
    // Shrinking ends at 18. The text is still wider than 200 there, so it is cut and marked with
    // an ellipsis, which does not count as overflow.
    EXPECT_EQ(b.pixelSize, 18) << "the readable floor";
    EXPECT_TRUE(b.ellipsis);
    EXPECT_FALSE(b.overflow);
    // All ink lies inside the boxes.
    for (int top : {100, 300}) {
        // The width that belongs to the label in this band, as set up above.
        const int w = top == 100 ? 470 : 200;
        EXPECT_GT(shot->countUnlike(100, top, 100 + w, top + 60, kBlack), 100);
        EXPECT_EQ(shot->countUnlike(0, top, 100, top + 60, kBlack), 0);
        EXPECT_EQ(shot->countUnlike(100 + w, top, 720, top + 60, kBlack), 0);
    }
    // The block drawn is the block laid out.
    const auto ink = shot->inkSpan(100, 160, kBlack);
    // The rectangle the layout reports is compared with the ink itself. Glyph edges don't quite
    // reach the block's sides, hence the margin of 3.
    const Rect drawn = shrunk->drawnRect();
    EXPECT_NEAR(ink.first, drawn.x, 3);
    EXPECT_NEAR(ink.second, drawn.x + drawn.w, 3);
}

TEST_F(RenderTest, HugeTextsDrawOnlyWhatFitsTheirBoxAndSayOnceThatTheyWereCut) {
    // Grows to 10 MB: the sentence is 32 bytes long, so the loop stops after 327,680 copies.
    std::string words;
    while (words.size() < (10u << 20)) words += "A flavour text that never ends. ";
    // The three cases differ in what can stop the text: many words, a single word with no place to
    // break, and one line that may not wrap.
    struct Case {
        const char* what;
        std::string text;
        bool wrap;
        float h;
    };
    const Case cases[] = {
        {"a 10 MB flavour text", words, true, 124},
        {"a 1 MB effect without a blank", std::string(1u << 20, 'e'), true, 400},
        {"a 64 KB name", std::string(64u << 10, 'n'), false, 60},
    };
    std::vector<ui::Text*> texts;
    build([&](Scene& s, Object* canvas) {
        for (int i = 0; i < 3; ++i) {
            // The boxes start at 40, 460 and 880, which leaves black rows below each of them to
            // look for stray ink.
            auto* t = box(s, cases[i].what, canvas, 40, 40 + i * 420.0f, 640, cases[i].h)->addComponent<ui::Text>();
            t->text = cases[i].text;
            t->wrap = cases[i].wrap;
            t->fontSize = 25;
            t->color = Color::white();
            t->alignment = ui::TextAlign::TopLeft;
            texts.push_back(t);
        }
    });
    // With draw() each text is drawn four times. A message per frame would give 12 lines instead
    // of 3.
    for (int frame = 0; frame < 3; ++frame) ui::drawFrame(*renderer_);
    auto shot = draw();
    int cutLines = 0;
    for (const auto& line : log::lines()) cutLines += line.text.find("is drawn from its first") != std::string::npos;
    EXPECT_EQ(cutLines, 3) << "one line per text, not one per frame";
    for (int i = 0; i < 3; ++i) {
        const ui::TextLayout& l = texts[i]->layout();
        EXPECT_TRUE(l.ellipsis) << cases[i].what;
        EXPECT_FALSE(l.overflow) << cases[i].what;
        EXPECT_LE(l.height, cases[i].h) << cases[i].what;
        // The layout keeps just the part that is shown, however long the text is.
        EXPECT_LT(l.shown.size(), 2000u) << cases[i].what;
        const int top = 40 + i * 420;
        EXPECT_GT(shot->countUnlike(40, top, 680, top + static_cast<int>(cases[i].h), kBlack), 100) << cases[i].what;
        // Looks from the foot of the box to the top of the next one. For the last box that would
        // be row 1300, so it is limited to the canvas height of 1280.
        EXPECT_EQ(shot->countUnlike(0, top + static_cast<int>(cases[i].h), 720, std::min(top + 420, 1280), kBlack), 0)
            << cases[i].what;
    }
}

TEST_F(RenderTest, FitOpaqueFillsThePlaceWithThePicturesOpaquePartCentred) {
    // The opaque part sets the scale. For 3 x 2 the largest whole scale that fits is 33, which
    // gives 99 x 66 and leaves 17 rows above: 117 to 182. For 60 x 20 the scale is 100 / 60, so it
    // is 100 wide and about 33 high, from 133 to 166. The smooth 3 x 2 is drawn 33.3 times as
    // large.
    struct Case {
        const char* what;
        SpritePtr sprite;
        // The rows are given for a place whose top is at 100; the checks shift them for the other
        // cases.
        int x0, x1, y0, y1;  // the drawn white, inclusive
    };
    // Each in a 100 x 100 place at (100, top).
    const Case cases[] = {
        // 3 x 2 at the foot of 10 x 10 (box art's small figure): 33 times, not the 10 of the whole.
        {"whole scale", bordered(10, 10, 4, 8, 3, 2), 101, 199, 117, 182},
        // 60 x 20: the whole 1 would give up 40 %, so it fills the width.
        {"fit when whole loses much", bordered(64, 64, 2, 40, 60, 20), 100, 199, 133, 166},
        // Smooth pictures are not held to whole scales.
        {"smooth", bordered(10, 10, 0, 0, 3, 2, false), 100, 199, 117, 183},
    };
    build([&](Scene& s, Object* canvas) {
        for (int i = 0; i < 3; ++i) {
            auto* im = box(s, cases[i].what, canvas, 100, 100 + i * 150.0f, 100, 100)->addComponent<ui::Image>();
            im->sprite = cases[i].sprite;
            im->fitOpaque = true;
        }
        auto* empty = box(s, "Empty", canvas, 100, 550, 100, 100)->addComponent<ui::Image>();
        // This picture is wholly transparent, so there is no opaque part to fit.
        empty->sprite = bordered(8, 8, 0, 0, 0, 0);
        empty->fitOpaque = true;
    });
    auto shot = draw();
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const int top = 100 + i * 150;
        const auto across = shot->inkSpan(top, top + 100, kBlack);
        EXPECT_NEAR(across.first, c.x0, 1) << c.what;
        EXPECT_NEAR(across.second, c.x1, 1) << c.what;
        // The same search as inkSpan but by rows, since that one gives columns only.
        int y0 = -1, y1 = -1;
        for (int y = top; y < top + 100; ++y)
            if (shot->countUnlike(100, y, 200, y + 1, kBlack) > 0) {
                if (y0 < 0) y0 = y;
                y1 = y;
            }
        // The second place starts at 250, so the expected 133 becomes 283 there.
        EXPECT_NEAR(y0, top + c.y0 - 100, 1) << c.what;
        EXPECT_NEAR(y1, top + c.y1 - 100, 1) << c.what;
    }
    EXPECT_EQ(shot->countUnlike(0, 540, 720, 1280, kBlack), 0);  // nothing opaque: nothing drawn
}

TEST_F(RenderTest, ACaretFollowsTheTextAndControlCharactersShowAsBlanks) {
    build([](Scene& s, Object* canvas) {
        auto text = [&](const char* name, float y, const char* content, bool caret) {
            auto* t = box(s, name, canvas, 100, y, 500, 60)->addComponent<ui::Text>();
            t->text = content;
            t->fontSize = 30;
            t->color = Color::white();
            t->alignment = ui::TextAlign::Left;
            t->wrap = false;
            t->caret = caret;
        };
        text("Plain", 100, "ab", false);
        text("Caret", 200, "ab", true);
        text("EmptyCaret", 300, "", true);
        text("Blank", 400, "a b", false);
        // The escape is \f alone, and the b after it is an ordinary letter. The text therefore has
        // three characters, like the one above it.
        text("FormFeed", 500, "a\fb", false);
    });
    auto shot = draw();
    const auto plain = shot->inkSpan(100, 160, kBlack);
    const auto caret = shot->inkSpan(200, 260, kBlack);
    // The caret is added after the text and must not push it aside.
    EXPECT_EQ(caret.first, plain.first);
    // The ink ends further right than without a caret, by more than a rounding difference.
    EXPECT_GT(caret.second, plain.second + 2);
    EXPECT_GT(shot->countUnlike(90, 300, 200, 360, kBlack), 20);  // an empty field's caret still shows
    // A form feed draws as the blank it stands for, not as a missing-glyph box.
    EXPECT_EQ(shot->countUnlike(0, 500, 720, 560, kBlack), shot->countUnlike(0, 400, 720, 460, kBlack));
}

TEST_F(RenderTest, MasksClipChildrenAndNestedMasksIntersect) {
    build([](Scene& s, Object* canvas) {
        // Covers 100 to 400 both ways. The children's positions are relative to it, so the big red
        // image runs from 0 to 600 on the canvas.
        Object* outer = box(s, "Outer", canvas, 100, 100, 300, 300);
        imageOn(outer, {0, 0, 1, 1});
        outer->addComponent<ui::Mask>();
        // Far bigger than the mask: only the mask's part shows.
        imageOn(box(s, "Big", outer, -100, -100, 600, 600), {1, 0, 0, 1});
        // A mask that hides its own graphic still clips; with the outer one, the part
        // both cover shows.
        Object* inner = box(s, "Inner", outer, 200, 200, 300, 300);
        // Inner starts at 300 on the canvas. If its own graphic were shown, white would appear
        // next to the green.
        imageOn(inner, {1, 1, 1, 1});
        inner->addComponent<ui::Mask>()->showMaskGraphic = false;
        // Runs from 250 to 650 on the canvas, past the inner mask on all four sides, so what can
        // be seen of it is decided by the masks.
        imageOn(box(s, "Green", inner, -50, -50, 400, 400), {0, 1, 0, 1});
    });
    auto shot = draw();
    expectColor(*shot, 99, 150, kBlack);
    // Red lies over the mask's own blue graphic, so no blue is left in the corner.
    expectColor(*shot, 101, 101, kRed);
    expectColor(*shot, 398, 280, kRed);
    expectColor(*shot, 401, 150, kBlack);
    expectColor(*shot, 150, 401, kBlack);
    // Inner covers 300..600 but the outer mask ends at 400: green in 300..400 only.
    expectColor(*shot, 302, 302, kGreen);
    expectColor(*shot, 398, 398, kGreen);
    expectColor(*shot, 420, 320, kBlack);
    expectColor(*shot, 320, 420, kBlack);
    // The children reach 600 and 650, but nothing may show to the right of the outer mask or below
    // it.
    EXPECT_EQ(shot->countUnlike(400, 0, 720, 1280, kBlack), 0);
    EXPECT_EQ(shot->countUnlike(0, 400, 720, 1280, kBlack), 0);
}

TEST_F(RenderTest, AListMadeByHandIsDrawnInOrderInsideItsClips) {
    // No scene at all: the renderer draws primitives.
    DrawList list;
    // The reference points into the command vector, and the next add may move its elements. Use it
    // before adding another command.
    const auto add = [&](DrawKind kind, Rect r, Color c = {}) -> DrawCommand& {
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = kind;
        cmd.rect = r;
        cmd.color = c;
        return cmd;
    };
    add(DrawKind::Rect, {0, 0, 720, 200}, {1, 0, 0, 1});
    // Lets through columns 100 to 300 only.
    add(DrawKind::PushClip, {100, 0, 200, 1280});
    add(DrawKind::Rect, {0, 100, 720, 200}, {0, 1, 0, 1});
    // Rows 250 to 300 over the full width. Together with the clip around it this leaves 100 to 300
    // across and 250 to 300 down for the blue that follows.
    add(DrawKind::PushClip, {0, 250, 720, 50});  // and within the one around it
    add(DrawKind::Rect, {0, 0, 720, 1280}, {0, 0, 1, 1});
    // Two clips were pushed, so two are popped. Without that the shape and the text below would be
    // cut off by them.
    add(DrawKind::PopClip, {});
    add(DrawKind::PopClip, {});
    add(DrawKind::RoundedRect, {400, 400, 200, 200}, {1, 1, 1, 1}).radius = 50;
    DrawCommand& text = add(DrawKind::Text, {0, 700, 720, 100}, {1, 1, 1, 1});
    text.text = "Drawn";
    text.pixelSize = 40;
    // The list goes straight to the renderer, past the ui functions that the scene tests use.
    renderer_->drawFrame(list);
    ASSERT_TRUE(renderer_->saveScreenshot(file_));
    Shot shot(file_);
    ASSERT_TRUE(shot.ok());
    expectColor(shot, 50, 50, kRed);
    expectColor(shot, 50, 150, kRed);  // the green one is cut to its clip
    expectColor(shot, 150, 150, kGreen);
    expectColor(shot, 350, 150, kRed);
    expectColor(shot, 150, 275, kBlue);  // blue within both clips only
    expectColor(shot, 150, 240, kGreen);
    // Inside the rows of the inner clip but outside the columns of the outer one. Red ends at row
    // 200, so the background shows.
    expectColor(shot, 350, 275, kBlack);
    expectColor(shot, 150, 400, kBlack);
    expectColor(shot, 402, 402, kBlack);  // the corner is cut away
    expectColor(shot, 500, 500, kWhite);
    EXPECT_GT(shot.countUnlike(200, 700, 520, 800, kBlack), 50);
    // Three rectangles and the rounded one. Clip commands are not counted, and the text has its
    // own counter.
    EXPECT_EQ(renderer_->lastFrame().images, 4);
    EXPECT_EQ(renderer_->lastFrame().texts, 1);
}

TEST_F(RenderTest, RoundedPanelsAtFractionalPlacesAreWholeWithoutSeams) {
    build([](Scene& s, Object* canvas) {
        // Runs from 100.6 to 400.9 across and from 200.6 to 400.8 down, so no edge falls on a
        // whole pixel.
        imageOn(box(s, "Panel", canvas, 100.6f, 200.6f, 300.3f, 200.2f), {0, 1, 0, 1})->cornerRadius = 12.5f;
        // A pill of an odd height, half transparent: no row is blended twice.
        imageOn(box(s, "Pill", canvas, 100.4f, 600.4f, 300.5f, 25), {1, 1, 1, 0.5f})->cornerRadius = 12.5f;
    });
    auto shot = draw();
    // This area and the next form a cross that leaves out the four corners. The rows start below
    // the arcs, which end at 213.1, and the columns stop just short of the soft edges.
    EXPECT_EQ(shot->countUnlike(102, 215, 400, 386, kGreen), 0);
    EXPECT_EQ(shot->countUnlike(115, 202, 387, 400, kGreen), 0);
    // White at half strength over black gives 128. A row blended twice would give about 191, far
    // beyond the tolerance of 2.
    EXPECT_EQ(shot->countUnlike(116, 601, 386, 625, {128, 128, 128, 255}, 2), 0);
    // The arcs of both ends meet around the middle, where the pill is widest, so nearly the full
    // width can be checked.
    EXPECT_EQ(shot->countUnlike(103, 612, 398, 614, {128, 128, 128, 255}, 2), 0);
}

TEST_F(RenderTest, GroupAlphaMultipliesTheSubtreeAndHiddenThingsDrawNothing) {
    Object* inactive = nullptr;
    build([&](Scene& s, Object* canvas) {
        Object* group = box(s, "Group", canvas, 0, 0, 720, 640);
        // Half of white over black gives 128.
        group->addComponent<ui::CanvasGroup>()->setAlpha(0.5f);
        imageOn(box(s, "Half", group, 0, 0, 300, 100), {1, 1, 1, 1});
        Object* nested = box(s, "Nested", group, 0, 200, 720, 200);
        // The group around it already halves the alpha, so a quarter is left: 64. The faint image
        // gets the same 64 from its own alpha of 0.5.
        nested->addComponent<ui::CanvasGroup>()->setAlpha(0.5f);
        imageOn(box(s, "Quarter", nested, 0, 0, 300, 100), {1, 1, 1, 1});
        // The image's own alpha multiplies too.
        imageOn(box(s, "Faint", group, 400, 0, 300, 100), {1, 1, 1, 0.5f});
        Object* gone = box(s, "Gone", canvas, 0, 700, 720, 200);
        // At alpha 0 the whole subtree is left out and does not appear in the image count.
        gone->addComponent<ui::CanvasGroup>()->setAlpha(0);
        imageOn(box(s, "Invisible", gone, 0, 0, 300, 100), {1, 1, 1, 1});
        inactive = box(s, "Inactive", canvas, 0, 1000, 720, 200);
        imageOn(inactive, {1, 1, 1, 1});
        imageOn(box(s, "UnderInactive", inactive, 0, 0, 300, 100), {1, 0, 0, 1});
        inactive->setActive(false);
        // Outside the canvas: culled, not drawn.
        imageOn(box(s, "Outside", canvas, 800, 0, 100, 100), {1, 1, 1, 1});
    });
    auto shot = draw();
    expectColor(*shot, 150, 50, {128, 128, 128, 255}, 3);
    expectColor(*shot, 150, 250, {64, 64, 64, 255}, 3);
    expectColor(*shot, 550, 50, {64, 64, 64, 255}, 3);
    // With no tolerance, even a trace of the hidden boxes would be counted.
    EXPECT_EQ(shot->countUnlike(0, 640, 720, 1280, kBlack, 0), 0);
    // The half, the quarter and the faint image. Hidden and inactive ones count neither as drawn
    // nor as culled; the one outside the canvas is the single culled image.
    EXPECT_EQ(renderer_->lastFrame().images, 3);
    EXPECT_EQ(renderer_->lastFrame().culled, 1);

    inactive->setActive(true);
    // No world frame runs in between: the change of active state has to show in the very next
    // drawing.
    shot = draw();
    expectColor(*shot, 500, 1100, kWhite);
    expectColor(*shot, 100, 1050, kRed);
}

TEST_F(RenderTest, HigherSortOrderCanvasesDrawOnTop) {
    build([](Scene& s, Object* canvas) {
        // The overlay is created before the later canvas, so creation order alone would put red
        // over green. The sort order of 5 has to win.
        Object* overlay = ui::createCanvas(s, "Overlay", 5);
        imageOn(box(s, "Top", overlay, 0, 0, 200, 200), {0, 1, 0, 1});
        Object* later = ui::createCanvas(s, "Later", 0);
        imageOn(box(s, "Below", later, 0, 0, 400, 400), {1, 0, 0, 1});
        // Within a canvas, later siblings are drawn over earlier ones.
        imageOn(box(s, "First", canvas, 500, 500, 100, 100), {1, 0, 0, 1});
        imageOn(box(s, "Second", canvas, 550, 500, 100, 100), {0, 0, 1, 1});
    });
    auto shot = draw();
    // Both canvases cover this point.
    expectColor(*shot, 100, 100, kGreen);
    expectColor(*shot, 300, 300, kRed);
    expectColor(*shot, 520, 550, kRed);
    // The two boxes overlap from 550 to 600, and this point lies in the overlap.
    expectColor(*shot, 570, 550, kBlue);
}

TEST_F(RenderTest, TurnsSpinAboutTheZAxisAndForeshortenAboutXAndY) {
    build([](Scene& s, Object* canvas) {
        Object* spun = box(s, "Spun", canvas, 100, 200, 200, 40);  // centre 200, 220
        // With the pivot in the middle, localPosition means the centre. It is therefore set again
        // below, or the box would move by half its size.
        spun->transform().pivot = {0.5f, 0.5f};
        spun->transform().localPosition = {200, 220, 0};
        // A quarter turn swaps the sides: the bar now covers 180 to 220 across and 120 to 320
        // down.
        spun->transform().localEulerAngles = {0, 0, 90};
        imageOn(spun, {1, 0, 0, 1});
        Object* turned = box(s, "Turned", canvas, 400, 200, 200, 100);
        turned->transform().pivot = {0.5f, 0.5f};
        turned->transform().localPosition = {500, 250, 0};
        // Half of 200 about the centre at 500 gives 450 to 550, and the checks lie on both sides
        // of these edges.
        turned->transform().localEulerAngles = {0, 60, 0};  // cos 60 = 0.5: 100 wide
        imageOn(turned, {0, 1, 0, 1});
    });
    auto shot = draw();
    // A 200 x 40 bar standing upright about its centre.
    expectColor(*shot, 200, 130, kRed);
    expectColor(*shot, 200, 310, kRed);
    // An unturned bar would cover this point.
    expectColor(*shot, 150, 220, kBlack);
    expectColor(*shot, 260, 220, kBlack);
    expectColor(*shot, 455, 250, kGreen);
    expectColor(*shot, 545, 250, kGreen);
    expectColor(*shot, 440, 250, kBlack);
    expectColor(*shot, 560, 250, kBlack);
}

TEST_F(RenderTest, DissolveCutsAwayTheLowNoiseAndDrawsTheEdge) {
    ui::Dissolve* dissolve = nullptr;
    build([&](Scene& s, Object* canvas) {
        Object* o = box(s, "Logo", canvas, 0, 0, 256, 256);
        // The picture and its box have the same size, so one picture pixel falls on one screen
        // pixel and the noise can be compared point by point.
        o->addComponent<ui::Image>()->sprite = plainSprite(256, 256, kWhite);
        dissolve = o->addComponent<ui::Dissolve>();
        dissolve->edgeColor = {1, 0, 0, 1};
    });
    // Sets the three counters anew on each call. A pixel of some in-between colour falls into none
    // of them, so the sum can be less than the whole.
    auto countKinds = [](const Shot& shot, int& white, int& red, int& black) {
        white = red = black = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const Rgba p = shot.at(x, y);
                if (p.r > 200 && p.g > 200) ++white;
                else if (p.r > 200) ++red;
                else if (p.r < 50 && p.g < 50 && p.b < 50) ++black;
            }
    };
    int white, red, black;
    countKinds(*draw(), white, red, black);
    // Before progress is set, nothing has been cut away.
    EXPECT_EQ(white, 256 * 256);

    dissolve->progress = 0.5f;
    auto shot = draw();
    countKinds(*shot, white, red, black);
    // Each pixel as the noise decides.
    int expectWhite = 0, expectRed = 0, expectBlack = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Asks for the noise at the pixel's centre. The vertical coordinate is turned round
            // because rows count downwards while the noise counts from the bottom. Class 0 is cut
            // away, 1 is kept and the rest is edge.
            const int k = dissolveClass((x + 0.5f) / 256, 1 - (y + 0.5f) / 256, 0.5f);
            (k == 0 ? expectBlack : k == 1 ? expectWhite : expectRed)++;
        }
    // Black and edge must both be present in real numbers, or the comparison below would prove
    // little.
    EXPECT_GT(expectBlack, 1000);
    EXPECT_GT(expectRed, 100);
    // One percent of the pixels, 655, may fall otherwise, for example through rounding.
    EXPECT_NEAR(white, expectWhite, 256 * 256 / 100);
    EXPECT_NEAR(red, expectRed, 256 * 256 / 100);
    EXPECT_NEAR(black, expectBlack, 256 * 256 / 100);

    // At full progress neither picture nor edge is left.
    dissolve->progress = 1;
    countKinds(*draw(), white, red, black);
    EXPECT_EQ(black, 256 * 256);
}

TEST_F(RenderTest, TextTexturesAreReusedAndFreedWhenUnused) {
    ui::Text* label = nullptr;
    build([&](Scene& s, Object* canvas) {
        label = box(s, "Label", canvas, 0, 0, 720, 100)->addComponent<ui::Text>();
        label->text = "Pikachu";
        label->color = Color::white();
    });
    ui::drawFrame(*renderer_);
    // The first drawing has to render the text into a texture; the second finds it ready.
    EXPECT_EQ(renderer_->lastFrame().textRenders, 1);
    ui::drawFrame(*renderer_);
    EXPECT_EQ(renderer_->lastFrame().textRenders, 0);
    // A fade reuses the texture; another colour or text is another one.
    label->color = {1, 1, 1, 0.5f};
    ui::drawFrame(*renderer_);
    // Alpha is not part of what tells one texture from another.
    EXPECT_EQ(renderer_->lastFrame().textRenders, 0);
    label->color = {1, 0, 0, 1};
    ui::drawFrame(*renderer_);
    // The same word in red needs a texture of its own.
    EXPECT_EQ(renderer_->lastFrame().textRenders, 1);
    label->text = "Raichu";
    ui::drawFrame(*renderer_);
    EXPECT_EQ(renderer_->lastFrame().textRenders, 1);
    // White Pikachu, red Pikachu and red Raichu. The two no longer shown are still kept at this
    // point.
    EXPECT_EQ(renderer_->lastFrame().textCacheSize, 3);
    // After this many frames the unused two are gone, while the one drawn each time stays.
    for (int i = 0; i < 200; ++i) ui::drawFrame(*renderer_);
    EXPECT_EQ(renderer_->lastFrame().textCacheSize, 1);
    auto shot = draw();
    EXPECT_GT(shot->countUnlike(0, 0, 720, 100, kBlack), 50);
    int notRed = 0;
    // White ink, as from the first texture, would have high green and blue values; red ink has
    // neither.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 720; ++x) notRed += shot->at(x, y).g > 10 || shot->at(x, y).b > 10;
    EXPECT_EQ(notRed, 0) << "the ink is red";
}

// A long headless run draws only for screenshots: frames run without drawing still free
// what is unused, and the textures kept stay under their byte budget however many new
// texts a run shows.
TEST_F(RenderTest, TextTexturesAreFreedByFramesRunAndKeptUnderTheirBudget) {
    ui::Text* label = nullptr;
    build([&](Scene& s, Object* canvas) {
        label = box(s, "Label", canvas, 0, 0, 720, 1280)->addComponent<ui::Text>();
        label->color = Color::white();
        label->fontSize = 48;
    });
    label->text = "Pikachu";
    ui::drawFrame(*renderer_);
    // Nothing is drawn here, yet these frames must age the texture just as drawn ones do.
    for (int i = 0; i < 200; ++i) renderer_->skipFrame();
    label->text = "Raichu";
    ui::drawFrame(*renderer_);
    // Only the new text is left; the old one was freed by the skipped frames.
    EXPECT_EQ(renderer_->lastFrame().textCacheSize, 1);

    std::string page;
    for (int w = 0; w < 400; ++w) page += "word ";
    std::size_t most = 0;
    for (int i = 0; i < 24; ++i) {  // each a texture of a few MB, all within the unused-frames window
        // The number in front makes each text a new one, so no texture can be reused.
        label->text = std::to_string(i) + " " + page;
        ui::drawFrame(*renderer_);
        // The largest size over all the frames is kept, so a short excess in the middle of the run
        // is noticed too.
        most = std::max(most, renderer_->lastFrame().textCacheBytes);
        EXPECT_EQ(renderer_->lastFrame().textRenders, 1);
    }
    // Proves that the run came near the limit. Had the textures been small, staying under the
    // budget would mean nothing.
    EXPECT_GT(most, render::TextCache::kBudgetBytes / 2);
    EXPECT_LE(most, render::TextCache::kBudgetBytes);
    auto shot = draw();
    EXPECT_GT(shot->countUnlike(0, 0, 720, 200, kBlack), 50) << "the text drawn last is there";
}

// A picture from a file that has not been drawn for a while gives its texture and pixels
// back (a long run sees every monster once and keeps none of them), and is decoded again
// when it shows again.
TEST_F(RenderTest, PicturesFromFilesNotDrawnForAWhileGiveTheirPixelsBack) {
    // Turns the screenshot's path into a folder name beside it, so the files stay inside the
    // scratch folder.
    const fs::path root = fs::path(file_).replace_extension("");
    fs::create_directories(root / "Sprites");
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (root / "Sprites/red.png").c_str()), 0);
    SDL_FreeSurface(red);
    // The root has to be set before loading, since the sprite's name is looked up below it.
    resources::setRoot(root);
    SpritePtr picture = resources::loadSprite("Sprites/red");
    ASSERT_NE(picture, nullptr);
    ui::Image* image = nullptr;
    build([&](Scene& s, Object* canvas) { image = imageOn(box(s, "Picture", canvas, 0, 0, 720, 720), Color::white()); });
    // The test keeps a pointer of its own, so the sprite outlives its pixels and can be asked
    // about them later.
    image->sprite = picture;
    expectColor(*draw(), 360, 360, kRed);
    EXPECT_TRUE(picture->picture->surface.decoded());
    for (int i = 0; i < 200; ++i) ui::drawFrame(*renderer_);  // drawn all the while: kept
    EXPECT_TRUE(picture->picture->surface.decoded());
    // The inactive image is no longer drawn, so the frames skipped next count as time unused.
    image->object().setActive(false);
    for (int i = 0; i < 700; ++i) renderer_->skipFrame();
    // The sprite object is still there, but its pixels have been given back.
    EXPECT_FALSE(picture->picture->surface.decoded());
    image->object().setActive(true);
    // The pixels come from the file again, which is why the folder is deleted only at the end.
    expectColor(*draw(), 360, 360, kRed);
    EXPECT_TRUE(picture->picture->surface.decoded());
    // Empties the resource cache before the folder goes, so the sprite loaded here does not stay
    // in it for later tests.
    resources::clearCache();
    fs::remove_all(root);
}

TEST(CanvasMappingTest, LetterboxesAndMapsBothWays) {
    struct Case {
        int w, h;
        float scale, offsetX, offsetY;
    };
    // The tighter side sets the scale and the rest is split evenly. At 1000 x 1280 the height
    // gives a scale of 1, and (1000 - 720) / 2 leaves 140 on each side.
    const Case cases[] = {
        {720, 1280, 1, 0, 0},      // exact
        {360, 640, 0.5f, 0, 0},    // smaller, same shape
        {1000, 1280, 1, 140, 0},   // wider: bars left and right
        {720, 1480, 1, 0, 100},    // taller: bars above and below
        {1440, 1280, 1, 360, 0},
    };
    for (const Case& c : cases) {
        const CanvasMapping m = fitCanvas(c.w, c.h);
        EXPECT_FLOAT_EQ(m.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(m.offsetX, c.offsetX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(m.offsetY, c.offsetY) << c.w << "x" << c.h;
        // The lower right corner of the drawn area, in window pixels, must come back as the canvas
        // corner (720, 1280).
        const Vec2 corner = m.toCanvas({c.offsetX + 720 * c.scale, c.offsetY + 1280 * c.scale});
        EXPECT_NEAR(corner.x, 720, 1e-3);
        EXPECT_NEAR(corner.y, 1280, 1e-3);
        // Going to pixels and back has to return the same point, with bars or without.
        const Vec2 back = m.toCanvas(m.toPixels({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, 456, 1e-3);
    }
}

TEST(WindowPlaceTest, FitsTheUsableAreaCentredInTheCanvasAspect) {
    // Both places are written as x, y, width and height.
    struct Case {
        const char* what;
        WindowPlace usable;
        WindowPlace expected;
    };
    // For 1366 x 768, 90% of the height is 691, and 9/16 of that gives a width of 389. Centring
    // leaves 488.5 and 38.5, which are cut to 488 and 38. The second display gets the same values
    // plus its own start at 1920. In the narrow one 90% of the width, 270, decides, and the height
    // follows as 480.
    const Case cases[] = {
        {"a 1366 x 768 screen: 90% of its height", {0, 0, 1366, 768}, {488, 38, 389, 691}},
        {"a task bar takes 40 pixels", {0, 0, 1920, 1040}, {696, 52, 527, 936}},
        {"room enough: as wanted", {0, 0, 3840, 2160}, {1650, 600, 540, 960}},
        {"a second display to the right", {1920, 0, 1366, 768}, {2408, 38, 389, 691}},
        {"a narrow display: the width decides", {0, 0, 300, 2000}, {15, 760, 270, 480}},
    };
    // 960 is the height wanted, used in full when the screen has room for it: 540 x 960 in the
    // third case.
    for (const Case& c : cases) EXPECT_EQ(placeWindow(c.usable, 960), c.expected) << c.what;
}

}  // namespace
}  // namespace engine::render
