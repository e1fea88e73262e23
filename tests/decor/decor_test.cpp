/*
 * Drives four small scenery components and the engine's Animator in a simulated world, with no
 * real clock. A test builds a scene in a lambda that hands pointers to its objects back through
 * captured locals. It then advances time with World::frame or World::runSeconds and reads
 * transforms, animator parameters or the log. The frame lengths are fixed, so positions and angles
 * can be worked out in advance.
 */
#include <gtest/gtest.h>

#include "app/decor/decor.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

class DecorTest : public testsupport::EngineTest {
protected:
    // The axis value lives in the input module, not in the world, so it is cleared here before the
    // base class tears down; otherwise it could steer a later test.
    void TearDown() override {
        input::clearAxis("Horizontal");
        EngineTest::TearDown();
    }
    // The counter gives each scene a name of its own, so one registration does not meet another.
    // The setup has run by the time this returns, which is why tests use the captured pointers
    // straight away. It holds references to test locals, so the scene must not be loaded again
    // after its test ends.
    static Scene* scene(std::function<void(Scene&)> setup) {
        static int n = 0;
        std::string name = "Decor" + std::to_string(++n);
        scenes::registerScene(name, setup);
        return scenes::load(name);
    }
};

TEST_F(DecorTest, BackgroundScrollsLeftAndJumpsBackAtItsDestination) {
    app::MoveBackground* bg = nullptr;
    scene([&](Scene& s) {
        Object* o = s.createObject("Background");
        o->transform().localPosition = {10, 5, 0};
        bg = o->addComponent<app::MoveBackground>();
        bg->speed = -2;
        bg->PontoOriginal = 10;
        bg->PontoDeDestino = -10;
    });
    World::runSeconds(1.0, 0.1f);
    EXPECT_NEAR(bg->object().transform().localPosition.x, 8, 1e-3);
    EXPECT_FALSE(log::contains("hhhh"));

    // 20 units take 10 s; in the frame it reaches -10 or less it is put back at 10.
    float lowest = 100;
    // After the first second 18 units are left, which at 2 units per second is 90 frames of 0.1 s.
    // The limit of 95 leaves a little room for rounding and still ends the loop if the jump never
    // comes.
    for (int i = 0; i < 95; ++i) {
        World::frame(0.1f);
        lowest = std::min(lowest, bg->object().transform().localPosition.x);
        if (log::contains("hhhh")) break;
    }
    EXPECT_TRUE(log::contains("hhhh"));
    EXPECT_FLOAT_EQ(bg->object().transform().localPosition.x, 10);
    EXPECT_FLOAT_EQ(bg->x, 10);
    EXPECT_GT(lowest, -10);  // never drawn past its destination
    EXPECT_FLOAT_EQ(bg->object().transform().localPosition.y, 5);
}

TEST_F(DecorTest, BallSpinsAboutItsOwnZOnly) {
    Object* ball = nullptr;
    scene([&](Scene& s) {
        ball = s.createObject("Ball");
        ball->addComponent<app::RotatePokeball>()->speed = 90;
    });
    // 90 degrees per second for one second gives 90, however the second is cut into frames.
    World::runSeconds(1.0, 0.05f);
    EXPECT_NEAR(ball->transform().localEulerAngles.z, 90, 1e-2);
    EXPECT_FLOAT_EQ(ball->transform().localEulerAngles.x, 0);
    EXPECT_FLOAT_EQ(ball->transform().localEulerAngles.y, 0);
}

