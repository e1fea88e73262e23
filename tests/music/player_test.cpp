/*
 * Drives a sectioned music player through section changes, mode fades, pauses and bad setups, and
 * checks both its reported state and the samples it renders. A typical test configures a player
 * through make(), starts it, advances to an exact output frame, makes a request, then reads the
 * plan and looks the result up in out. Positions there count from start, so start has to be set,
 * by play() or by hand after app::Music::Play, before such offsets mean anything. A frame updates
 * the player first and renders afterwards, so the state seen after a frame belongs to the position
 * where that frame began; that is why many checks run one more frame after runTo().
 */
#include "engine/core/log.h"
#include "tests/music/player_fixture.h"

#include <algorithm>

namespace musictest {
namespace {

using app::MusicSection;
using app::MusicMode;
using Sync = app::Music::SyncType;
using Auto = app::MusicSection::AutoTransitionType;
using PlayState = app::Music::PlayState;

class SectionPlayer : public PlayerFixture {};

TEST_F(SectionPlayer, LoopPassSplicesOnTheSample) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("Loop", 1, 9, 4)};  // a one-bar lead-in, loop points from validation
    });
    ASSERT_EQ(p->State(), PlayState::Ready);
    // Four beats of lead-in are 4 x 22050 = 88200 samples, and nine bars of 88200 after it end at
    // 882000, which is also the length of the clip.
    EXPECT_EQ(p->CurrentSection().LoopStartSample(), 88200);
    EXPECT_EQ(p->CurrentSection().LoopEndSample(), 882000);
    p->Play();
    EXPECT_EQ(p->TransitionState(), TState::Intro);
    EXPECT_EQ(p->ModeTransitionState(), MState::Ready);
    EXPECT_DOUBLE_EQ(p->PlayedDSPTime(), 0.1);
    const std::int64_t startSample = at(0.1);
    // Rendering without an app frame moves the audio on while the player's state stays as it was.
    // Starting from 4410, the next update then reads exactly 88000, 200 samples short of the entry
    // point at 88200.
    render(static_cast<int>(startSample) + 88000);
    frame(2000);  // the position reads 88000: still in the lead-in
    EXPECT_EQ(p->TransitionState(), TState::Intro);
    EXPECT_EQ(p->Just(), Timing(-1, 0, 0));
    EXPECT_FALSE(p->HasValidMeter());
    frame();  // 90000: the ready step plans the next pass
    EXPECT_EQ(p->CurrentSample(), 90000);
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    // The frame planned at its beginning and then rendered 735 samples, so the clock has to be
    // taken back by that much. From position 90000 the loop end at 882000 is 792000 samples away.
    const double now = engine::audio::dspTime() - kFrame / double(kRate);
    EXPECT_NEAR(p->SyncScheduledDSPTime() - now, 792000.0 / kRate, 1e-9);
    EXPECT_DOUBLE_EQ(p->SyncScheduledDSPTime(), p->EndScheduledDSPTime());
    runUntil([&] { return p->TransitionState() == TState::Synced && p->NumRepeat() == 1; });
    EXPECT_EQ(p->Just().Bar, 0);
    const std::int64_t splice = startSample + 882000;
    EXPECT_EQ(left(splice - 1), (Tag{1, 881999}));
    EXPECT_EQ(left(splice), (Tag{1, 88200}));
    EXPECT_EQ(left(splice + 1), (Tag{1, 88201}));
    // The repeated pass begins at the loop start, not at the start of the clip, so the lead-in on
    // the right channel must not be heard again.
    EXPECT_EQ(right(splice), Tag{});
    for (std::int64_t f = startSample; f < startSample + 88200; ++f) ASSERT_EQ(right(f), (Tag{1, static_cast<int>(f - startSample)}));
}


class Transitions : public PlayerFixture {};

TEST_F(Transitions, SyncPointSearchExamples) {
    auto* p = make([](MusicSectionPlayer& m) {
        // The lead-in ends at 88200, the exit point lies 19 bars later at 1764000, and a tail of
        // four beats takes the clip to 1852200. The positions in the table are clip samples, so a
        // musical time converts as 88200 plus its bars, beats and units.
        MusicSection s = section("Verse", 1, 19, 4, Auto::Transition, 4);
        s.Markers = {MusicSection::MusicMarker{{Timing(1, 0, 0), Timing(5, 0, 0)}}};
        m.Sections = {s};
    });
    ASSERT_EQ(p->CurrentSection().ExitPointSample(), 1764000);
    struct Case { Sync type; int f, current, lead; bool found; int want; };
    const int at213 = 303286, at233 = 347286, at1720 = kBar + 17 * kBar + 2 * kBeat;
    // A result has to lie at or after current plus lead. At 347286 with a lead of 22050 the
    // earliest usable sample is 369336: the bar line at 352800 is too near, so Bar gives 441000,
    // and Beat passes over 352800 as well and gives 374850. Beat with factor 2 from (2, 1, 3)
    // gives the even beat (2, 2, 0), which is 264600 + 44100 = 308700. A unit factor of 0 gives
    // the same result as 1.
    const Case cases[] = {
        {Sync::Unit, 1, at213, 0, true, 308700},       {Sync::Unit, 2, at213, 0, true, 308700},
        {Sync::Beat, 1, at213, 0, true, 308700},       {Sync::Beat, 2, at213, 0, true, 308700},
        {Sync::Bar, 1, at213, 0, true, 352800},        {Sync::Bar, 2, at213, 0, true, 441000},
        {Sync::Bar, 4, at213, 0, true, 441000},        {Sync::ExitPoint, 1, at213, 0, true, 1764000},
        {Sync::Immediate, 1, at213, 0, true, 303286},  {Sync::Immediate, 1, at213, 500, true, 303786},
        {Sync::Bar, 1, at233, 22050, true, 441000},    {Sync::Beat, 1, at233, 22050, true, 374850},
        // The first candidate too is compared with the exit point: (20, 0, 0) lies past it
        // and past the clip's end, so it belongs to no pass of this section.
        {Sync::Bar, 4, at1720, 0, false, 1852200},     {Sync::Marker, 0, at213, 0, true, 529200},
        {Sync::Marker, 0, 600000, 0, false, 529200},   {Sync::Bar, 1, kBar + 18 * kBar, 2 * kBar, false, 0},
        {Sync::Unit, 0, at213, 0, true, 308700},       {Sync::ExitPoint, 1, 1700000, 100000, false, 1764000},
        {Sync::Bar, 1, 1000, 0, true, 2 * kBar},  // in the lead-in the first meter counts from (0, 0, 0)
    };
    for (const auto& c : cases) {
        int sync = -1;
        const bool found = p->FindSyncPoint(c.type, c.f, c.current, c.lead, sync);
        EXPECT_EQ(found, c.found) << app::toString(c.type) << " " << c.f << " at " << c.current;
        // The wanted sample is compared only for a point that was found; in the rows expecting a
        // failure the last number is not checked.
        if (c.found) {
            EXPECT_EQ(sync, c.want) << app::toString(c.type) << " " << c.f << " at " << c.current;
        }
    }
    int sync = 0;
    // For marker sync the factor is an index into the section's markers. Verse has only marker 0,
    // so index 2 has to fail and leave a message in the log.
    EXPECT_FALSE(p->FindSyncPoint(Sync::Marker, 2, at213, 0, sync));
    EXPECT_TRUE(engine::log::contains("Failed to SetNextSection. Verse section doesn't have Marker[2]."));
}

