#include "app/scenes/title_decor.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/decor/decor.h"
#include "app/scenes/dex_art.h"
#include "app/widgets/widgets.h"
#include "engine/core/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace app::title_decor {

namespace {

using namespace engine;
using namespace app::widgets;
using art::Pixels;

// Two identical halves side by side, so the strip can jump back by one half unseen.
SpritePtr cloudStrip() {
    static SpritePtr made = [] {
        const int half = 180, h = 50;
        Pixels p(2 * half, h);
        const float puffs[][3] = {{22, 22, 1.0f}, {98, 34, 0.75f}, {150, 16, 0.6f}};
        // Each puff is drawn twice, 180 pixels apart: the one at x 22 appears again at 202. Any
        // new shape must go into both halves, or the jump back would show.
        for (int copy = 0; copy < 2; ++copy)
            for (auto& c : puffs) art::drawCloud(p, c[0] + copy * half, c[1], c[2], art::rgb(0xFFFFFF, 0xD8));
        return art::sprite(p, "art/clouds");
    }();
    return made;
}

// The trainer, 16 x 20 pixels, facing right. Rows 0-14 are head and body, 15-19 the legs.
constexpr const char* kBody[] = {
    "......RRRRR.....", ".....RRRRRRR....", "....RRRWWRRRRRR.", "....KKKKKKKKK...", "....KSSSSSES....",
    "....KSSSSSSS....", ".....SSSSSS.....", "......SSS.......", "....BBBBBBB.....", "...BBBLBBBBB....",
    "...BBBLBBBBBS...", "..SBBBLBBBBBS...", "..SBBBBBBBBB....", "....BBBBBBB.....", "....DDDDDDD.....",
};
constexpr const char* kLegsStand[] = {
    "....DDD.DDD.....", "....DDD.DDD.....", "....DD...DD.....", "....DD...DD.....", "...GGG..GGG.....",
};
constexpr const char* kLegsStride[] = {
    "...DDD...DDD....", "..DDD.....DDD...", "..DD.......DD...", ".GGG.......GGG..", "................",
};
constexpr const char* kLegsPass[] = {
    "....DDDDDD......", ".....DDDD.......", ".....DDD........", "....GGGG........", "................",
};

// Turns a grid letter into a pixel colour. A letter missing here gives 0, so a new one used in the
// grids needs its own case.
std::uint32_t colourOf(char c) {
    switch (c) {
        case 'R': return art::rgb(0xD8262F);
        case 'W': return art::rgb(0xFFFFFF);
        case 'K': return art::rgb(0x2B2233);
        case 'S': return art::rgb(0xF4C7A1);
        case 'E': return art::rgb(0x1A1A24);
        case 'B': return art::rgb(0x2F6FD6);
        case 'L': return art::rgb(0x9CC4FF);
        case 'D': return art::rgb(0x3A3F58);
        case 'G': return art::rgb(0x55595F);
        default: return 0;
    }
}

// The art is 20 rows high; the 21st leaves room for the lift. Unlifted frames fill rows 1 to 20,
// frames lifted by one fill rows 0 to 19, so a lift above 1 would leave the frame.
constexpr int kFrameW = 16, kFrameH = 21;

// One frame into the sheet at column `slot`, lifted by `lift` pixels, mirrored to face left.
void drawFrame(Pixels& sheet, int slot, const char* const* legs, int lift, bool faceLeft) {
    // Mirroring maps column x to 15 - x: the eye at column 10 lands on 5 when facing left. Dots
    // are skipped, leaving the sheet's pixel as it was.
    auto put = [&](int x, int y, char c) {
        if (c == '.') return;
        const int fx = faceLeft ? kFrameW - 1 - x : x;
        sheet.set(slot * kFrameW + fx, y + 1 - lift, colourOf(c));
    };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < kFrameW; ++x) put(x, y, kBody[y][x]);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < kFrameW; ++x) put(x, 15 + y, legs[y][x]);
}

struct Sheet {
    std::vector<SpritePtr> frames;  // standing right (2), standing left (2), walking right (4), walking left (4)
};

// Draws the twelve frames in the order that Sheet lists, which addWalker relies on by index.
// Walking alternates stride and a lifted pass, so the body bobs by one pixel.
const Sheet& trainerSheet() {
    static Sheet made = [] {
        Pixels p(kFrameW * 12, kFrameH);
        int slot = 0;
        for (bool left : {false, true}) {
            drawFrame(p, slot++, kLegsStand, 0, left);
            drawFrame(p, slot++, kLegsStand, 1, left);
        }
        for (bool left : {false, true}) {
            drawFrame(p, slot++, kLegsStride, 0, left);
            drawFrame(p, slot++, kLegsPass, 1, left);
            drawFrame(p, slot++, kLegsStride, 0, left);
            drawFrame(p, slot++, kLegsPass, 1, left);
        }
        SpritePtr whole = art::sprite(p, "art/trainer");
        Sheet sheet;
        // Every frame is a copy of the whole sheet's sprite with its rectangle narrowed to one
        // column: frame 5 starts at x 80. If the sheet has no sprite, the list stays empty and
        // addWalker copes with that.
        for (int k = 0; k < 12 && whole; ++k) {
            auto frame = std::make_shared<Sprite>(*whole);
            frame->x = k * kFrameW;
            frame->y = 0;
            frame->w = kFrameW;
            frame->h = kFrameH;
            frame->name = "art/trainer/" + std::to_string(k);
            sheet.frames.push_back(frame);
        }
        return sheet;
    }();
    return made;
}

