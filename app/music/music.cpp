/*
 * Runs the life cycle of a piece of music and the static access to whichever piece is current.
 * While playing, each update first checks for the end, then works out the just and near positions,
 * from which the changed and looped flags follow. The steps named Internal do the part that
 * belongs to the kind of player. A piece registers itself in awake, becomes current when played
 * and gives up that place when stopped; the static calls forward to it and do nothing, or answer
 * with a neutral value, when there is none.
 */
#include "app/music/music.h"

#include <cmath>
#include <numbers>

#include "app/music/music_base.h"
#include "engine/core/log.h"

namespace app {

// ---- MusicBase --------------------------------------------------------------------------

std::string MusicBase::ToString() const { return just_.ToString(); }

void MusicBase::OnRepeated() { numRepeat_ += 1; }

// A new sequence counts its repeats from zero, and its end is read again because UpdateTiming
// wraps the positions against it.
void MusicBase::OnHorizontalSequenceChanged() {
    numRepeat_ = 0;
    sequenceEndTiming_ = GetSequenceEndTiming();
}

void MusicBase::awake() {
    Music::RegisterMusic(this);
    Ready();
}

void MusicBase::start() {
    if (PlayOnStart) Play();
}

void MusicBase::update() {
    if (state_ != Music::PlayState::Playing) return;
    // The end is tested before the timing, so the frame that stops the piece makes no further
    // timing update.
    if (CheckFinishPlaying()) {
        Stop();
        return;
    }
    UpdateTiming();
    UpdateInternal();
}

// Acts only on an Invalid piece. If the inner step fails the state stays Invalid, so a later call
// can try again.
void MusicBase::Ready() {
    if (state_ != Music::PlayState::Invalid) return;
    if (!ReadyInternal()) return;
    state_ = Music::PlayState::Ready;
    ResetParams();
}

void MusicBase::ResetParams() {
    isJustChanged_ = isNearChanged_ = isJustLooped_ = isNearLooped_ = false;
    // Bar -1 is no position in the music, so arriving at 0, 0, 0 shows as a change.
    just_ = near_ = oldJust_ = oldNear_ = Timing(-1, 0, 0);
    isFormerHalf_ = true;
    fractionFromJust_ = 0;
    numRepeat_ = 0;
    sequenceEndTiming_.reset();
    currentMeter_ = nullptr;
    ResetParamsInternal();
}

void MusicBase::Play() {
    // A suspended piece is not restarted here; Resume is its way back to Playing.
    if (state_ != Music::PlayState::Ready && state_ != Music::PlayState::Finished) return;
    if (!PlayInternal()) return;
    // Reached only once the inner start has succeeded, so a failed start leaves the music already
    // playing alone.
    Music::OnPlay(this);
    state_ = Music::PlayState::Playing;
    // Sets the sequence end before the first UpdateTiming, which needs it to wrap the positions.
    OnHorizontalSequenceChanged();
}

// Any state but Invalid can be stopped, so a piece that is Ready and was never played also ends as
// Finished, from where Play works again.
void MusicBase::Stop() {
    if (state_ == Music::PlayState::Invalid) return;
    if (!StopInternal()) return;
    state_ = Music::PlayState::Finished;
    ResetParams();
    Music::OnFinish(this);
}

// The piece stays current while suspended, which is how Music::Resume finds it. A failed inner
// step leaves it Playing.
void MusicBase::Suspend() {
    if (state_ != Music::PlayState::Playing) return;
    if (SuspendInternal()) state_ = Music::PlayState::Suspended;
}

void MusicBase::Resume() {
    if (state_ != Music::PlayState::Suspended) return;
    if (ResumeInternal()) state_ = Music::PlayState::Playing;
}

void MusicBase::UpdateTiming() {
    // Saved before the new positions are worked out, since the flags below compare the two.
    oldNear_ = near_;
    oldJust_ = just_;
    isJustChanged_ = isNearChanged_ = isJustLooped_ = isNearLooped_ = false;
    // Read before the inner update, which may move to another sequence; the loop handling below
    // compares the index with this one.
    const std::int32_t previous = SequenceIndex();
    UpdateTimingInternal();
    CalcTimingAndFraction(just_, fractionFromJust_);
    // Units cannot be stepped without a meter, so the flags stay false and near keeps its value.
    if (!currentMeter_) return;
    const MusicMeter& meter = *currentMeter_;
    // The just position never reaches the sequence end: it rests on the last unit, played out.
    while (sequenceEndTiming_ && just_ >= *sequenceEndTiming_) {
        just_.Decrement(meter);
        // A full fraction puts the position in the latter half of its unit, so near steps on to
        // the sequence end and wraps to 0, 0, 0 below.
        fractionFromJust_ = 1;
    }
    isFormerHalf_ = fractionFromJust_ < 0.5f;
    // Near is the closest unit boundary: with a fraction of 0.3 it equals just, with 0.5 or more
    // it is the next unit. It therefore loops up to half a unit before just does.
    near_ = just_;
    if (!isFormerHalf_) near_.Increment(meter);
    if (sequenceEndTiming_ && near_ >= *sequenceEndTiming_) near_ = Timing(0, 0, 0);
    isJustChanged_ = just_ != oldJust_;
    isNearChanged_ = near_ != oldNear_;
    isJustLooped_ = isJustChanged_ && just_ < oldJust_;
    isNearLooped_ = isNearChanged_ && near_ < oldNear_;
    if (isJustLooped_) {
        // A jump back under another index is a new sequence, under the same index a repeat. Index
        // -1 counts as no sequence, so nothing is counted.
        if (SequenceIndex() != previous) {
            OnHorizontalSequenceChanged();
        } else if (SequenceIndex() != -1) {
            OnRepeated();
        }
    }
}

// ---- Music ------------------------------------------------------------------------------

MusicBase* Music::Current() { return current_.get(); }

std::string Music::CurrentMusicName() {
    MusicBase* m = Current();
    return m ? m->object().name() : std::string();
}

bool Music::IsPlaying() { return Current() && Current()->IsPlaying(); }
bool Music::IsPlayingOrSuspended() { return Current() && Current()->IsPlayingOrSuspended(); }
Music::PlayState Music::State() { return Current() ? Current()->State() : PlayState::Invalid; }
// The explicit OptionalTiming gives both branches of the conditional a common type.
OptionalTiming Music::Just() { return Current() ? OptionalTiming(Current()->Just()) : std::nullopt; }
OptionalTiming Music::Near() { return Current() ? OptionalTiming(Current()->Near()) : std::nullopt; }
bool Music::IsJustChanged() { return Current() && Current()->IsJustChanged(); }
bool Music::IsNearChanged() { return Current() && Current()->IsNearChanged(); }
bool Music::IsFormerHalf() { return Current() && Current()->IsFormerHalf(); }
double Music::SecFromJust() { return Current() ? Current()->SecFromJust() : 0; }
double Music::UnitFromJust() { return Current() ? Current()->UnitFromJust() : 0; }
bool Music::HasValidMeter() { return Current() && Current()->HasValidMeter(); }
const MusicMeter* Music::CurrentMeter() { return Current() ? Current()->CurrentMeter() : nullptr; }
double Music::CurrentTempo() { return Current() ? Current()->Tempo() : 0; }
int Music::CurrentUnitPerBar() { return Current() ? Current()->UnitPerBar() : 0; }
int Music::CurrentUnitPerBeat() { return Current() ? Current()->UnitPerBeat() : 0; }
std::string Music::CurrentSequenceName() { return Current() ? Current()->SequenceName() : std::string(); }
// 0 is also the answer when no music is current, so check the state first where index 0 must be
// told apart.
int Music::CurrentSequenceIndex() { return Current() ? Current()->SequenceIndex() : 0; }
int Music::NumRepeat() { return Current() ? Current()->NumRepeat() : 0; }
float Music::MusicalTime() { return Current() ? Current()->MusicalTime() : 0; }
int Music::JustTotalUnits() { return Current() ? Current()->JustTotalUnits() : 0; }
int Music::NearTotalUnits() { return Current() ? Current()->NearTotalUnits() : 0; }

bool Music::IsJustChangedBar() { return Current() && Current()->IsJustChangedBar(); }
bool Music::IsJustChangedBeat() { return Current() && Current()->IsJustChangedBeat(); }
bool Music::IsJustChangedAt(int bar, int beat, int unit) { return IsJustChangedAt(Timing(bar, beat, unit)); }
bool Music::IsJustChangedAt(const Timing& t) { return Current() && Current()->IsJustChangedAt(t); }
bool Music::IsNearChangedBar() { return Current() && Current()->IsNearChangedBar(); }
bool Music::IsNearChangedBeat() { return Current() && Current()->IsNearChangedBeat(); }
bool Music::IsNearChangedAt(int bar, int beat, int unit) { return IsNearChangedAt(Timing(bar, beat, unit)); }
bool Music::IsNearChangedAt(const Timing& t) { return Current() && Current()->IsNearChangedAt(t); }

// Swings between max and min once per cycle, with cycle and offset counted in units. With cycle
// 16, offset 0, min 0 and max 1 it gives 1 at unit 0, 0.5 at unit 4 and 0 at unit 8. Without
// current music the phase rests at the offset. The cycle must not be 0, as the phase is divided by
// it.
float Music::MusicalCos(float cycle, float offset, float min, float max) {
    const int u = CurrentUnitPerBar();
    const float phase = offset + MusicalTime() * static_cast<float>(u);
    const float c = static_cast<float>(std::cos(static_cast<double>(phase) * 2 * std::numbers::pi / cycle));
    const float t = (c + 1) * 0.5f;
    return min + (max - min) * t;
}

// When several pieces share a name, the one registered first is found. Handles that give null are
// passed over.
MusicBase* Music::find(const std::string& musicName) {
    for (auto& h : musicList_) {
        MusicBase* m = h.get();
        if (m && m->object().name() == musicName) return m;
    }
    engine::log::info("Can't find music: " + musicName);
    return nullptr;
}

void Music::Play(const std::string& musicName) {
    if (MusicBase* m = find(musicName)) m->Play();
}

void Music::PlayFrom(const std::string& musicName, const Timing& seekTiming, int sequenceIndex) {
    MusicBase* m = find(musicName);
    if (!m) return;
    // The seek is made whatever the state of the piece, while Play acts only on a Ready or
    // Finished one.
    m->SeekInternal(seekTiming, sequenceIndex);
    m->Play();
}

void Music::Suspend() {
    if (MusicBase* m = Current()) m->Suspend();
}
void Music::Resume() {
    if (MusicBase* m = Current()) m->Resume();
}
void Music::Stop() {
    if (MusicBase* m = Current()) m->Stop();
}
void Music::SetHorizontalSequence(const std::string& name) {
    if (MusicBase* m = Current()) m->SetHorizontalSequence(name);
}
void Music::SetHorizontalSequenceByIndex(int index) {
    if (MusicBase* m = Current()) m->SetHorizontalSequenceByIndex(index);
}
void Music::SetVerticalMix(const std::string& name) {
    if (MusicBase* m = Current()) m->SetVerticalMix(name);
}
void Music::SetVerticalMixByIndex(int index) {
    if (MusicBase* m = Current()) m->SetVerticalMixByIndex(index);
}

void Music::PlayStinger(const std::string& name) {
    if (MusicBase* m = Current()) m->PlayStinger(name);
}

void Music::RegisterMusic(MusicBase* music) {
    if (!music) return;
    // A piece is listed once, however often it registers.
    for (auto& h : musicList_)
        if (h.get() == music) return;
    musicList_.emplace_back(music);
}

void Music::OnPlay(MusicBase* music) {
    MusicBase* current = Current();
    // Stop ends in OnFinish, which clears current_ while it still holds the old piece; the new one
    // is stored after that. Replaying the current piece must not stop it, hence the comparison.
    if (current && current != music && current->State() == PlayState::Playing) current->Stop();
    current_ = engine::Handle<MusicBase>(music);
}

void Music::OnFinish(MusicBase* music) {
    // A piece that stops while another is current must not clear that other one.
    if (Current() == music) current_.reset();
}

// Converts through seconds: with bars of 2 s and beats of 0.5 s, 3 bars become 6 s and then 12
// beats.
float Music::TimeUtility::ConvertTime(float time, TimeUnitType from, TimeUnitType to) {
    if (from == to) return time;
    const MusicMeter* meter = Music::HasValidMeter() ? Music::CurrentMeter() : nullptr;
    auto factor = [&](TimeUnitType unit) -> float {
        switch (unit) {
            // Without a valid meter the default tempo applies, with four beats to a bar and four
            // units to a beat: 240, 60 and 15 are the 60 seconds of a minute times 4, 1 and a
            // quarter.
            case TimeUnitType::Bar: return meter ? static_cast<float>(meter->SecPerBar) : 240 / DefaultBPM;
            case TimeUnitType::Beat: return meter ? static_cast<float>(meter->SecPerBeat) : 60 / DefaultBPM;
            case TimeUnitType::Unit: return meter ? static_cast<float>(meter->SecPerUnit) : 15 / DefaultBPM;
            default: return 1;
        }
    };
    float sec = time;
    switch (from) {
        case TimeUnitType::Sec: break;
        case TimeUnitType::MSec: sec = time / 1000; break;
        case TimeUnitType::Bar:
        case TimeUnitType::Beat:
        case TimeUnitType::Unit: sec = time * factor(from); break;
    }
    switch (to) {
        case TimeUnitType::Sec: return sec;
        case TimeUnitType::MSec: return sec * 1000;
        case TimeUnitType::Bar:
        case TimeUnitType::Beat:
        case TimeUnitType::Unit: return sec / factor(to);
    }
    return sec;
}

}  // namespace app