TEST_F(DecorTest, LabelTurnsToFaceTheCamera) {
    Object* label = nullptr;
    scene([&](Scene& s) {
        Object* cam = s.createObject("MainCamera");
        cam->setTag("MainCamera");
        cam->transform().localPosition = {0, 0, -1000};
        label = s.createObject("Label");
        label->addComponent<app::LookAtCamera>();
    });
    World::frame(1.0f / 60);
    // Straight in front of the camera: no turn, so the face stays readable.
    EXPECT_NEAR(label->transform().localEulerAngles.x, 0, 1e-4);
    EXPECT_NEAR(label->transform().localEulerAngles.y, 0, 1e-4);

    // The label is 1000 to the side and 1000 in depth from the camera, so the angle is atan(1000 /
    // 1000) = 45 degrees.
    label->transform().localPosition = {-1000, 0, 0};  // far to the camera's left
    World::frame(1.0f / 60);
    EXPECT_NEAR(label->transform().localEulerAngles.y, 45, 1e-3);
    // The same triangle on the other axis. The y angle must return to 0, so the turn is worked out
    // afresh and not added to the last one.
    label->transform().localPosition = {0, 1000, 0};  // below it (y grows downwards)
    World::frame(1.0f / 60);
    EXPECT_NEAR(label->transform().localEulerAngles.x, 45, 1e-3);
    EXPECT_NEAR(label->transform().localEulerAngles.y, 0, 1e-3);
}

TEST_F(DecorTest, FigureFollowsTheHorizontalAxis) {
    app::AnimationController* ctl = nullptr;
    Animator* anim = nullptr;
    Object* figure = nullptr;
    scene([&](Scene& s) {
        figure = s.createObject("Figure");
        anim = figure->addComponent<Animator>();
        ctl = figure->addComponent<app::AnimationController>();
        ctl->anim = anim;
        ctl->playerT = figure;
        ctl->speed = 3;
    });
    // Seeding both parameters with 7 makes a step that writes nothing visible.
    anim->setInteger("moveType", 7);
    anim->setInteger("direction", 7);

    // The rows share one figure, so each builds on the state left by the row before. One frame of
    // 1/60 s moves it by the full speed of 3, scaled neither by frame time nor by axis size, and
    // the next row takes it back to 0. The last row stays Walking because the dead band does not
    // reset the state.
    struct Step {
        float axis;
        int moveType, direction;
        float x;
    } steps[] = {
        {0.05f, 7, 7, 0},                                        // inside the dead band: nothing
        {0.0f, app::AnimationController::Idle, 7, 0},            // exactly 0: idle, direction stays
        {0.1f, app::AnimationController::Walking, app::AnimationController::FrontRight, 3},
        {-0.1f, app::AnimationController::Walking, app::AnimationController::FrontLeft, 0},
        {-0.05f, app::AnimationController::Walking, app::AnimationController::FrontLeft, 0},
    };
    for (const Step& s : steps) {
        input::setAxis("Horizontal", s.axis);
        World::frame(1.0f / 60);
        EXPECT_EQ(anim->getInteger("moveType"), s.moveType) << s.axis;
        EXPECT_EQ(anim->getInteger("direction"), s.direction) << s.axis;
        EXPECT_FLOAT_EQ(figure->transform().localPosition.x, s.x) << s.axis;
    }
}

TEST_F(DecorTest, AnimatorPlaysTheMotionItsParametersSelect) {
    Animator* anim = nullptr;
    auto frame = [](const char* name) {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        return SpritePtr(s);
    };
    scene([&](Scene& s) {
        anim = s.createObject("Figure")->addComponent<Animator>();
        anim->motions.push_back({"walk", {frame("w0"), frame("w1")}, 10, {{"moveType", 2}}});
        // With no condition, idle also fits when moveType is 2, yet walk must win then.
        anim->motions.push_back({"idle", {frame("i0")}, 10, {}});
    });
    World::frame(0.05f);
    EXPECT_EQ(anim->currentFrame()->name, "i0");
    anim->setInteger("moveType", 2);
    World::frame(0.05f);
    EXPECT_EQ(anim->currentMotion()->name, "walk");
    World::frame(0.1f);
    // The frames since the change add up to 0.17 s, enough for w0 to give way to w1.
    World::frame(0.02f);
    EXPECT_EQ(anim->currentFrame()->name, "w1");
}

}  // namespace
