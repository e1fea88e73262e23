// Stingers, bridges, entry positions, variations, fade units and curves, and timed events,
// heard on the offline device: the tagged clips show which sample of which clip sounded on
// every output frame, so each splice and each event is checked to the sample.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "engine/core/log.h"
#include "tests/music/player_fixture.h"

namespace musictest {
namespace {

using app::MusicEvent;
using app::MusicMode;
using app::MusicSection;
using Auto = app::MusicSection::AutoTransitionType;
using Entry = app::MusicSection::EntryType;
using Kind = app::MusicEvent::Kind;
using Sync = app::Music::SyncType;
using Unit = app::Music::TimeUnitType;

// A clip heard on the right channel only (over the section bodies on the left).
engine::audio::ClipPtr rightClip(int id, int length) {
    std::vector<float> data(static_cast<std::size_t>(length) * 2, 0.0f);
    for (int k = 0; k < length; ++k) data[2 * k + 1] = tag(id, k);
    return engine::audio::makeClip(kRate, 2, std::move(data), "right" + std::to_string(id));
}

app::MusicStinger stinger(const char* name, int id, int length, Sync sync, float leadIn = 0) {
    app::MusicStinger st;
    st.Name = name;
    st.Clip = rightClip(id, length);
    st.SyncType = sync;
    st.LeadIn = leadIn;
    return st;
}

MusicSectionPlayer::SectionTransitionOverride rule(int from, int to, Sync sync, int factor) {
    MusicSectionPlayer::SectionTransitionOverride o;
    o.FromSectionIndex = from;
    o.ToSectionIndex = to;
    o.SyncType = sync;
    o.SyncFactor = factor;
    return o;
}

class Features : public PlayerFixture {
protected:
    // Every event a listener got, with how much audio had been rendered when it came.
    struct Heard {
        MusicEvent event;
        std::int64_t renderedBefore;
    };
    std::vector<Heard> heard;
    void listen(MusicSectionPlayer* p, unsigned kinds, double lookahead) {
        heard.reserve(4096);
        p->AddEventListener(kinds, lookahead, [this](const MusicEvent& e) { heard.push_back({e, rendered()}); });
    }
    std::vector<MusicEvent> of(Kind kind) const {
        std::vector<MusicEvent> v;
        for (const Heard& h : heard)
            if (h.event.kind == kind) v.push_back(h.event);
        return v;
    }
};

// ---- stingers ---------------------------------------------------------------------------

TEST_F(Features, StingersLandOnTheirSyncPointsWithTheirLeadIn) {
    std::vector<MusicSectionPlayer::ScheduleEvent> starts;
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 4, 0)};
        m.Sections[0].Markers = {MusicSection::MusicMarker{{Timing(1, 0, 0)}}};
        m.Stingers = {stinger("Hit", 5, kBeat, Sync::Beat), stinger("Rise", 6, kBar, Sync::Bar, 0.25f),
                      stinger("Late", 7, kBeat, Sync::Marker)};
        m.Stingers[0].Volume = 0.5f;
        m.Stingers[2].SyncFactor = 0;  // marker 0
        m.scheduleObserver = [&](const MusicSectionPlayer::ScheduleEvent& e) {
            if (e.set == MusicSectionPlayer::ScheduleEvent::Set::Stinger) starts.push_back(e);
        };
    });
    ASSERT_EQ(p->StingerSources().size(), 4u);
    listen(p, app::eventBit(Kind::Stinger), 0.2);
    app::Music::Play("Player");
    start = at(p->PlayedDSPTime());
    runTo(start + k213);
    app::Music::PlayStinger("Hit");  // through the facade, to the current player
    p->PlayStinger("Rise");
    p->PlayStinger("Late");  // its marker lies behind: it waits for the next pass
    p->PlayStinger("Nothing");
    EXPECT_TRUE(engine::log::contains("Couldn't find stinger name = Nothing"));
    // "Late" is planned on the next pass's marker at once: that pass is planned already.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NE(starts[0].source, starts[1].source);  // three voices
    EXPECT_NE(starts[1].source, starts[2].source);
    EXPECT_EQ(p->StingersPlaying(), 3);
    runTo(start + 5 * kBar + kBeat);

    const std::int64_t hit = start + 2 * kBar + 2 * kBeat;       // the next beat, (2, 2, 0)
    const std::int64_t rise = start + 3 * kBar - kRate / 4;      // a quarter second before (3, 0, 0)
    const std::int64_t late = start + 4 * kBar + kBar;           // the marker (1, 0, 0) of the next pass
    EXPECT_EQ(right(hit - 1), Tag{});
    EXPECT_FLOAT_EQ(out[2 * hit + 1], tag(5, 0) * 0.5f);  // at its own volume
    EXPECT_EQ(untag(out[2 * (hit + kBeat - 1) + 1] * 2), (Tag{5, kBeat - 1}));
    EXPECT_EQ(right(rise - 1), Tag{});
    EXPECT_EQ(right(rise), (Tag{6, 0}));
    EXPECT_EQ(right(start + 3 * kBar), (Tag{6, kRate / 4}));
    EXPECT_EQ(right(late - 1), Tag{});
    EXPECT_EQ(right(late), (Tag{7, 0}));

    // Each stinger's event names the instant of its sync point, before it sounds.
    ASSERT_EQ(heard.size(), 3u);
    const std::int64_t want[] = {hit, start + 3 * kBar, late};
    const Timing where[] = {Timing(2, 2, 0), Timing(3, 0, 0), Timing(1, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[i].event.outputFrame, want[i]) << i;
        EXPECT_EQ(heard[i].event.index, i);
        EXPECT_EQ(heard[i].event.position, where[i]) << i;
        EXPECT_LT(heard[i].renderedBefore + 1000, heard[i].event.outputFrame) << i;
    }
}

