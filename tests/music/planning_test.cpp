// The plan on the audio clock, heard on the offline device: a case for each way a plan made
// by the frames went wrong (requests against a stale state, candidates past a loop's end,
// fades over passes, far-apart frames, fades per frame, stingers on a planned entry). Each
// runs at a frame every 60th of a second and at one a second, where the plan is made far
// ahead, and expects the same samples.
#include "tests/music/player_fixture.h"

namespace musictest {
namespace {

using app::MusicSection;
using Auto = app::MusicSection::AutoTransitionType;
using Sync = app::Music::SyncType;

MusicSectionPlayer::SectionTransitionOverride rule(int from, int to, Sync sync, int factor) {
    MusicSectionPlayer::SectionTransitionOverride o;
    o.FromSectionIndex = from;
    o.ToSectionIndex = to;
    o.SyncType = sync;
    o.SyncFactor = factor;
    return o;
}

engine::audio::ClipPtr rightClip(int id, int length) {
    std::vector<float> data(static_cast<std::size_t>(length) * 2, 0.0f);
    for (int k = 0; k < length; ++k) data[2 * k + 1] = tag(id, k);
    return engine::audio::makeClip(kRate, 2, std::move(data), "right" + std::to_string(id));
}

class Planning : public PlayerFixture, public ::testing::WithParamInterface<int> {
protected:
    int frameSize() const { return GetParam(); }
    void runTo(std::int64_t outputFrame) { PlayerFixture::runTo(outputFrame, frameSize()); }
};

INSTANTIATE_TEST_SUITE_P(FrameSizes, Planning, ::testing::Values(kFrame, kRate),
                         [](const auto& frames) { return frames.param == kFrame ? "AtSixtyFps" : "AtOneFps"; });

// A request made once a planned pass has begun to sound, before any frame has seen it, is
// planned from that pass: the loop pass that began 500 samples ago.
TEST_P(Planning, ARequestIsPlannedFromThePassThatSoundsAtItsTime) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 2, 0), section("B", 2, 4, 0)};
        m.SectionTransitionOverrides = {rule(0, 1, Sync::Unit, 1)};
    });
    play(p);
    const std::int64_t loop = start + 2 * kBar;
    runTo(loop - 100);
    render(600);  // the loop pass sounds; no frame has run since it began
    p->SetHorizontalSequenceByIndex(1);
    runTo(loop + kBar);
    EXPECT_EQ(left(loop), (Tag{1, 0}));
    EXPECT_EQ(left(loop + kUnit - 1), (Tag{1, kUnit - 1}));
    EXPECT_EQ(left(loop + kUnit), (Tag{2, 0})) << "on the second unit of the pass that sounded";
}

// Bar sync every four bars, asked for in the sixth and last bar of a loop: the next multiple
// (8, 0, 0) lies past the loop's end, so it belongs to the next pass, which plays whole up to
// its own (4, 0, 0).
TEST_P(Planning, ACandidatePastTheLoopsEndBelongsToTheNextPass) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 6, 0), section("B", 2, 4, 0)};
        m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 4)};
    });
    play(p);
    runTo(start + 5 * kBar + kBeat);
    p->SetHorizontalSequenceByIndex(1);
    runTo(start + 11 * kBar);
    const std::int64_t next = start + 6 * kBar;
    EXPECT_EQ(left(next - 1), (Tag{1, 6 * kBar - 1}));
    EXPECT_EQ(left(next), (Tag{1, 0})) << "the loop goes on";
    EXPECT_EQ(left(next + 4 * kBar - 1), (Tag{1, 4 * kBar - 1}));
    EXPECT_EQ(left(next + 4 * kBar), (Tag{2, 0}));
}

// A fade-in of three seconds into a loop of one bar (two seconds) goes on over the next pass
// and completes there.
TEST_P(Planning, AFadeInLongerThanThePassGoesOnOverTheNext) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0), section("B", 2, 1, 0)};
        m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 1)};
        m.SectionTransitionOverrides[0].Transition.UseFadeIn = true;
        m.SectionTransitionOverrides[0].Transition.FadeInTime = 3;
    });
    play(p);
    runTo(start + kBeat);
    p->SetHorizontalSequenceByIndex(1);
    const std::int64_t b = start + kBar;
    runTo(b + 3 * kBar);
    for (int into = 0; into < 2 * kBar; into += 997) {
        const float gain = std::min(1.0f, static_cast<float>(into) / (3 * kRate));
        ASSERT_NEAR(out[2 * (b + into)], tag(2, into % kBar) * gain, 1e-4 * tag(2, into % kBar)) << into;
    }
    EXPECT_EQ(left(b + 3 * kRate + 10), (Tag{2, 3 * kRate + 10 - kBar})) << "whole once it is done";
}

