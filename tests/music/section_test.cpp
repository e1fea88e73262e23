/*
 * Checks how a music section turns its musical timings (bar, beat, unit) into clip samples when
 * Validate runs with a sample rate. A section test fills the public fields, calls Validate, and
 * then reads the derived entry, loop, exit and clip end values, which belong to the last
 * validation that succeeded. Small builders supply clips and sections, and one shared comparison
 * covers the derived values. At 44100 Hz and 120 beats per minute in 4/4 a bar is 88200 samples, a
 * beat 22050 and a unit 5512, and the expected numbers for the default meter build on these.
 */
#include <gtest/gtest.h>

#include "app/music/music_section.h"
#include "engine/core/log.h"
#include "tests/support/engine_test.h"

using app::MusicMeterBySample;
using app::MusicMode;
using app::MusicSection;
using app::Timing;
using Auto = app::MusicSection::AutoTransitionType;

namespace {

// Sets the length but no audio data, because the tests here only work with lengths and positions:
// 882000 samples are ten bars of 88200.
engine::audio::ClipPtr clipOf(int lengthSamples, int rate = 44100) {
    auto clip = std::make_shared<engine::audio::AudioClip>();
    clip->sampleRate = rate;
    clip->channels = 1;
    clip->lengthSamples = lengthSamples;
    clip->name = "click";
    return clip;
}

MusicSection sectionOf(int lengthSamples, Timing entry, Auto type = Auto::Loop) {
    MusicSection s;
    s.Clips = {clipOf(lengthSamples)};
    s.EntryPointTiming = entry;
    s.TransitionType = type;
    return s;
}

struct Derived {
    int entry, loopStart, loopEnd, exit;
    Timing clipEnd, exitTiming, loopEndTiming;
};

void expectDerived(const MusicSection& s, const Derived& d) {
    EXPECT_TRUE(s.IsValid());
    EXPECT_EQ(s.EntryPointSample(), d.entry);
    EXPECT_EQ(s.LoopStartSample(), d.loopStart);
    EXPECT_EQ(s.LoopEndSample(), d.loopEnd);
    EXPECT_EQ(s.ExitPointSample(), d.exit);
    ASSERT_TRUE(s.ClipEndTiming().has_value());
    EXPECT_EQ(*s.ClipEndTiming(), d.clipEnd);
    EXPECT_EQ(s.ExitPointTiming, d.exitTiming);
    EXPECT_EQ(s.LoopEndTiming, d.loopEndTiming);
}

TEST(MusicSection, LoopSectionWithAndWithoutLeadIn) {
    MusicSection withLeadIn = sectionOf(882000, {1, 0, 0});
    withLeadIn.Validate(44100);
    // The entry timing counts from the clip's start, the other timings from the entry point. Ten
    // bars of clip less one bar of lead-in therefore end at bar 9, while the end sample stays
    // 882000. The loop starts at the entry sample, so the lead-in is not repeated.
    expectDerived(withLeadIn, {88200, 88200, 882000, 882000, {9, 0, 0}, {9, 0, 0}, {9, 0, 0}});

    MusicSection plain = sectionOf(882000, {0, 0, 0});
    plain.Validate(44100);
    expectDerived(plain, {0, 0, 882000, 882000, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}});

    // Validating again changes nothing.
    withLeadIn.Validate(44100);
    expectDerived(withLeadIn, {88200, 88200, 882000, 882000, {9, 0, 0}, {9, 0, 0}, {9, 0, 0}});
}