TEST_F(Features, StingersPauseWithTheMusicAndNeedAFreeVoice) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0)};
        m.Stingers = {stinger("Long", 5, 3 * kBar, Sync::Bar)};
        m.StingerVoices = 1;
    });
    play(p);
    runTo(start + 1000);
    p->PlayStinger("Long");
    p->PlayStinger("Long");
    EXPECT_TRUE(engine::log::contains("Stinger Long: every voice is playing"));
    runTo(start + kBar + 1000);
    EXPECT_EQ(right(start + kBar), (Tag{5, 0}));
    p->Suspend();
    runTo(rendered() + kRate);
    EXPECT_EQ(right(rendered() - 1), Tag{});  // silent while suspended
    p->Resume();
    runTo(rendered() + 1000);
    EXPECT_EQ(right(rendered() - 1), (Tag{5, 1000 + 1000 - 1}));
}

// A stinger lands where the plan puts its sync point when it begins to sound: a change
// planned after it and before it (a request, or a ready step) takes it to the entered
// section's grid, whatever the frame rate, and its event given before is called off.
TEST_F(Features, AStingerFollowsAChangePlannedBeforeItSounds) {
    struct Case {
        const char* what;
        int leadInBeats;         // of A: a request in the lead-in waits for A's ready step
        std::int64_t stingerAt;  // the requests, from the start
        std::int64_t changeAt;
        std::int64_t want;  // where the stinger sounds
    };
    const Case cases[] = {
        // On (3, 0, 0) of A; the change at once at (2, 2, 0) enters B there, whose bar 0 it is.
        {"a later request", 0, k213, k213 + kFrame, 2 * kBar + 2 * kBeat},
        // In A's lead-in the change waits for A's entry point, the stinger on (1, 0, 0) of A
        // (the entry point is no sync point: it lies within the request's unit): at the ready
        // step B enters at once, and the stinger goes to its bar 0.
        {"a ready step", 2, kBeat + 100, kBeat, 2 * kBeat},
    };
    for (const Case& c : cases) {
        for (int frameSize : {kFrame, kRate}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(frameSize));
            heard.clear();
            auto* p = make([&](MusicSectionPlayer& m) {
                m.Sections = {section("A", 1, 8, c.leadInBeats), section("B", 2, 4, 0)};
                m.SectionTransitionOverrides = {rule(0, 1, Sync::Beat, 1)};
                if (c.leadInBeats) m.SectionTransitionOverrides[0].SyncType = Sync::Immediate;
                m.Stingers = {stinger("Hit", 5, kBeat, Sync::Bar)};
            });
            listen(p, app::eventBit(Kind::Stinger) | app::eventBit(Kind::Cancelled), 4.0);
            play(p);
            const std::int64_t first = std::min(c.stingerAt, c.changeAt), second = std::max(c.stingerAt, c.changeAt);
            runTo(start + first, frameSize);
            if (c.stingerAt <= c.changeAt)
                p->PlayStinger("Hit");
            else
                p->SetHorizontalSequenceByIndex(1);
            runTo(start + second, frameSize);
            if (c.stingerAt <= c.changeAt)
                p->SetHorizontalSequenceByIndex(1);
            else
                p->PlayStinger("Hit");
            runTo(start + c.want + kBeat + kRate, frameSize);
            const std::int64_t at = start + c.want;
            // Just before: nothing, or the end of A's lead-in (on the right too).
            EXPECT_EQ(right(at - 1), c.leadInBeats ? (Tag{1, 2 * kBeat - 1}) : Tag{});
            EXPECT_EQ(right(at), (Tag{5, 0}));
            EXPECT_EQ(right(at + kBeat - 1), (Tag{5, kBeat - 1}));
            EXPECT_EQ(left(at), (Tag{2, 0})) << "on B's entry";
            // Its last word is a stinger event at that frame; one given before on A is called off.
            int live = 0;
            for (const Heard& h : heard) live += h.event.kind == Kind::Stinger ? 1 : -1;
            EXPECT_EQ(live, 1);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back().event.kind, Kind::Stinger);
            EXPECT_EQ(heard.back().event.outputFrame, at);
            EXPECT_EQ(heard.back().event.section, 1);
            p->Stop();
        }
    }
}