TEST_F(Transitions, LeadInPushesABarChangeAndTheLeftSectionStopsAtTheSyncPoint) {
    for (int leadIn : {0, 4}) {
        out.clear();
        // at() turns a clock time directly into an index of out, so a second round has to begin
        // with an empty buffer and a newly set up engine; otherwise start would point at the wrong
        // samples.
        SetUp();
        auto* p = make([&](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, leadIn)}; });
        play(p);
        runTo(start + k213);
        p->SetHorizontalSequenceByIndex(1);
        // The request is planned within the call itself, so the state is already Synced without
        // another frame.
        ASSERT_EQ(p->TransitionState(), TState::Synced);
        EXPECT_EQ(p->NextSectionIndex(), 1);
        runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
        // The request comes at 215086, 49514 samples before (3, 0, 0). That is enough for a target
        // without a lead-in, but a lead-in of 88200 does not fit, so the change moves on to (4, 0,
        // 0).
        const int sync = leadIn ? 4 * kBar : 3 * kBar;
        const std::int64_t splice = start + sync;
        EXPECT_EQ(left(splice - 1), (Tag{1, sync - 1})) << leadIn;
        EXPECT_EQ(left(splice), (Tag{2, leadIn * kBeat})) << leadIn;
        if (leadIn) {
            // The lead-in starts at (3, 0, 0) and overlaps the end of A.
            EXPECT_EQ(right(start + 3 * kBar - 1), Tag{});
            for (std::int64_t f = start + 3 * kBar; f < splice; f += 997) ASSERT_EQ(right(f), (Tag{2, int(f - start - 3 * kBar)}));
        }
        // From the splice on, the left channel may carry only the body of B; a single sample of A
        // here would mean that the left section was stopped too late.
        for (std::int64_t f = splice; f < rendered(); ++f) ASSERT_EQ(left(f).id, 2) << f;
        EXPECT_EQ(p->PrevSection().Name, "A");
    }
}

TEST_F(Transitions, ExitPointChangesNeverFadeOut) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0, Auto::Loop, 2), section("B", 2, 4, 1)};
        MusicSectionPlayer::SectionTransitionOverride o;
        o.FromSectionIndex = 0;
        o.ToSectionIndex = 1;
        o.SyncType = Sync::ExitPoint;
        // The fade-out is switched on deliberately: with exit point sync it must have no effect,
        // which the unscaled samples of A's tail show further down.
        o.Transition.UseFadeOut = true;
        o.Transition.FadeOutTime = 0.5f;
        m.SectionTransitionOverrides = {o};
    });
    play(p);
    runTo(start + kBar + 1000);
    const double now = engine::audio::dspTime();
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_EQ(p->TransitionState(), TState::Synced);
    // The left section is stopped only where its clip ends anyway.
    EXPECT_NEAR(p->EndScheduledDSPTime() - now, double(4 * kBar + 2 * kBeat - kBar - 1000) / kRate, 1e-9);
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
    const std::int64_t exit = start + 4 * kBar;
    EXPECT_EQ(left(exit - 1), (Tag{1, 4 * kBar - 1}));
    EXPECT_EQ(left(exit), (Tag{2, kBeat}));
    // B has one beat of lead-in, so its clip starts a beat before A's exit point to bring its own
    // entry point exactly onto it.
    EXPECT_EQ(right(exit - kBeat), (Tag{2, 0}));
    // A's tail sounds in full after its exit point, over B's first beats.
    for (std::int64_t f = exit; f < exit + 2 * kBeat; ++f) ASSERT_EQ(right(f), (Tag{1, int(f - start)}));
    EXPECT_EQ(right(exit + 2 * kBeat), Tag{});
}

