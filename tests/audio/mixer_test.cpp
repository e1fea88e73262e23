// Sources on the offline device: scheduled starts and stops on the exact output frame,
// pause, splices, volumes, looping, resampling and the end of a clip.
#include <cmath>

#include "audio_fixture.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;
using audiotest::constantClip;
using audiotest::rampClip;
using audiotest::rampValue;

namespace {

// Where the first and last non-silent frames are, -1 when all is silent.
std::pair<long long, long long> soundingRange(const std::vector<float>& out) {
    // Positions are indices into the buffer, so they are frame numbers only on a one-channel
    // output. A sample of exactly zero counts as silence.
    long long first = -1, last = -1;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0) {
            if (first < 0) first = static_cast<long long>(i);
            last = static_cast<long long>(i);
        }
    return {first, last};
}

// The ramp clip played from clipStart at output frame startFrame: exact, frame by frame.
void expectRampFrom(const std::vector<float>& out, long long startFrame, long long clipStart, long long endFrame) {
    // Frames are counted from the start of this buffer, not from the clock's zero, and endFrame is
    // the first silent one. With startFrame 100 and clipStart 10, frame 100 must hold ramp sample
    // 10 and frame 101 sample 11. Callers pass 1LL << 40 when no end is expected within the
    // buffer.
    for (long long f = 0; f < static_cast<long long>(out.size()); ++f) {
        const float want = (f >= startFrame && f < endFrame) ? rampValue(clipStart + f - startFrame) : 0.0f;
        ASSERT_EQ(out[f], want) << "output frame " << f;
    }
}

}  // namespace

