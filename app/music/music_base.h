/*
 * Holds the position state and the contract between a player and its derived class. The transport
 * calls check the state, hand the work to the matching Internal method and change the state only
 * when that method returns true. Each update stores the new position in the protected fields, and
 * the const queries answer from those fields. The template queries of Music are defined at the end
 * because they need MusicBase to be complete.
 */
#pragma once
#include <cstdint>
#include <string>

#include "app/music/music.h"
#include "app/music/timing.h"
#include "engine/core/object.h"

namespace app {

// The frame of every player: the play state and its protocol, and once per frame the
// turning of the audio position into musical positions and change flags. The audio work
// is left to the derived player.
class MusicBase : public engine::Component {
public:
    bool PlayOnStart = false;

    MusicBase() = default;
    // Beyond the engine's part only the setting is copied. Play state and positions start afresh,
    // and so does currentMeter_, which would otherwise point into the other player's meters.
    MusicBase(const MusicBase& other) : engine::Component(other), PlayOnStart(other.PlayOnStart) {}

    // Virtual operations, in this order.
    virtual std::string ToString() const;
    virtual const std::string& SequenceName() const = 0;
    // -1 stands for no sequence: UpdateTiming() counts no repeats under it.
    virtual std::int32_t SequenceIndex() const = 0;
    virtual void SetHorizontalSequence(const std::string& name) = 0;
    virtual void SetHorizontalSequenceByIndex(std::int32_t index) = 0;
    virtual void SetVerticalMix(const std::string& name) = 0;
    virtual void SetVerticalMixByIndex(std::int32_t index) = 0;
    // Plays a short clip over the music; a player without stingers ignores it.
    virtual void PlayStinger(const std::string& name) { (void)name; }

protected:
    virtual bool ReadyInternal() = 0;
    // Called without a check of the play state, from Seek() and from Music::PlayFrom().
    virtual void SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex = 0) = 0;
    virtual bool PlayInternal() = 0;
    virtual bool SuspendInternal() = 0;
    virtual bool ResumeInternal() = 0;
    virtual bool StopInternal() = 0;
    virtual void ResetParamsInternal() = 0;
    virtual void UpdateInternal() = 0;
    virtual bool CheckFinishPlaying() = 0;
    virtual void UpdateTimingInternal() = 0;
    // Runs right after UpdateTimingInternal(). The fraction is the elapsed part of the just unit,
    // from 0 to 1. Unless currentMeter_ is set by the time this returns, the rest of the timing
    // update is skipped.
    virtual void CalcTimingAndFraction(Timing& just, float& fraction) = 0;
    // Asked on Play() and on a change of sequence, then cached. The end is exclusive; an empty
    // value means positions are neither held back nor wrapped.
    virtual OptionalTiming GetSequenceEndTiming() = 0;
    virtual void OnRepeated();
    // An override has to call this body too, or the repeat count and end timing of the former
    // sequence stay in force.
    virtual void OnHorizontalSequenceChanged();

public:
    // Read-only properties, as of the last timing update.
    Music::PlayState State() const { return state_; }
    bool IsPlaying() const { return state_ == Music::PlayState::Playing; }
    bool IsPlayingOrSuspended() const {
        return state_ == Music::PlayState::Playing || state_ == Music::PlayState::Suspended;
    }
    const Timing& Just() const { return just_; }
    const Timing& Near() const { return near_; }
    bool IsJustChanged() const { return isJustChanged_; }
    bool IsNearChanged() const { return isNearChanged_; }
    bool IsFormerHalf() const { return isFormerHalf_; }
    // The meter-derived values answer 0 while there is no current meter.
    double SecFromJust() const { return currentMeter_ ? currentMeter_->SecPerUnit * fractionFromJust_ : 0; }
    // Dividing by SecPerUnit gives back the fraction; the zero test avoids a division by zero.
    double UnitFromJust() const {
        return currentMeter_ && currentMeter_->SecPerUnit != 0 ? SecFromJust() / currentMeter_->SecPerUnit : 0;
    }
    bool HasValidMeter() const { return currentMeter_ != nullptr; }
    const MusicMeter* CurrentMeter() const { return currentMeter_; }
    double Tempo() const { return currentMeter_ ? currentMeter_->Tempo : 0; }
    std::int32_t UnitPerBar() const { return currentMeter_ ? currentMeter_->UnitPerBar : 0; }
    std::int32_t UnitPerBeat() const { return currentMeter_ ? currentMeter_->UnitPerBeat : 0; }
    float MusicalTime() const { return currentMeter_ ? currentMeter_->GetMusicalTime(just_, fractionFromJust_) : 0; }
    std::int32_t JustTotalUnits() const { return currentMeter_ ? just_.GetTotalUnits(*currentMeter_) : 0; }
    std::int32_t NearTotalUnits() const { return currentMeter_ ? near_.GetTotalUnits(*currentMeter_) : 0; }
    std::int32_t NumRepeat() const { return numRepeat_; }