// ---- bridges ----------------------------------------------------------------------------

TEST_F(Features, BridgePlaysFromTheSyncPointAndTheEntryFollowsItsEnd) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 2)};
        app::MusicBridge b;
        b.Name = "Fill";
        b.Clips = {taggedClip(3, kBar + kBar / 2, 0, kBar)};  // its tail goes on past its bar
        b.Length = 1;
        b.LengthUnit = Unit::Bar;
        m.Bridges = {b};
        auto r = rule(0, 1, Sync::Bar, 1);
        r.BridgeIndex = 0;
        m.SectionTransitionOverrides = {r};
    });
    listen(p, app::eventBit(Kind::SectionLeft) | app::eventBit(Kind::SectionEntered) | app::eventBit(Kind::Bar), 0.1);
    play(p);
    runTo(start + k213);
    p->SetHorizontalSequenceByIndex(1);
    ASSERT_EQ(p->TransitionState(), TState::Synced);
    EXPECT_EQ(p->ActiveBridge(), 0);
    const std::int64_t sync = start + 3 * kBar, entry = sync + kBar;
    runTo(sync + kBar / 4);
    frame(0);
    EXPECT_EQ(p->TransitionState(), TState::Bridge);
    EXPECT_EQ(p->CurrentSample(), 3 * kBar + kBar / 4);  // A's time line goes on through the bridge
    EXPECT_EQ(p->Just(), Timing(3, 1, 0));
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
    runTo(entry + kBar);

    EXPECT_EQ(left(sync - 1), (Tag{1, 3 * kBar - 1}));
    EXPECT_EQ(left(sync), (Tag{3, 0}));
    EXPECT_EQ(left(entry - 1), (Tag{3, kBar - 1}));
    EXPECT_EQ(left(entry), (Tag{2, 2 * kBeat}));              // B's entry point at the bridge's end
    EXPECT_EQ(right(entry - 2 * kBeat - 1), Tag{});
    EXPECT_EQ(right(entry - 2 * kBeat), (Tag{2, 0}));         // its lead-in counted back from there
    EXPECT_EQ(right(entry), (Tag{3, kBar}));                  // the bridge's tail rings on
    EXPECT_EQ(right(entry + kBar / 2), Tag{});

    // A is left and B entered where B's entry point sounds; A's bars went on in the bridge.
    std::vector<std::int64_t> bars;
    for (const MusicEvent& e : of(Kind::Bar))
        if (e.section == 0) bars.push_back(e.outputFrame);
    ASSERT_GE(bars.size(), 4u);
    EXPECT_EQ(bars.back(), start + 3 * kBar);
    ASSERT_EQ(of(Kind::SectionLeft).size(), 1u);
    EXPECT_EQ(of(Kind::SectionLeft)[0].outputFrame, entry);
    EXPECT_EQ(of(Kind::SectionLeft)[0].index, 1);
    ASSERT_EQ(of(Kind::SectionEntered).size(), 2u);
    EXPECT_EQ(of(Kind::SectionEntered)[1].outputFrame, entry);
    EXPECT_EQ(of(Kind::SectionEntered)[1].index, 0);
}

TEST_F(Features, ARequestBackToThePlayingSectionCallsTheBridgeOff) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)};
        app::MusicBridge b;
        b.Clips = {taggedClip(3, kBar, 0, kBar)};
        m.Bridges = {b};
        auto r = rule(0, 1, Sync::Bar, 1);
        r.BridgeIndex = 0;
        m.SectionTransitionOverrides = {r};
    });
    play(p);
    runTo(start + k213);
    p->SetHorizontalSequenceByIndex(1);
    p->SetHorizontalSequenceByIndex(0);
    EXPECT_EQ(p->ActiveBridge(), -1);
    runTo(start + 5 * kBar);
    for (std::int64_t f = start; f < rendered(); f += 997) ASSERT_EQ(left(f), (Tag{1, int(f - start)}));
}

// ---- where the entered section starts --------------------------------------------------