TEST(MusicSection, TempoMapOfThreeMeters) {
    MusicSection s = sectionOf(2000000, {0, 2, 0});
    s.Meters = {MusicMeterBySample(0, 4, 16, 120), MusicMeterBySample(4, 4, 16, 90), MusicMeterBySample(8, 4, 16, 120)};
    s.Validate(44100);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.EntryPointSample(), 44100);
    // Each meter starts where the bars before it end: two beats of lead-in give 44100, four bars
    // at 120 add 352800 for 396900, and four bars of 117600 at 90 add 470400 for 867300.
    EXPECT_EQ(s.Meters[0].StartSamples, 44100);
    EXPECT_EQ(s.Meters[1].StartSamples, 396900);
    EXPECT_EQ(s.Meters[2].StartSamples, 867300);
    struct Case { Timing t; int sample; };
    const Case cases[] = {
        {{8, 0, 0}, 867300}, {{7, 3, 0}, 837900},  {{4, 0, 0}, 396900}, {{3, 3, 3}, 44100 + 3 * 88200 + 3 * 22050 + 3 * 5512},
        {{0, 0, 0}, 44100},  {{-1, 0, 0}, 0},      {{0, 0, -1}, 0},
    };
    // Both timings before bar 0 give sample 0, even when the lead-in has room for them: (0, 0, -1)
    // would be 44100 - 5512 = 38588 by plain arithmetic. (7, 3, 0) is measured with the second
    // meter: 396900 + 3 * 117600 + 3 * 29400 = 837900.
    for (const auto& c : cases) EXPECT_EQ(s.GetSampleFromTiming(c.t), c.sample) << c.t.ToString();
    // The clip end is read with the last meter: 2000000 - 867300 samples after bar 8.
    EXPECT_EQ(*s.ClipEndTiming(), Timing(20, 3, 1));
}

TEST(MusicSection, ExitPointRules) {
    // A clip of 900000 samples with a one-bar lead-in reaches (9, 0, 3).
    struct Case { Timing exit; Timing want; };
    // The first three exits are replaced by the clip end cut down to a whole bar: one at zero, one
    // equal to the entry timing (1, 0, 0) and one past the clip. An exit inside the clip is kept
    // to the unit, and (9, 0, 3) shows that the clip end itself still counts as inside.
    const Case cases[] = {{{0, 0, 0}, {9, 0, 0}}, {{1, 0, 0}, {9, 0, 0}}, {{12, 0, 0}, {9, 0, 0}},
                          {{5, 2, 1}, {5, 2, 1}}, {{9, 0, 3}, {9, 0, 3}}};
    for (const auto& c : cases) {
        MusicSection s = sectionOf(900000, {1, 0, 0}, Auto::Transition);
        s.ExitPointTiming = c.exit;
        s.LoopStartTiming = {1, 0, 0};
        s.LoopEndTiming = {3, 0, 0};
        s.Validate(44100);
        ASSERT_TRUE(s.IsValid());
        // 900000 - 88200 = 811800 samples follow the entry point: 9 bars leave 18000, which hold
        // three units.
        EXPECT_EQ(*s.ClipEndTiming(), Timing(9, 0, 3));
        EXPECT_EQ(s.ExitPointTiming, c.want) << c.exit.ToString();
        EXPECT_EQ(s.ExitPointSample(), s.GetSampleFromTiming(c.want));
        // A section that does not loop keeps its loop samples.
        EXPECT_EQ(s.LoopStartSample(), 0);
        EXPECT_EQ(s.LoopEndSample(), 0);
    }
    MusicSection inside = sectionOf(900000, {1, 0, 0}, Auto::End);
    inside.ExitPointTiming = {5, 2, 1};
    inside.Validate(44100);
    EXPECT_EQ(inside.ExitPointSample(), 88200 + 5 * 88200 + 2 * 22050 + 5512);
}

TEST(MusicSection, LoopPointRules) {
    // Loop start not before loop end: the loop end becomes the exit point.
    MusicSection s = sectionOf(882000, {0, 0, 0});
    // The exit at bar 6 replaces the loop end of 2 and the loop start is kept, so the loop runs
    // from 352800 to 529200.
    s.LoopStartTiming = {4, 0, 0};
    s.LoopEndTiming = {2, 0, 0};
    s.ExitPointTiming = {6, 0, 0};
    s.Validate(44100);
    EXPECT_EQ(s.LoopEndTiming, Timing(6, 0, 0));
    EXPECT_EQ(s.ExitPointTiming, Timing(6, 0, 0));
    EXPECT_EQ(s.LoopStartSample(), 4 * 88200);
    EXPECT_EQ(s.LoopEndSample(), 6 * 88200);

    // In a loop section the exit point is the loop end.
    MusicSection t = sectionOf(882000, {0, 0, 0});
    t.LoopStartTiming = {2, 0, 0};
    t.LoopEndTiming = {5, 0, 0};
    t.ExitPointTiming = {7, 0, 0};
    t.Validate(44100);
    EXPECT_EQ(t.ExitPointTiming, Timing(5, 0, 0));
    EXPECT_EQ(t.ExitPointSample(), 5 * 88200);

    // A loop end beyond the clip is pulled back to the last bar the clip reaches.
    MusicSection u = sectionOf(850000, {0, 0, 0});
    u.LoopStartTiming = {1, 0, 0};
    u.LoopEndTiming = {12, 0, 0};
    u.Validate(44100);
    // 850000 samples hold 9 whole bars (793800) and part of a tenth.
    EXPECT_EQ(u.LoopEndTiming, Timing(9, 0, 0));
    EXPECT_EQ(u.LoopEndSample(), 9 * 88200);
    EXPECT_EQ(u.LoopStartSample(), 88200);
}