    // Change queries.
    template <class Pred>
    bool IsJustChangedWhen(Pred&& pred) const {
        return isJustChanged_ && pred(just_);
    }
    // Compares with the previous update, so a late frame still counts: (1,3,3) to (2,0,1) is a
    // change of bar although (2,0,0) was not seen.
    bool IsJustChangedBar() const { return isJustChanged_ && oldJust_.Bar != just_.Bar; }
    bool IsJustChangedBeat() const { return isJustChanged_ && oldJust_.Beat != just_.Beat; }
    bool IsJustChangedAt(std::int32_t bar = 0, std::int32_t beat = 0, std::int32_t unit = 0) const {
        return IsJustChangedAt(Timing(bar, beat, unit));
    }
    bool IsJustChangedAt(const Timing& t) const { return passed(oldJust_, just_, isJustChanged_, isJustLooped_, t); }
    template <class Pred>
    bool IsNearChangedWhen(Pred&& pred) const {
        return isNearChanged_ && pred(near_);
    }
    bool IsNearChangedBar() const { return isNearChanged_ && oldNear_.Bar != near_.Bar; }
    bool IsNearChangedBeat() const { return isNearChanged_ && oldNear_.Beat != near_.Beat; }
    bool IsNearChangedAt(std::int32_t bar = 0, std::int32_t beat = 0, std::int32_t unit = 0) const {
        return IsNearChangedAt(Timing(bar, beat, unit));
    }
    bool IsNearChangedAt(const Timing& t) const { return passed(oldNear_, near_, isNearChanged_, isNearLooped_, t); }

    // Transport.
    void Play();
    void Stop();
    void Suspend();
    void Resume();
    void Seek(const Timing& seekTiming, std::int32_t sequenceIndex = 0) { SeekInternal(seekTiming, sequenceIndex); }

    // The engine's calls: register and prepare at creation, play on start, the frame.
    void awake() override;
    void start() override;
    void update() override;

protected:
    Music::PlayState state_ = Music::PlayState::Invalid;
    // Points into the derived player's own meters; null while no meter is in force.
    const MusicMeter* currentMeter_ = nullptr;
    OptionalTiming sequenceEndTiming_;
    Timing just_{-1, 0, 0};
    Timing near_{-1, 0, 0};
    Timing oldJust_{-1, 0, 0};
    Timing oldNear_{-1, 0, 0};
    bool isJustChanged_ = false;
    bool isNearChanged_ = false;
    bool isJustLooped_ = false;
    bool isNearLooped_ = false;
    bool isFormerHalf_ = true;
    float fractionFromJust_ = 0;
    std::int32_t numRepeat_ = 0;

private:
    // PlayFrom() needs the protected SeekInternal().
    friend class Music;
    void Ready();
    void ResetParams();
    void UpdateTiming();
    // Tells whether t was reached between two updates, old position excluded and new one included.
    // From (0,3,3) to (1,0,1) the timing (1,0,0) counts. After a loop from (3,3,2) to (0,0,1),
    // both (3,3,3) and (0,0,0) count, while (2,0,0) does not.
    static bool passed(const Timing& oldT, const Timing& newT, bool changed, bool looped, const Timing& t) {
        if (changed && oldT < t && t <= newT) return true;
        return looped && (oldT < t || t <= newT);
    }
};

template <class Pred>
bool Music::IsJustChangedWhen(Pred&& pred) {
    // The predicate runs at most once, and not at all without a current player or a change.
    MusicBase* m = Current();
    return m && m->IsJustChangedWhen(pred);
}

template <class Pred>
bool Music::IsNearChangedWhen(Pred&& pred) {
    MusicBase* m = Current();
    return m && m->IsNearChangedWhen(pred);
}

}  // namespace app