TEST_F(Features, EntryAtTheSamePositionWrappedIntoTheLoopAndWhereLastLeft) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)};
        auto same = rule(0, 1, Sync::Bar, 1);
        same.Entry = Entry::SamePosition;
        auto last = rule(1, 0, Sync::Bar, 1);
        last.Entry = Entry::LastPosition;
        m.SectionTransitionOverrides = {same, last};
    });
    play(p);
    runTo(start + k213);
    p->SetHorizontalSequenceByIndex(1);  // A's bar 3 becomes B's bar 3
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
    const std::int64_t toB = start + 3 * kBar;
    EXPECT_EQ(left(toB - 1), (Tag{1, 3 * kBar - 1}));
    EXPECT_EQ(left(toB), (Tag{2, 3 * kBar}));
    EXPECT_EQ(p->Just().Bar, 3);

    runTo(toB + kBar / 2);
    p->SetHorizontalSequenceByIndex(0);  // back into A where it was left, at B's loop end
    runUntil([&] { return p->SectionIndex() == 0 && p->TransitionState() == TState::Synced; });
    const std::int64_t toA = toB + kBar;
    EXPECT_EQ(left(toA - 1), (Tag{2, 4 * kBar - 1}));
    EXPECT_EQ(left(toA), (Tag{1, 3 * kBar}));

    runTo(toA + 2 * kBar + 100);  // A at (5, 0, 100): B's four-bar loop takes (6, 0, 0) as (2, 0, 0)
    p->SetHorizontalSequenceByIndex(1);
    runUntil([&] { return p->SectionIndex() == 1 && p->TransitionState() == TState::Synced; });
    EXPECT_EQ(left(toA + 3 * kBar), (Tag{2, 2 * kBar}));
}

// ---- variations ------------------------------------------------------------------------

class Variations : public Features {
protected:
    // A loop of a quarter second per pass with clip sets 1 to n (ids), picked in `order`.
    MusicSectionPlayer* loopWithSets(int n, MusicSection::PickOrder order, std::vector<float> weights = {},
                                     bool another = false) {
        return make([&](MusicSectionPlayer& m) {
            MusicSection s;
            s.Name = "Loop";
            s.Meters = {app::MusicMeterBySample(0, 4, 4, 240)};  // a bar of 11025 samples
            s.Clips = {taggedClip(1, kPass, 0, kPass)};
            for (int k = 2; k <= n; ++k)
                s.Variations.push_back({{taggedClip(k, kPass, 0, kPass)}, weights.empty() ? 1.0f : weights[k - 1]});
            s.VariationOrder = order;
            m.Sections = {s};
            if (another) m.Sections.push_back(section("Other", 4, 2, 0));
            m.RandomSeed = 12345;
        });
    }
    // The clip set that sounded in each pass.
    std::vector<int> passes(int count) {
        runTo(start + static_cast<std::int64_t>(count) * kPass);
        std::vector<int> ids;
        for (int k = 0; k < count; ++k) {
            const Tag t = left(start + static_cast<std::int64_t>(k) * kPass);
            EXPECT_EQ(t.position, 0) << k;  // every pass starts on the grid
            EXPECT_EQ(left(start + static_cast<std::int64_t>(k) * kPass + kPass - 1), (Tag{t.id, kPass - 1})) << k;
            ids.push_back(t.id);
        }
        return ids;
    }
    static constexpr int kPass = 11025;
};

TEST_F(Variations, InOrderShuffledWithoutRepeatAndWeighted) {
    play(loopWithSets(3, MusicSection::PickOrder::InOrder));
    EXPECT_EQ(passes(7), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));

    out.clear();
    SetUp();
    play(loopWithSets(4, MusicSection::PickOrder::Shuffle));
    const std::vector<int> shuffled = passes(40);
    for (std::size_t k = 1; k < shuffled.size(); ++k) ASSERT_NE(shuffled[k], shuffled[k - 1]) << k;
    for (std::size_t bag = 0; bag + 4 <= shuffled.size(); bag += 4)  // every four passes play each set once
        EXPECT_EQ(std::set<int>(shuffled.begin() + bag, shuffled.begin() + bag + 4).size(), 4u) << bag;

    out.clear();
    SetUp();
    play(loopWithSets(2, MusicSection::PickOrder::Random, {1, 3}));
    const std::vector<int> random = passes(400);
    const auto ones = std::count(random.begin(), random.end(), 1);
    EXPECT_GT(ones, 60);
    EXPECT_LT(ones, 140);  // about a quarter
}