// Loops far shorter than the time between two frames splice on the sample, every pass.
TEST_P(Planning, ShortLoopsSpliceOnTheSampleHoweverFarApartTheFramesAre) {
    const int bar = kBar / 4, lead = 5512;  // at 480 beats a minute: a bar of half a second
    auto* p = make([&](MusicSectionPlayer& m) {
        MusicSection s;
        s.Name = "A";
        s.Meters[0].Tempo = 480;
        s.Clips = {taggedClip(1, lead + bar, lead, lead + bar)};
        s.EntryPointTiming = Timing(0, 1, 0);  // a beat of lead-in, a loop of one bar
        s.ExitPointTiming = Timing(1, 0, 0);
        m.Sections = {s};
    });
    play(p);
    runTo(start + 10 * kRate);
    for (std::int64_t f = start + lead; f < start + 10 * kRate; ++f)
        ASSERT_EQ(left(f), (Tag{1, lead + static_cast<int>((f - start - lead) % bar)})) << f;
}

// A mode's cross-fade and a section's fade-out are gains the mixer runs sample by sample,
// whatever the frames: within 1e-4 of the curve at every sample.
TEST_P(Planning, FadesFollowTheirCurveAtEverySample) {
    auto* p = make([](MusicSectionPlayer& m) {
        MusicSection a = section("A", 1, 8, 0);
        m.Sections = {a, section("B", 2, 8, 0)};
        m.Modes.resize(2);
        m.Modes[0].LayerVolumes = {1.0f};
        m.Modes[1].TotalVolume = 0.5f;
        m.Modes[1].LayerVolumes = {0.2f};
        m.ModeTransitionParam.FadeTime = 1.5f;  // seconds, at once
        m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 1)};
        auto& t = m.SectionTransitionOverrides[0].Transition;
        t.UseFadeOut = true;
        t.FadeOutTime = 2;
    });
    play(p);
    runTo(start + 1000);
    p->SetVerticalMixByIndex(1);  // from 1 to 0.1 over 1.5 s
    runTo(start + kBar + 5);
    p->SetHorizontalSequenceByIndex(1);  // at (2, 0, 0), A falling to 0 over 2 s
    runTo(start + 4 * kBar);
    for (std::int64_t f = start + 1000; f < start + 2 * kBar; ++f) {
        const double v = std::min(1.0, static_cast<double>(f - start - 1000) / (1.5 * kRate));
        const double gain = (1 + v * (0.5 - 1)) * (1 + v * (0.2 - 1));
        ASSERT_NEAR(out[2 * f], tag(1, static_cast<int>(f - start)) * gain, 1e-4 * tag(1, static_cast<int>(f - start)))
            << f;
    }
    for (std::int64_t f = start + 2 * kBar; f < start + 3 * kBar; ++f) {
        const int a = static_cast<int>(f - start), b = static_cast<int>(f - start - 2 * kBar);
        const double fade = 1.0 - static_cast<double>(b) / (2 * kRate);
        const double want = 0.1 * (tag(1, a) * fade + tag(2, b));
        ASSERT_NEAR(out[2 * f], want, 1e-4 * want) << f;
    }
}

// A stinger on the beat whose next beat is where a planned change enters lands on that
// entry, not a beat after it, whether the frames had the change planned then or not.
TEST_P(Planning, AStingerOnTheBeatOfAPlannedEntryLandsOnTheEntry) {
    for (bool changeFirst : {true, false}) {
        SCOPED_TRACE(changeFirst);
        auto* p = make([](MusicSectionPlayer& m) {
            m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)};
            m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 1)};
            app::MusicStinger hit;
            hit.Name = "Hit";
            hit.Clip = rightClip(5, 1000);
            hit.SyncType = Sync::Beat;
            m.Stingers = {hit};
        });
        play(p);
        runTo(start + 2 * kBar + 3 * kBeat + 2 * kUnit);  // (2, 3, 2): the next beat is (3, 0, 0)
        if (changeFirst) p->SetHorizontalSequenceByIndex(1);
        p->PlayStinger("Hit");
        if (!changeFirst) p->SetHorizontalSequenceByIndex(1);
        runTo(start + 3 * kBar + kBeat);
        const std::int64_t entry = start + 3 * kBar;
        EXPECT_EQ(left(entry), (Tag{2, 0}));
        EXPECT_EQ(right(entry - 1), Tag{});
        EXPECT_EQ(right(entry), (Tag{5, 0}));
        EXPECT_EQ(right(entry + 999), (Tag{5, 999}));
        p->Stop();
        runTo(rendered() + kFrame);
    }
}

}  // namespace
}  // namespace musictest