TEST_F(AudioTest, ScheduledStartSoundsFromTheRoundedFrameEvenMidBuffer) {
    struct Case { double time; long long frame; int buffer; };
    // A time becomes the nearest frame: 0.0105 x 48000 is 504, which lies 248 frames into the
    // second buffer of 256. The buffer sizes vary to show that the start does not snap to a
    // buffer's edge.
    const Case cases[] = {
        {0.0, 0, 512},
        {480.0 / 48000, 480, 512},          // inside the first buffer
        {512.0 / 48000, 512, 512},          // on a buffer boundary
        {0.0105, 504, 256},                 // 504 frames, mid-buffer with other buffers
        {1000.4 / 48000, 1000, 512},        // rounds down
        {1000.6 / 48000, 1001, 333},        // rounds up, odd buffer size
        {1.0 / 3.0, 16000, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // A fresh device puts the clock back to zero, so the times in the table are also indices
        // into the rendered output.
        openOfflineDevice(48000, 1);
        AudioSource* s = source(rampClip(100000));
        s->playScheduled(c.time);
        EXPECT_TRUE(s->isPlaying()) << "playing counts from the moment it is scheduled";
        EXPECT_EQ(s->timeSamples(), 0);
        const auto out = render(20000, c.buffer);
        expectRampFrom(out, c.frame, 0, 1LL << 40);
        // A start on frame 504 leaves 19496 clip frames played after 20000 output frames.
        EXPECT_EQ(s->timeSamples(), 20000 - c.frame) << "position on the same reference as the clock";
        EXPECT_DOUBLE_EQ(dspTime(), 20000.0 / 48000);
    }
}

TEST_F(AudioTest, ScheduledStopEndsOnItsFrameAndTheLaterCallWins) {
    struct Case { long long first; long long second; };
    // The second call replaces the first, whether it is later or earlier.
    const Case cases[] = {{3000, 3000}, {3000, 5123}, {5123, 3001}, {700, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        openOfflineDevice(48000, 1);
        AudioSource* s = source(rampClip(100000));
        // Starting away from sample 0 shows that the stop is measured on the output clock and not
        // by clip position.
        s->setTimeSamples(10);
        s->playScheduled(frameTime(100));
        s->setScheduledEndTime(frameTime(c.first));
        s->setScheduledEndTime(frameTime(c.second));
        const auto out = render(8000);
        expectRampFrom(out, 100, 10, c.second);
        EXPECT_FALSE(s->isPlaying());
        // With the stop on 3001: 10 + 3001 - 100 = 2911, the first clip sample that was not
        // played.
        EXPECT_EQ(s->timeSamples(), 10 + c.second - 100) << "a scheduled stop keeps the position it reached";
    }
}

TEST_F(AudioTest, TimesAlreadyPastStartAndStopAtOnce) {
    AudioSource* s = source(rampClip(100000));
    render(1000);
    // The clock stands at 1000. A late start sounds on the next rendered frame and from the clip's
    // beginning; the 800 frames it is late are not skipped.
    s->playScheduled(frameTime(200));  // already behind the clock
    auto out = render(1000);
    expectRampFrom(out, 0, 0, 1LL << 40);
    // An end behind the clock takes effect before another frame is mixed, so not even one sample
    // gets out.
    s->setScheduledEndTime(frameTime(10));
    out = render(100);
    EXPECT_EQ(soundingRange(out).first, -1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PauseKeepsThePositionWhileTheClockRunsOn) {
    AudioSource* s = source(rampClip(100000));
    s->play();
    render(1000);
    s->pause();
    EXPECT_TRUE(s->isPaused());
    // Paused still counts as playing. Code that waits for a sound to end by isPlaying() therefore
    // waits through a pause too.
    EXPECT_TRUE(s->isPlaying());
    auto out = render(700);
    EXPECT_EQ(soundingRange(out).first, -1);
    EXPECT_EQ(s->timeSamples(), 1000);
    EXPECT_DOUBLE_EQ(dspTime(), 1700.0 / 48000) << "the clock advances while sources are paused";
    s->unPause();
    out = render(300);
    // Frame 0 of this buffer carries sample 1000, the one that was due when the pause began.
    expectRampFrom(out, 0, 1000, 1LL << 40);
}

TEST_F(AudioTest, PauseDoesNotMoveScheduledTimes) {
    AudioSource* s = source(rampClip(100000));
    s->playScheduled(frameTime(2000));
    s->setScheduledEndTime(frameTime(2600));
    render(1000);
    s->pause();
    auto out = render(1500);  // passes the start while paused: it waits
    EXPECT_EQ(soundingRange(out).first, -1);
    EXPECT_EQ(s->timeSamples(), 0);
    // The caller moves the times by the length of the pause, then unpauses.
    s->setScheduledStartTime(frameTime(2000 + 1500));
    // Start and end move by the same 1500 frames, to 3500 and 4100, so the length of 600 is kept.
    // Both are set while still paused, so the source never runs with the old times.
    s->setScheduledEndTime(frameTime(2600 + 1500));
    s->unPause();
    out = render(2000);  // frames 2500..4499
    // The buffer begins at clock frame 2500, which puts the start at index 1000 and the end at
    // 1600.
    expectRampFrom(out, 1000, 0, 1600);
}

TEST_F(AudioTest, AMovedStartSoundsAtTheNewTimeOnly) {
    // One new time is later than the original 800 and one is earlier. For 1500 the check also
    // proves silence at 800, where the old start would have sounded.
    for (long long moved : {1500LL, 300LL}) {
        SCOPED_TRACE(moved);
        openOfflineDevice(48000, 1);
        AudioSource* s = source(rampClip(100000));
        s->playScheduled(frameTime(800));
        s->setScheduledStartTime(frameTime(moved));
        expectRampFrom(render(3000), moved, 0, 1LL << 40);
    }
}

TEST_F(AudioTest, SplicedSourcesLeaveNoGapAndNoOverlap) {
    // One source stops and another starts at the same clock time, mid-buffer, as a loop pass does.
    AudioSource* a = source(rampClip(100000));
    AudioSource* b = source(rampClip(100000));
    a->play();
    render(512);
    const double t = dspTime() + 1234.0 / 48000;  // frame 1746
    // Both sources get the very same double, so they round to the same frame. The stop is
    // exclusive and the start inclusive: frame 1745 is the last of a and 1746 the first of b.
    a->setScheduledEndTime(t);
    b->setTimeSamples(300);
    b->playScheduled(t);
    const auto out = render(3000);
    for (long long f = 0; f < 3000; ++f) {
        const long long frame = 512 + f;
        // A gap would show as a zero here and an overlap as the sum of two ramp values, and either
        // fails the exact comparison.
        const float want = frame < 1746 ? rampValue(frame) : rampValue(300 + frame - 1746);
        ASSERT_EQ(out[f], want) << "frame " << frame;
    }
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->timeSamples(), 1746);
    // The clock is at 512 + 3000 = 3512, so b has played 1766 frames from sample 300 and stands at
    // 2066.
    EXPECT_EQ(b->timeSamples(), 300 + 3512 - 1746);
}

TEST_F(AudioTest, SourcesAreAddedInTheOrderOfTheirStartWhicheverVoicesCarryThem) {
    // 1 + 2^-24 rounds back to 1 in float, while 2^-24 + 2^-24 + 1 is 1 + 2^-23: the sum
    // shows which source was added first.
    const float big = 1.0f, small = std::ldexp(1.0f, -24);
    // Both sums are exact floats one step apart, so they can be told apart with ASSERT_EQ.
    const float bigFirst = 1.0f, smallFirst = 1.0f + std::ldexp(1.0f, -23);
    struct Case {
        const char* what;
        bool bigMadeFirst;
        long long bigStart, smallStart;
        // Only the big source gets an order number; the small ones keep their default, which sorts
        // between -1 and 1.
        int bigOrder;
        float want;  // from frame 20 on
    };
    // Start frame decides first and mixOrder only breaks ties: in the fourth case the big source
    // starts 10 frames earlier and is added first although its order of 5 is the higher. Making
    // the sources in either order changes which is created first, which must not affect the sum.
    const Case cases[] = {
        {"same start, the small ones ordered first", true, 0, 0, 1, smallFirst},
        {"the same with the sources made the other way round", false, 0, 0, 1, smallFirst},
        {"same start, the big one ordered first", false, 0, 0, -1, bigFirst},
        {"the earlier start first, whatever the order number", false, 0, 10, 5, bigFirst},
        {"the same with the sources made the other way round", true, 10, 0, -5, smallFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOfflineDevice(48000, 1);
        AudioSource *a = nullptr, *b = nullptr, *d = nullptr;
        if (c.bigMadeFirst) a = source(constantClip(1000, big));
        b = source(constantClip(1000, small));
        d = source(constantClip(1000, small));
        if (!c.bigMadeFirst) a = source(constantClip(1000, big));
        a->mixOrder = c.bigOrder;
        a->playScheduled(frameTime(c.bigStart));
        b->playScheduled(frameTime(c.smallStart));
        d->playScheduled(frameTime(c.smallStart));
        // Buffers of 7 frames put the starts at 0 and 10 into different buffers, so the order has
        // to hold across buffers as well.
        const auto out = render(100, 7);
        // By frame 20 all three sources sound in every case, as the latest start is 10.
        for (int f = 20; f < 100; ++f) ASSERT_EQ(out[static_cast<std::size_t>(f)], c.want) << "frame " << f;
    }
}

TEST_F(AudioTest, SourceAndGroupVolumesMultiply) {
    auto music = mixerGroup("Music");
    EXPECT_EQ(mixerGroup("Music"), music) << "one group per name";
    AudioSource* a = source(constantClip(48000, 0.5f));
    AudioSource* b = source(constantClip(48000, 0.25f));
    a->volume = 0.5f;
    a->outputGroup = music;
    b->outputGroup = music;
    music->volume = 0.5f;
    a->play();
    b->play();
    auto out = render(256);
    // Source a gives 0.5 x 0.5 x 0.5 = 0.125 and b gives 0.25 x 0.5 = 0.125, together 0.25.
    for (float v : out) ASSERT_FLOAT_EQ(v, 0.5f * 0.5f * 0.5f + 0.25f * 0.5f);
    // A change while sounding glides over a short ramp, then holds the new value exactly.
    music->volume = 1.0f;
    // Source a now heads from 0.125 to 0.25 while b falls from 0.125 to 0. The sum ends where it
    // began, so the checks below look at the way there as well as at the end.
    b->volume = 0;
    out = render(512);
    EXPECT_GT(out[0], 0.25f * 0.5f * 0.5f * 0.99f);
    // The ramp must be over by frame 100, and from then on no rest of the old volumes may remain.
    for (std::size_t i = 100; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 0.25f);
    for (std::size_t i = 1; i < 100; ++i) ASSERT_LE(std::abs(out[i] - out[i - 1]), 0.01f) << "no step at " << i;
}

TEST_F(AudioTest, LoopingWrapsWithoutAGapAndKeepsPlaying) {
    AudioSource* s = source(rampClip(100));
    s->loop = true;
    s->setTimeSamples(90);
    s->play();
    const auto out = render(1000, 64);
    // Sample 99 sounds at frame 9 and sample 0 at frame 10, in the middle of the first buffer of
    // 64.
    for (long long f = 0; f < 1000; ++f) ASSERT_EQ(out[f], rampValue((90 + f) % 100)) << f;
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->timeSamples(), (90 + 1000) % 100);
    // Turning the loop off lets the clip end at its next end.
    s->loop = false;
    const auto tail = render(200);
    // The position was 90, so samples 90 to 99 are still to come and the last sound is at index 9.
    EXPECT_EQ(soundingRange(tail).second, 99 - (90 % 100));
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AClipThatEndsOnItsOwnStopsPlayingAndRewinds) {
    AudioSource* s = source(rampClip(1000));
    s->setTimeSamples(400);
    s->playScheduled(frameTime(50));
    // 600 samples are left from 400 on and the start is at frame 50, so the clip ends at frame
    // 650. Rendering 649 stops one short of it.
    auto out = render(599 + 50);
    EXPECT_TRUE(s->isPlaying()) << "one clip frame still to go";
    out = render(100);
    EXPECT_EQ(out[0], rampValue(999));
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_FALSE(s->isPlaying());
    // An end of its own rewinds to 0, unlike a scheduled stop, which keeps its position. That is
    // why the next play() needs no setTimeSamples.
    EXPECT_EQ(s->timeSamples(), 0);
    s->play();  // plays again from the start
    out = render(2);
    EXPECT_EQ(out[0], rampValue(0));
}

TEST_F(AudioTest, AClipEndingOnABufferBoundaryIsOverInThatBuffer) {
    struct Case { const char* what; int clipRate; int clipFrames; int outFrames; bool stopThere; };
    const Case cases[] = {
        {"at the output rate", 48000, 1024, 1024, false},
        {"converted: 441 samples play as 480 frames", 44100, 441, 480, false},
        {"with a stop scheduled on the same frame", 48000, 1024, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOfflineDevice(48000, 1);
        AudioSource* s = source(constantClip(c.clipFrames, 0.5f, c.clipRate));
        s->play();
        if (c.stopThere) s->setScheduledEndTime(frameTime(c.outFrames));
        // Two buffers, the second ending exactly where the clip does. No later buffer is rendered,
        // so an end that is noticed only when the next one begins would fail here.
        const auto out = render(c.outFrames, c.outFrames / 2);
        EXPECT_EQ(soundingRange(out).second, c.outFrames - 1) << "it sounded to its end";
        EXPECT_FALSE(s->isPlaying()) << "known in the buffer where it ends";
        // A scheduled stop keeps the position it reached; an end of its own rewinds.
        EXPECT_EQ(s->timeSamples(), c.stopThere ? c.clipFrames : 0);
    }
}

TEST_F(AudioTest, StopAndReassigningTheClipSilenceAndRewind) {
    AudioSource* s = source(rampClip(10000));
    s->play();
    render(500);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->timeSamples(), 0);
    // stop() leaves no tail: the very next frame is silent, whereas a source whose object is
    // destroyed fades out.
    EXPECT_EQ(soundingRange(render(100)).first, -1);
    s->play();
    render(300);
    // Assigning a clip has effects beyond storing it: the running sound ends and the position
    // returns to 0. Callers have to call play() again.
    s->clip = constantClip(1000, 0.5f);
    EXPECT_FALSE(s->isPlaying()) << "another clip stops the source";
    EXPECT_EQ(s->timeSamples(), 0);
    EXPECT_EQ(soundingRange(render(100)).first, -1);
}

TEST_F(AudioTest, A44100ClipOnA48000OutputKeepsPitchLengthAndLevel) {
    constexpr int kIn = 44100;
    constexpr double kHz = 12000;  // high enough that a poor filter would show
    std::vector<float> sine(kIn);
    for (int k = 0; k < kIn; ++k) sine[k] = static_cast<float>(0.8 * std::sin(2 * M_PI * kHz * k / kIn));
    AudioSource* s = source(makeClip(kIn, 1, std::move(sine), "sine"));
    s->play();
    const auto half = render(24000);
    // 24000 output frames are half a second, which is 22050 frames of the clip.
    EXPECT_NEAR(s->timeSamples(), 22050, 1) << "position counts clip frames";
    // Brings the total to 50000 frames, past the 48000 that the clip lasts, so its end lies within
    // the output.
    const auto rest = render(26000);
    std::vector<float> out = half;
    out.insert(out.end(), rest.begin(), rest.end());
    const auto [first, last] = soundingRange(out);
    EXPECT_EQ(first, 0);
    EXPECT_NEAR(static_cast<double>(last), 48000, 16) << "one second of clip lasts one second";
    EXPECT_FALSE(s->isPlaying());
    // Away from the ends, the output is the same sine sampled at 48000 Hz.
    double err = 0, ref = 0;
    // The first and last 1000 frames are left out, because near the ends a conversion filter also
    // reaches past the clip's samples.
    for (int f = 1000; f < 47000; ++f) {
        const double want = 0.8 * std::sin(2 * M_PI * kHz * f / 48000.0);
        err += (out[f] - want) * (out[f] - want);
        ref += want * want;
    }
    // Ratio of summed squares, hence the factor 10. At -110 dB the error has about 3 millionths of
    // the sine's amplitude.
    EXPECT_LT(10 * std::log10(err / ref), -110.0) << "conversion error in dB: " << 10 * std::log10(err / ref);
}

TEST_F(AudioTest, AConvertedLoopHasNoSeam) {
    // A loop of L samples at 44100 Hz plays as F = round(L x 48000 / 44100) frames, so its
    // whole cycles fit F frames exactly, also where F is no exact conversion of L.
    struct Case { const char* what; int length; int cycles; };
    const Case cases[] = {
        {"constant, 441 samples in 480 frames", 441, 0},
        {"441 cycles in 44200 samples, 48109 frames", 44200, 441},
        {"one cycle in 100 samples, 109 frames", 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOfflineDevice(48000, 2);
        std::vector<float> d(static_cast<std::size_t>(c.length) * 2);
        for (int k = 0; k < c.length; ++k)
            d[2 * k] = d[2 * k + 1] = static_cast<float>(0.5 * std::cos(2 * M_PI * c.cycles * k / c.length));
        AudioSource* s = source(makeClip(44100, 2, std::move(d), "loop"));
        s->loop = true;
        s->play();
        // Adding half of 44100 rounds to nearest: 100 samples would be 108.84 frames and play as
        // 109, 44200 would be 48108.84 and play as 48109.
        const long long frames = (c.length * 48000LL + 22050) / 44100;
        // Three whole passes and a bit more, so at least three seams are crossed.
        const int total = static_cast<int>(3 * frames + 1000);
        const auto out = render(total, 333);
        double err = 0, ref = 0;
        for (long long f = 0; f < total; ++f) {
            // f is not wrapped: a whole number of cycles fits in one pass, so the cosine repeats
            // by itself. The period is taken from the rounded frame count, so the loop may be
            // stretched slightly but may not jump.
            const double want = 0.5 * std::cos(2 * M_PI * c.cycles * static_cast<double>(f) / frames);
            err = std::max(err, std::abs(out[2 * f] - want));
            ref = std::max(ref, std::abs(want));
        }
        // Judged by the single largest error, hence the factor 20: one bad frame at a seam would
        // vanish in an average. -100 dB is a hundred-thousandth of the peak.
        EXPECT_LT(20 * std::log10(err / ref), -100.0) << "largest error, seams included";
        EXPECT_TRUE(s->isPlaying());
    }
}

TEST_F(AudioTest, StereoAndMonoMeetOnEitherOutput) {
    openOfflineDevice(48000, 2);
    std::vector<float> lr = {0.25f, -0.5f, 0.25f, -0.5f};
    AudioSource* st = source(makeClip(48000, 2, lr, "stereo"));
    AudioSource* mono = source(constantClip(2, 0.125f));
    st->play();
    mono->play();
    auto out = render(2);
    // The mono clip goes to both sides at full level: 0.25 + 0.125 = 0.375 and -0.5 + 0.125 =
    // -0.375.
    EXPECT_EQ(out, (std::vector<float>{0.375f, -0.375f, 0.375f, -0.375f}));
    openOfflineDevice(48000, 1);
    // Only the stereo source is started on the new device, so the output is its own average, (0.25
    // - 0.5) / 2 = -0.125.
    st->play();
    out = render(2);
    EXPECT_EQ(out, (std::vector<float>{-0.125f, -0.125f})) << "stereo folds down to the average";
}

TEST_F(AudioTest, AdvanceOfflineKeepsAnExactRunningTotal) {
    AudioSource* s = source(rampClip(10));
    s->loop = true;
    s->play();
    // Each step is 800 frames, but 1.0 / 60 has no exact double. A rounding loss in each step
    // would add up over 600 of them and miss 480000.
    for (int i = 0; i < 600; ++i) advanceOffline(1.0 / 60);
    EXPECT_EQ(framesMixed(), 480000);
    EXPECT_DOUBLE_EQ(dspTime(), 10.0);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, ADestroyedObjectsSourceFallsSilentAndFreesItsVoice) {
    scenes::registerScene("AudioScene", [](Scene& scene) {
        Object* o = scene.createObject("Speaker");
        auto* s = o->addComponent<AudioSource>();
        s->clip = constantClip(100000, 0.5f);
        s->loop = true;
        s->playOnAwake = true;
    });
    scenes::load("AudioScene");
    // Runs the awake step that playOnAwake depends on; nothing here calls play().
    World::frame(1.0f / 60);
    auto out = render(100);
    EXPECT_EQ(out[50], 0.5f) << "playOnAwake started it";
    destroy(findObject("Speaker"));
    out = render(400);
    EXPECT_GT(out[0], 0.49f) << "it fades out rather than cutting";
    // The release is counted from the first frame mixed after the destroy, and its last frame
    // still sounds.
    EXPECT_EQ(soundingRange(out).second, std::llround(kReleaseSeconds * 48000) - 1);
    World::frame(1.0f / 60);  // frees the object
    // Many more sources than the mixer has voices, made and destroyed in turn.
    for (int i = 0; i < 2000; ++i) {
        // The object lives for one pass of the loop, so each source goes away after one rendered
        // frame with its clip still sounding. A voice that was not given back would soon leave
        // none for the sources that follow.
        Object o("Short");
        auto* s = o.addComponent<AudioSource>();
        s->clip = constantClip(10, 0.5f);
        s->play();
        render(1);
    }
    // 64 frames are enough, since the clip has only 10 and cannot sound longer than that even
    // while it is released.
    render(64);  // the last one's release
    EXPECT_EQ(soundingRange(render(64)).first, -1);
    AudioSource* last = source(constantClip(10, 0.25f));
    last->play();
    // A source that found no voice would give silence here; the exact value also shows that
    // nothing is left over from the loop.
    EXPECT_EQ(render(1)[0], 0.25f) << "voices were given back";
}

// The largest step from one output frame to the next.
float largestStep(const std::vector<float>& out, int channels) {
    float worst = 0;
    // Compares each value with the one a whole frame earlier, so left is never measured against
    // right. Fewer than two frames give 0.
    for (std::size_t i = channels; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - out[i - channels]));
    return worst;
}

TEST_F(AudioTest, ASceneThatEndsFadesItsSoundsOutWhileASurvivorPlaysOn) {
    openOfflineDevice(48000, 2);
    const auto tone = [](double hz, float level) {
        std::vector<float> d(48000 * 2);
        for (int k = 0; k < 48000; ++k) d[2 * k] = d[2 * k + 1] = level * static_cast<float>(std::sin(2 * M_PI * hz * k / 48000));
        return makeClip(48000, 2, std::move(d), "tone");
    };
    const ClipPtr loud = tone(50, 0.6f), quiet = tone(100, 0.1f);  // whole cycles: a seamless loop
    scenes::registerScene("Loud", [&](Scene& scene) {
        for (const char* name : {"Theme", "Keeper"}) {
            auto* s = scene.createObject(name)->addComponent<AudioSource>();
            s->clip = name[0] == 'T' ? loud : quiet;
            s->loop = true;
            s->playOnAwake = true;
        }
        // Takes the second object out of the scene's lifetime, so loading the next scene ends only
        // the loud tone.
        scenes::dontDestroyOnLoad(scene.find("Keeper"));
    });
    scenes::registerScene("Next", [](Scene&) {});
    scenes::load("Loud");
    std::vector<float> out;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            World::frame(1.0f / 60);
            // 800 frames at 48000 Hz last 1/60 s, which keeps the game's time and the audio clock
            // in step.
            const auto buffer = render(800, 800);
            out.insert(out.end(), buffer.begin(), buffer.end());
        }
    };
    frames(30);
    const float ownStep = largestStep(out, 2);
    // On a peak of the loud tone, the worst moment for a cut.
    const auto toPeak = render(static_cast<int>((240 + 960 - out.size() / 2 % 960) % 960));
    // The loud tone has a period of 960 frames and its peak at 240. After 30 x 800 = 24000 frames,
    // a whole number of periods, another 240 are rendered.
    out.insert(out.end(), toPeak.begin(), toPeak.end());
    const std::size_t at = out.size() / 2;
    // Makes sure that the premise holds: the last frame before the change is at the peak of 0.6,
    // with the quiet tone on top.
    ASSERT_NEAR(out[2 * at - 2], 0.6f + 0.1f * static_cast<float>(std::sin(2 * M_PI * 100 * (at - 1) / 48000.0)), 1e-3f);
    scenes::load("Next");
    frames(30);
    // The bound is taken from the music itself before the change. A cut at the peak would be a
    // step of about 0.6, far above it.
    EXPECT_LT(largestStep(out, 2), ownStep * 1.2f) << "no step larger than the music's own";
    // Silent but for the survivor once the release is over.
    const auto release = static_cast<std::size_t>(std::llround(kReleaseSeconds * 48000));
    for (std::size_t f = at + release; f < out.size() / 2; f += 97) {
        // Only the quiet tone is left, still in phase since frame 0: the survivor was neither
        // restarted nor moved by the change of scene.
        const double want = 0.1 * std::sin(2 * M_PI * 100 * static_cast<double>(f % 48000) / 48000);
        ASSERT_NEAR(out[2 * f], want, 1e-4) << f;
    }
    EXPECT_TRUE(findObject("Keeper")->getComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioTest, AReleaseKeepsScheduledStopsAndStartsExact) {
    // Gone 100 frames before its scheduled stop: it fades and still stops on that frame.
    auto stopping = std::make_unique<Object>("Stopping");
    auto* a = stopping->addComponent<AudioSource>();
    a->clip = constantClip(100000, 0.5f);
    a->play();
    a->setScheduledEndTime(frameTime(1100));
    // Gone before its scheduled start: it never sounds.
    auto starting = std::make_unique<Object>("Starting");
    auto* b = starting->addComponent<AudioSource>();
    b->clip = constantClip(100000, 0.25f);
    b->playScheduled(frameTime(1050));
    auto out = render(1000);
    // Destroyed at clock frame 1000, so the scheduled stop at 1100 falls inside the release and
    // the start at 1050 is still ahead.
    stopping.reset();
    starting.reset();
    out = render(500);
    EXPECT_GT(out[0], 0.49f);
    // After 99 frames the level has to be at or below a straight line that reaches zero in 240:
    // 0.5 x (1 - 99/240) is about 0.294.
    EXPECT_LT(out[99], 0.5f * (1 - 99.0f / 240) + 1e-3f) << "fading";
    EXPECT_GT(out[99], 0.0f);
    // Index 99 is clock frame 1099, the last before the stop. The release may not carry the sound
    // past a scheduled end.
    EXPECT_EQ(soundingRange(out).second, 99) << "silent from the scheduled stop on, the start never came";
}

TEST_F(AudioTest, PauseAndUnPauseWithAFadeGlide) {
    AudioSource* s = source(rampClip(100000));
    s->play();
    render(1000);
    s->pause(0.005);
    // Reported at once, although the sound is still fading.
    EXPECT_TRUE(s->isPaused());
    auto out = render(1000);
    const long long fade = std::llround(0.005 * 48000);
    EXPECT_EQ(soundingRange(out).second, fade - 1);
    // Dividing by the ramp's own value leaves just the gain, which has to fall on each frame.
    for (long long f = 1; f < fade; ++f) ASSERT_LT(out[f] / rampValue(1000 + f), out[f - 1] / rampValue(999 + f)) << f;
    // The clip keeps advancing through the 240 frames of the fade, so it freezes at 1240, not at
    // 1000 where pause was called.
    EXPECT_EQ(s->timeSamples(), 1000 + fade) << "it moved on while it faded, then froze";
    s->unPause(0.005);
    out = render(1000);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    for (long long f = 1; f < fade; ++f) ASSERT_GT(out[f] / rampValue(1000 + fade + f), out[f - 1] / rampValue(999 + fade + f)) << f;
    // Index 250 is sample 1240 + 250 = 1490. No sample is repeated or skipped between the two
    // glides.
    EXPECT_EQ(out[fade + 10], rampValue(1000 + 2 * fade + 10)) << "full volume after the glide";
}

TEST_F(AudioTest, AutomaticPlayIsOffByDefaultAndCopiesStartSilent) {
    AudioSource* s = source(constantClip(1000, 0.5f));
    // Called directly, as this source is not brought up through a scene.
    s->awake();
    EXPECT_FALSE(s->isPlaying());
    s->volume = 0.5f;
    s->play();
    auto copy = s->clone();
    auto* c = static_cast<AudioSource*>(copy.get());
    EXPECT_EQ(c->volume, 0.5f);
    EXPECT_EQ(c->clip, s->clip);
    EXPECT_FALSE(c->isPlaying());
    // 0.5 x 0.5 = 0.25. If the copy had taken over the playing state as well, the sum would be
    // 0.5.
    EXPECT_EQ(render(1)[0], 0.25f) << "only the original sounds";
}

TEST_F(AudioTest, ResampledClipsKeepEachChannelAndItsPitchOnEitherOutput) {
    struct Case { const char* what; int clipRate; int clipChannels; int outChannels; };
    const Case cases[] = {
        {"stereo 44100 on stereo", 44100, 2, 2},
        {"mono 44100 on stereo", 44100, 1, 2},
        {"stereo 44100 on mono", 44100, 2, 1},
        {"stereo 96000 on stereo", 96000, 2, 2},
    };
    // Different sines left and right, so a swapped channel or a frame out of place shows.
    const auto left = [](double t) { return 0.6 * std::sin(2 * M_PI * 12000 * t); };
    // Another frequency, level and phase than the left one, so the two cannot stand in for each
    // other.
    const auto right = [](double t) { return 0.3 * std::sin(2 * M_PI * 5000 * t + 1); };
    constexpr int kStart = 777;
    constexpr int kFrames = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOfflineDevice(48000, c.outChannels);
        std::vector<float> d(static_cast<std::size_t>(2 * c.clipRate) * c.clipChannels);
        for (int k = 0; k < 2 * c.clipRate; ++k) {
            const double t = static_cast<double>(k) / c.clipRate;
            d[static_cast<std::size_t>(k) * c.clipChannels] = static_cast<float>(left(t));
            if (c.clipChannels == 2) d[2 * static_cast<std::size_t>(k) + 1] = static_cast<float>(right(t));
        }
        AudioSource* s = source(makeClip(c.clipRate, c.clipChannels, std::move(d), "sines"));
        s->setTimeSamples(kStart);
        s->play();
        EXPECT_EQ(s->timeSamples(), kStart) << "a set position reads back as set";
        // The two seconds play as 96000 output frames; clip sample 777 sounds from the
        // first output frame not before it.
        const long long first = (kStart * 48000LL + c.clipRate - 1) / c.clipRate;
        // For 44100 Hz, sample 777 falls at output frame 845.71, so the first frame is 846. For
        // 96000 Hz it falls at 388.5 and the first is 389.
        const auto out = render(kFrames, 333);
        // Integer division rounds down: (846 + 20000) x 44100 / 48000 is 19152.26 and reads as
        // 19152.
        EXPECT_EQ(s->timeSamples(), (first + kFrames) * c.clipRate / 48000);
        for (int ch = 0; ch < c.outChannels; ++ch) {
            double err = 0, ref = 0;
            for (int f = 500; f < kFrames - 500; ++f) {
                const double t = static_cast<double>(first + f) / 48000.0;
                const double l = left(t), r = c.clipChannels == 2 ? right(t) : l;
                // A mono output wants the average of both sides, a stereo output one side per
                // channel. For a mono clip r equals l, so both channels want the same sine.
                const double want = c.outChannels == 1 ? 0.5 * (l + r) : ch == 0 ? l : r;
                const double e = out[static_cast<std::size_t>(f) * c.outChannels + ch] - want;
                err += e * e;
                ref += want * want;
            }
            EXPECT_LT(10 * std::log10(err / ref), -110.0) << "channel " << ch;
        }
    }
}