TEST_F(Variations, APassCalledOffGivesItsSetBack) {
    auto* p = loopWithSets(3, MusicSection::PickOrder::InOrder, {}, true);
    play(p);
    runTo(start + kPass / 2);  // the first pass (set 1) plays, the second (set 2) is planned
    p->SetHorizontalSequenceByIndex(1);
    p->SetHorizontalSequenceByIndex(0);  // called off: the loop pass is planned again
    EXPECT_EQ(passes(4), (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(Variations, AClipSetThatEndsBeforeThePassEndIsRefused) {
    MusicSection s = section("A", 1, 4, 0);
    s.Variations = {{{taggedClip(2, 3 * kBar, 0, 3 * kBar)}, 1}};
    s.Validate(kRate);
    EXPECT_FALSE(s.IsValid());
    EXPECT_TRUE(engine::log::contains("Section A: variation 1 has no first clip that reaches the sample 352800 where a pass ends"));
}

// ---- fade lengths and curves -----------------------------------------------------------

TEST_F(Features, SectionFadesInBeatsAndBarsOnAnEqualPowerCurve) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 4)};
        auto& t = m.Sections[1].Transition;
        t.FadeUnit = Unit::Beat;
        t.UseFadeIn = true;
        t.FadeInTime = 4;  // beats of B's meter
        t.UseFadeOut = true;
        t.FadeOutTime = 4;  // beats of A's meter, from four beats before B's entry point
        t.FadeOutOffset = -4;
        t.FadeCurve = app::Music::FadeCurve::EqualPower;
    });
    play(p);
    runTo(start + k213);
    p->SetHorizontalSequenceByIndex(1);
    EXPECT_EQ(p->TransitionFadeIn().FadeEndSample() - p->TransitionFadeIn().FadeStartSample(), 4 * kBeat);
    EXPECT_EQ(p->TransitionFadeOut().FadeStartSample(), 0);
    EXPECT_EQ(p->TransitionFadeOut().FadeEndSample(), kBar);
    const std::int64_t bStart = start + 4 * kBar - kBar;  // B's clip starts a bar before its entry at (4, 0, 0)
    runTo(bStart + 2 * kBeat + 1);                        // half way through both fades
    frame(0);
    ASSERT_EQ(p->TransitionState(), TState::PreEntry);
    // On the sample: A's body (left) and B's lead-in (right) both at sin(pi/4).
    const float half = std::sin(std::numbers::pi_v<float> / 4);
    const std::int64_t f = bStart + 2 * kBeat;
    EXPECT_NEAR(out[2 * f] / tag(1, int(f - start)), half, 1e-4);
    EXPECT_NEAR(out[2 * f + 1] / tag(2, 2 * kBeat), half, 1e-4);
}

// A change that waits for a ready step is planned at that step however far ahead the frames
// make the plan: a fade-out that would begin before it begins there and ends as it would have.
TEST_F(Features, AFadePlannedAtAReadyStepBeginsNoEarlierThanTheStep) {
    std::vector<float> first;
    for (int frameSize : {kFrame, kRate}) {
        SCOPED_TRACE(frameSize);
        const std::int64_t from = rendered();
        auto* p = make([&](MusicSectionPlayer& m) {
            m.Sections = {section("A", 1, 8, 2), section("B", 2, 4, 0)};
            m.Sections[0].SyncType = Sync::Immediate;
            auto& t = m.Sections[1].Transition;
            t.UseFadeOut = true;
            t.FadeOutOffset = -2;  // seconds before B's entry point
            t.FadeOutTime = 3;
        });
        play(p);
        runTo(start + kBeat, frameSize);
        p->SetHorizontalSequenceByIndex(1);  // in A's lead-in: it waits for A's entry point
        runTo(start + 4 * kRate, frameSize);
        const std::int64_t ready = start + 2 * kBeat;  // A's entry point, where B enters at once
        EXPECT_EQ(right(ready - 1), (Tag{1, 2 * kBeat - 1})) << "A's lead-in whole up to the step";
        EXPECT_EQ(left(ready - 1), Tag{});
        // From the step A falls to nothing one second later, under B's body.
        for (int into : {0, kRate / 4, kRate / 2, 3 * kRate / 4}) {
            const std::int64_t f = ready + into;
            const float gain = 1.0f - static_cast<float>(into) / kRate;
            EXPECT_NEAR(out[2 * f], tag(1, 2 * kBeat + into) * gain + tag(2, into), 2e-6) << into;
        }
        EXPECT_EQ(left(ready + kRate), (Tag{2, kRate}));
        p->Stop();
        const std::vector<float> sound(out.begin() + 2 * from, out.end());
        if (first.empty()) {
            first = sound;
            continue;
        }
        ASSERT_EQ(first.size(), sound.size());
        // The same at one frame a second (within the mixer's line between exact points of a
        // fade, which lie on a grid of the output's frames, not of this run's).
        for (std::size_t i = 0; i < sound.size(); ++i) ASSERT_NEAR(first[i], sound[i], 1e-6) << "frame " << i / 2;
    }
}

