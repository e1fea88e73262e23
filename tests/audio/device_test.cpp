// The SDL2 output device (run with SDL_AUDIODRIVER=dummy: no sound card needed).
#include <SDL.h>

#include <algorithm>

#include "audio_fixture.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;
using audiotest::rampClip;

namespace {

// Takes pictures until the clock passes frame, or gives up after a generous while.
bool waitForFrame(long long frame) {
    for (int i = 0; i < 4000; ++i) {
        update();
        if (framesMixed() >= frame) return true;
        SDL_Delay(5);
    }
    return false;
}

// Takes pictures until done() holds, or gives up after a generous while.
template <typename Done>
bool waitUntil(Done done) {
    for (int i = 0; i < 4000; ++i) {
        update();
        if (done()) return true;
        SDL_Delay(5);
    }
    return false;
}

}  // namespace

TEST_F(AudioTest, DeviceClockAndPositionsAreOnePictureThatSchedulesHitExactly) {
    if (!openDevice(512)) GTEST_SKIP() << "no SDL audio driver";
    EXPECT_FALSE(isOffline());
    const int rate = outputSampleRate();
    AudioSource* s = source(rampClip(rate / 4, rate));
    update();
    const double start = dspTime() + 0.05;
    const long long startFrame = std::llround(start * rate);
    s->setTimeSamples(100);
    s->playScheduled(start);
    EXPECT_TRUE(s->isPlaying()) << "playing from the moment it is scheduled, before the device takes it in";
    EXPECT_EQ(s->timeSamples(), 100);
    ASSERT_TRUE(waitForFrame(startFrame + rate / 10));
    // Within one picture the clock and the position agree to the frame, and stay put.
    const long long frames = framesMixed();
    EXPECT_EQ(s->timeSamples(), 100 + frames - startFrame);
    SDL_Delay(30);
    EXPECT_EQ(framesMixed(), frames);
    EXPECT_EQ(s->timeSamples(), 100 + frames - startFrame);
    ASSERT_TRUE(waitForFrame(startFrame + rate / 4 + 2048));
    EXPECT_FALSE(s->isPlaying()) << "the clip ended on its own";
    closeDevice();
    EXPECT_TRUE(isOffline());
}

TEST_F(AudioTest, DeviceDropsTheSourceOfADestroyedObject) {
    if (!openDevice(256)) GTEST_SKIP() << "no SDL audio driver";
    const int rate = outputSampleRate();
    for (int round = 0; round < 50; ++round) {
        auto speaker = std::make_unique<Object>("Speaker");
        auto* s = speaker->addComponent<AudioSource>();
        s->clip = rampClip(rate, rate);
        s->loop = true;
        s->play();
        update();
        speaker.reset();  // the clip goes with it; the device thread must not touch it any more
        update();
    }
    update();
    const long long now = framesMixed();
    ASSERT_TRUE(waitForFrame(now + 4096));
    closeDevice();
}

TEST_F(AudioTest, AFullQueueNeitherWaitsNorDropsAndFreesNothingTheMixerStillHolds) {
    if (!openDevice(256)) GTEST_SKIP() << "no SDL audio driver";
    const int rate = outputSampleRate();
    AudioSource* s = source(rampClip(rate, rate));
    s->loop = true;
    s->play();
    ASSERT_TRUE(waitForFrame(framesMixed() + 1024));
    ASSERT_TRUE(s->isPlaying());

    audio::detail::holdDevice(true);  // a sound card that stalls: nothing is taken in meanwhile
    for (int i = 0; i < 12000; ++i) i % 2 ? s->unPause() : s->pause();  // far past the queue's room
    for (int i = 0; i < 20000; ++i) {  // a fade: one waiting volume change, replaced each time
        s->volume = static_cast<float>(i % 100) / 100;
        s->update();
    }
    s->setTimeSamples(1234);
    s->pause();
    std::weak_ptr<const AudioClip> released;
    {
        auto speaker = std::make_unique<Object>("Speaker");
        auto* other = speaker->addComponent<AudioSource>();
        ClipPtr clip = rampClip(rate, rate);
        released = clip;
        other->clip = std::move(clip);
        other->play();
    }  // the object and its source are gone; the mixer may still read the clip
    update();
    EXPECT_FALSE(released.expired()) << "freed while the mixer may hold it";
    EXPECT_TRUE(s->isPaused());
    EXPECT_EQ(s->timeSamples(), 1234);
    audio::detail::holdDevice(false);

    ASSERT_TRUE(waitUntil([&] { return released.expired(); })) << "let go once the mixer took in the release";
    const long long frames = framesMixed();
    ASSERT_TRUE(waitForFrame(frames + 1024));
    EXPECT_TRUE(s->isPaused()) << "every command arrived, in order";
    EXPECT_EQ(s->timeSamples(), 1234);
    const auto& lines = log::lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const LogLine& l) { return l.text.find("queue full") != std::string::npos; }),
              1);
    s->unPause();
    ASSERT_TRUE(waitForFrame(framesMixed() + 2048));
    EXPECT_GT(s->timeSamples(), 1234) << "and it plays on";
    closeDevice();
}