TEST(MusicSection, ClipShorterThanItsLeadIn) {
    MusicSection s = sectionOf(40000, {1, 0, 0}, Auto::End);
    // The lead-in puts meter 0 at 88200 and meter 1 at 88200 + 3 * 88200 = 352800, both past the
    // clip's 40000 samples. The clip end is read with the last meter, which answers its own start
    // bar for an earlier sample, hence bar 3.
    s.Meters = {MusicMeterBySample(0), MusicMeterBySample(3)};
    s.Validate(44100);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(*s.ClipEndTiming(), Timing(3, 0, 0));
    EXPECT_EQ(s.ExitPointTiming, Timing(3, 0, 0));
}

TEST(MusicSection, InvalidSectionsKeepTheirDerivedValues) {
    // The copies below start from a validated section, so each has derived values to lose. A
    // refused Validate turns IsValid false and leaves the old samples in place, so callers must
    // ask IsValid before using them.
    MusicSection s = sectionOf(882000, {1, 0, 0});
    s.Validate(44100);
    ASSERT_TRUE(s.IsValid());
    engine::Engine engine(testsupport::quietEngine());

    MusicSection noClips = s;
    noClips.Clips.clear();
    MusicSection noFirstClip = s;
    noFirstClip.Clips = {nullptr, clipOf(1000)};
    MusicSection noMeters = s;
    noMeters.Meters.clear();
    MusicSection zeroTempo = s;
    zeroTempo.EntryPointTiming = {0, 0, 0};
    // The second meter has 0 units per beat. The entry timing is changed as well, so an entry
    // sample still at 88200 shows that the refusal wrote no new value.
    zeroTempo.Meters = {MusicMeterBySample(0), MusicMeterBySample(4, 0, 16)};
    for (MusicSection* bad : {&noClips, &noFirstClip, &noMeters, &zeroTempo}) {
        bad->Validate(44100);
        EXPECT_FALSE(bad->IsValid());
        EXPECT_EQ(bad->EntryPointSample(), 88200);
        EXPECT_EQ(bad->LoopEndSample(), 882000);
        EXPECT_EQ(bad->ExitPointSample(), 882000);
    }
    // Of the four refusals only the unusable meter is logged; missing clips or meters are refused
    // silently. The doubled word in the text is the prefix followed by the default name.
    EXPECT_EQ(engine::log::lines().size(), 1u);
    EXPECT_NE(engine::log::lines().back().text.find("Section Section: meter 1"), std::string::npos);

    MusicSection badRate = sectionOf(882000, {0, 0, 0});
    badRate.Validate(0);
    EXPECT_FALSE(badRate.IsValid());

    engine::log::clear();
    MusicSection lowFactor = sectionOf(882000, {0, 0, 0});
    lowFactor.Name = "Verse";
    lowFactor.SyncFactor = 0;
    lowFactor.Validate(44100);
    EXPECT_TRUE(lowFactor.IsValid());
    EXPECT_TRUE(engine::log::contains("Section Verse: SyncFactor 0 is below 1 and is taken as 1"));
}

