/*
 * Picks a motion from integer parameters and steps through its frames by the frame time. Each
 * update() chooses the motion again, so a parameter set between updates takes effect at the next
 * one.
 */
#include "engine/core/animator.h"

#include "engine/core/time.h"

namespace engine {

void Animator::setInteger(const std::string& name, int value) {
    for (auto& p : parameters_)
        if (p.first == name) {
            p.second = value;
            return;
        }
    parameters_.emplace_back(name, value);
}

int Animator::getInteger(const std::string& name) const {
    for (auto& p : parameters_)
        if (p.first == name) return p.second;
    return 0;
}

int Animator::pickMotion() const {
    for (int i = 0; i < static_cast<int>(motions.size()); ++i) {
        bool all = true;
        for (const Condition& c : motions[i].when)
            if (getInteger(c.parameter) != c.value) {
                all = false;
                break;
            }
        // A motion without conditions matches here, so it hides those after it and serves as a
        // fallback when last.
        if (all) return i;
    }
    return -1;
}

const Animator::Motion* Animator::currentMotion() const {
    return motion_ >= 0 && motion_ < static_cast<int>(motions.size()) ? &motions[motion_] : nullptr;
}

SpritePtr Animator::currentFrame() const {
    const Motion* m = currentMotion();
    if (!m || m->frames.empty()) return nullptr;
    return m->frames[frame_ % m->frames.size()];
}

void Animator::update() {
    int wanted = pickMotion();
    if (wanted != motion_) {
        motion_ = wanted;
        frame_ = 0;
        clock_ = 0;
    }
    const Motion* m = currentMotion();
    if (!m || m->frames.empty() || m->framesPerSecond <= 0) return;
    clock_ += time::deltaTime();
    float step = 1.0f / m->framesPerSecond;
    // Time left over is kept: at 8 frames per second a step is 0.125 s, so 0.3 s advances two
    // frames and leaves 0.05 s.
    while (clock_ >= step) {
        clock_ -= step;
        frame_ = (frame_ + 1) % static_cast<int>(m->frames.size());
    }
}

}  // namespace engine