TEST_F(Transitions, RequestingThePlayingSectionUndoesASyncedChange) {
    auto* p = make([](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)}; });
    play(p);
    runTo(start + 100000);
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_EQ(p->NextSectionIndex(), 1);
    p->SetHorizontalSequenceByIndex(0);
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    EXPECT_EQ(p->NextSectionIndex(), 0);  // the loop pass is planned again
    EXPECT_FALSE(p->RequestedTransition().has_value());
    runTo(start + 8 * kBar + 10 * kFrame);
    for (std::int64_t f = start; f < start + 8 * kBar; f += 331) ASSERT_EQ(left(f), (Tag{1, int(f - start)}));
    EXPECT_EQ(left(start + 8 * kBar), (Tag{1, 0}));
    EXPECT_EQ(p->SectionIndex(), 0);
}

TEST_F(Transitions, RequestInIntroWaitsForTheReadyStep) {
    auto* p = make([](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 8, 4), section("B", 2, 4, 0)}; });
    play(p);
    frame();
    ASSERT_EQ(p->TransitionState(), TState::Intro);
    p->SetHorizontalSequence("B");
    ASSERT_TRUE(p->RequestedTransition().has_value());
    EXPECT_EQ(p->RequestedTransition()->SectionIndex, 1);
    p->SetHorizontalSequenceByIndex(1);  // the same target again: ignored
    // Repeating a pending target must not disturb it: the request stays in store until the ready
    // step after the entry point, which then plans it for (1, 0, 0), two bars into the clip
    // because the lead-in takes the first.
    EXPECT_EQ(p->TransitionState(), TState::Intro);
    runUntil([&] { return p->TransitionState() != TState::Intro; });
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    EXPECT_EQ(p->NextSectionIndex(), 1);
    EXPECT_FALSE(p->RequestedTransition().has_value());
    // A target without a lead-in goes from Synced straight past its entry point; the left
    // section stops on that sample, so its ready step is there too and the next pass is planned.
    std::vector<TState> seen;
    // The predicate also records the state at each look. runUntil calls it once more for its final
    // assertion, so the last state can appear twice; the test therefore only counts PreEntry and
    // does not depend on the length of the list.
    runUntil([&] {
        seen.push_back(p->TransitionState());
        return p->SectionIndex() == 1;
    });
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    EXPECT_EQ(p->NextSectionIndex(), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), TState::PreEntry), 0);
    EXPECT_EQ(left(start + kBar + kBar - 1), (Tag{1, 2 * kBar - 1}));
    EXPECT_EQ(left(start + 2 * kBar), (Tag{2, 0}));
}

TEST_F(Transitions, EndSectionFinishes) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("Coda", 1, 2, 0, Auto::End, 2), section("Other", 2, 2, 0)};
        m.Sections[0].ExitPointTiming = Timing(2, 0, 0);
    });
    // Started through app::Music rather than on the player itself, because the test later expects
    // Current() to be null once the player has finished.
    app::Music::Play("Player");
    start = at(p->PlayedDSPTime());
    runUntil([&] { return p->TransitionState() == TState::Ready; });
    EXPECT_EQ(p->NextSectionIndex(), -1);
    // Passing the exit point leads to Outro while the state remains Playing: the tail of two beats
    // still has to sound. Finished may only come after 2 x 88200 + 2 x 22050 = 220500 samples of
    // the clip.
    runUntil([&] { return p->TransitionState() == TState::Outro; });
    EXPECT_GT(p->CurrentSample(), 2 * kBar);
    EXPECT_EQ(p->State(), PlayState::Playing);
    runUntil([&] { return p->State() == PlayState::Finished; });
    EXPECT_GE(rendered(), start + 2 * kBar + 2 * kBeat);
    EXPECT_EQ(app::Music::Current(), nullptr);
    EXPECT_EQ(p->TransitionState(), TState::Invalid);
    EXPECT_EQ(right(start + 2 * kBar + 2 * kBeat - 1), (Tag{1, 2 * kBar + 2 * kBeat - 1}));
    // After the stop section 0 is loaded again at its start.
    EXPECT_EQ(p->MusicSources()[0]->clip, p->Sections[0].Clips[0]);
    EXPECT_EQ(p->MusicSources()[0]->timeSamples(), 0);
}

TEST_F(Transitions, MarkerBehindThePositionWaitsForTheNextPass) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0), section("B", 2, 4, 0)};
        m.Sections[0].SyncType = Sync::Marker;
        m.Sections[0].SyncFactor = 0;
        m.Sections[0].Markers = {MusicSection::MusicMarker{{Timing(1, 0, 0)}}};
    });
    play(p);
    runTo(start + 2 * kBar);
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_TRUE(p->RequestedTransition().has_value());
    // The marker at 88200 is already behind position 176400, so the request is kept and the loop
    // continues. At the next pass it is planned again, and B enters one bar into that pass, five
    // bars after start.
    EXPECT_EQ(p->NextSectionIndex(), 0);  // the loop pass stays planned
    runUntil([&] { return p->NumRepeat() == 1; });
    EXPECT_EQ(p->NextSectionIndex(), 1);
    EXPECT_FALSE(p->RequestedTransition().has_value());
    runUntil([&] { return p->SectionIndex() == 1; });
    const std::int64_t splice = start + 4 * kBar + kBar;
    EXPECT_EQ(left(splice - 1), (Tag{1, kBar - 1}));
    EXPECT_EQ(left(splice), (Tag{2, 0}));
}

