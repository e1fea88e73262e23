#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/sprite.h"

namespace engine {

// A small animation state machine: named integer parameters select which motion plays, and
// a motion is a row of sprite frames (from a picture sheet) played at a frame rate. The
// first motion whose conditions all hold plays; a change of motion restarts at its first
// frame. Whoever draws reads currentFrame().
class Animator : public ComponentOf<Animator> {
public:
    struct Condition {
        std::string parameter;
        int value = 0;
    };
    struct Motion {
        std::string name;
        std::vector<SpritePtr> frames;
        float framesPerSecond = 8;
        std::vector<Condition> when;
    };

    std::vector<Motion> motions;

    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name) const;  // 0 when never set

    const Motion* currentMotion() const;
    SpritePtr currentFrame() const;
    int frameIndex() const { return frame_; }

    void update() override;
    const char* typeName() const override { return "Animator"; }
    template <class F>
    void fields(F& f) {
        f.state([this](Description& d) {
            for (auto& [name, value] : parameters_) d.add(name, value);
        });
        f.state("motion", [this] { return currentMotion() ? currentMotion()->name : std::string(); });
        f.show("frame", frame_);
    }

private:
    int pickMotion() const;
    std::vector<std::pair<std::string, int>> parameters_;
    int motion_ = -1;
    int frame_ = 0;
    float clock_ = 0;
};

}  // namespace engine
