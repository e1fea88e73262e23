#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

namespace audiotest {

// A clip whose frame k holds (k + 1) / 65536 in every channel: exact in float, so the
// output tells which clip frame sounded at which output frame.
inline engine::audio::ClipPtr rampClip(int frames, int rate = 48000, int channels = 1) {
    std::vector<float> d(static_cast<std::size_t>(frames) * channels);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < channels; ++c) d[static_cast<std::size_t>(k) * channels + c] = (k + 1) / 65536.0f;
    return engine::audio::makeClip(rate, channels, std::move(d), "ramp");
}

inline engine::audio::ClipPtr constantClip(int frames, float value, int rate = 48000, int channels = 1) {
    return engine::audio::makeClip(rate, channels, std::vector<float>(static_cast<std::size_t>(frames) * channels, value),
                                   "constant");
}

inline float rampValue(long long clipFrame) { return (clipFrame + 1) / 65536.0f; }

// Every test starts on a fresh mono offline device at 48000 Hz with an empty world.
class AudioTest : public testsupport::EngineTest {
protected:
    AudioTest() : EngineTest(testsupport::quietEngine(48000, 1)) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // never a real sound card under test
    }

    engine::audio::AudioSource* source(engine::audio::ClipPtr clip) {
        auto* s = holder_.addComponent<engine::audio::AudioSource>();
        s->clip = std::move(clip);
        return s;
    }

    // Renders frames in buffers of bufferFrames, as a device would.
    static std::vector<float> render(int frames, int bufferFrames = 512) {
        const int ch = engine::audio::outputChannels();
        std::vector<float> out(static_cast<std::size_t>(frames) * ch);
        for (int at = 0; at < frames; at += bufferFrames) {
            const int n = std::min(bufferFrames, frames - at);
            engine::audio::renderOffline(out.data() + static_cast<std::size_t>(at) * ch, n);
        }
        return out;
    }

    static double frameTime(long long frame) { return static_cast<double>(frame) / engine::audio::outputSampleRate(); }

private:
    engine::Object holder_{"AudioHolder"};
};

}  // namespace audiotest
