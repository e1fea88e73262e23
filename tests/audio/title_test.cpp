// The generated title theme, end to end: loaded as a resource and looped through the
// offline device at 48000 Hz across its loop point.
#include <SDL.h>

#include <cmath>
#include <filesystem>

#include "audio_fixture.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/resources.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;

// Renders the whole theme once plus four seconds more, then measures three things on that one
// buffer: the peak, the mean level, and the largest step between neighbouring frames around the
// loop point.
TEST_F(AudioTest, TitleThemeLoopsThroughTheOfflineDeviceWithoutClipping) {
    const std::filesystem::path root = GALARDEX_RESOURCES_DIR;
    if (!std::filesystem::exists(root / "Music" / "title.wav")) GTEST_SKIP() << "resources_music has not been built";
    resources::setRoot(root);
    ClipPtr title = loadClip("Music/title");
    ASSERT_TRUE(title);
    const double seconds = double(title->lengthSamples) / title->sampleRate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);

    openOfflineDevice(48000, 2);
    AudioSource* s = source(title);
    s->loop = true;
    s->play();
    // The four extra seconds carry the output past the wrap, so the window examined after the loop
    // point lies inside the buffer.
    const int total = static_cast<int>((seconds + 4) * 48000);
    const auto out = render(total, 1024);
    EXPECT_TRUE(s->isPlaying());
    // Output frames become clip frames through the ratio of the rates, and the remainder drops the
    // finished pass. A 30 s clip has 1323000 frames; 34 s of output is 1632000 frames, or 1499400
    // of the clip, which leaves 176400, four seconds in. The literal 44100 holds only while the
    // theme is at that rate.
    EXPECT_NEAR(s->timeSamples(), std::fmod(total * 44100.0 / 48000, title->lengthSamples), 2);

    double sum = 0, peak = 0, worstJump = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[i]));
        sum += out[i] * out[i];
        peak = std::max(peak, double(std::abs(out[i])));
    }
    // Around the loop point the step from one frame to the next stays as small as elsewhere.
    const auto loopFrame = static_cast<std::size_t>(seconds * 48000);
    // A tenth of a second on each side. Samples are interleaved in pairs, so the index 2 * f
    // follows the first channel alone.
    for (std::size_t f = loopFrame - 4800; f < loopFrame + 4800; ++f) {
        const double jump = std::abs(out[2 * (f + 1)] - out[2 * f]);
        worstJump = std::max(worstJump, jump);
    }
    EXPECT_LT(peak, 0.99) << "no clipping";
    // The sum is of squares, so 10 times the logarithm of their mean is already the RMS level: a
    // mean square of 0.01 gives -20 dB.
    const double rmsDb = 10 * std::log10(sum / out.size());
    EXPECT_GT(rmsDb, -24.0);
    EXPECT_LT(rmsDb, -10.0);
    EXPECT_LT(worstJump, 0.25);
    (void)writeWav(std::filesystem::path(GALARDEX_BINARY_DIR) / "title_through_offline_device.wav", out.data(), total,
                   2, 48000);
}

TEST_F(AudioTest, TitleThemePlaysOnTheSdlDevice) {
    const std::filesystem::path root = GALARDEX_RESOURCES_DIR;
    if (!std::filesystem::exists(root / "Music" / "title.wav")) GTEST_SKIP() << "resources_music has not been built";
    resources::setRoot(root);
    ClipPtr title = loadClip("Music/title");
    ASSERT_TRUE(title);
    if (!openDevice(512)) GTEST_SKIP() << "no SDL audio driver";
    AudioSource* s = source(title);
    s->loop = true;
    update();
    const double start = dspTime() + 0.02;
    s->playScheduled(start);
    const int rate = outputSampleRate();
    // Rounded, because the product of a time in seconds and the rate can fall just below the whole
    // frame.
    const auto startFrame = std::llround(start * rate);
    bool reached = false;
    // The device runs in real time, so the wait is bounded: 4000 turns with 5 ms pauses, then the
    // assertion below fails instead of the test hanging.
    for (int i = 0; i < 4000 && !reached; ++i) {
        update();
        reached = framesMixed() >= startFrame + rate / 4;
        if (!reached) SDL_Delay(5);
    }
    ASSERT_TRUE(reached);
    EXPECT_TRUE(s->isPlaying());
    // Frames mixed since the start, turned into clip frames: 12000 at 48000 Hz are 11025 of a
    // 44100 Hz clip.
    const double expected = double(framesMixed() - startFrame) * title->sampleRate / rate;
    EXPECT_NEAR(s->timeSamples(), expected, 1.0) << "the position follows the clock at the clip's own rate";
    closeDevice();
}
