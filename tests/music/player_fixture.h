#pragma once
// Offline-device fixture for the sectioned player: clips whose samples say which clip and
// which position they are, so the rendered mix shows exactly what sounded when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/music/music_section_player.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

namespace musictest {

using app::MusicSectionPlayer;
using app::Timing;
using TState = app::MusicSectionPlayer::ETransitionState;
using MState = app::MusicSectionPlayer::EModeTransitionState;

constexpr int kRate = 44100;
constexpr int kFrame = 735;  // one 60th of a second
constexpr int kBar = 88200, kBeat = 22050, kUnit = 5512;

// Clip id and position in one float, exactly: (id * 2^21 + position) / 2^24, ids 1 to 7.
inline float tag(int id, int position) { return static_cast<float>(id * (1 << 21) + position) / (1 << 24); }
struct Tag {
    int id = 0, position = 0;
    bool operator==(const Tag&) const = default;
};
inline Tag untag(float v) {
    const auto n = static_cast<long>(std::lround(static_cast<double>(v) * (1 << 24)));
    if (n == 0) return {};
    return {static_cast<int>(n >> 21), static_cast<int>(n & ((1 << 21) - 1))};
}
inline std::ostream& operator<<(std::ostream& o, const Tag& t) { return o << "clip " << t.id << " @" << t.position; }

// The left channel carries the section's body (entry point up to bodyEnd), the right
// channel the rest (the lead-in and the tail), so overlapping sections stay apart.
inline engine::audio::ClipPtr taggedClip(int id, int length, int entry, int bodyEnd) {
    std::vector<float> data(static_cast<std::size_t>(length) * 2, 0.0f);
    for (int k = 0; k < length; ++k) data[2 * k + (k >= entry && k < bodyEnd ? 0 : 1)] = tag(id, k);
    return engine::audio::makeClip(kRate, 2, std::move(data), "clip" + std::to_string(id));
}

// A section of `bars` 4/4 bars at 120 beats per minute after a lead-in of whole beats, with
// a tail of whole beats after its exit point, on one tagged clip.
inline app::MusicSection section(const char* name, int id, int bars, int leadInBeats,
                                 app::MusicSection::AutoTransitionType type = app::MusicSection::AutoTransitionType::Loop,
                                 int tailBeats = 0) {
    app::MusicSection s;
    s.Name = name;
    const int entry = leadInBeats * kBeat;
    const int length = entry + bars * kBar + tailBeats * kBeat;
    s.Clips = {taggedClip(id, length, entry, entry + bars * kBar)};
    s.EntryPointTiming = Timing(0, leadInBeats, 0);
    s.ExitPointTiming = Timing(bars, 0, 0);
    s.TransitionType = type;
    return s;
}

class PlayerFixture : public testsupport::EngineTest {
protected:
    PlayerFixture() : EngineTest(testsupport::quietEngine(kRate, 2)) {}
    void SetUp() override {
        EngineTest::SetUp();
        engine::scenes::registerScene("MusicPlayerTest", [](engine::Scene&) {});
        scene = engine::scenes::load("MusicPlayerTest");
    }

    MusicSectionPlayer* make(const std::function<void(MusicSectionPlayer&)>& configure, const char* name = "Player") {
        engine::Object* o = scene->createObject(name);
        o->setActive(false);
        auto* p = o->addComponent<MusicSectionPlayer>();
        configure(*p);
        o->setActive(true);
        return p;
    }
    // One frame of the app, then the audio of that frame.
    void frame(int samples = kFrame) {
        engine::World::frame(samples > 0 ? static_cast<float>(samples) / kRate : 1.0f / 60);
        render(samples);
    }
    void render(int samples) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(samples) * 2);
        engine::audio::renderOffline(out.data() + at, samples);
    }
    std::int64_t rendered() const { return static_cast<std::int64_t>(out.size() / 2); }
    Tag left(std::int64_t frame) const { return untag(out[2 * frame]); }
    Tag right(std::int64_t frame) const { return untag(out[2 * frame + 1]); }
    // Frames until the player's frame sees the play position reach `sample` (frame-sized steps).
    void runUntil(const std::function<bool()>& done, int limit = 100000) {
        for (int i = 0; i < limit && !done(); ++i) frame();
        ASSERT_TRUE(done());
    }
    // Output frame at which a clock time sounds.
    static std::int64_t at(double dspTime) { return std::llround(dspTime * kRate); }
    // Plays, and notes the output frame at which the first section sounds position 0.
    void play(MusicSectionPlayer* p) {
        p->Play();
        start = at(p->PlayedDSPTime());
    }
    // Frames of the app until exactly that output frame is rendered.
    void runTo(std::int64_t outputFrame, int frameSize = kFrame) {
        while (rendered() < outputFrame) frame(static_cast<int>(std::min<std::int64_t>(frameSize, outputFrame - rendered())));
    }
    // Position 2 1 3 of a section without lead-in, a hundred samples into the unit.
    static constexpr int k213 = 2 * kBar + kBeat + 3 * kUnit + 100;

    engine::Scene* scene = nullptr;
    std::vector<float> out;
    std::int64_t start = 0;
};

}  // namespace musictest