TEST_F(Transitions, VolumeLawAndTheFadeOutBeforeTheEntryPoint) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 4)};
        m.Sections[1].Transition.UseFadeOut = true;
        m.Sections[1].Transition.FadeOutOffset = -1.0f;
        m.Sections[1].Transition.FadeOutTime = 1.0f;
        m.Volume = 0.5f;
        MusicMode mode;
        mode.TotalVolume = 0.8f;
        mode.LayerVolumes = {0.5f};
        m.Modes = {mode};
    });
    play(p);
    // At position 100000 a lead-in of 88200 cannot reach the bar line at 176400, so B is planned
    // for (3, 0, 0), with its clip starting at 176400.
    runTo(start + 100000);
    // Volume 0.5, total 0.8, layer 0.5: 0.2 in the steady state.
    EXPECT_FLOAT_EQ(out[2 * (start + 1000)], tag(1, 1000) * 0.2f);
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_EQ(p->TransitionState(), TState::Synced);
    // A fading change stops the left section where its fade has reached 0.
    const std::int64_t bStart = start + 3 * kBar - kBar;
    EXPECT_NEAR(p->EndScheduledDSPTime(), double(bStart + 88200) / kRate, 1e-9);
    // Both fade points are samples of B's clip. The fade-out offset counts from B's entry point:
    // 88200 less one second gives 44100, and a length of one second ends the fade at 88200, where
    // A is stopped.
    EXPECT_EQ(p->TransitionFadeOut().FadeStartSample(), 44100);
    EXPECT_EQ(p->TransitionFadeOut().FadeEndSample(), 88200);
    // 77175 is 44100 plus three quarters of a second, 33075 samples. Running one frame beyond it
    // makes sure the sample has been rendered before it is read from out.
    runTo(bStart + 77175 + kFrame);
    frame();
    ASSERT_EQ(p->TransitionState(), TState::PreEntry);
    // Three quarters through the fade-out, the left section sounds at a quarter of 0.2;
    // the lead-in (right channel) at the full 0.2.
    EXPECT_NEAR(out[2 * (bStart + 77175)], tag(1, int(bStart + 77175 - start)) * 0.05f, 1e-6);
    EXPECT_FLOAT_EQ(out[2 * (bStart + 77175) + 1], tag(2, 77175) * 0.2f);
    // Once faded to 0 the left section is stopped.
    runUntil([&] { return p->TransitionState() == TState::Synced && p->SectionIndex() == 1; });
    // The source in this slot may since have been given another clip, so the check fails only if
    // it is both playing and still holding A's clip.
    EXPECT_FALSE(p->TransitionMusicSources()[0]->isPlaying() && p->TransitionMusicSources()[0]->clip == p->Sections[0].Clips[0]);
}

TEST_F(Transitions, FadeInOfTheEnteredSection) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 2)};
        m.Sections[1].Transition.UseFadeIn = true;
        m.Sections[1].Transition.FadeInOffset = 0.5f;
        m.Sections[1].Transition.FadeInTime = 1.0f;
    });
    play(p);
    runTo(start + 100000);
    p->SetHorizontalSequenceByIndex(1);
    // Unlike the fade-out offset, the fade-in offset counts from the start of the entered clip:
    // half a second gives 22050, although B's entry point lies at 44100. The fade therefore runs
    // across the entry point and ends at 66150.
    EXPECT_EQ(p->TransitionFadeIn().FadeStartSample(), 22050);
    EXPECT_EQ(p->TransitionFadeIn().FadeEndSample(), 66150);
    const std::int64_t bStart = start + 2 * kBar - kBeat * 2;
    runTo(bStart + 44100 - kFrame);
    // This frame reads 43365, one frame before the entry point, and is still PreEntry. The next
    // reads exactly 44100, and reaching the entry sample already counts as having passed it.
    frame();
    ASSERT_EQ(p->TransitionState(), TState::PreEntry);
    frame();
    ASSERT_EQ(p->TransitionState(), TState::PostEntry);  // past the entry point
    runUntil([&] { return p->TransitionState() == TState::Synced; });
    runTo(bStart + 70000);
    // The fade-in on every sample of B's clip: silent up to 22050, then rising to 1 at 66150
    // (the lead-in on the right channel, the body from 44100 on the left).
    for (int k = 0; k < 70000; k += 7) {
        const float gain = std::clamp((k - 22050) / 44100.0f, 0.0f, 1.0f);
        // The lead-in lies on the right channel and the body on the left, so the channel to read
        // changes at 44100 samples into the clip. The gain must run on unbroken across that
        // change.
        const float v = out[2 * (bStart + k) + (k < 2 * kBeat ? 1 : 0)];
        ASSERT_NEAR(v, tag(2, k) * gain, 1e-6) << k;
    }
}

TEST_F(Transitions, SuspensionMovesTheScheduleByThePause) {
    auto* p = make([](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 2)}; });
    // Playback is scheduled 0.1 s ahead, so rendering 0.9 s first puts position 0 at 1.0 on the
    // clock and keeps the times below round.
    render(at(0.9));
    play(p);
    ASSERT_DOUBLE_EQ(p->PlayedDSPTime(), 1.0);
    runTo(at(9.4));
    p->SetHorizontalSequenceByIndex(1);
    // At 9.4 A is 8.4 s into its clip, and its next bar line is at 10 s, clock time 11.0. B has
    // one second of lead-in, so its clip starts at 10.0, while A stops at 11.0, where B enters.
    EXPECT_NEAR(p->SyncScheduledDSPTime(), 10.0, 1e-9);
    EXPECT_NEAR(p->EndScheduledDSPTime(), 11.0, 1e-9);
    runTo(at(9.5));
    p->Suspend();
    EXPECT_EQ(p->State(), PlayState::Suspended);
    runTo(at(11.5));
    p->Resume();
    // The pause from 9.5 to 11.5 moves both planned times by two seconds. A has to continue from
    // the very sample at which it stopped, 8.5 s into its clip, or the splice would no longer fall
    // on the bar line.
    EXPECT_NEAR(p->SyncScheduledDSPTime(), 12.0, 1e-9);
    EXPECT_NEAR(p->EndScheduledDSPTime(), 13.0, 1e-9);
    runTo(at(13.5));
    EXPECT_EQ(left(at(9.5) - 1), (Tag{1, int(at(8.5)) - 1}));
    EXPECT_EQ(left(at(9.5)), Tag{});  // silence while suspended
    EXPECT_EQ(left(at(11.5)), (Tag{1, int(at(8.5))}));
    EXPECT_EQ(right(at(12.0) - 1), Tag{});
    EXPECT_EQ(right(at(12.0)), (Tag{2, 0}));
    EXPECT_EQ(left(at(13.0) - 1), (Tag{1, 5 * kBar - 1}));
    EXPECT_EQ(left(at(13.0)), (Tag{2, 2 * kBeat}));
}