// The piece ends once its last section and its stingers have sounded: a stinger rings out
// past the last section's end, whichever frame first sees the music end.
TEST_F(Features, AStingerRingsOutPastTheEndOfThePiece) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 2, 0, Auto::End)};
        m.Stingers = {stinger("Tail", 5, 2 * kBar, Sync::Bar)};
    });
    play(p);
    runTo(start + kBeat);
    p->PlayStinger("Tail");  // on (1, 0, 0), lasting two bars: one past the end
    runTo(start + 2 * kBar + kFrame);
    EXPECT_EQ(left(start + 2 * kBar - 1), (Tag{1, 2 * kBar - 1}));
    EXPECT_EQ(left(start + 2 * kBar), Tag{}) << "the section's clip is over";
    EXPECT_EQ(p->State(), app::Music::PlayState::Playing);
    runTo(start + 3 * kBar + 2 * kFrame);
    EXPECT_EQ(right(start + 3 * kBar - 1), (Tag{5, 2 * kBar - 1})) << "the stinger to its last sample";
    EXPECT_EQ(p->State(), app::Music::PlayState::Finished);
}

TEST_F(Features, ModeCrossFadeOnAnEqualPowerCurve) {
    auto* p = make([&](MusicSectionPlayer& m) {
        MusicSection s = section("A", 1, 4, 0);
        s.Clips.push_back(taggedClip(2, 4 * kBar, 0, 4 * kBar));
        m.Sections = {s};
        m.NumTracks = 2;
        MusicMode a, b;
        a.LayerVolumes = {1, 0};
        b.LayerVolumes = {0, 1};
        b.TotalVolume = 0.5f;
        m.Modes = {a, b};
        m.ModeTransitionParam.FadeCurve = app::Music::FadeCurve::EqualPower;
    });
    play(p);
    runTo(start + 10000);
    p->SetVerticalMixByIndex(1);
    runTo(start + 10000 + 22050);
    frame(0);
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(p->ModeLayerVolumes()[0], h, 1e-6);
    EXPECT_NEAR(p->ModeLayerVolumes()[1], h, 1e-6);
    EXPECT_NEAR(p->ModeVolume(), std::sqrt(0.5f + 0.125f), 1e-6);
    runTo(start + 10000 + 44100 + 1);
    frame(0);
    EXPECT_FLOAT_EQ(p->ModeLayerVolumes()[0], 0);
    EXPECT_FLOAT_EQ(p->ModeVolume(), 0.5f);
}

// ---- timed events ----------------------------------------------------------------------

// A piece through a lead-in, a meter change, loop passes, markers, a change into a section
// with a lead-in that ends the piece, and a stinger, at 1, 60 and 1000 frames per second:
// every event is given before its sample, and the audio at its output frame is the clip
// sample it names.
TEST_F(Features, EveryEventLandsOnItsComputedSample) {
    for (int frameSize : {kRate, kFrame, kRate / 1000}) {
        SCOPED_TRACE(frameSize);
        out.clear();
        heard.clear();
        SetUp();
        auto* p = make([&](MusicSectionPlayer& m) {
            MusicSection a;
            a.Name = "A";
            a.Meters = {app::MusicMeterBySample(0, 4, 16, 120), app::MusicMeterBySample(2, 4, 12, 100)};
            a.EntryPointTiming = Timing(0, 1, 0);
            const int body = 2 * kBar + 2 * 79380;  // two bars of 4/4 at 120, two of 3/4 at 100
            a.Clips = {taggedClip(1, kBeat + body, kBeat, kBeat + body)};
            a.Markers = {MusicSection::MusicMarker{{Timing(1, 2, 0), Timing(3, 0, 0)}},
                         MusicSection::MusicMarker{{Timing(3, 0, 0)}}};
            MusicSection b = section("B", 2, 2, 2, Auto::End, 1);
            m.Sections = {a, b};
            m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 1)};
            m.Stingers = {stinger("Hit", 5, 1000, Sync::Bar)};
        });
        ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
        const double lookahead = static_cast<double>(frameSize) / kRate + 0.01;
        listen(p, app::kAllMusicEvents, lookahead);
        play(p);
        const MusicSection& a = p->Sections[0];
        const int pass = a.LoopEndSample() - a.LoopStartSample();
        runTo(start + a.EntryPointSample() + 2 * pass + kBar + 10, frameSize);  // into the third pass
        p->PlayStinger("Hit");
        p->SetHorizontalSequenceByIndex(1);
        while (p->State() != app::Music::PlayState::Finished && rendered() < 60 * kRate) frame(frameSize);
        ASSERT_EQ(p->State(), app::Music::PlayState::Finished);
        runTo(rendered() + kRate, frameSize);

        std::map<Kind, int> count;
        for (const Heard& h : heard) {
            const MusicEvent& e = h.event;
            ++count[e.kind];
            SCOPED_TRACE(std::string(app::toString(e.kind)) + " at " + e.position.ToString());
            EXPECT_LE(h.renderedBefore, e.outputFrame);
            EXPECT_EQ(e.outputFrame, std::llround(e.dspTime * kRate));
            const int id = e.section == 0 ? 1 : 2;
            switch (e.kind) {
                case Kind::SectionLeft: EXPECT_EQ(left(e.outputFrame - 1), (Tag{id, e.sample - 1})); break;
                case Kind::Stinger: EXPECT_EQ(right(e.outputFrame), (Tag{5, 0})); break;
                default: EXPECT_EQ(left(e.outputFrame), (Tag{id, e.sample})); break;
            }
            const MusicSection& s = p->Sections[static_cast<std::size_t>(e.section)];
            if (e.kind == Kind::Bar || e.kind == Kind::Beat || e.kind == Kind::Marker) {
                EXPECT_EQ(s.GetSampleFromTiming(e.position), e.sample);
            }
        }
        // Two passes of A (4 bars, 14 beats, 3 marker positions each) and two bars of a third,
        // then B's 2 bars of 4 beats.
        EXPECT_EQ(count[Kind::SectionEntered], 2);
        EXPECT_EQ(count[Kind::SectionLeft], 2);
        EXPECT_EQ(count[Kind::LoopPass], 2);
        EXPECT_EQ(count[Kind::Bar], 2 * 4 + 2 + 2);
        EXPECT_EQ(count[Kind::Beat], 2 * 14 + 8 + 8);
        EXPECT_EQ(count[Kind::Marker], 2 * 3 + 1);
        EXPECT_EQ(count[Kind::Stinger], 1);
    }
}

