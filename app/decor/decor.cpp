#include "app/decor/decor.h"

#include <cmath>

#include "engine/core/description.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace app {

void MoveBackground::update() {
    engine::Transform& t = transform();
    x = t.localPosition.x + speed * engine::time::deltaTime();
    t.localPosition.x = x;
    if (x <= PontoDeDestino) {
        engine::log::info("hhhh");
        x = PontoOriginal;
        t.localPosition.x = x;
    }
}

void RotatePokeball::update() {
    object().rotate({0, 0, speed * engine::time::deltaTime()});
}

void LookAtCamera::start() {
    camTransform = engine::findWithTag("MainCamera");
}

void LookAtCamera::update() {
    if (!camTransform || camTransform->destroyed()) return;
    // An object's forward is the way its face looks: towards the viewer, -z, so an object
    // straight in front of the camera keeps no turn. y grows downwards on the canvas, so a
    // camera above the object (smaller y) tips its top away, a positive turn about x.
    engine::Vec3 d = camTransform->position() - object().position();
    const float toDegrees = 180.0f / 3.14159265f;
    float yaw = std::atan2(d.x, -d.z) * toDegrees;
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * toDegrees;
    transform().localEulerAngles = {pitch, yaw, 0};
}

void AnimationController::ChangeMoveType(int i) {
    if (anim) anim->setInteger("moveType", i);
}

void AnimationController::ChangeDirection(int i) {
    if (anim) anim->setInteger("direction", i);
}

void AnimationController::update() {
    float h = engine::input::getAxis("Horizontal");
    if (h >= 0.1f) {
        ChangeMoveType(Walking);
        ChangeDirection(FrontRight);
        if (playerT) playerT->translate({speed, 0, 0});
    } else if (h <= -0.1f) {
        ChangeMoveType(Walking);
        ChangeDirection(FrontLeft);
        if (playerT) playerT->translate({-speed, 0, 0});
    } else if (h == 0) {
        ChangeMoveType(Idle);
    }
}

}  // namespace app
