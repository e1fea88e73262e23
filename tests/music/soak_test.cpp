// Ten minutes of audio with section and mode requests at random moments: every splice
// lands on the sample the schedule computed, nothing is missing or doubled in the rendered
// click tracks, and the player allocates nothing in its frames or its requests.
#include <cstdio>
#include <random>

#include "tests/music/player_fixture.h"
#include "tests/support/alloc_counter.h"

using testsupport::allocations;
using testsupport::Counted;
using testsupport::counting;

namespace musictest {
namespace {

using app::MusicMode;
using app::MusicSection;
using Sync = app::Music::SyncType;
using Auto = app::MusicSection::AutoTransitionType;

// Counts allocations only for the length of the player's own update, so whatever the rest of
// World::frame allocates stays out of the totals. The flag is cleared at the end rather than put
// back to its earlier value, so an update must not be run inside a stretch that should go on
// counting afterwards.
class CountingPlayer : public engine::ComponentOf<CountingPlayer, MusicSectionPlayer> {
public:
    template <class F>
    void fields(F& f) {
        MusicSectionPlayer::fields(f);
    }
    void update() override {
        counting = true;
        MusicSectionPlayer::update();
        counting = false;
    }
};

// Builds a two-track section whose clips hold lead-in, body and tail in one piece. With leadIn 4,
// bars 2 and tail 2, as for section C below, the entry lies 4 beats into the clip, the exit 2 bars
// after it, and 2 more beats follow the exit.
MusicSection soakSection(const char* name, int id, int bars, int leadIn, int tail, Auto type, Sync sync, int factor,
                         double tempo = 120) {
    MusicSection s;
    s.Name = name;
    s.Meters = {app::MusicMeterBySample(0, 4, 16, tempo)};
    app::MusicMeterBySample m = s.Meters[0];
    // Runs before SamplesPerBeat and SamplesPerBar are read for the clip lengths. It works on a
    // local copy, so the meter stored in the section stays as it was constructed.
    m.ValidateBySample(kRate, 0);
    const int entry = leadIn * m.SamplesPerBeat;
    const int body = bars * m.SamplesPerBar;
    s.Clips = {taggedClip(id, entry + body + tail * m.SamplesPerBeat, entry, entry + body)};
    // Two floats per frame because the pad is stereo. Being all zeros, it can play beside the
    // tagged clip without changing a single output value, which the exact comparisons in the
    // render loop depend on.
    std::vector<float> silent(static_cast<std::size_t>(entry + body + tail * m.SamplesPerBeat) * 2, 0.0f);
    s.Clips.push_back(engine::audio::makeClip(kRate, 2, std::move(silent), std::string(name) + "-pad"));
    s.EntryPointTiming = Timing(0, leadIn, 0);
    s.ExitPointTiming = Timing(bars, 0, 0);
    s.TransitionType = type;
    s.SyncType = sync;
    s.SyncFactor = factor;
    return s;
}

class Soak : public PlayerFixture {};

TEST_F(Soak, TenMinutesOfRandomRequests) {
    engine::Object* o = scene->createObject("Soak");
    // The object stays inactive while sections, modes and the observer are filled in, so the
    // player first becomes active with its full setup, and Ready is asserted right after that.
    o->setActive(false);
    auto* p = o->addComponent<CountingPlayer>();
    p->NumTracks = 2;
    p->Sections = {
        soakSection("A", 1, 4, 0, 0, Auto::Loop, Sync::Bar, 1),
        soakSection("B", 2, 3, 2, 0, Auto::Loop, Sync::Beat, 2),
        soakSection("C", 3, 2, 4, 2, Auto::Transition, Sync::Unit, 3),
        soakSection("D", 4, 4, 0, 0, Auto::Loop, Sync::Marker, 0, 130),
    };
    p->Sections[2].TransitionDestinationIndex = 0;
    p->Sections[3].Markers = {MusicSection::MusicMarker{{Timing(1, 0, 0), Timing(2, 2, 0), Timing(3, 3, 2)}}};
    // Layer 0 stays at full volume in each of these modes and only the silent pad changes. A fade
    // on the tagged layer would scale the samples, and they could no longer be decoded into clip
    // and position.
    for (float pad : {1.0f, 0.0f, 0.5f}) {
        MusicMode m;
        m.LayerVolumes = {1.0f, pad};
        p->Modes.push_back(m);
    }
    p->Modes.erase(p->Modes.begin());
    p->ModeTransitionParam.SyncType = Sync::Beat;
    p->ModeTransitionParam.FadeTime = 2;
    p->ModeTransitionParam.TimeUnitType = app::Music::TimeUnitType::Beat;

    // What the player scheduled on track 0 of the sets that take over: where the next
    // bodies must begin (the plan reaches a pass or two ahead).
    struct Planned {
        // A slot is free while this is false. Slots are reused rather than erased, so tracking
        // plans needs no allocation once the vector exists.
        bool valid = false;
        const engine::audio::AudioSource* source = nullptr;
        const engine::audio::AudioClip* clip = nullptr;
        int position = 0;
        double time = 0;
    };
    std::vector<Planned> plans(64);
    std::vector<MusicSectionPlayer::ScheduleEvent> events;
    // The observer can run while counting is on, and a push_back that had to grow the vector would
    // then be charged to the player. The reserve covers the first 200000 events.
    events.reserve(200000);
    p->scheduleObserver = [&](const MusicSectionPlayer::ScheduleEvent& e) {
        events.push_back(e);
        // Track 0 carries the tagged clip, so its events are enough to predict the splices heard
        // on the left channel.
        if (e.track != 0 || !e.transitionSet) return;
        if (e.kind == MusicSectionPlayer::ScheduleEvent::Kind::Start) {
            // A source can hold one pending start, so a new start on it replaces the old plan. The
            // first free slot then takes the new one.
            for (Planned& q : plans)
                if (q.valid && q.source == e.source) q.valid = false;
            for (Planned& q : plans)
                if (!q.valid) {
                    q = {true, e.source, e.source->clip.get(), e.position, e.dspTime};
                    break;
                }
        } else if (e.kind == MusicSectionPlayer::ScheduleEvent::Kind::StopNow) {
            for (Planned& q : plans)
                if (q.valid && q.source == e.source) q.valid = false;
        }
    };
    o->setActive(true);
    ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
    {
        Counted c;  // the count works
        // The volatile pointer forces the result of new to be stored, which keeps the compiler
        // from removing the new and delete pair altogether.
        int* volatile probe = new int(1);
        delete probe;
    }
    // Checks and resets in one step. Getting exactly 1 shows that the counter sees the probe's
    // new, does not count its delete and held nothing before; from here on it starts at zero.
    ASSERT_EQ(allocations.exchange(0), 1);
    // Clip ids are the section index plus one, because id 0 stands for silence in a decoded
    // sample.
    auto sectionOfId = [&](int id) -> const MusicSection& { return p->Sections[id - 1]; };

    // A splice from section `from` at sample `end` is on one of its sync points.
    auto onSyncPoint = [&](const MusicSection& from, int end, bool sameSection) {
        // The wrap at the loop end counts only when a section follows itself. The exit point below
        // is accepted for each sync type, also for a change to another section.
        if (sameSection && end == from.LoopEndSample()) return true;
        if (end == from.ExitPointSample()) return true;
        const app::MusicMeterBySample& m = from.Meters[0];
        const Timing t = m.GetTimingFromSample(end);
        // Converting to a timing and back returns the same sample only if it lies exactly on a
        // unit. A splice even one sample off is rejected here, before the beat and unit numbers
        // are looked at.
        if (m.GetSampleFromTiming(t) != end) return false;
        switch (from.SyncType) {
            case Sync::Bar: return t.Beat == 0 && t.Unit == 0;
            // The beat is counted within its bar: with section B's factor of 2, beats 0 and 2 pass
            // and beats 1 and 3 do not.
            case Sync::Beat: return t.Unit == 0 && t.Beat % from.SyncFactor == 0;
            case Sync::Unit: return true;
            case Sync::Marker:
                for (const Timing& mt : from.Markers[0].Timings)
                    if (from.GetSampleFromTiming(mt) == end) return true;
                return false;
            default: return false;
        }
    };

    // The fixed seed makes the run of requests repeatable, so a failure at some output frame can
    // be reproduced with the same standard library.
    std::mt19937 rng(20240611);
    const std::int64_t total = 600LL * kRate;
    std::vector<float> block(kFrame * 2);
    Tag lastLeft, lastRight;
    std::int64_t n = 0;
    long splices = 0, loops = 0, requests = 0, modeChanges = 0;
    long requestAllocations = 0;
    bool suspended = false;
    std::int64_t nextRequest = kRate, resumeAt = -1, suspendedAt = 0;

    p->Play();
    // Output before this sample may be silent; from here on a zero on the left channel counts as a
    // gap unless the player is suspended.
    const std::int64_t firstBody = at(p->PlayedDSPTime());
    while (n < total) {
        engine::World::frame(1.0f / 60);
        // Resuming happens only between blocks, so n may already be past resumeAt. The shift
        // therefore uses the real pause, n - suspendedAt, not the nominal second. It is applied
        // before Resume so that a plan recorded during that call would not be shifted as well.
        if (suspended && n >= resumeAt) {
            // Every body planned sounds later by the pause's length, started or not.
            for (Planned& q : plans)
                if (q.valid) q.time += static_cast<double>(n - suspendedAt) / kRate;
            p->Resume();
            suspended = false;
        }
        if (!suspended && n >= nextRequest) {
            // Values 0 to 54 ask for a section and 55 to 99 for a mode; 99 also suspends the
            // player after its mode request, so a pause can fall right at the start of a mode
            // change.
            const int what = std::uniform_int_distribution<int>(0, 99)(rng);
            const long before = allocations;
            {
                Counted c;
                if (what < 55) {
                    p->SetHorizontalSequenceByIndex(std::uniform_int_distribution<int>(0, 3)(rng));
                    ++requests;
                } else {
                    p->SetVerticalMixByIndex(std::uniform_int_distribution<int>(0, 2)(rng));
                    ++modeChanges;
                }
            }
            requestAllocations += allocations - before;
            if (what == 99) {
                p->Suspend();
                suspended = true;
                suspendedAt = n;
                resumeAt = n + kRate;
            }
            // The wait is a quarter of a second to six seconds, 3.125 on average, which gives
            // roughly 190 requests in 600 seconds: about 105 for sections and 86 for modes, well
            // above the 50 required at the end.
            nextRequest = n + std::uniform_int_distribution<int>(kRate / 4, 6 * kRate)(rng);
        }
        engine::audio::renderOffline(block.data(), kFrame);
        for (int i = 0; i < kFrame; ++i, ++n) {
            const float lv = block[2 * i], rv = block[2 * i + 1];
            // Each sample encodes a clip id and a position. Encoding the decoded pair again must
            // give the identical float; a sum of two clips sounding together would not, so this
            // finds overlaps without a reference track.
            const Tag l = untag(lv), r = untag(rv);
            ASSERT_EQ(lv, l.id ? tag(l.id, l.position) : 0.0f) << "overlapping bodies at " << n;
            ASSERT_EQ(rv, r.id ? tag(r.id, r.position) : 0.0f) << "overlapping lead-ins or tails at " << n;
            if (n >= firstBody && !suspended) {
                ASSERT_NE(l.id, 0) << "gap at output frame " << n << " after " << lastLeft;
            }
            // Anything but the next position of the same clip is a splice, including a loop back
            // within one section. The very first body is skipped because lastLeft has no id yet.
            if (l.id && lastLeft.id && !(l.id == lastLeft.id && l.position == lastLeft.position + 1)) {
                // A splice: the new body begins where the schedule put it, the old one ends on a sync point.
                const MusicSection& from = sectionOfId(lastLeft.id);
                const MusicSection& to = sectionOfId(l.id);
                // The earliest planned start of that clip is the one that takes over here.
                Planned* planned = nullptr;
                // The same clip may be planned for several passes ahead, so the choice goes by
                // time and not by slot order, which says nothing about age.
                for (Planned& q : plans)
                    if (q.valid && q.clip == to.Clips[0].get() && (!planned || q.time < planned->time)) planned = &q;
                ASSERT_TRUE(planned) << "unplanned splice at " << n;
                // A start at position 0 plays the lead-in first, so the body is heard later than
                // the planned time. For section B that is 2 beats after it. A start at or past the
                // entry point is heard at the planned time itself.
                const int bodyStart = std::max(planned->position, to.EntryPointSample());
                ASSERT_EQ(n, at(planned->time) + (bodyStart - planned->position)) << "splice off its sample";
                ASSERT_EQ(l.position, bodyStart);
                ASSERT_TRUE(onSyncPoint(from, lastLeft.position + 1, lastLeft.id == l.id))
                    << from.Name << " left at " << lastLeft.position + 1;
                ++(lastLeft.id == l.id ? loops : splices);
                // Uses up the plan, so the next pass of the same clip is matched with its own
                // later start.
                planned->valid = false;
            }
            // A jump from the end of a lead-in to the exit point of the same clip is normal, since
            // the body between them is heard only on the left.
            if (r.id && !(r.id == lastRight.id && r.position == lastRight.position + 1)) {
                // Right channel: a lead-in starts at 0, a tail at its section's exit point.
                ASSERT_TRUE(r.position == 0 || r.position == sectionOfId(r.id).ExitPointSample())
                    << "stray right channel " << r << " at " << n;
            }
            // Zeros between two samples of one clip are a suspension: the clip goes on after it.
            if (l.id) lastLeft = l;
            if (r.id) lastRight = r;
        }
    }
    // The counter has not been reset since the probe, so this total covers updates and requests
    // together; requestAllocations tells which of the two is to blame.
    EXPECT_EQ(allocations.load(), 0) << "the player allocated in its frames";
    EXPECT_EQ(requestAllocations, 0) << "the player allocated in its requests";
    // These minimums keep the test from passing on a run in which hardly anything was spliced or
    // looped.
    EXPECT_GT(splices, 50);
    EXPECT_GT(loops, 20);
    std::printf("%ld section changes, %ld loop passes, %ld section and %ld mode requests\n", splices, loops, requests,
                modeChanges);
    EXPECT_GT(modeChanges, 50);
    EXPECT_GT(requests, 50);
    RecordProperty("splices", static_cast<int>(splices));
    RecordProperty("loops", static_cast<int>(loops));
}

// Every feature at once, eight tracks: sections with variations, a bridge, entry positions,
// stingers and two event listeners, under a minute of random requests. Nothing is allocated
// in the player's frames, in its requests or in the mixing of an audio buffer.
TEST_F(Soak, NothingIsAllocatedPerFrameOrPerAudioBufferWithEveryFeature) {
    engine::Object* o = scene->createObject("Everything");
    o->setActive(false);
    auto* p = o->addComponent<CountingPlayer>();
    p->NumTracks = 8;
    // Repeats one clip on all eight tracks. The output is not decoded in this test, so identical
    // tracks sounding together do no harm.
    auto eight = [](int id, int bars, int leadIn, Auto type) {
        MusicSection s = section("S", id, bars, leadIn, type, 2);
        while (s.Clips.size() < 8) s.Clips.push_back(s.Clips[0]);
        return s;
    };
    p->Sections = {eight(1, 4, 0, Auto::Loop), eight(2, 2, 2, Auto::Loop), eight(3, 2, 4, Auto::Transition)};
    p->Sections[2].TransitionDestinationIndex = 0;
    p->Sections[0].Variations = {{p->Sections[0].Clips, 1}, {p->Sections[0].Clips, 2}};
    p->Sections[0].VariationOrder = MusicSection::PickOrder::Shuffle;
    p->Sections[1].Variations = {{p->Sections[1].Clips, 1}};
    p->Sections[1].VariationOrder = MusicSection::PickOrder::Random;
    app::MusicBridge bridge;
    bridge.Clips = {taggedClip(4, kBar + kBeat, 0, kBar)};
    p->Bridges = {bridge};
    // This override leads from section 0 to section 1 through the bridge; the random section
    // requests below have to take that path for the bridge count to rise.
    MusicSectionPlayer::SectionTransitionOverride viaBridge;
    viaBridge.FromSectionIndex = 0;
    viaBridge.ToSectionIndex = 1;
    viaBridge.BridgeIndex = 0;
    viaBridge.Entry = MusicSection::EntryType::LastPosition;
    MusicSectionPlayer::SectionTransitionOverride same;
    same.ToSectionIndex = 0;
    same.SyncType = Sync::Beat;
    same.Entry = MusicSection::EntryType::SamePosition;
    same.Transition.UseFadeIn = same.Transition.UseFadeOut = true;
    same.Transition.FadeInTime = same.Transition.FadeOutTime = 1;
    same.Transition.FadeUnit = app::Music::TimeUnitType::Beat;
    same.Transition.FadeCurve = app::Music::FadeCurve::EqualPower;
    p->SectionTransitionOverrides = {viaBridge, same};
    for (int k = 0; k < 3; ++k) {
        app::MusicStinger st;
        st.Clip = taggedClip(5 + k % 2, kBeat, 0, kBeat);
        st.SyncType = k == 0 ? Sync::Beat : (k == 1 ? Sync::Bar : Sync::Unit);
        st.LeadIn = k == 1 ? 0.1f : 0;
        p->Stingers.push_back(st);
    }
    p->StingerVoices = 16;
    p->Modes.resize(3);
    p->ModeTransitionParam.FadeCurve = app::Music::FadeCurve::EqualPower;
    p->ModeTransitionParam.SyncType = Sync::Beat;
    o->setActive(true);
    ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
    long events = 0;
    // The listeners only raise a counter, so they add no allocations of their own to the player's
    // frames.
    p->AddEventListener(app::kAllMusicEvents, 0.25, [&events](const app::MusicEvent&) { ++events; });
    p->AddEventListener(app::eventBit(app::MusicEvent::Kind::Bar), 0.02, [&events](const app::MusicEvent&) { ++events; });
    p->Play();
    // The counter is shared by the tests in this process, so it starts again from zero once setup
    // and Play are done.
    allocations = 0;

    std::mt19937 rng(7);
    std::vector<float> block(kFrame * 2);
    long requestAllocations = 0, audioAllocations = 0, bridges = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        engine::World::frame(1.0f / 60);
        // Counts the frames during which a bridge is active, not the number of bridges; one long
        // bridge adds many.
        if (p->ActiveBridge() >= 0) ++bridges;
        // One request every 20 frames makes 180 in the 3600 frames. Of the ten equally likely
        // values, four pick a section, three a stinger and three a mode.
        if (frame % 20 == 0) {
            const long before = allocations;
            {
                Counted c;
                const int what = std::uniform_int_distribution<int>(0, 9)(rng);
                if (what < 4) p->SetHorizontalSequenceByIndex(std::uniform_int_distribution<int>(0, 2)(rng));
                else if (what < 7) p->PlayStingerByIndex(std::uniform_int_distribution<int>(0, 2)(rng));
                else p->SetVerticalMixByIndex(std::uniform_int_distribution<int>(0, 2)(rng));
            }
            requestAllocations += allocations - before;
        }
        const long before = allocations;
        {
            Counted c;
            engine::audio::renderOffline(block.data(), kFrame);
        }
        audioAllocations += allocations - before;
    }
    // Requests and audio blocks were measured separately as differences of the same counter, so
    // what remains after subtracting both comes from the player's updates.
    EXPECT_EQ(allocations.load() - requestAllocations - audioAllocations, 0) << "the player allocated in its frames";
    EXPECT_EQ(requestAllocations, 0) << "the player allocated in its requests";
    EXPECT_EQ(audioAllocations, 0) << "the mixer allocated for an audio buffer";
    EXPECT_GT(bridges, 0);
    EXPECT_GT(events, 200);  // about two beats a second and the bars, twice
}

}  // namespace
}  // namespace musictest