TEST_F(Features, EventsAfterAPauseComeLaterByThePauseAndAListenerCanLeave) {
    auto* p = make([&](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 8, 0)}; });
    listen(p, app::eventBit(Kind::Bar), 0.05);
    int beats = 0;
    const int id = p->AddEventListener(app::eventBit(Kind::Beat), 0.05, [&](const MusicEvent&) { ++beats; });
    play(p);
    runTo(start + kBar + 1000);
    EXPECT_EQ(beats, 5);
    p->RemoveEventListener(id);
    p->Suspend();
    runTo(rendered() + kRate);
    p->Resume();
    runTo(start + 4 * kBar + kRate - 5000);
    EXPECT_EQ(beats, 5);
    const auto bars = of(Kind::Bar);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[1].outputFrame, start + kBar);
    EXPECT_EQ(bars[2].outputFrame, start + 2 * kBar + kRate);  // after the pause of one second
    for (const MusicEvent& e : bars) EXPECT_EQ(left(e.outputFrame), (Tag{1, e.sample}));
}

// With no lookahead, a listener gets each event in the first frame that reaches it, also
// when a section change falls exactly on that frame (a change at once is planned at the
// frame's own output frame): no SectionLeft is lost, and each comes right before the entry
// of the same instant.
TEST_F(Features, EverySectionLeftComesInTheFrameItSoundsAndBeforeTheEntry) {
    for (Sync sync : {Sync::Immediate, Sync::Bar}) {
        SCOPED_TRACE(static_cast<int>(sync));
        heard.clear();
        auto* p = make([&](MusicSectionPlayer& m) {
            m.Sections = {section("A", 1, 8, 0), section("B", 2, 8, 1), section("C", 3, 8, 2)};
            m.SectionTransitionOverrides = {rule(-1, -1, sync, 1)};
        });
        listen(p, app::eventBit(Kind::SectionLeft) | app::eventBit(Kind::SectionEntered), 0);
        play(p);
        std::mt19937 rng(5);
        int requests = 0;
        for (; requests < 40; ++requests) {
            runTo(rendered() + kBar / 2 + static_cast<int>(rng() % kBar));
            p->SetHorizontalSequenceByIndex((p->SectionIndex() + 1 + static_cast<int>(rng() % 2)) % 3);
        }
        runTo(rendered() + 2 * kBar);
        const auto entered = of(Kind::SectionEntered);
        ASSERT_GT(entered.size(), 30u);
        EXPECT_EQ(of(Kind::SectionLeft).size(), entered.size() - 1) << "one for every entry but the first";
        for (std::size_t k = 0; k < heard.size(); ++k) {
            const Heard& h = heard[k];
            EXPECT_LE(h.event.outputFrame, h.renderedBefore);
            EXPECT_LT(h.renderedBefore - h.event.outputFrame, kFrame) << "in the first frame that reaches it";
            if (h.event.kind != Kind::SectionLeft) continue;
            ASSERT_LT(k + 1, heard.size());
            const MusicEvent& next = heard[k + 1].event;
            EXPECT_EQ(next.kind, Kind::SectionEntered) << "the entry right after";
            EXPECT_EQ(next.outputFrame, h.event.outputFrame);
            EXPECT_EQ(next.index, h.event.section);
            EXPECT_EQ(h.event.index, next.section);
        }
        p->Stop();
    }
}

