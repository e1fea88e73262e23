/*
 * Checks the music player's frame logic and play states without real audio, by feeding the shared
 * base class positions from a script. A test makes a player in a scene, queues positions and calls
 * update once a frame; the base then asks the player's hooks for position, meter and sequence, and
 * the test reads the resulting flags, counts and states. Later tests go through the static facade,
 * which finds players by object name and keeps one current player as shared state. The last one
 * follows the position into a debug text component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/music/music_base.h"
#include "app/music/music_debug_text.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

using app::Music;
using app::MusicMeter;
using app::OptionalTiming;
using app::Timing;
using PlayState = app::Music::PlayState;

namespace {

// A derived player whose audio position is a script: each frame takes the next entry.
class ScriptedPlayer : public engine::ComponentOf<ScriptedPlayer, app::MusicBase> {
public:
    // One frame's answer to the base class. With meter false the player reports no current meter
    // for that frame, as if the position had no musical grid.
    struct Frame {
        Timing just;
        float fraction = 0;
        int sequence = 0;
        bool meter = true;
    };
    std::vector<Frame> script;
    std::size_t next = 0;
    // 4 units to a beat and 16 to a bar. The tests expect tempo 120 when none is given, so a unit
    // lasts 0.125 s.
    MusicMeter meter{0, 4, 16};
    std::string name = "Seq";
    int sequence = 0;
    OptionalTiming end;
    int endReads = 0;
    // Results the hooks hand back. Setting one to false makes that step fail, so a test can see
    // that the play state stays as it was.
    bool readyOk = true, playOk = true, suspendOk = true, resumeOk = true, stopOk = true;
    bool finished = false;
    int seeks = 0;
    Timing seekTiming;
    int resetInternal = 0;
    int updates = 0;

    // The meter is validated before any frame uses it; a test that replaces the meter has to call
    // Validate again.
    ScriptedPlayer() { meter.Validate(0); }
    const char* typeName() const override { return "ScriptedPlayer"; }
    template <class F>
    void fields(F&) {}

    const std::string& SequenceName() const override { return name; }
    std::int32_t SequenceIndex() const override { return sequence; }
    // The setters are empty because the sequence index comes from the script or from a seek.
    void SetHorizontalSequence(const std::string&) override {}
    void SetHorizontalSequenceByIndex(std::int32_t) override {}
    void SetVerticalMix(const std::string&) override {}
    void SetVerticalMixByIndex(std::int32_t) override {}

    void push(Timing just, float fraction = 0, int seq = 0, bool hasMeter = true) {
        script.push_back({just, fraction, seq, hasMeter});
    }
    // These open up protected state of the base class that the tests compare directly.
    const Timing& oldJust() const { return oldJust_; }
    bool justLooped() const { return isJustLooped_; }
    float fraction() const { return fractionFromJust_; }

protected:
    bool ReadyInternal() override { return readyOk; }
    // Takes over the index, so the facade reports the sought sequence even before a frame has run.
    void SeekInternal(const Timing& t, std::int32_t index) override {
        ++seeks;
        seekTiming = t;
        sequence = index;
    }
    bool PlayInternal() override { return playOk; }
    bool SuspendInternal() override { return suspendOk; }
    bool ResumeInternal() override { return resumeOk; }
    bool StopInternal() override { return stopOk; }
    void ResetParamsInternal() override { ++resetInternal; }
    void UpdateInternal() override { ++updates; }
    bool CheckFinishPlaying() override { return finished; }
    // Consumes one script entry for each call, and CalcTimingAndFraction then hands out that same
    // entry, so this hook has to run first. Past the end of the script a default Frame is used,
    // with sequence 0 and a meter. A frame that doesn't reach this hook leaves its entry for the
    // next one.
    void UpdateTimingInternal() override {
        current_ = next < script.size() ? script[next++] : Frame{};
        sequence = current_.sequence;
        // Points at the player's own meter, so the pointer is good only while the player lives.
        currentMeter_ = current_.meter ? &meter : nullptr;
    }
    void CalcTimingAndFraction(Timing& just, float& fraction) override {
        just = current_.just;
        fraction = current_.fraction;
    }
    // Counts its calls, so tests can tell when the base reads the end again and when it keeps the
    // one it has.
    OptionalTiming GetSequenceEndTiming() override {
        ++endReads;
        return end;
    }

private:
    Frame current_;
};

class MusicFrame : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::scenes::registerScene("MusicFrameTest", [](engine::Scene&) {});
        scene = engine::scenes::load("MusicFrameTest");
    }
    ScriptedPlayer* make(const std::string& objectName, bool readyOk = true) {
        engine::Object* o = scene->createObject(objectName);
        // The object is inactive while the component is added, so readyOk is set before activation
        // runs the ready check. Otherwise a player meant to fail could already be Ready.
        o->setActive(false);
        auto* p = o->addComponent<ScriptedPlayer>();
        p->readyOk = readyOk;
        o->setActive(true);
        return p;
    }
    // One frame of the player alone, as the engine's frame would call it.
    static void frame(ScriptedPlayer* p) { p->update(); }
    engine::Scene* scene = nullptr;
};

TEST_F(MusicFrame, FirstFrameAfterPlay) {
    ScriptedPlayer* p = make("A");
    ASSERT_EQ(p->State(), PlayState::Ready);
    EXPECT_EQ(p->ToString(), "-1 0 0");
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Playing);
    EXPECT_EQ(p->endReads, 1);  // the sequence end is read when play begins
    // Play alone sets no meter; the first frame does, so the values derived from it are still 0
    // here.
    EXPECT_FALSE(p->HasValidMeter());
    EXPECT_EQ(p->SecFromJust(), 0);
    EXPECT_EQ(p->JustTotalUnits(), 0);
    EXPECT_EQ(p->MusicalTime(), 0);
    p->push({0, 0, 0}, 0.1f);
    frame(p);
    EXPECT_TRUE(p->IsJustChanged());
    // The position goes from (-1, 0, 0) to (0, 0, 0): the bar number changes but the beat number
    // is 0 both times, so only the bar flag is set.
    EXPECT_TRUE(p->IsJustChangedBar());
    EXPECT_FALSE(p->IsJustChangedBeat());
    EXPECT_TRUE(p->IsJustChangedAt(0, 0, 0));
    EXPECT_FALSE(p->IsJustChangedAt(0, 0, 1));
    EXPECT_FALSE(p->justLooped());
    EXPECT_EQ(p->NumRepeat(), 0);
    EXPECT_EQ(p->Near(), Timing(0, 0, 0));
    EXPECT_TRUE(p->IsFormerHalf());
    EXPECT_EQ(p->updates, 1);
    // A tenth of a unit of 0.125 s is 0.0125 s.
    EXPECT_NEAR(p->SecFromJust(), 0.0125, 1e-7);
    EXPECT_NEAR(p->UnitFromJust(), 0.1, 1e-7);
    EXPECT_EQ(p->UnitPerBar(), 16);
    EXPECT_EQ(p->Tempo(), 120);
}

TEST_F(MusicFrame, StayingInAUnitAndCrossingItsMiddle) {
    ScriptedPlayer* p = make("A");
    p->Play();
    p->push({1, 2, 3}, 0.1f);
    p->push({1, 2, 3}, 0.3f);
    p->push({1, 2, 3}, 0.5f);  // exactly half: the near position is the next unit
    frame(p);
    frame(p);
    EXPECT_FALSE(p->IsJustChanged());
    EXPECT_FALSE(p->IsNearChanged());
    // With the position unchanged, even a query for that very position is false: the queries tell
    // what this frame passed, not where the player stands.
    EXPECT_FALSE(p->IsJustChangedBar() || p->IsJustChangedBeat() || p->IsJustChangedAt(1, 2, 3));
    EXPECT_FALSE(p->IsNearChangedBar() || p->IsNearChangedBeat() || p->IsNearChangedAt(1, 2, 3));
    // A predicate that accepts everything still gives false, since there was no change to apply it
    // to.
    EXPECT_FALSE(p->IsJustChangedWhen([](const Timing&) { return true; }));
    frame(p);
    EXPECT_FALSE(p->IsJustChanged());
    EXPECT_TRUE(p->IsNearChanged());
    EXPECT_FALSE(p->IsFormerHalf());
    // One unit after (1, 2, 3) carries into the next beat, as a beat has only 4 units.
    EXPECT_EQ(p->Near(), Timing(1, 3, 0));
    EXPECT_TRUE(p->IsNearChangedBeat());
    EXPECT_TRUE(p->IsNearChangedAt(1, 3, 0));
    EXPECT_TRUE(p->IsNearChangedWhen([](const Timing& t) { return t.Beat == 3; }));
}

TEST_F(MusicFrame, LoopWithinTheSequence) {
    ScriptedPlayer* p = make("A");
    p->Play();
    p->push({7, 3, 3});
    p->push({0, 0, 1});
    frame(p);
    frame(p);
    EXPECT_TRUE(p->justLooped());
    EXPECT_EQ(p->NumRepeat(), 1);
    struct Case { Timing t; bool passed; };
    // A loop passes what lies after the old position up to the end, then the start up to the new
    // position. So (7, 3, 4) and (0, 0, 1) count, while (7, 3, 3), where the last frame already
    // stood, and (5, 0, 0) don't.
    const Case cases[] = {{{7, 3, 4}, true}, {{8, 0, 0}, true},  {{0, 0, 0}, true}, {{0, 0, 1}, true},
                          {{0, 0, 2}, false}, {{5, 0, 0}, false}, {{7, 3, 3}, false}};
    for (const auto& c : cases) EXPECT_EQ(p->IsJustChangedAt(c.t), c.passed) << c.t.ToString();
    EXPECT_TRUE(p->IsJustChangedBar());
    EXPECT_TRUE(p->IsJustChangedBeat());
}

TEST_F(MusicFrame, LoopWithAChangeOfSequenceAndWithoutASequence) {
    ScriptedPlayer* p = make("A");
    p->end = Timing(8, 0, 0);
    p->Play();
    p->push({6, 0, 0});
    p->push({7, 3, 3});
    p->push({0, 0, 1});
    frame(p);
    frame(p);
    frame(p);
    EXPECT_EQ(p->NumRepeat(), 1);
    const int reads = p->endReads;
    // Changing the end has no effect yet: the base keeps the value it read until the sequence
    // index changes, which brings exactly one more read.
    p->end = Timing(4, 0, 0);
    p->push({3, 0, 0}, 0, 0);
    p->push({0, 0, 0}, 0, 1);  // the backward move comes with a new sequence index
    frame(p);
    frame(p);
    // The move back from bar 3 to bar 0 belongs to another sequence, so the repeat count starts
    // again at 0 rather than rising to 2.
    EXPECT_EQ(p->NumRepeat(), 0);
    EXPECT_EQ(p->endReads, reads + 1);
    // With the new end (4, 0, 0) a position beyond it is clamped to the unit before it.
    p->push({5, 0, 0}, 0, 1);
    frame(p);
    EXPECT_EQ(p->Just(), Timing(3, 3, 3));

    ScriptedPlayer* q = make("B");
    q->Play();
    // Index -1 stands for no sequence here: moving back still sets the loop flag, but no repeat is
    // counted.
    q->push({3, 0, 0}, 0, -1);
    q->push({1, 0, 0}, 0, -1);
    frame(q);
    frame(q);
    EXPECT_EQ(q->NumRepeat(), 0);
    EXPECT_TRUE(q->justLooped());
}

TEST_F(MusicFrame, SequenceEndClampAndMissingMeter) {
    ScriptedPlayer* p = make("A");
    p->end = Timing(8, 0, 0);
    p->Play();
    p->push({8, 0, 1}, 0.2f);
    frame(p);
    // A position past the end (8, 0, 0) becomes the last unit before it, with the fraction raised
    // from 0.2 to 1. That puts it in the latter half, and the near position wraps to the start.
    EXPECT_EQ(p->Just(), Timing(7, 3, 3));
    EXPECT_EQ(p->fraction(), 1.0f);
    EXPECT_FALSE(p->IsFormerHalf());
    EXPECT_EQ(p->Near(), Timing(0, 0, 0));

    // No meter: the flags stay false and the near position keeps its value.
    p->push({2, 0, 0}, 0.9f, 0, false);
    frame(p);
    EXPECT_FALSE(p->IsJustChanged());
    EXPECT_FALSE(p->IsNearChanged());
    EXPECT_EQ(p->Near(), Timing(0, 0, 0));
    EXPECT_FALSE(p->IsFormerHalf());
    // The just position still follows the script without a meter; only the values that need one
    // stay still or read 0.
    EXPECT_EQ(p->Just(), Timing(2, 0, 0));
    EXPECT_EQ(p->UnitPerBeat(), 0);
    EXPECT_EQ(p->NearTotalUnits(), 0);
}

TEST_F(MusicFrame, PlayStateProtocol) {
    ScriptedPlayer* bad = make("Bad", false);
    EXPECT_EQ(bad->State(), PlayState::Invalid);
    bad->Play();
    bad->Stop();
    EXPECT_EQ(bad->State(), PlayState::Invalid);

    ScriptedPlayer* p = make("A");
    // The parameters are reset once when the player becomes ready, and again by the successful
    // stop further down.
    EXPECT_EQ(p->resetInternal, 1);
    p->playOk = false;
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Ready);
    p->playOk = true;
    // Resume acts only on a suspended player, so from Ready it changes nothing.
    p->Resume();
    EXPECT_EQ(p->State(), PlayState::Ready);
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Playing);
    const int reads = p->endReads;
    p->Play();  // already playing: nothing happens
    EXPECT_EQ(p->endReads, reads);
    p->suspendOk = false;
    p->Suspend();
    EXPECT_EQ(p->State(), PlayState::Playing);
    p->suspendOk = true;
    p->Suspend();
    EXPECT_EQ(p->State(), PlayState::Suspended);
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Suspended);
    p->push({1, 0, 0});
    frame(p);  // a suspended player's frame does nothing
    EXPECT_EQ(p->Just(), Timing(-1, 0, 0));
    p->Resume();
    EXPECT_EQ(p->State(), PlayState::Playing);
    // The script entry pushed before the suspended frame is still waiting, so this frame reads it.
    frame(p);
    EXPECT_EQ(p->Just(), Timing(1, 0, 0));
    p->stopOk = false;
    p->Stop();
    EXPECT_EQ(p->State(), PlayState::Playing);
    // A refused stop keeps the position as well as the state; only a successful one resets it to
    // (-1, 0, 0).
    EXPECT_EQ(p->Just(), Timing(1, 0, 0));
    p->stopOk = true;
    p->Stop();
    EXPECT_EQ(p->State(), PlayState::Finished);
    EXPECT_EQ(p->Just(), Timing(-1, 0, 0));
    EXPECT_EQ(p->resetInternal, 2);
    EXPECT_EQ(Music::Current(), nullptr);
    p->Play();  // a finished player plays again
    EXPECT_EQ(p->State(), PlayState::Playing);

    // The piece ends: the frame stops the player and does nothing else.
    p->finished = true;
    const int updates = p->updates;
    frame(p);
    EXPECT_EQ(p->State(), PlayState::Finished);
    EXPECT_EQ(p->updates, updates);

    ScriptedPlayer* fresh = make("Fresh");
    fresh->Stop();  // from Ready
    EXPECT_EQ(fresh->State(), PlayState::Finished);
}

TEST_F(MusicFrame, FacadeSwitchesTheCurrentPlayer) {
    ScriptedPlayer* a = make("A");
    ScriptedPlayer* b = make("B");
    ScriptedPlayer* c = make("C");
    // The lookup goes by the object's name; the sequence name of all three players is the same.
    Music::Play("A");
    EXPECT_EQ(Music::Current(), a);
    EXPECT_EQ(Music::CurrentMusicName(), "A");
    Music::Play("B");
    EXPECT_EQ(a->State(), PlayState::Finished);
    EXPECT_EQ(Music::Current(), b);
    // A suspended current player is not stopped when another starts.
    Music::Suspend();
    Music::Play("C");
    EXPECT_EQ(b->State(), PlayState::Suspended);
    EXPECT_EQ(Music::Current(), c);
    // Stopping a player that is not current leaves the current one.
    b->Stop();
    EXPECT_EQ(Music::Current(), c);
    Music::Stop();
    EXPECT_EQ(Music::Current(), nullptr);

    Music::PlayFrom("A", Timing(2, 1, 0), 3);
    // PlayFrom seeks with the given timing and index and then plays. The seek is done even if the
    // play that follows has nothing to do.
    EXPECT_EQ(a->seeks, 1);
    EXPECT_EQ(a->seekTiming, Timing(2, 1, 0));
    EXPECT_EQ(Music::CurrentSequenceIndex(), 3);
    Music::PlayFrom("A", Timing(4, 0, 0));  // seeks although the play does nothing
    EXPECT_EQ(a->seeks, 2);
    EXPECT_EQ(a->State(), PlayState::Playing);

    engine::log::clear();
    Music::Play("Nobody");
    EXPECT_TRUE(engine::log::contains("Can't find music: Nobody"));
    Music::PlayFrom("nobody", Timing());
    EXPECT_TRUE(engine::log::contains("Can't find music: nobody"));
    // A failed lookup only logs, and the player that was current goes on.
    EXPECT_EQ(Music::Current(), a);
}

TEST_F(MusicFrame, DestroyedPlayersCountAsAbsent) {
    ScriptedPlayer* a = make("Twin");
    ScriptedPlayer* b = make("Twin");
    Music::Play("Twin");
    // With two players of one name, the one made first is found; once it is destroyed, the name
    // leads to the second.
    EXPECT_EQ(Music::Current(), a);
    engine::destroy(&a->object());
    // No engine frame runs in between, so the destroyed player must count as absent at once.
    EXPECT_EQ(Music::Current(), nullptr);
    EXPECT_EQ(Music::State(), PlayState::Invalid);
    Music::Play("Twin");
    EXPECT_EQ(Music::Current(), b);
}

TEST_F(MusicFrame, FacadeWithoutACurrentPlayer) {
    ASSERT_EQ(Music::Current(), nullptr);
    EXPECT_EQ(Music::State(), PlayState::Invalid);
    EXPECT_EQ(Music::CurrentSequenceIndex(), 0);
    EXPECT_EQ(Music::CurrentMusicName(), "");
    EXPECT_EQ(Music::CurrentSequenceName(), "");
    EXPECT_FALSE(Music::Just().has_value());
    EXPECT_FALSE(Music::Near().has_value());
    EXPECT_FALSE(Music::IsPlaying() || Music::IsPlayingOrSuspended() || Music::HasValidMeter());
    EXPECT_FALSE(Music::IsJustChangedAt(0) || Music::IsNearChangedBar() || Music::IsJustChangedBeat());
    EXPECT_FALSE(Music::IsJustChangedWhen([](const Timing&) { return true; }));
    EXPECT_EQ(Music::CurrentMeter(), nullptr);
    EXPECT_EQ(Music::CurrentTempo(), 0);
    EXPECT_EQ(Music::MusicalTime(), 0);
    EXPECT_EQ(Music::MusicalCos(), 1.0f);
    // The result runs from 0 to 1. An offset of 8 in a cycle of 16 units is half a turn, where the
    // cosine is lowest, hence 0.
    EXPECT_NEAR(Music::MusicalCos(16, 8), 0.0f, 1e-6);  // the phase is the offset alone
    // Without a current player these calls must simply do nothing.
    Music::Stop();
    Music::Suspend();
    Music::SetVerticalMixByIndex(1);

    using TU = Music::TimeUnitType;
    struct Case { float time; TU from, to; float want; };
    // With no meter to go by, the conversion assumes tempo 120 and 16 units a bar: 2 bars are 4 s,
    // a unit is 125 ms and 1500 ms are 3 beats.
    const Case cases[] = {{2, TU::Bar, TU::Sec, 4},    {1, TU::Unit, TU::MSec, 125}, {3, TU::Sec, TU::Sec, 3},
                          {1500, TU::MSec, TU::Beat, 3}, {1, TU::Bar, TU::Unit, 16},  {2, TU::Beat, TU::MSec, 1000}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Music::TimeUtility::ConvertTime(c.time, c.from, c.to), c.want) << c.time;
}

TEST_F(MusicFrame, FacadeFollowsTheCurrentMeter) {
    ScriptedPlayer* p = make("A");
    p->meter = MusicMeter(0, 4, 16, 60);
    p->meter.Validate(0);
    Music::Play("A");
    p->push({0, 2, 0}, 0);
    frame(p);
    EXPECT_NEAR(Music::MusicalCos(), 0.0f, 1e-6);  // 8 of 16 units: the bottom of the swing
    // The last two arguments set the range, so the bottom of the swing is now 2 instead of 0.
    EXPECT_NEAR(Music::MusicalCos(16, 0, 2, 4), 2.0f, 1e-6);
    EXPECT_FLOAT_EQ(Music::MusicalTime(), 0.5f);
    EXPECT_EQ(Music::JustTotalUnits(), 8);
    EXPECT_EQ(Music::CurrentTempo(), 60);
    EXPECT_FLOAT_EQ(Music::TimeUtility::ConvertTime(1, Music::TimeUnitType::Beat), 1.0f);
    // At tempo 60 a bar of 4 beats lasts 4 s, so 2 s are half a bar.
    EXPECT_FLOAT_EQ(Music::TimeUtility::ConvertTime(2, Music::TimeUnitType::Sec, Music::TimeUnitType::Bar), 0.5f);
    // The first frame jumped straight to (0, 2, 0), and positions it skipped on the way count as
    // passed.
    EXPECT_TRUE(Music::IsJustChangedAt(0, 1, 3));
}

TEST_F(MusicFrame, DebugTextShowsTheJustPosition) {
    engine::Object* o = scene->createObject("Player");
    o->setActive(false);
    auto* p = o->addComponent<ScriptedPlayer>();
    auto* text = o->addComponent<app::MusicDebugText>();
    std::string ui, world;
    // The callbacks are set while the object is inactive, so the text shown on activation already
    // reaches them.
    text->TextUI = [&](const std::string& s) { ui = s; };
    text->Text3D = [&](const std::string& s) { world = s; };
    o->setActive(true);
    EXPECT_EQ(ui, "-1 0 0");
    EXPECT_EQ(world, "-1 0 0");
    p->Play();
    p->push({12, 3, 1});
    // The player has to update before the text, or the text would still show the old position.
    p->update();
    text->update();
    EXPECT_EQ(ui, "12 3 1");

    engine::Object* lonely = scene->createObject("NoPlayer");
    // With no player on its object, the component must leave its callbacks alone.
    auto* inert = lonely->addComponent<app::MusicDebugText>();
    bool called = false;
    inert->TextUI = [&](const std::string&) { called = true; };
    inert->update();
    EXPECT_FALSE(called);
}

}  // namespace