// Copies the animator's current frame into the image each frame.
class AnimatedImage : public ComponentOf<AnimatedImage> {
public:
    Animator* animator = nullptr;
    ui::Image* image = nullptr;
    void update() override {
        if (animator && image) image->sprite = animator->currentFrame();
    }
    const char* typeName() const override { return "AnimatedImage"; }
    template <class F>
    void fields(F& f) {
        f.ref("animator", animator);
        f.ref("image", image);
    }
};

}  // namespace

void addClouds(Scene& scene, Object* canvas) {
    // 1440 units wide: two halves of one canvas width each.
    auto* image = picture(scene, {.name = "Clouds",
                                  .parent = canvas,
                                  .at = {0, 600},
                                  .size = {2 * ui::kCanvasWidth, 200},
                                  .sprite = cloudStrip(),
                                  .preserveAspect = false});
    Object* clouds = &image->object();
    auto* mover = clouds->addComponent<MoveBackground>();
    mover->speed = -18;
    mover->PontoOriginal = clouds->transform().localPosition.x;
    mover->PontoDeDestino = mover->PontoOriginal - ui::kCanvasWidth;
    mover->x = mover->PontoOriginal;
}

ui::Button* addShowAdControl(Scene& scene, Object* canvas) {
    ui::Button* control = button(scene, {.name = "ShowAd",
                                         .parent = canvas,
                                         .at = {24, 24},
                                         .size = {226, 52},
                                         .color = hex(0xFFFFFF, 0.35f),
                                         .radius = 26});
    label(scene, {.name = "ShowAdLabel",
                  .parent = &control->object(),
                  .text = msg("Sponsored"),
                  .at = {58, 0},
                  .size = {160, 52},
                  .font = 22,
                  .color = hex(0x16264A),
                  .bold = true});
    auto* ball = picture(
        scene,
        {.name = "AdBall", .parent = &control->object(), .at = {14, 8}, .size = {36, 36}, .sprite = art::ball()});
    ball->object().addComponent<RotatePokeball>()->speed = -120;
    return control;
}

void addWalker(Scene& scene, Object* canvas) {
    Object* camera = scene.createObject("MainCamera");
    camera->setTag("MainCamera");
    camera->transform().localPosition = {0, 0, -900};  // in front of the canvas's centre

    const float scale = 4;
    // Between the middle and the right-hand partner in the grass.
    const auto& f = trainerSheet().frames;
    auto* image = picture(scene, {.name = "Walker",
                                  .parent = canvas,
                                  .at = {462 - kFrameW * scale / 2, 1196 - kFrameH * scale},
                                  .size = {kFrameW * scale, kFrameH * scale},
                                  .sprite = f.empty() ? nullptr : f[0]});
    Object* walker = &image->object();
    auto* animator = walker->addComponent<Animator>();
    if (f.size() == 12) {
        using AC = AnimationController;
        animator->motions = {
            {"walk-right", {f[4], f[5], f[6], f[7]}, 8, {{"moveType", AC::Walking}, {"direction", AC::FrontRight}}},
            {"walk-left", {f[8], f[9], f[10], f[11]}, 8, {{"moveType", AC::Walking}, {"direction", AC::FrontLeft}}},
            {"idle-left", {f[2], f[3]}, 2, {{"direction", AC::FrontLeft}}},
            {"idle-right", {f[0], f[1]}, 2, {}},
        };
    }
    auto* shows = walker->addComponent<AnimatedImage>();
    shows->animator = animator;
    shows->image = image;
    auto* controller = walker->addComponent<AnimationController>();
    controller->anim = animator;
    controller->playerT = walker;
    controller->speed = 4;

    Object* hint =
        box(scene, {.name = "WalkHint", .parent = walker, .at = {kFrameW * scale / 2 - 90, -40}, .size = {180, 34}});
    label(scene, {.name = "WalkHintText",
                  .parent = hint,
                  .text = "\u25C0 A  D \u25B6",
                  .font = 22,
                  .color = hex(0xFFFFFF),
                  .align = TextAlign::Center,
                  .bold = true});
    hint->addComponent<LookAtCamera>();
}

}  // namespace app::title_decor