// An event exactly a lookahead ahead of a frame comes in that frame: with frames of 735
// and bars of 88200 samples (120 of them), every bar lies exactly three frames ahead of one.
TEST_F(Features, AnEventExactlyALookaheadAheadComesInThatFrame) {
    auto* p = make([&](MusicSectionPlayer& m) { m.Sections = {section("A", 1, 4, 0)}; });
    listen(p, app::eventBit(Kind::Bar), 3.0 * kFrame / kRate);
    play(p);
    ASSERT_EQ(start % kFrame, 0);
    runTo(start + 6 * kBar);
    ASSERT_EQ(heard.size(), 7u);  // bars 0 to 6, the last given three frames before the end
    for (const Heard& h : heard) EXPECT_EQ(h.renderedBefore, h.event.outputFrame - 3 * kFrame);
}

// A change planned inside a listener's lookahead calls off what it was given beyond the
// change: one Cancelled event for each, naming it, before the events of the new plan.
TEST_F(Features, AChangeCallsOffTheEventsAlreadyGivenBeyondIt) {
    auto* p = make([&](MusicSectionPlayer& m) {
        m.Sections = {section("A", 1, 8, 0), section("B", 2, 4, 0)};
        m.SectionTransitionOverrides = {rule(0, 1, Sync::Bar, 1)};
    });
    listen(p, app::kAllMusicEvents, 2.0);
    int onlyBars = 0;
    p->AddEventListener(app::eventBit(Kind::Bar), 2.0, [&](const MusicEvent& e) { onlyBars += e.kind == Kind::Bar; });
    play(p);
    runTo(start + k213);  // given: every beat up to two seconds ahead, (3, 1, 0) the last
    const std::size_t before = heard.size();
    EXPECT_EQ(heard.back().event.kind, Kind::Beat);
    EXPECT_EQ(heard.back().event.position, Timing(3, 1, 0));
    p->SetHorizontalSequenceByIndex(1);  // at (3, 0, 0)
    frame();
    ASSERT_GE(heard.size(), before + 5);
    struct Want {
        Kind kind;
        std::int32_t sample;
        Timing position;
    };
    const Want cancelled[] = {{Kind::Bar, 3 * kBar, Timing(3, 0, 0)},
                              {Kind::Beat, 3 * kBar, Timing(3, 0, 0)},
                              {Kind::Beat, 3 * kBar + kBeat, Timing(3, 1, 0)}};
    for (int k = 0; k < 3; ++k) {
        const MusicEvent& e = heard[before + static_cast<std::size_t>(k)].event;
        SCOPED_TRACE(k);
        EXPECT_EQ(e.kind, Kind::Cancelled);
        EXPECT_EQ(e.cancelled, cancelled[k].kind);
        EXPECT_EQ(e.sample, cancelled[k].sample);
        EXPECT_EQ(e.position, cancelled[k].position);
        EXPECT_EQ(e.section, 0);
        EXPECT_EQ(e.outputFrame, start + cancelled[k].sample);
    }
    const MusicEvent& leftA = heard[before + 3].event;
    EXPECT_EQ(leftA.kind, Kind::SectionLeft);
    EXPECT_EQ(leftA.outputFrame, start + 3 * kBar);
    EXPECT_EQ(heard[before + 4].event.kind, Kind::SectionEntered);
    EXPECT_EQ(heard[before + 4].event.section, 1);
    runTo(start + 4 * kBar + kFrame);  // the last frame gave (2, 0, 0) of B, a bar ahead
    // Once each: none of the new plan is called off, and B's bars follow A's.
    int cancels = 0;
    std::vector<std::int64_t> bars;
    for (const Heard& h : heard) {
        cancels += h.event.kind == Kind::Cancelled;
        if (h.event.kind == Kind::Bar) bars.push_back(h.event.outputFrame);
    }
    EXPECT_EQ(cancels, 3);
    const std::vector<std::int64_t> wantBars = {
        start, start + kBar, start + 2 * kBar, start + 3 * kBar, start + 3 * kBar, start + 4 * kBar, start + 5 * kBar};
    EXPECT_EQ(bars, wantBars) << "A's bar at (3, 0, 0) was given and called off, B's (0, 0, 0) given there";
    EXPECT_EQ(onlyBars, 7) << "a listener that does not ask for Cancelled gets none";
}

}  // namespace
}  // namespace musictest