TEST_F(Transitions, RequestsWhileSuspendedAreIssuedOnResume) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)};
        MusicMode quiet;
        quiet.TotalVolume = 0.5f;
        m.Modes = {MusicMode(), quiet};
    });
    play(p);
    runTo(start + kBar + 500);
    p->Suspend();
    p->SetHorizontalSequenceByIndex(1);
    p->SetVerticalMixByIndex(1);
    ASSERT_TRUE(p->RequestedTransition().has_value());
    EXPECT_EQ(p->RequestedModeIndex(), 1);
    EXPECT_EQ(p->NextSectionIndex(), 0);  // the planned loop pass stays until the resume
    runTo(rendered() + kRate);
    p->Resume();
    EXPECT_EQ(p->NextSectionIndex(), 1);
    EXPECT_EQ(p->ModeTransitionState(), MState::Fading);
    EXPECT_EQ(p->RequestedModeIndex(), -1);
    // Without an explicit fade time the mode fade takes one second, from 88700 to 132800, well
    // before the bar line at 176400.
    runUntil([&] { return p->SectionIndex() == 1; });
    // The pause shifted everything by one second of output.
    EXPECT_EQ(untag(out[2 * (start + kRate + 2 * kBar - 1)] / p->ModeVolume()), (Tag{1, 2 * kBar - 1}));
}

TEST_F(Transitions, ThreeTracksWithTwoClips) {
    std::vector<MusicSectionPlayer::ScheduleEvent> events;
    auto* p = make([&](MusicSectionPlayer& m) {
        MusicSection s = section("A", 1, 4, 0);
        s.Clips.push_back(taggedClip(2, 4 * kBar, 0, 4 * kBar));
        m.Sections = {s};
        m.NumTracks = 3;
        m.Volume = 0.5f;
        // The observer is installed during configuration, while the object is still inactive, so
        // it is in place before the first start is scheduled.
        m.scheduleObserver = [&](const MusicSectionPlayer::ScheduleEvent& e) { events.push_back(e); };
    });
    ASSERT_EQ(p->MusicSources().size(), 3u);
    EXPECT_EQ(p->MusicSources()[0]->object().name(), "audioSource_0");
    EXPECT_EQ(p->TransitionMusicSources()[2]->object().name(), "audioSource_t_2");
    EXPECT_EQ(p->MusicSources()[2]->object().parent(), &p->object());
    EXPECT_EQ(p->MusicSources()[2]->clip, nullptr);
    EXPECT_FLOAT_EQ(p->MusicSources()[1]->volume, 0.5f);
    EXPECT_FLOAT_EQ(p->MusicSources()[2]->volume, 1.0f);  // the walk stops at the first empty source
    p->Play();
    // The first pass starts its two tracks (the next pass is planned at once, after them).
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].track, 0);
    EXPECT_EQ(events[1].track, 1);
    EXPECT_NEAR(events[1].dspTime, engine::audio::dspTime() + 0.1, 1e-12);
    for (const auto& e : events)
        EXPECT_TRUE(e.track < 2 && (e.kind != MusicSectionPlayer::ScheduleEvent::Kind::Start || e.track == 0 || e.track == 1));
    frame();
    p->UpdateSourceObjectNames();
    EXPECT_EQ(p->MusicSources()[0]->object().name(), "A[0] Playing (1.00)");
    EXPECT_EQ(p->MusicSources()[2]->object().name(), "_no track_");
}

TEST_F(Transitions, TransitionThatCannotBePlacedLeavesThePlayerSilentButPlaying) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0), section("B", 2, 1, 0, Auto::Transition), section("C", 3, 2, 8)};
        // C needs 8 beats, two bars, before its entry point, but B lasts only one bar, so no exit
        // from B can leave enough time.
        m.Sections[1].TransitionDestinationIndex = 2;  // C's lead-in is longer than B
    });
    play(p);
    runTo(start + 1000);
    p->SetHorizontalSequenceByIndex(1);
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Ready; });
    EXPECT_EQ(p->NextSectionIndex(), 2);
    ASSERT_TRUE(p->RequestedTransition().has_value());
    // 200 frames are 147000 samples, more than B's 88200, so B has certainly run out. The request
    // remains open and the player keeps the state Playing although nothing sounds.
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_FALSE(p->MusicSources()[0]->isPlaying());
    EXPECT_EQ(p->State(), PlayState::Playing);
}