// Set up in code, out of the piece loader's bounds: the section is refused, nothing divides
// by zero or overflows.
TEST(MusicSection, MetersAndPointsOutOfRangeLeaveItInvalid) {
    engine::Engine engine(testsupport::quietEngine());
    struct Case {
        const char* what;
        std::vector<MusicMeterBySample> meters;
        Timing entry;
        Timing exit;
        const char* warning;
    };
    // At 120 a beat is 22050 samples, so 30000 units per beat make a unit of 0.735 samples; at a
    // tempo of 1e6 a beat is 2.6 samples and its quarter 0.66. The lead-in is refused because
    // 30000 * 88200 = 2646000000 is more than the 2147483647 an int holds.
    const Case cases[] = {
        {"a unit shorter than a sample", {MusicMeterBySample(0, 30000, 120000, 120)}, {}, {}, "a unit shorter than a sample"},
        {"a tempo of a million", {MusicMeterBySample(0, 4, 16, 1e6)}, {}, {}, "a unit shorter than a sample"},
        {"units at the limit", {MusicMeterBySample(0, 2147483647, 2147483647, 120)}, {}, {}, "a unit shorter than a sample"},
        {"a tempo of a trillion", {MusicMeterBySample(0, 4, 16, 1221474836470.0)}, {}, {}, "a unit shorter than a sample"},
        {"a bar longer than 2^31 samples", {MusicMeterBySample(0, 1, 1024, 0.001)}, {}, {}, "a bar longer than 2^31 samples"},
        {"meters out of order", {MusicMeterBySample(4), MusicMeterBySample(2)}, {}, {}, "does not start after meter 0"},
        {"a lead-in beyond the sample range", {MusicMeterBySample(0)}, {30000, 0, 0}, {}, "lies outside the clip's sample range"},
        {"an exit beyond the sample range", {MusicMeterBySample(0)}, {}, {2000000000, 0, 0}, "lies beyond 2^31 samples"},
    };
    for (const Case& c : cases) {
        engine::log::clear();
        MusicSection s = sectionOf(882000, c.entry);
        s.Meters = c.meters;
        s.ExitPointTiming = c.exit;
        s.Validate(44100);
        EXPECT_FALSE(s.IsValid()) << c.what;
        ASSERT_EQ(engine::log::lines().size(), 1u) << c.what;
        EXPECT_NE(engine::log::lines()[0].text.find(c.warning), std::string::npos) << engine::log::lines()[0].text;
    }
    // The timing arithmetic itself stays defined without a usable meter.
    MusicMeterBySample none(0, 0, 0, 0);
    none.ValidateBySample(44100, 0);
    EXPECT_EQ(none.GetTimingFromSample(1000), Timing(0, 0, 0));
    Timing t(2147483647, 2147483647, 2147483647);
    // Carrying units and beats would push the bar past the largest int, so it stays at that limit,
    // and the Add on a full bar does the same instead of wrapping.
    t.Fix(MusicMeterBySample(0, 4, 16));
    t.Add(2147483647, 1, 1);
    EXPECT_EQ(t.Bar, 2147483647);
    EXPECT_EQ(MusicMeterBySample(0, 4, 16).GetSampleFromTiming(Timing(2147483647, 0, 0)), 0);  // lengths still 0
}

TEST(MusicSection, DefaultsOfNewObjects) {
    MusicSection s;
    EXPECT_EQ(s.Name, "Section");
    ASSERT_EQ(s.Clips.size(), 1u);
    EXPECT_EQ(s.Clips[0], nullptr);
    ASSERT_EQ(s.Meters.size(), 1u);
    EXPECT_EQ(s.Meters[0].ToString(), "(4/4, 120.00)");
    EXPECT_EQ(s.SyncType, app::Music::SyncType::Bar);
    EXPECT_EQ(s.SyncFactor, 1);
    EXPECT_EQ(s.TransitionType, Auto::Loop);
    EXPECT_FALSE(s.IsValid());
    EXPECT_FALSE(s.ClipEndTiming().has_value());
    EXPECT_FALSE(s.Transition.UseFadeIn || s.Transition.UseFadeOut);

    MusicMode m;
    EXPECT_EQ(m.Name, "Mode");
    EXPECT_EQ(m.TotalVolume, 1.0f);
    EXPECT_TRUE(m.LayerVolumes.empty());
    MusicMode::TransitionParams p;
    EXPECT_EQ(p.SyncType, app::Music::SyncType::Immediate);
    EXPECT_FLOAT_EQ(p.FadeTimeSec(), 1.0f);
    EXPECT_FLOAT_EQ(p.FadeOffsetSec(), 0.0f);
    p.TimeUnitType = app::Music::TimeUnitType::Beat;
    p.FadeOffset = -1;
    EXPECT_FLOAT_EQ(p.FadeOffsetSec(), -0.5f);  // the default tempo while no player is current

    MusicSection::TransitionParams fades;
    fades.UseFadeIn = true;
    fades.FadeInTime = 2;
    MusicSection::TransitionParams copy(fades);
    copy.FadeInTime = 3;
    EXPECT_TRUE(copy.UseFadeIn);
    EXPECT_EQ(fades.FadeInTime, 2);
}

}  // namespace
