#include "tests/music/player_fixture.h"

namespace musictest {
namespace {

using app::MusicSection;
using app::MusicMode;
using Sync = app::Music::SyncType;
using Auto = app::MusicSection::AutoTransitionType;
using PlayState = app::Music::PlayState;

MusicSection section(const char* name, int id, int bars, int leadInBeats, Auto type = Auto::Loop, int tailBeats = 0) {
    MusicSection s;
    s.Name = name;
    const int entry = leadInBeats * kBeat;
    const int length = entry + bars * kBar + tailBeats * kBeat;
    s.Clips = {taggedClip(id, length, entry, entry + bars * kBar)};
    s.EntryPointTiming = Timing(0, leadInBeats, 0);
    s.ExitPointTiming = Timing(bars, 0, 0);
    s.TransitionType = type;
    return s;
}

class SectionPlayer : public PlayerFixture {};

TEST_F(SectionPlayer, LoopPassSplicesOnTheSample) {
    auto* p = make([](MusicSectionPlayer& m) {
        m.Sections = {section("Loop", 1, 9, 4)};  // a one-bar lead-in, loop points from validation
    });
    ASSERT_EQ(p->State(), PlayState::Ready);
    EXPECT_EQ(p->CurrentSection().LoopStartSample(), 88200);
    EXPECT_EQ(p->CurrentSection().LoopEndSample(), 882000);
    p->Play();
    EXPECT_EQ(p->TransitionState(), TState::Intro);
    EXPECT_EQ(p->ModeTransitionState(), MState::Ready);
    EXPECT_DOUBLE_EQ(p->PlayedDSPTime(), 0.1);
    const std::int64_t start = at(0.1);
    render(static_cast<int>(start) + 88000);
    frame(2000);  // the position reads 88000: still in the lead-in
    EXPECT_EQ(p->TransitionState(), TState::Intro);
    EXPECT_EQ(p->Just(), Timing(-1, 0, 0));
    EXPECT_FALSE(p->HasValidMeter());
    frame();  // 90000: the ready step plans the next pass
    EXPECT_EQ(p->CurrentSample(), 90000);
    EXPECT_EQ(p->TransitionState(), TState::Synced);
    const double now = engine::audio::dspTime() - kFrame / double(kRate);
    EXPECT_NEAR(p->SyncScheduledDSPTime() - now, 792000.0 / kRate, 1e-9);
    EXPECT_DOUBLE_EQ(p->SyncScheduledDSPTime(), p->EndScheduledDSPTime());
    runUntil([&] { return p->TransitionState() == TState::Synced && p->NumRepeat() == 1; });
    EXPECT_EQ(p->Just().Bar, 0);
    const std::int64_t splice = start + 882000;
    EXPECT_EQ(left(splice - 1), (Tag{1, 881999}));
    EXPECT_EQ(left(splice), (Tag{1, 88200}));
    EXPECT_EQ(left(splice + 1), (Tag{1, 88201}));
    EXPECT_EQ(right(splice), Tag{});
    for (std::int64_t f = start; f < start + 88200; ++f) ASSERT_EQ(right(f), (Tag{1, static_cast<int>(f - start)}));
}

}  // namespace
}  // namespace musictest