TEST_F(Transitions, RequestBeforeAnEntryPointLeavesTheEnteredSectionByItsOwnSync) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 4), section("C", 3, 4, 0)};
        m.Sections[0].SyncType = Sync::Marker;
        m.Sections[0].SyncFactor = 0;
        m.Sections[0].Markers = {MusicSection::MusicMarker{{Timing(3, 0, 0)}}};
    });
    play(p);
    runTo(start + 1000);
    p->SetHorizontalSequenceByIndex(1);
    runUntil([&] { return p->TransitionState() == TState::PreEntry; });
    // B's lead-in is sounding, but the position that counts is still A's. Planning now would apply
    // A's marker rule, so the request has to wait until B is entered and then follow B's own sync,
    // which gives B's first bar line.
    p->SetHorizontalSequenceByIndex(2);  // made while A still plays; B has no markers
    ASSERT_TRUE(p->RequestedTransition().has_value());
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
    EXPECT_EQ(p->NextSectionIndex(), 2);
    EXPECT_FALSE(engine::log::contains("Failed to SetNextSection. B section doesn't have Marker[0]."));
    runUntil([&] { return p->SectionIndex() == 2; });
    EXPECT_EQ(left(start + 3 * kBar + kBar - 1), (Tag{2, 2 * kBar - 1}));  // B left on its next bar line
    EXPECT_EQ(left(start + 3 * kBar + kBar), (Tag{3, 0}));
}

TEST_F(Transitions, LoopGoesOnWhileARequestCannotBePlaced) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 2, 0), section("B", 2, 2, 12)};  // B's lead-in is longer than A
        m.Sections[0].SyncType = Sync::ExitPoint;
    });
    play(p);
    runTo(start + 1000);
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_TRUE(p->RequestedTransition().has_value());
    runTo(start + 5 * kBar);
    // Passes of two bars begin again at two and four bars, so two repeats have passed at five
    // bars. An open request that fits nowhere must not hold back the planning of the next pass, or
    // the loop would fall silent.
    EXPECT_EQ(p->NumRepeat(), 2);
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    EXPECT_TRUE(p->RequestedTransition().has_value());
    for (std::int64_t f = start; f < rendered(); f += 613) ASSERT_EQ(left(f), (Tag{1, int((f - start) % (2 * kBar))}));
}

// ---- modes -----------------------------------------------------------------------------

class Modes : public Transitions {
protected:
    MusicSectionPlayer* makeMixed(const std::function<void(MusicSectionPlayer&)>& more = {}) {
        return make([&](MusicSectionPlayer& m) {
            MusicSection s = section("A", 1, 4, 0);
            // The second clip has its body on the left channel as well, so the two tracks add up
            // there and a sample shows both layer gains at once.
            s.Clips.push_back(taggedClip(2, 4 * kBar, 0, 4 * kBar));
            m.Sections = {s};
            m.NumTracks = 2;
            MusicMode full, sparse, third;
            full.Name = "Full";
            full.LayerVolumes = {1, 1};
            sparse.Name = "Sparse";
            sparse.TotalVolume = 0.5f;
            sparse.LayerVolumes = {0.2f, 0.8f};
            third.Name = "Third";
            third.TotalVolume = 0;
            third.LayerVolumes = {0, 0};
            m.Modes = {full, sparse, third};
            // The extra configuration runs last so that a test can override what is set above.
            if (more) more(m);
        });
    }
    void expectMix(MusicSectionPlayer* p, float total, float l0, float l1) {
        EXPECT_FLOAT_EQ(p->ModeVolume(), total);
        EXPECT_FLOAT_EQ(p->ModeLayerVolumes()[0], l0);
        EXPECT_FLOAT_EQ(p->ModeLayerVolumes()[1], l1);
    }
};

TEST_F(Modes, DefaultFadeIsOneSecondFromThePlayPosition) {
    auto* p = makeMixed();
    play(p);
    runTo(start + 50000);
    p->SetVerticalMix("Sparse");
    EXPECT_EQ(p->ModeTransitionState(), MState::Fading);
    EXPECT_EQ(p->ModeFade().FadeStartSample(), 50000);
    EXPECT_EQ(p->ModeFade().FadeEndSample(), 94100);
    runTo(start + 50000 + 22050);
    // The volumes reported by the player are updated by an app frame, not by rendering. This frame
    // reads the position 22050 samples into the fade, where the total is 0.75 and the layers are
    // 0.6 and 0.9.
    frame();
    expectMix(p, 0.75f, 0.6f, 0.9f);
    // Half way, on the sample: track 0 at 0.75 x 0.6, track 1 at 0.75 x 0.9 (both on the left).
    const int half = 50000 + 22050;
    EXPECT_NEAR(out[2 * (start + half)], tag(1, half) * 0.45f + tag(2, half) * 0.675f, 1e-6);
    // The target becomes the current mode only when the fade is complete; half way, the index
    // still names the old one.
    EXPECT_EQ(p->ModeIndex(), 0);
    runTo(start + 50000 + 44100);
    frame();
    expectMix(p, 0.5f, 0.2f, 0.8f);
    EXPECT_EQ(p->ModeTransitionState(), MState::Ready);
    EXPECT_EQ(p->ModeIndex(), 1);
    p->SetVerticalMix("Nothing");
    EXPECT_TRUE(engine::log::contains("Couldn't find mode name = Nothing"));
}

TEST_F(Modes, FadeOffsetOfOneBeatBeforeAndAfterTheBar) {
    for (float offset : {-1.0f, 1.0f}) {
        out.clear();
        SetUp();
        auto* p = makeMixed([&](MusicSectionPlayer& m) {
            m.ModeTransitionParam.SyncType = Sync::Bar;
            m.ModeTransitionParam.FadeOffset = offset;
            m.ModeTransitionParam.TimeUnitType = app::Music::TimeUnitType::Beat;
        });
        app::Music::Play("Player");
        start = at(p->PlayedDSPTime());
        runTo(start + k213);
        p->SetVerticalMixByIndex(1);
        // The next bar line after the request is 264600. A beat before it gives 242550, still
        // ahead of the position 215086, and a beat after it gives 286650.
        const int want = offset < 0 ? 2 * kBar + 3 * kBeat : 3 * kBar + kBeat;
        EXPECT_EQ(p->ModeFade().FadeStartSample(), want) << offset;
        EXPECT_EQ(p->ModeFade().FadeEndSample(), want + kBeat) << offset;  // FadeTime 1 beat
        EXPECT_EQ(p->ModeTransitionState(), MState::Sync);
        runTo(start + want);
        EXPECT_EQ(p->ModeTransitionState(), MState::Sync);
        // runTo() stops with the last update still short of the fade start. This frame reads
        // exactly that sample, which starts the fade with no progress yet.
        frame();
        EXPECT_EQ(p->ModeTransitionState(), MState::Fading);
        expectMix(p, 1, 1, 1);  // at the start sample the old values still apply
    }
}

