// The sectioned player's horizontal half: the sync point search, planning section changes
// (with their bridges and entry positions) and loop passes (with their clip sets) on the
// idle track set, and following them through the entry point.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;

// ---- parameters of a change ---------------------------------------------------------------

MusicSectionPlayer::SectionTransitionParam::SectionTransitionParam(std::int32_t targetIndex,
                                                                   std::int32_t currentIndex,
                                                                   const MusicSectionPlayer& player)
    : SectionIndex(targetIndex) {
    const SectionTransitionOverride* match = nullptr;
    for (const auto& o : player.SectionTransitionOverrides) {
        if ((o.FromSectionIndex == currentIndex || o.FromSectionIndex == -1) &&
            (o.ToSectionIndex == targetIndex || o.ToSectionIndex == -1)) {
            match = &o;
            break;
        }
    }
    if (match) {
        SyncType = match->SyncType;
        SyncFactor = match->SyncFactor;
        Transition = match->Transition;
        BridgeIndex = match->BridgeIndex;
        Entry = match->Entry;
    } else {
        SyncType = player.sectionAt(currentIndex).SyncType;
        SyncFactor = player.sectionAt(currentIndex).SyncFactor;
        Transition = player.sectionAt(targetIndex).Transition;
    }
    // At the exit point the left section plays its clip to the end.
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

MusicSectionPlayer::SectionTransitionParam::SectionTransitionParam(std::int32_t index,
                                                                   const MusicSectionPlayer& player,
                                                                   Music::SyncType syncType, std::int32_t syncFactor)
    : SectionIndex(index), SyncType(syncType), SyncFactor(syncFactor), Transition(player.sectionAt(index).Transition) {
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

// ---- the sync point search ----------------------------------------------------------------

bool MusicSectionPlayer::FindSyncPoint(Music::SyncType syncType, std::int32_t syncFactor, std::int32_t currentSample,
                                       std::int32_t entryPointSample, std::int32_t& syncPointSample) const {
    const MusicSection& section = CurrentSection();
    syncPointSample = currentSample;
    const MusicMeterBySample* m = GetMeterFromSample(currentSample);
    if (!m && !section.Meters.empty()) m = &section.Meters[0];  // in the lead-in: the first meter
    const Timing present = m ? m->GetTimingFromSample(currentSample) : Timing(0, 0, 0);
    const std::int64_t limit = static_cast<std::int64_t>(currentSample) + entryPointSample;
    const std::int32_t f = std::max<std::int32_t>(1, syncFactor);

    switch (syncType) {
        case Music::SyncType::Immediate:
            syncPointSample = saturate32(limit);
            return true;
        case Music::SyncType::ExitPoint:
            syncPointSample = section.ExitPointSample();
            return syncPointSample > limit;
        case Music::SyncType::Marker: {
            const std::int32_t k = syncFactor;
            if (k >= 0 && k < static_cast<std::int32_t>(section.Markers.size()) && !section.Markers[k].Timings.empty()) {
                for (const Timing& t : section.Markers[k].Timings) {
                    syncPointSample = section.GetSampleFromTiming(t);
                    if (syncPointSample > limit) return true;
                }
                return false;
            }
            engine::log::info("Failed to SetNextSection. " + section.Name + " section doesn't have Marker[" +
                              std::to_string(k) + "].");
            return false;
        }
        case Music::SyncType::Unit:
        case Music::SyncType::Beat:
        case Music::SyncType::Bar: break;
    }
    if (!m) return false;

    // The next multiple of f after the present position (in 64 bits: f may be large).
    auto next = [f](std::int64_t at, std::int64_t from) { return saturate32(at + f - (at - from) % f); };
    Timing candidate = present;
    if (syncType == Music::SyncType::Unit) {
        candidate = Timing(present.Bar, present.Beat, next(present.Unit, 0));
        candidate.Fix(*m);
    } else if (syncType == Music::SyncType::Beat) {
        candidate = Timing(present.Bar, next(present.Beat, 0), 0);
        candidate.Fix(*m);
    } else {
        candidate = Timing(next(present.Bar, m->StartBar), 0, 0);
    }
    for (;;) {
        syncPointSample = section.GetSampleFromTiming(candidate);
        if (syncPointSample > limit) return true;
        if (syncType == Music::SyncType::Unit) {
            candidate.Add(0, 0, f, m);
        } else if (syncType == Music::SyncType::Beat) {
            candidate.Add(0, f, 0, m);
        } else {
            candidate.Add(f, 0, 0);
        }
        if (candidate > section.ExitPointTiming) return false;
        if (const MusicMeterBySample* meter = GetMeterFromTiming(candidate)) m = meter;
    }
}

// ---- planning -----------------------------------------------------------------------------

namespace {
// The equal-power curve turns a linear ramp into a quarter sine: what fades out and what
// fades in then keep their summed power.
float curved(float linear, Music::FadeCurve curve) {
    if (curve == Music::FadeCurve::Linear || linear <= 0 || linear >= 1) return linear;
    return static_cast<float>(std::sin(static_cast<double>(linear) * std::numbers::pi / 2));
}
}  // namespace

bool MusicSectionPlayer::changePlanned() const {
    return nextSectionIndex_ != sectionIndex_ &&
           (transitionState_ == TState::Synced || transitionState_ == TState::Bridge || transitionState_ == TState::PreEntry);
}

std::int32_t MusicSectionPlayer::fadeSamples(float value, Music::TimeUnitType unit, const MusicMeterBySample& meter) const {
    switch (unit) {
        case Music::TimeUnitType::Sec: return truncate32(value * static_cast<float>(sampleRate_));
        case Music::TimeUnitType::MSec: return truncate32(value / 1000 * static_cast<float>(sampleRate_));
        case Music::TimeUnitType::Bar: return truncate32(static_cast<double>(value) * meter.SamplesPerBar);
        case Music::TimeUnitType::Beat: return truncate32(static_cast<double>(value) * meter.SamplesPerBeat);
        case Music::TimeUnitType::Unit: return truncate32(static_cast<double>(value) * meter.SamplesPerUnit);
    }
    return 0;
}

std::int32_t MusicSectionPlayer::bridgeLength(const MusicBridge& bridge, std::int32_t syncSample) const {
    const std::int32_t clipLength = bridge.Clips.empty() || !bridge.Clips[0] ? 0 : bridge.Clips[0]->lengthSamples;
    if (bridge.Length <= 0) return clipLength;
    const MusicMeterBySample* m = CurrentSection().MeterAtSample(syncSample);
    if (!m) m = &CurrentSection().Meters[0];
    std::int32_t length = 0;
    if (bridge.LengthUnit == Music::TimeUnitType::Sec || bridge.LengthUnit == Music::TimeUnitType::MSec)
        length = truncate32(Music::TimeUtility::ConvertTime(bridge.Length, bridge.LengthUnit) * static_cast<double>(sampleRate_));
    else
        length = fadeSamples(bridge.Length, bridge.LengthUnit, *m);
    // The play position during a bridge is read from its clip: it cannot last longer.
    return std::clamp(length, 0, clipLength);
}

std::int32_t MusicSectionPlayer::carriedStart(const SectionTransitionParam& param, std::int32_t entrySample) const {
    const MusicSection& target = Sections[static_cast<std::size_t>(param.SectionIndex)];
    std::int64_t p = -1;
    if (param.Entry == MusicSection::EntryType::SamePosition) {
        if (const MusicMeterBySample* m = CurrentSection().MeterAtSample(entrySample)) {
            const Timing t = m->GetTimingFromSample(entrySample);
            p = target.MeterAt(t).GetSampleFromTiming64(t);
        }
    } else if (param.Entry == MusicSection::EntryType::LastPosition) {
        p = lastLeftSample_[static_cast<std::size_t>(param.SectionIndex)];
    }
    const std::int32_t e = target.EntryPointSample();
    if (p < e) return e;  // nothing to carry over: from the entry point, without the lead-in
    if (target.TransitionType == MusicSection::AutoTransitionType::Loop) {
        const std::int64_t from = target.LoopStartSample(), length = target.LoopEndSample() - from;
        if (p >= target.LoopEndSample() && length > 0) p = from + (p - from) % length;
    } else if (p >= target.ExitPointSample()) {
        return e;
    }
    return static_cast<std::int32_t>(p);
}

std::uint32_t MusicSectionPlayer::nextRandom() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

std::int32_t MusicSectionPlayer::pickClipSet(std::int32_t section) {
    const MusicSection& s = Sections[static_cast<std::size_t>(section)];
    const std::int32_t n = s.ClipSetCount();
    if (n <= 1 || section >= static_cast<std::int32_t>(pickers_.size())) return 0;
    Picker& pk = pickers_[static_cast<std::size_t>(section)];
    std::int32_t k = 0;
    switch (s.VariationOrder) {
        case MusicSection::PickOrder::InOrder:
            k = pk.next;
            pk.next = (k + 1) % n;
            break;
        case MusicSection::PickOrder::Shuffle:
            if (pk.drawn >= n) {
                for (std::int32_t i = n - 1; i > 0; --i)
                    std::swap(pk.bag[static_cast<std::size_t>(i)], pk.bag[nextRandom() % static_cast<std::uint32_t>(i + 1)]);
                // No set twice in a row across two bags.
                if (pk.bag[0] == pk.last) std::swap(pk.bag[0], pk.bag[1 + nextRandom() % static_cast<std::uint32_t>(n - 1)]);
                pk.drawn = 0;
            }
            k = pk.bag[static_cast<std::size_t>(pk.drawn++)];
            break;
        case MusicSection::PickOrder::Random: {
            float total = 0;
            for (std::int32_t i = 0; i < n; ++i) total += std::max(0.0f, s.ClipSetWeight(i));
            float r = static_cast<float>(nextRandom() >> 8) / 16777216.0f * total;
            k = n - 1;
            for (std::int32_t i = 0; i < n; ++i) {
                r -= std::max(0.0f, s.ClipSetWeight(i));
                if (r < 0) {
                    k = i;
                    break;
                }
            }
            break;
        }
    }
    pk.beforeLast = pk.last;
    pk.last = k;
    return k;
}

// A planned pass that is called off gives its clip set back: the next pass plays it.
void MusicSectionPlayer::returnClipSet(std::int32_t section, std::int32_t set) {
    if (section < 0 || section >= static_cast<std::int32_t>(pickers_.size())) return;
    const MusicSection& s = Sections[static_cast<std::size_t>(section)];
    if (s.ClipSetCount() <= 1) return;
    Picker& pk = pickers_[static_cast<std::size_t>(section)];
    if (pk.last != set) return;
    if (s.VariationOrder == MusicSection::PickOrder::InOrder) pk.next = set;
    if (s.VariationOrder == MusicSection::PickOrder::Shuffle && pk.drawn > 0) --pk.drawn;
    pk.last = pk.beforeLast;
}

void MusicSectionPlayer::planTimeline(const EventTimeline::Segment& next, std::int32_t currentEnd, bool left) {
    timeline_.planNext(next, currentEnd, left, left ? next.section : -1);
}

void MusicSectionPlayer::SetNextSection(SectionTransitionParam param) {
    const MusicSection& target = Sections[param.SectionIndex];
    const std::int32_t e = target.EntryPointSample();
    const std::int32_t c = currentSample_;
    const bool hasBridge = param.BridgeIndex >= 0 && param.BridgeIndex < static_cast<std::int32_t>(Bridges.size()) &&
                           !bridgeSets_[0].empty();
    const MusicBridge* bridge = hasBridge ? &Bridges[static_cast<std::size_t>(param.BridgeIndex)] : nullptr;
    // What must sound before the sync point: the entered section's lead-in, less the bridge
    // that plays before its entry point. An entry mid-way has no lead-in.
    const bool carried = param.Entry != MusicSection::EntryType::Start;
    std::int32_t length = bridge ? bridgeLength(*bridge, c) : 0;
    std::int32_t sync = 0;
    if (!FindSyncPoint(param.SyncType, param.SyncFactor, c, std::max(0, (carried ? 0 : e) - length), sync)) {
        requenstedTransition_ = param;
        requestedFromIndex_ = sectionIndex_;
        return;
    }
    if (bridge) length = bridgeLength(*bridge, sync);  // in the meter where it starts
    switch (transitionState_) {
        case TState::Intro:
        case TState::PreEntry:
        case TState::PostEntry:
        case TState::Outro:
        case TState::Bridge:
            engine::log::info(std::string("invalid transition state ") + toString(transitionState_));
            return;
        case TState::Synced: CancelSyncedTransition(); break;
        case TState::Ready:
        case TState::Invalid: break;
    }

    const double now = engine::audio::dspTime();
    endScheduledDSPTime_ = 0;
    if (!param.Transition.UseFadeOut) {
        const std::int64_t d = param.SyncType == Music::SyncType::ExitPoint
                                   ? static_cast<std::int64_t>(musicSources_.leadClipLength()) - c
                                   : static_cast<std::int64_t>(sync) - c;
        endScheduledDSPTime_ = now + static_cast<double>(d) / sampleRate_;
    }
    // The entry point sounds at the sync point, or at the end of the bridge that starts there.
    const std::int32_t entryAt = saturate32(std::int64_t{sync} + length);
    transitionStartSample_ = carried ? carriedStart(param, entryAt) : 0;
    transitionEntrySample_ = carried ? transitionStartSample_ : e;
    const std::int64_t startAt = std::int64_t{entryAt} - (transitionEntrySample_ - transitionStartSample_);
    syncScheduledDSPTime_ = now + static_cast<double>(startAt - c) / sampleRate_;
    entryShift_ = saturate32(transitionStartSample_ - startAt);
    leaveSample_ = sync;
    entryAtSample_ = entryAt;

    transitionClipSet_ = pickClipSet(param.SectionIndex);
    transitionMusicSources_.load(target.ClipSet(transitionClipSet_), transitionStartSample_);
    transitionMusicSources_.scheduleStart(syncScheduledDSPTime_);
    if (endScheduledDSPTime_ > 0) musicSources_.scheduleStop(endScheduledDSPTime_);

    bridgeIndex_ = -1;
    bridgeStartDSPTime_ = 0;
    if (bridge) {
        // A set still ringing with the last bridge's tail is left to it when the other is free.
        if (bridgeSets_[bridgeSet_].anyPlaying()) bridgeSet_ = 1 - bridgeSet_;
        TrackSet& set = bridgeSets_[bridgeSet_];
        set.stopNow();
        set.load(bridge->Clips, 0);
        bridgeStartDSPTime_ = now + static_cast<double>(std::int64_t{sync} - c) / sampleRate_;
        set.scheduleStart(bridgeStartDSPTime_);
        bridgeIndex_ = param.BridgeIndex;
        bridgeSyncSample_ = sync;
    }

    transitionState_ = TState::Synced;
    nextSectionIndex_ = param.SectionIndex;
    requenstedTransition_.reset();
    executedTransition_ = param;
    transitionFadeInVolume_ = transitionFadeOutVolume_ = 1;
    const MusicSection::TransitionParams& fades = param.Transition;
    if (fades.UseFadeOut) {
        const MusicMeterBySample* m = CurrentSection().MeterAtSample(sync);
        const MusicMeterBySample& out = m ? *m : CurrentSection().Meters[0];
        transitionFadeOut_.SetFade(saturate32(std::int64_t{transitionEntrySample_} + fadeSamples(fades.FadeOutOffset, fades.FadeUnit, out)),
                                   fadeSamples(fades.FadeOutTime, fades.FadeUnit, out));
    }
    if (fades.UseFadeIn) {
        transitionFadeInVolume_ = 0;
        const MusicMeterBySample& in = target.Meters[0];
        transitionFadeIn_.SetFade(saturate32(std::int64_t{transitionStartSample_} + fadeSamples(fades.FadeInOffset, fades.FadeUnit, in)),
                                  fadeSamples(fades.FadeInTime, fades.FadeUnit, in));
    }

    EventTimeline::Segment next;
    next.section = param.SectionIndex;
    next.anchorTime = syncScheduledDSPTime_;
    next.anchorSample = transitionStartSample_;
    next.from = transitionEntrySample_;
    next.startKind = MusicEvent::Kind::SectionEntered;
    next.startIndex = sectionIndex_;
    next.clipSet = transitionClipSet_;
    next.final = target.TransitionType == MusicSection::AutoTransitionType::End;
    planTimeline(next, entryAt, true);
    UpdateVolumes();
}

void MusicSectionPlayer::issuePendingSection() {
    // A request made before an entry point leaves the section entered there: its sync and
    // fades are those of that pair, not of the section that was playing when it was made.
    if (requestedFromIndex_ != sectionIndex_) {
        const std::int32_t target = requenstedTransition_->SectionIndex;
        requenstedTransition_.emplace(target, sectionIndex_, *this);
        requestedFromIndex_ = sectionIndex_;
    }
    SetNextSection(*requenstedTransition_);
}

void MusicSectionPlayer::SetNextLoop() {
    const MusicSection& s = CurrentSection();
    const double t = engine::audio::dspTime() +
                     static_cast<double>(static_cast<std::int64_t>(s.LoopEndSample()) - currentSample_) / sampleRate_;
    syncScheduledDSPTime_ = endScheduledDSPTime_ = t;
    entryShift_ = s.LoopStartSample() - s.LoopEndSample();
    transitionStartSample_ = transitionEntrySample_ = s.LoopStartSample();
    transitionClipSet_ = pickClipSet(sectionIndex_);
    transitionMusicSources_.load(s.ClipSet(transitionClipSet_), s.LoopStartSample());
    transitionMusicSources_.scheduleStart(t);
    musicSources_.scheduleStop(t);
    UpdateVolumes();
    transitionState_ = TState::Synced;
    nextSectionIndex_ = sectionIndex_;

    const EventTimeline::Segment& playing = timeline_.current();
    EventTimeline::Segment next;
    next.section = sectionIndex_;
    next.anchorTime = t;
    next.anchorSample = s.LoopStartSample();
    next.from = s.LoopStartSample();
    next.startKind = MusicEvent::Kind::LoopPass;
    next.startIndex = playing.startKind == MusicEvent::Kind::LoopPass ? playing.startIndex + 1 : 1;
    next.clipSet = transitionClipSet_;
    planTimeline(next, s.LoopEndSample(), false);
}

void MusicSectionPlayer::CancelSyncedTransition() {
    if (endScheduledDSPTime_ > 0) {
        const std::int64_t left = static_cast<std::int64_t>(musicSources_.leadClipLength()) - currentSample_;
        endScheduledDSPTime_ = engine::audio::dspTime() + static_cast<double>(left) / sampleRate_;
        musicSources_.moveStop(endScheduledDSPTime_);
    }
    transitionMusicSources_.stopNow();
    returnClipSet(nextSectionIndex_, transitionClipSet_);
    if (bridgeIndex_ >= 0) {
        bridgeSets_[bridgeSet_].stopNow();
        bridgeIndex_ = -1;
        bridgeStartDSPTime_ = 0;
    }
    timeline_.clearNext();
}

// ---- requests while playing ---------------------------------------------------------------

void MusicSectionPlayer::requestWhilePlaying(std::int32_t index) {
    if (index != sectionIndex_) {
        switch (transitionState_) {
            case TState::Ready:
            case TState::Synced: SetNextSection(SectionTransitionParam(index, sectionIndex_, *this)); break;
            case TState::Intro:
            case TState::PreEntry:
            case TState::PostEntry:
            case TState::Bridge:
                requenstedTransition_.emplace(index, sectionIndex_, *this);
                requestedFromIndex_ = sectionIndex_;
                break;
            default: break;
        }
        return;
    }
    requenstedTransition_.reset();
    if (transitionState_ == TState::Synced) {
        CancelSyncedTransition();
        transitionState_ = TState::Ready;
        OnTransitionReady();
    } else if (transitionState_ == TState::PreEntry || transitionState_ == TState::Bridge) {
        requenstedTransition_.emplace(index, sectionIndex_, *this);
        requestedFromIndex_ = sectionIndex_;
    }
}

// ---- the per-frame step -------------------------------------------------------------------

// A section change from its plan to its entry point: the bridge (when there is one), the
// entered section's lead-in, the fades before the entry point.
void MusicSectionPlayer::followChange() {
    const std::int32_t p = transitionMusicSources_.position();
    const MusicSection::TransitionParams* fades = executedTransition_ ? &executedTransition_->Transition : nullptr;
    if (transitionState_ == TState::Synced || transitionState_ == TState::Bridge) {
        if (p <= transitionStartSample_) {
            if (bridgeIndex_ >= 0 && bridgeSets_[bridgeSet_].position() > 0) {
                transitionState_ = TState::Bridge;
                bridgeStartDSPTime_ = 0;
                // The left section fades on the entered section's samples, which are not playing yet.
                if (fades && fades->UseFadeOut) {
                    transitionFadeOutVolume_ =
                        curved(transitionFadeOut_.GetVolume(saturate32(std::int64_t{currentSample_} + entryShift_)),
                               fades->FadeCurve);
                    UpdateVolumes();
                }
            }
            return;
        }
        transitionState_ = TState::PreEntry;
        if (transitionEntrySample_ <= transitionStartSample_) {
            OnEntryPoint();
            transitionState_ = TState::PostEntry;
        }
        return;
    }
    if (fades && fades->UseFadeIn) transitionFadeInVolume_ = curved(transitionFadeIn_.GetVolume(p), fades->FadeCurve);
    if (fades && fades->UseFadeOut) transitionFadeOutVolume_ = curved(transitionFadeOut_.GetVolume(p), fades->FadeCurve);
    UpdateVolumes();
    if (p > transitionEntrySample_) {
        OnEntryPoint();
        transitionState_ = TState::PostEntry;
    }
}

void MusicSectionPlayer::UpdateHorizontalState() {
    switch (transitionState_) {
        case TState::Intro:
            if (engine::audio::dspTime() >= playedDSPTime_ && currentSample_ > CurrentSection().EntryPointSample()) {
                transitionState_ = TState::Ready;
                OnTransitionReady();
            }
            break;
        case TState::Ready:
            if (nextSectionIndex_ == -1 && currentSample_ > CurrentSection().ExitPointSample())
                transitionState_ = TState::Outro;
            break;
        case TState::Synced:
            if (nextSectionIndex_ != sectionIndex_) {
                followChange();
            } else if (transitionMusicSources_.position() > CurrentSection().LoopStartSample()) {
                OnEntryPoint();
                transitionState_ = TState::Ready;
                OnTransitionReady();
            }
            break;
        case TState::Bridge:
        case TState::PreEntry: followChange(); break;
        case TState::PostEntry: {
            const std::int32_t p = musicSources_.position();
            const MusicSection::TransitionParams* fades = executedTransition_ ? &executedTransition_->Transition : nullptr;
            bool fadeInDone = true;
            bool leftDone;
            if (fades && fades->UseFadeIn) {
                const float v = transitionFadeIn_.GetVolume(p);
                transitionFadeInVolume_ = curved(v, fades->FadeCurve);
                fadeInDone = v >= 1;
            }
            if (fades && fades->UseFadeOut) {
                const float v = transitionFadeOut_.GetVolume(p);
                transitionFadeOutVolume_ = curved(v, fades->FadeCurve);
                leftDone = v <= 0;
                if (leftDone) transitionMusicSources_.stopPlaying();
            } else {
                leftDone = !transitionMusicSources_.leadPlaying();
            }
            UpdateVolumes();
            if (fadeInDone && leftDone) {
                transitionState_ = TState::Ready;
                OnTransitionReady();
            }
            break;
        }
        case TState::Outro:
        case TState::Invalid: break;
    }
}

void MusicSectionPlayer::OnEntryPoint() {
    std::swap(musicSources_, transitionMusicSources_);
    std::swap(musicClipSet_, transitionClipSet_);
    musicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Music);
    transitionMusicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Transition);
    prevSectionIndex_ = sectionIndex_;
    sectionIndex_ = nextSectionIndex_;
    if (prevSectionIndex_ != sectionIndex_) lastLeftSample_[static_cast<std::size_t>(prevSectionIndex_)] = leaveSample_;
    bridgeIndex_ = -1;  // its tail rings out on its own set
    const MusicSection& s = CurrentSection();
    switch (s.TransitionType) {
        case MusicSection::AutoTransitionType::End: nextSectionIndex_ = -1; break;
        case MusicSection::AutoTransitionType::Transition: nextSectionIndex_ = s.TransitionDestinationIndex; break;
        case MusicSection::AutoTransitionType::Loop: nextSectionIndex_ = sectionIndex_; break;
    }
    timeline_.advance();
    // From here on the position is that of the set that plays after the swap.
    readPosition();
    // The mode change under way goes on at the same audio-clock instant in the new clip.
    modes_.shiftFade(entryShift_);
    if (modes_.hasPending()) SetMode(modes_.requestedModeIndex());
    issuePendingStingers();
}

void MusicSectionPlayer::OnTransitionReady() {
    executedTransition_.reset();
    if (requenstedTransition_) {
        issuePendingSection();
        // A request that cannot be placed yet waits for the next entry; the section goes on.
        if (transitionState_ == TState::Synced) return;
    }
    const MusicSection& s = CurrentSection();
    switch (s.TransitionType) {
        case MusicSection::AutoTransitionType::End:
            endScheduledDSPTime_ = 0;
            nextSectionIndex_ = -1;
            break;
        case MusicSection::AutoTransitionType::Loop: SetNextLoop(); break;
        case MusicSection::AutoTransitionType::Transition:
            SetNextSection(SectionTransitionParam(s.TransitionDestinationIndex, *this, Music::SyncType::ExitPoint, 1));
            break;
    }
}

}  // namespace app