TEST_F(AudioTest, AVolumeChangeOnAResampledSourceGlidesOnBothChannelsAlike) {
    openOfflineDevice(48000, 2);
    AudioSource* s = source(constantClip(48000, 0.5f, 44100, 2));
    s->play();
    render(1000);
    // Takes the level from 0.5 to 0.125 on a source that is being converted from 44100 Hz, so the
    // glide has to work there too.
    s->volume = 0.25f;
    // Buffers of 7 frames are far shorter than the glide, so its progress must be carried from one
    // buffer to the next.
    const auto out = render(300, 7);  // the glide spread over many small buffers
    for (int f = 0; f < 300; ++f) {
        const float l = out[2 * f], r = out[2 * f + 1];
        ASSERT_NEAR(l, r, 1e-7f) << f;
        if (f > 0) {
            ASSERT_LE(l, out[2 * f - 2] + 1e-7f) << f;
            // With at most 0.01 per frame, the fall of 0.375 takes at least 38 frames; the check
            // below wants it finished by frame 100.
            ASSERT_LE(out[2 * f - 2] - l, 0.01f) << "no step at " << f;
        }
        if (f >= 100) {
            ASSERT_NEAR(l, 0.125f, 1e-5f) << f;
        }
    }
    // The first frame is still close to the old level, so the glide begins there and not with a
    // jump.
    EXPECT_GT(out[0], 0.49f);
}