TEST_F(Modes, FadingBackAndANewRequestStartFromTheVolumesReached) {
    auto* p = makeMixed([](MusicSectionPlayer& m) {
        MusicSectionPlayer::ModeTransitionOverride back;
        back.FromModeIndex = 1;
        back.ToModeIndex = 0;
        back.Transition.FadeTime = 2;
        m.ModeTransitionOverrides = {back};
    });
    play(p);
    runTo(start + 10000);
    p->SetVerticalMixByIndex(1);
    runTo(start + 10000 + 22050);
    // A frame of zero samples updates the player without moving the audio, so the values can be
    // checked at an exact position and the next request is made from that same position.
    frame(0);
    expectMix(p, 0.75f, 0.6f, 0.9f);
    p->SetVerticalMixByIndex(1);  // the mode being faded to: ignored
    EXPECT_EQ(p->ModeFade().FadeStartSample(), 10000);
    // The current mode index is still 0, but the override is looked up from mode 1, the target of
    // the running fade, hence the length of two seconds. The new fade starts from 0.75, 0.6 and
    // 0.9, and half way to 1 it gives 0.875, 0.8 and 0.95.
    p->SetVerticalMixByIndex(0);  // back to the current mode, with the pair's override
    EXPECT_EQ(p->NextModeIndex(), 0);
    EXPECT_EQ(p->ModeFade().FadeEndSample() - p->ModeFade().FadeStartSample(), 88200);
    runTo(start + 10000 + 22050 + 44100);
    frame(0);
    expectMix(p, 0.875f, 0.8f, 0.95f);
    p->SetVerticalMixByIndex(2);
    runTo(start + 10000 + 22050 + 44100 + 22050);
    frame(0);
    expectMix(p, 0.4375f, 0.4f, 0.475f);
}

TEST_F(Modes, CallOffWhileWaitingAndAStepFadeOfLengthZero) {
    auto* p = makeMixed([](MusicSectionPlayer& m) {
        m.ModeTransitionParam.SyncType = Sync::Bar;
        m.ModeTransitionParam.FadeTime = 0;
    });
    play(p);
    runTo(start + k213);
    p->SetVerticalMixByIndex(1);
    ASSERT_EQ(p->ModeTransitionState(), MState::Sync);
    // Nothing has been faded yet while the change waits for its bar, so asking for the current
    // mode simply drops it and leaves the volumes alone.
    p->SetVerticalMixByIndex(0);
    EXPECT_EQ(p->ModeTransitionState(), MState::Ready);
    EXPECT_EQ(p->NextModeIndex(), 0);
    expectMix(p, 1, 1, 1);
    p->SetVerticalMixByIndex(1);
    runTo(start + 3 * kBar);
    // A single sample is rendered so that the next update reads one past the fade start. At the
    // start sample a fade of length zero still gives the old values, and one sample later it is
    // complete.
    frame(1);
    EXPECT_EQ(p->CurrentSample(), 3 * kBar);
    expectMix(p, 1, 1, 1);
    frame();
    expectMix(p, 0.5f, 0.2f, 0.8f);
    EXPECT_EQ(p->ModeIndex(), 1);
}

TEST_F(Modes, UnplaceableChangeWaitsForTheNextLoopEntry) {
    auto* p = makeMixed([](MusicSectionPlayer& m) {
        m.ModeTransitionParam.SyncType = Sync::Bar;
        m.ModeTransitionParam.FadeOffset = -1;
        m.ModeTransitionParam.TimeUnitType = app::Music::TimeUnitType::Bar;
    });
    app::Music::Play("Player");
    start = at(p->PlayedDSPTime());
    // The remaining bar line at 352800 would need a fade start at 264600, which is 100 samples
    // behind the position. The change is therefore held back as a request.
    runTo(start + 3 * kBar + 100);
    p->SetVerticalMixByIndex(1);
    EXPECT_EQ(p->RequestedModeIndex(), 1);
    EXPECT_EQ(p->ModeTransitionState(), MState::Ready);
    runUntil([&] { return p->NumRepeat() == 1; });
    EXPECT_EQ(p->RequestedModeIndex(), -1);
    EXPECT_EQ(p->ModeTransitionState(), MState::Sync);
    // The first frame of the new pass already reads sample 100. A fade for (1, 0, 0) would start
    // at 0, again too late, so the one for (2, 0, 0) is taken and starts at 88200.
    EXPECT_EQ(p->ModeFade().FadeStartSample(), kBar);
}

TEST_F(Modes, RunningFadeCarriesAcrossALoopEntry) {
    auto* p = makeMixed([](MusicSectionPlayer& m) { m.ModeTransitionParam.FadeTime = 2; });
    play(p);
    runTo(start + 4 * kBar - kBeat);
    p->SetVerticalMixByIndex(1);
    runTo(start + 4 * kBar + kBeat);
    frame(0);
    ASSERT_EQ(p->NumRepeat(), 1);
    EXPECT_EQ(p->CurrentSample(), kBeat);
    // The fade began one beat before the loop end. Positions start again with the new pass, so its
    // start moves to -22050; one beat into the pass 44100 of its 88200 samples have gone by, which
    // is half way.
    EXPECT_EQ(p->ModeFade().FadeStartSample(), -kBeat);
    expectMix(p, 0.75f, 0.6f, 0.9f);
}

