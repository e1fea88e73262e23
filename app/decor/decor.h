#pragma once
// Small components that make scene objects move: a background that scrolls and jumps back,
// a ball that spins, an object that keeps facing the camera, and a walking figure driven by
// the horizontal input axis.
#include "engine/core/animator.h"
#include "engine/core/object.h"

namespace app {

class MoveBackground : public engine::ComponentOf<MoveBackground> {
public:
    float speed = 0;           // along x in scene units per second; negative moves left
    float x = 0;               // the x position worked out in the current frame
    float PontoDeDestino = 0;  // at or below this x the object jumps back
    float PontoOriginal = 0;   // the x it jumps back to
    void update() override;
    const char* typeName() const override { return "MoveBackground"; }
    template <class F>
    void fields(F& f) {
        f.show("x", x);
    }
};

class RotatePokeball : public engine::ComponentOf<RotatePokeball> {
public:
    float speed = 0;  // degrees per second about the object's own z axis
    void update() override;
    const char* typeName() const override { return "RotatePokeball"; }
    template <class F>
    void fields(F&) {}
};

class LookAtCamera : public engine::ComponentOf<LookAtCamera> {
public:
    engine::Object* camTransform = nullptr;  // found by the tag "MainCamera" at start
    void start() override;
    void update() override;
    const char* typeName() const override { return "LookAtCamera"; }
    template <class F>
    void fields(F& f) {
        f.ref("camTransform", camTransform);
    }
};

class AnimationController : public engine::ComponentOf<AnimationController> {
public:
    enum moveType { Idle = 1, Walking = 2, Jumping = 3 };
    enum Direction { FrontLeft = 1, BackLeft = 2, BackRight = 3, FrontRight = 4 };

    engine::Animator* anim = nullptr;
    engine::Object* playerT = nullptr;
    float speed = 0;  // distance per frame while the axis is held

    void ChangeMoveType(int i);
    void ChangeDirection(int i);
    void update() override;
    const char* typeName() const override { return "AnimationController"; }
    template <class F>
    void fields(F& f) {
        f.ref("anim", anim);
        f.ref("playerT", playerT);
    }
};

}  // namespace app
