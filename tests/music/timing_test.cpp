/*
 * Pins down the arithmetic of musical time: normalising, stepping and comparing timings, deriving
 * a meter from unit counts or a fraction, and converting to and from seconds and samples. A
 * meter's unit counts are usable at once, but its lengths in seconds or samples are zero until it
 * is validated with its start, so those conversions follow a validate call. Fixed cases with
 * worked numbers come first, and a seeded random test at the end checks that normalising and
 * sample conversion agree across meters, tempos and rates.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/music/timing.h"

using app::MusicMeter;
using app::MusicMeterBySample;
using app::OptionalTiming;
using app::Timing;

namespace {

const MusicMeter kFourFour(0, 4, 16);

void expectTiming(const Timing& got, int bar, int beat, int unit) {
    EXPECT_EQ(got.Bar, bar);
    EXPECT_EQ(got.Beat, beat);
    EXPECT_EQ(got.Unit, unit);
}

struct TimingCase {
    Timing in;
    Timing out;
};

TEST(Timing, FixTruncatesTowardZero) {
    // Units carry into beats and beats into bars by division that truncates, so a remainder keeps
    // its sign: -5 units become -1 beat and -1 unit, and -17 become -1 bar and -1 unit. A lone -1
    // is already in its final form.
    const TimingCase cases[] = {
        {{1, 4, 0}, {2, 0, 0}},   {{3, 3, 4}, {4, 0, 0}},  {{0, 0, 16}, {1, 0, 0}},
        {{0, 0, -5}, {0, -1, -1}}, {{0, 0, -1}, {0, 0, -1}}, {{0, 0, -17}, {-1, 0, -1}},
        {{2, 1, 3}, {2, 1, 3}},
    };
    for (const auto& c : cases) {
        Timing t = c.in;
        t.Fix(kFourFour);
        EXPECT_EQ(t, c.out) << c.in.ToString();
    }
    // A bar that is not a whole number of beats: its last beat is short.
    MusicMeter sevenEight(0, 4, 14);
    Timing t(0, 0, 13);
    t.Fix(sevenEight);
    expectTiming(t, 0, 3, 1);
}

TEST(Timing, CeilFloorAndLoopBack) {
    // Rounding up depends on the sign: a positive beat or unit moves on to the next bar, so (3, 2,
    // -1) becomes bar 4, while (3, -1, 0) is left alone.
    const TimingCase ceil[] = {{{3, 0, 0}, {3, 0, 0}}, {{3, 0, 1}, {4, 0, 0}}, {{3, -1, 0}, {3, -1, 0}},
                               {{3, 2, -1}, {4, 0, 0}}};
    for (const auto& c : ceil) {
        Timing t = c.in;
        t.FixToCeil();
        EXPECT_EQ(t, c.out) << c.in.ToString();
    }
    Timing f(3, 2, 1);
    f.FixToFloor();
    expectTiming(f, 3, 0, 0);

    // A negative bar gets one loop length added, so -1 becomes 3 but -5 only reaches -1. Beats are
    // normalised too, as (2, 5, 0) shows, except with a loop length of 0, which leaves the timing
    // untouched.
    const TimingCase loop[] = {{{5, 1, 0}, {1, 1, 0}}, {{-1, 3, 3}, {3, 3, 3}}, {{2, 5, 0}, {3, 1, 0}},
                               {{-5, 0, 0}, {-1, 0, 0}}};
    for (const auto& c : loop) {
        Timing t = c.in;
        t.LoopBack(4, kFourFour);
        EXPECT_EQ(t, c.out) << c.in.ToString();
    }
    Timing unchanged(2, 5, 0);
    unchanged.LoopBack(0, kFourFour);
    expectTiming(unchanged, 2, 5, 0);
}

TEST(Timing, StepsAndArithmetic) {
    Timing t(0, 3, 3);
    t.Increment(kFourFour);
    expectTiming(t, 1, 0, 0);
    t.Decrement(kFourFour);
    expectTiming(t, 0, 3, 3);
    Timing zero;
    // A step back borrows from the bar when there is one, as above, but zero has nothing to borrow
    // from and the unit becomes -1.
    zero.Decrement(kFourFour);
    expectTiming(zero, 0, 0, -1);

    Timing raw(0, 3, 3);
    raw.Add(0, 0, 5);
    expectTiming(raw, 0, 3, 8);
    Timing fixed(0, 3, 3);
    fixed.Add(0, 0, 5, &kFourFour);
    expectTiming(fixed, 1, 1, 0);
    Timing byTiming(1, 1, 1);
    byTiming.Add(Timing(1, 2, 3));
    expectTiming(byTiming, 2, 3, 4);
    // Without a meter the fields are added and subtracted one by one and may leave their range.
    // With one, 4 - 5 = -1 unit borrows from the beat and gives (2, 2, 3).
    byTiming.Subtract(Timing(0, 0, 5), &kFourFour);
    expectTiming(byTiming, 2, 2, 3);
    Timing sub(1, 0, 0);
    sub.Subtract(0, 0, 1);
    expectTiming(sub, 1, 0, -1);

    Timing s;
    s.Set(4, 2);
    expectTiming(s, 4, 2, 0);
    s.SetUnit(3);
    EXPECT_FALSE(s.IsZero());
    EXPECT_EQ(s.GetTotalUnits(kFourFour), 4 * 16 + 2 * 4 + 3);
    s.Reset();
    EXPECT_TRUE(s.IsZero());
    EXPECT_TRUE(Timing::Zero.IsZero());
}

TEST(Timing, ComparesStoredFieldsWithoutNormalising) {
    // In 4/4 both sides name the same moment, yet the fields are compared as stored, bar first, so
    // (1, 4, 0) sorts before (2, 0, 0). Normalise with Fix before relying on a comparison for
    // musical order.
    EXPECT_TRUE(Timing(1, 4, 0) < Timing(2, 0, 0));
    EXPECT_TRUE(Timing(1, 4, 0) != Timing(2, 0, 0));
    EXPECT_TRUE(Timing(2, 0, 0) > Timing(1, 3, 3));
    EXPECT_TRUE(Timing(1, 3, 3) <= Timing(1, 3, 3));
    EXPECT_TRUE(Timing(1, 3, 3) >= Timing(1, 3, 2));
    EXPECT_FALSE(Timing(1, 3, 3) < Timing(1, 3, 3));
    EXPECT_EQ(Timing(1, 2, 3).CompareTo(Timing(1, 2, 3)), 0);
    EXPECT_EQ(Timing(2, 0, 0).CompareTo(Timing(1, 3, 3)), 1);
    EXPECT_EQ(Timing(1, 3, 3).CompareTo(Timing(2, 0, 0)), -1);
    EXPECT_TRUE(Timing(1, 2, 3).Equals(Timing(1, 2, 3)));

    OptionalTiming none1, none2, some = Timing(0, 0, 0);
    EXPECT_TRUE(none1 == none2);
    EXPECT_FALSE(none1 != none2);
    EXPECT_FALSE(none1 == some);
    EXPECT_TRUE(some != none1);
    EXPECT_TRUE(some == OptionalTiming(Timing::Zero));
}

TEST(Timing, TextForms) {
    EXPECT_EQ(Timing(-1, 0, 0).ToString(), "-1 0 0");
    EXPECT_EQ(Timing(12, 3, 1).ToString(), "12 3 1");
    EXPECT_EQ(MusicMeter(0).ToString(), "(4/4, 120.00)");
    EXPECT_EQ(MusicMeter(0, 4, 14).ToString(), "(7/8, 120.00)");
    // 97.125 is exact in binary and so a real tie; rounding ties to even would print 97.12.
    EXPECT_EQ(MusicMeter(2, 4, 12, 97.125).ToString(), "(3/4, 97.13)");  // a tie rounds away from zero
    EXPECT_EQ(MusicMeter(0, 4, 16, 99.996).ToString(), "(4/4, 100.00)");
    EXPECT_EQ(MusicMeter(0, 4, 16, 0.001).ToString(), "(4/4, 0.00)");
}

TEST(MusicMeter, SignatureFromUnits) {
    struct Case { int upb, upbar, num, den; };
    // A bar of whole beats has the beat count on top: 12 units are 6/8 at 2 per beat and 3/4 at 4
    // per beat. Otherwise the result is the bar's units over those of four beats, in lowest terms:
    // 14/16 is 7/8 and 8/12 is 2/3.
    const Case cases[] = {{4, 16, 4, 4}, {4, 12, 3, 4}, {2, 6, 3, 8}, {2, 12, 6, 8}, {8, 16, 2, 4},
                          {3, 12, 4, 4}, {4, 14, 7, 8}, {4, 10, 5, 8}, {4, 6, 3, 8},  {3, 8, 2, 3}};
    for (const auto& c : cases) {
        int num = -1, den = -1;
        MusicMeter::CalcMeterByUnits(c.upb, c.upbar, num, den);
        EXPECT_EQ(num, c.num) << c.upb << "/" << c.upbar;
        EXPECT_EQ(den, c.den) << c.upb << "/" << c.upbar;
        MusicMeter m(0, c.upb, c.upbar);
        EXPECT_EQ(m.Numerator, c.num);
        EXPECT_EQ(m.Denominator, c.den);
    }
}

TEST(MusicMeter, UnitsFromSignature) {
    struct Case { int num, den, upb, upbar; };
    // Up to a denominator of 16 a unit is a sixteenth, so 6/8 gives 12 units; with 32 or 64 the
    // unit is that note itself, so 7/32 gives 7. This does not undo CalcMeterByUnits: 6/8 becomes
    // 4 and 12, which read back as 3/4.
    const Case cases[] = {{4, 4, 4, 16}, {3, 4, 4, 12}, {6, 8, 4, 12}, {7, 8, 4, 14},
                          {5, 16, 4, 5}, {7, 32, 8, 7}, {9, 64, 16, 9}, {3, 2, 4, 24}};
    for (const auto& c : cases) {
        int upb = -1, upbar = -1;
        MusicMeter::CalcMeterByFraction(c.num, c.den, upb, upbar);
        EXPECT_EQ(upb, c.upb) << c.num << "/" << c.den;
        EXPECT_EQ(upbar, c.upbar) << c.num << "/" << c.den;
    }
    EXPECT_EQ(MusicMeter::Euclid(14, 16), 2);
    EXPECT_EQ(MusicMeter::Euclid(10, 16), 2);
    EXPECT_EQ(MusicMeter::Euclid(8, 12), 4);
    EXPECT_EQ(MusicMeter::Euclid(7, 13), 1);
}

TEST(MusicMeter, SecondsBothWays) {
    MusicMeter m(0);
    EXPECT_EQ(m.SecPerBar, 0);  // nothing is derived before validation
    m.Validate(0);
    EXPECT_DOUBLE_EQ(m.SecPerBeat, 0.5);
    EXPECT_DOUBLE_EQ(m.SecPerUnit, 0.125);
    EXPECT_DOUBLE_EQ(m.SecPerBar, 2.0);
    EXPECT_DOUBLE_EQ(m.MSecPerBar, 2000.0);
    EXPECT_DOUBLE_EQ(m.MSecPerUnit, 125.0);
    EXPECT_EQ(m.GetTimingFromSeconds(2.0), Timing(1, 0, 0));
    EXPECT_EQ(m.GetTimingFromSeconds(0.375), Timing(0, 0, 3));
    EXPECT_EQ(m.GetTimingFromMilliSeconds(2625), Timing(1, 1, 1));
    EXPECT_DOUBLE_EQ(m.GetSecondsFromTiming(Timing(1, 1, 1)), 2.625);
    EXPECT_DOUBLE_EQ(m.GetMilliSecondsFromTiming(Timing(1, 1, 1)), 2625);

    MusicMeter later(4, 4, 14, 60);
    // At 60 a unit is 0.25 s, and 14 of them make 3.5 s. Seconds before the start at 10 read as
    // the start bar, while a timing before it is carried back: 10 - 3.5 = 6.5. Before the start
    // the two directions do not undo each other.
    later.Validate(10);
    EXPECT_DOUBLE_EQ(later.SecPerBar, 3.5);  // from the unit length: a 7/8 bar is exact
    EXPECT_EQ(later.GetTimingFromSeconds(9.0), Timing(4, 0, 0));
    EXPECT_EQ(later.GetTimingFromSeconds(13.5), Timing(5, 0, 0));
    EXPECT_DOUBLE_EQ(later.GetSecondsFromTiming(Timing(3, 0, 0)), 6.5);  // before its start bar
    EXPECT_DOUBLE_EQ(later.StartMSec, 10000);
}

TEST(MusicMeter, MusicalTime) {
    // 2 * 16 + 4 + 3 = 39 units plus the half passed in, over 16 units per bar: 39.5 / 16 =
    // 2.46875.
    EXPECT_FLOAT_EQ(kFourFour.GetMusicalTime(Timing(2, 1, 3), 0.5f), 2.46875f);
    EXPECT_FLOAT_EQ(kFourFour.GetMusicalTime(Timing(-1, 0, 0), 0), -1.0f);
}

TEST(MusicMeterBySample, LengthsAreTruncatedSeparately) {
    struct Case { double tempo; int unit, beat, bar; };
    // At 120 a unit is 5512.5 samples, cut to 5512, so four units are 22048, 2 short of a beat. At
    // 130 four beats are 81412 samples against a bar of 81415.
    const Case cases[] = {{120, 5512, 22050, 88200}, {130, 5088, 20353, 81415}};
    for (const auto& c : cases) {
        MusicMeterBySample m(0, 4, 16, c.tempo);
        m.ValidateBySample(44100, 0);
        EXPECT_EQ(m.SamplesPerUnit, c.unit) << c.tempo;
        EXPECT_EQ(m.SamplesPerBeat, c.beat) << c.tempo;
        EXPECT_EQ(m.SamplesPerBar, c.bar) << c.tempo;
    }
    MusicMeterBySample m(0);
    m.ValidateBySample(48000, 24000);
    EXPECT_EQ(m.SampleRate, 48000);
    EXPECT_EQ(m.StartSamples, 24000);
    EXPECT_DOUBLE_EQ(m.StartSec, 0.5);
    EXPECT_DOUBLE_EQ(m.SecPerBar, 2.0);
    EXPECT_DOUBLE_EQ(m.MSecPerBeat, 500);
}

TEST(MusicMeterBySample, SamplesBothWays) {
    MusicMeterBySample m(0);
    m.ValidateBySample(44100, 0);
    struct Case { int sample; Timing t; };
    // Samples 22048 and 22049 lie in that remainder and read as unit 4 of beat 0, with no carry
    // into the next beat.
    const Case cases[] = {{22047, {0, 0, 3}}, {22048, {0, 0, 4}}, {22050, {0, 1, 0}}, {88200, {1, 0, 0}},
                          {303286, {3, 1, 3}}, {0, {0, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(m.GetTimingFromSample(c.sample), c.t) << c.sample;

    MusicMeterBySample late(2);
    late.ValidateBySample(44100, 1000);
    EXPECT_EQ(late.GetTimingFromSample(999), Timing(2, 0, 0));
    EXPECT_EQ(late.GetSampleFromTiming(Timing(2, 0, 0)), 1000);
    EXPECT_LT(late.GetSampleFromTiming(Timing(1, 3, 0)), 1000);
    EXPECT_EQ(late.GetSampleFromTiming(Timing(3, 1, 2)), 1000 + 88200 + 22050 + 2 * 5512);

    // At 130 beats per minute the last 3 samples of a bar read one beat past the last.
    MusicMeterBySample m130(0, 4, 16, 130);
    m130.ValidateBySample(44100, 0);
    EXPECT_EQ(m130.GetTimingFromSample(81414).Beat, 4);
    EXPECT_EQ(m130.GetTimingFromSample(81411).Beat, 3);
}

// Fix and the sample conversions agree: a normalised timing taken to samples and back is
// itself, and every sample maps to a timing whose sample is at or before it, less than a
// unit away (up to the truncation remainders at the end of a beat or bar).
TEST(MusicMeterBySample, FixAgreesWithSampleConversions) {
    std::mt19937 rng(12345);
    const int rates[] = {22050, 44100, 48000, 96000};
    for (int round = 0; round < 400; ++round) {
        const int upb = std::uniform_int_distribution<int>(1, 8)(rng);
        const int upbar = std::uniform_int_distribution<int>(1, 32)(rng);
        const double tempo = std::uniform_real_distribution<double>(40, 240)(rng);
        const int startBar = std::uniform_int_distribution<int>(0, 8)(rng);
        const int startSample = std::uniform_int_distribution<int>(0, 100000)(rng);
        const int rate = rates[round % 4];
        MusicMeterBySample m(startBar, upb, upbar, tempo);
        m.ValidateBySample(rate, startSample);
        for (int i = 0; i < 50; ++i) {
            // Beats and units outside their ranges give Fix something to carry and borrow. A
            // result before the start bar, or with a negative field left, is passed over, since it
            // is not a normalised timing within the meter.
            Timing t(startBar + std::uniform_int_distribution<int>(0, 40)(rng),
                     std::uniform_int_distribution<int>(-20, 40)(rng),
                     std::uniform_int_distribution<int>(-20, 60)(rng));
            t.Fix(m);
            if (t.Bar < startBar || t.Beat < 0 || t.Unit < 0) continue;
            const int s = m.GetSampleFromTiming(t);
            const Timing back = m.GetTimingFromSample(s);
            ASSERT_EQ(back, t) << "meter " << upb << "/" << upbar << " at " << tempo << ", " << t.ToString();
            Timing fixedBack = back;
            fixedBack.Fix(m);
            ASSERT_EQ(fixedBack, t);
        }
        for (int i = 0; i < 50; ++i) {
            // The longest bar possible here is 32 beats of 144000 samples (tempo 40, 96000 Hz, one
            // unit per beat), so 40 bars stay near 184 million and fit an int.
            const int s = startSample + std::uniform_int_distribution<int>(0, 40 * m.SamplesPerBar)(rng);
            const Timing t = m.GetTimingFromSample(s);
            const int from = m.GetSampleFromTiming(t);
            ASSERT_LE(from, s);
            ASSERT_LT(s - from, m.SamplesPerBar);
            ASSERT_GE(t.Unit, 0);
            // Equality is allowed for the remainder at the end of a beat, where the unit reads one
            // past the last.
            ASSERT_LE(t.Unit, upb);
            ASSERT_EQ(t.Bar, startBar + (s - startSample) / m.SamplesPerBar);
        }
    }
}

}  // namespace