// ---- queries, requests outside play, validation ------------------------------------------

TEST_F(SectionPlayer, QueriesRequestsAndValidation) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0), section("B", 2, 4, 0), section("B", 3, 4, 0)};
        MusicMode four, one;
        four.LayerVolumes = {0.1f, 0.2f, 0.3f, 0.4f};
        one.LayerVolumes = {0.7f};
        m.Modes = {four, one};
        m.NumTracks = 2;
    });
    EXPECT_EQ(p->Item(5), nullptr);
    EXPECT_TRUE(engine::log::contains("Section index out of range! index = 5, SectionCount = 3"));
    EXPECT_EQ(p->GetModeAt(-1), nullptr);
    EXPECT_TRUE(engine::log::contains("Mode index out of range! index = -1, ModeCount = 2"));
    EXPECT_EQ(p->Item(1)->Name, "B");
    // Validation fits the layer volumes to the number of tracks: surplus entries are cut off, and
    // missing ones are filled with 1.
    EXPECT_EQ(p->Modes[0].LayerVolumes, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(p->Modes[1].LayerVolumes, (std::vector<float>{0.7f, 1.0f}));

    p->SetHorizontalSequence("Missing");
    EXPECT_TRUE(engine::log::contains("Couldn't find section name = Missing"));
    p->SetHorizontalSequence("B");  // the first of two with that name
    EXPECT_EQ(p->SectionIndex(), 1);
    // Outside play there is nothing to synchronise with, so the section is loaded at once at
    // sample 0, and a mode request likewise applies without a fade.
    p->SetHorizontalSequenceByIndex(2);
    EXPECT_EQ(p->SectionIndex(), 2);
    EXPECT_EQ(p->MusicSources()[0]->clip, p->Sections[2].Clips[0]);
    EXPECT_EQ(p->MusicSources()[0]->timeSamples(), 0);
    EXPECT_EQ(p->SequenceName(), "B");
    p->SetVerticalMixByIndex(1);
    EXPECT_EQ(p->ModeIndex(), 1);
    EXPECT_FLOAT_EQ(p->ModeLayerVolumes()[0], 0.7f);
    // Indices out of range must leave the current mode and section as they are, not clamp to the
    // nearest valid one.
    p->SetVerticalMixByIndex(7);
    p->SetHorizontalSequenceByIndex(-1);
    EXPECT_EQ(p->ModeIndex(), 1);
    EXPECT_EQ(p->SectionIndex(), 2);
    p->Play();
    // One sample more than 0.1 s is rendered so that output frame 4410, the first to sound, is
    // present in out.
    frame(static_cast<int>(at(0.1)) + 1);
    EXPECT_FLOAT_EQ(p->ModeLayerVolumes()[0], 0.7f);
    EXPECT_FLOAT_EQ(out[2 * at(0.1)], tag(3, 0) * 0.7f);  // section 2 starts, in mode 1's mix

    auto* empty = make([](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0)};
        m.Modes.clear();
        m.NumTracks = 3;
    }, "Other");
    ASSERT_EQ(empty->Modes.size(), 1u);
    EXPECT_EQ(empty->Modes[0].Name, "Mode");
    EXPECT_EQ(empty->Modes[0].LayerVolumes, (std::vector<float>{1, 1, 1}));
}

TEST_F(SectionPlayer, PlayersThatCannotBecomeReady) {
    struct Case { const char* what; std::function<void(MusicSectionPlayer&)> set; };
    const Case cases[] = {
        {"no sections", [](MusicSectionPlayer& m) { m.Sections.clear(); }},
        {"no tracks", [](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 4, 0)}; m.NumTracks = 0; }},
        {"no first clip", [](MusicSectionPlayer&) {}},
        {"a later section without clips",
         [](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 4, 0), MusicSection()}; }},
    };
    for (const auto& c : cases) {
        auto* p = make(c.set, c.what);
        EXPECT_EQ(p->State(), PlayState::Invalid) << c.what;
        // Calls on a player that never became ready have to be harmless: its state stays Invalid
        // and no sources are created.
        p->Play();
        p->Seek(Timing(1, 0, 0));
        p->SetHorizontalSequenceByIndex(0);
        EXPECT_EQ(p->State(), PlayState::Invalid) << c.what;
        EXPECT_TRUE(p->MusicSources().empty());
        // No next or previous section (and maybe none at all): an empty stand-in, never index -1.
        EXPECT_TRUE(p->NextSection().Name.empty() && p->PrevSection().Clips.empty()) << c.what;
        if (p->Sections.empty()) {
            EXPECT_EQ(p->SequenceName(), "") << c.what;
        }
        // Setup can fail with the list of modes still empty, so the expected name depends on what
        // the player holds.
        EXPECT_EQ(p->NextMode().Name, p->Modes.empty() ? "" : p->Modes[0].Name) << c.what;
    }
}

TEST_F(SectionPlayer, SeekAndPlayFrom) {
    auto* p = make([](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 4, 0), section("B", 2, 4, 4)}; });
    app::Music::PlayFrom("Player", Timing(1, 2, 0), 1);
    EXPECT_EQ(p->SectionIndex(), 1);
    frame(static_cast<int>(at(0.1)) + 1);
    // The timing counts from the entry point, so B's lead-in is added in front: 88200 + 88200 + 2
    // x 22050 = 220500 is the first sample heard.
    EXPECT_EQ(left(at(0.1)), (Tag{2, kBar + kBar + 2 * kBeat}));
}

}  // namespace
}  // namespace musictest
