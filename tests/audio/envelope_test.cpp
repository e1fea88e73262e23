// Gain envelopes on the output clock: the mixer follows each curve at every sample, from
// the envelope's own start frame whatever the buffers, hands over from one envelope to the
// next on its frame, and moves them with a delayed schedule.
#include <cmath>
#include <numbers>

#include "audio_fixture.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;
using audiotest::constantClip;

namespace {

// The curves written out by hand, at progress v of a quarter turn.
double linear(double a, double b, double v) { return a + (b - a) * v; }
double power(double a, double b, double v) {
    const double c = std::cos(v * std::numbers::pi / 2), s = std::sin(v * std::numbers::pi / 2);
    return std::sqrt(a * a * c * c + b * b * s * s);
}
double progress(long long frame, long long start, long long length) {
    if (length == 0) return frame > start ? 1 : 0;
    return std::clamp(static_cast<double>(frame - start) / static_cast<double>(length), 0.0, 1.0);
}

GainEnvelope envelope(long long start, long long length, float from, float to, GainEnvelope::Curve curve,
                      float from2 = 1, float to2 = 1) {
    GainEnvelope e;
    e.start = start;
    e.length = length;
    e.from = from;
    e.to = to;
    e.from2 = from2;
    e.to2 = to2;
    e.curve = curve;
    return e;
}

}  // namespace

TEST_F(AudioTest, EnvelopesFollowTheirCurveAtEverySample) {
    using Curve = GainEnvelope::Curve;
    struct Case {
        const char* what;
        GainEnvelope e;
        double (*curve)(double, double, double);
        int buffer;
    };
    const Case cases[] = {
        {"a fade-in of 1 s", envelope(1000, 48000, 0, 1, Curve::Linear), linear, 512},
        {"a fade-out mid-buffer", envelope(777, 3000, 1, 0, Curve::Linear), linear, 333},
        {"an equal-power fade-in", envelope(500, 20000, 0, 1, Curve::EqualPower), power, 512},
        {"an equal-power fade-out, short", envelope(100, 300, 1, 0, Curve::EqualPower), power, 64},
        {"an equal-power mix of 0.8 to 0.3", envelope(0, 9000, 0.8f, 0.3f, Curve::EqualPower), power, 1024},
        {"a step", envelope(1234, 0, 0.25f, 1, Curve::Linear), linear, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openOfflineDevice(48000, 1);
        AudioSource* s = source(constantClip(60000, 0.5f));
        s->volume = 0.8f;
        s->setEnvelope(1, c.e);
        s->play();
        const auto out = render(55000, c.buffer);
        double worst = 0;
        for (long long f = 0; f < 55000; ++f) {
            const double want = 0.5 * 0.8 * c.curve(c.e.from, c.e.to, progress(f, c.e.start, c.e.length));
            worst = std::max(worst, std::abs(out[static_cast<std::size_t>(f)] - want));
        }
        EXPECT_LT(worst, 0.5e-4);
    }
}

TEST_F(AudioTest, EnvelopeSlotsMultiplyAndTheSecondOfASlotTakesOverOnItsFrame) {
    using Curve = GainEnvelope::Curve;
    AudioSource* s = source(constantClip(40000, 1.0f));
    // Two factors moved together (a total and a layer volume), a fade of its own, and a
    // second envelope in the first slot from frame 20000 on.
    const GainEnvelope mix = envelope(0, 10000, 1, 0.5f, Curve::Linear, 0.2f, 1);
    const GainEnvelope then = envelope(25000, 4000, 0.5f, 1, Curve::Linear);
    s->setEnvelope(0, mix, then, frameTime(20000));
    s->setEnvelope(2, envelope(30000, 0, 1, 0.5f, Curve::Linear));
    s->play();
    const auto out = render(36000);
    for (long long f = 0; f < 36000; f += 7) {
        const double first = f < 20000 ? linear(1, 0.5, progress(f, 0, 10000)) * linear(0.2, 1, progress(f, 0, 10000))
                                       : linear(0.5, 1, progress(f, 25000, 4000));
        const double want = first * (f > 30000 ? 0.5 : 1);
        ASSERT_NEAR(out[static_cast<std::size_t>(f)], want, 1e-5) << f;
    }
}

TEST_F(AudioTest, ADelayMovesTheStartTheStopAndTheEnvelopes) {
    AudioSource* s = source(constantClip(40000, 1.0f));
    s->playScheduled(frameTime(2000));
    s->setScheduledEndTime(frameTime(9000));
    s->setEnvelope(0, envelope(4000, 2000, 0, 1, GainEnvelope::Curve::Linear));
    render(1000);
    s->pause();
    render(500);
    s->delay(frameTime(500));
    s->unPause();
    const auto out = render(10000);  // frames 1500 to 11499
    for (long long f = 1500; f < 11500; ++f) {
        const double want = f < 2500 || f >= 9500 ? 0 : progress(f, 4500, 2000);
        ASSERT_NEAR(out[static_cast<std::size_t>(f - 1500)], want, 1e-6) << f;
    }
}
