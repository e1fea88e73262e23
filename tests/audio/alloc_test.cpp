// Mixing allocates nothing per audio buffer, offline or on the SDL2 device's thread, and
// neither do the main thread's per-frame calls. This program counts every allocation made
// through operator new while sources play.
#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include "engine/audio/mixer.h"
#include "engine/audio/stream.h"
#include "engine/audio/wav_writer.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/alloc_counter.h"

using testsupport::allocations;
using testsupport::counting;

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;

namespace {

// Sixteen looping stereo sources at 44100 Hz, half of them in a group, as a game plays them.
class Playing : public AudioTest {
protected:
    void start() {
        group_ = mixerGroup("Music");
        for (int i = 0; i < 16; ++i) {
            std::vector<float> d(static_cast<std::size_t>(4410 + 100 * i) * 2);
            for (std::size_t k = 0; k < d.size(); ++k) d[k] = static_cast<float>((k * (i + 3)) % 200) / 400.0f;
            AudioSource* s = source(makeClip(44100, 2, std::move(d), "noise"));
            s->loop = true;
            if (i % 2) s->outputGroup = group_;
            s->play();
            sources_.push_back(s);
        }
    }
    // What a frame of a music player does: volumes change, positions and the clock are read.
    void frameCalls(int n) {
        group_->volume = 0.5f + 0.01f * static_cast<float>(n % 20);
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            sources_[i]->volume = 0.02f * static_cast<float>((n + i) % 40);
            probe_ += sources_[i]->timeSamples() + (sources_[i]->isPlaying() ? 1 : 0);
        }
        probe_ += static_cast<long>(dspTime());
    }

    // On the device: lets it get going, then counts what the frames allocate while it
    // mixes `frames` more. The frames it mixed meanwhile.
    long long countWhileTheDeviceMixes(long long frames) {
        update();
        const long long begin = framesMixed();
        for (int i = 0; i < 400 && framesMixed() < begin + 1024; ++i) {
            SDL_Delay(5);
            update();
        }
        counting = true;
        allocations = 0;
        const long long from = framesMixed();
        for (int n = 0; n < 4000 && framesMixed() < from + frames; ++n) {
            frameCalls(n);
            update();
            SDL_Delay(2);
        }
        counting = false;
        return framesMixed() - from;
    }

    std::shared_ptr<MixerGroup> group_;
    std::vector<AudioSource*> sources_;
    long probe_ = 0;
};

}  // namespace

TEST_F(Playing, MixingOfflineAllocatesNothingPerBuffer) {
    openOfflineDevice(48000, 2);
    start();
    std::vector<float> out(512 * 2);
    for (int n = 0; n < 4; ++n) {  // the first buffers start the sources
        frameCalls(n);
        renderOffline(out.data(), 512);
    }
    counting = true;
    allocations = 0;
    int* volatile probe = new int(1);  // the count works
    delete probe;
    ASSERT_EQ(allocations.exchange(0), 1);
    for (int n = 0; n < 400; ++n) {
        frameCalls(n);
        renderOffline(out.data(), 512);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(out[100], 0.0f) << "something was mixed";
}

TEST_F(Playing, TheDeviceThreadAndTheFrameCallsAllocateNothing) {
    if (!openDevice(256)) GTEST_SKIP() << "no SDL audio driver";
    start();
    EXPECT_GE(countWhileTheDeviceMixes(8 * 256), 8 * 256) << "the device mixed buffers meanwhile";
    EXPECT_EQ(allocations.load(), 0);
    closeDevice();
}

TEST_F(Playing, StreamedSourcesOnTheDeviceAllocateNothingAndKeepUp) {
    if (!openDevice(256)) GTEST_SKIP() << "no SDL audio driver";
    const auto dir = std::filesystem::temp_directory_path() / ("galardex_alloc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<float> d(44100 * 2 * 2);
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = static_cast<float>(k % 300) / 600.0f;
    ASSERT_TRUE(writeWav(dir / "long.wav", d.data(), 44100 * 2, 2, 44100).ok());
    // Converted for the device and streamed from the conversion's file, by the loader's thread.
    ClipPtr clip = loadClipFile(dir / "long.wav", ClipLoading::Streamed);
    ASSERT_TRUE(clip && clip->streamed());
    group_ = mixerGroup("Music");
    for (int i = 0; i < 4; ++i) {
        AudioSource* s = source(clip);
        s->loop = true;
        s->setTimeSamples(20000 * i);
        s->play();
        sources_.push_back(s);
    }
    const long long past = 3 * audio::detail::Stream::kPrime;  // well past what was primed
    EXPECT_GE(countWhileTheDeviceMixes(past), past) << "the device mixed buffers meanwhile";
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(audio::detail::starvedFrames(), 0) << "the loader kept ahead of every source";
    EXPECT_GT(sources_[0]->timeSamples(), 0);
    closeDevice();
    std::filesystem::remove_all(dir);
}
