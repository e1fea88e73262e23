// The sectioned player's horizontal half: the sync point search, planning section changes
// and loop passes on the idle track set, and following them through the entry point.
#include <algorithm>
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
            syncPointSample = static_cast<std::int32_t>(limit);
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

    Timing candidate = present;
    if (syncType == Music::SyncType::Unit) {
        candidate = Timing(present.Bar, present.Beat, present.Unit + f - (present.Unit % f));
        candidate.Fix(*m);
    } else if (syncType == Music::SyncType::Beat) {
        candidate = Timing(present.Bar, present.Beat + f - (present.Beat % f), 0);
        candidate.Fix(*m);
    } else {
        candidate = Timing(present.Bar + f - ((present.Bar - m->StartBar) % f), 0, 0);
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
        if (const MusicMeterBySample* next = GetMeterFromTiming(candidate)) m = next;
    }
}

// ---- planning -----------------------------------------------------------------------------

void MusicSectionPlayer::SetNextSection(SectionTransitionParam param) {
    const MusicSection& target = Sections[param.SectionIndex];
    const std::int32_t e = target.EntryPointSample();
    const std::int32_t c = currentSample_;
    std::int32_t sync = 0;
    if (!FindSyncPoint(param.SyncType, param.SyncFactor, c, e, sync)) {
        requenstedTransition_ = param;
        requestedFromIndex_ = sectionIndex_;
        return;
    }
    switch (transitionState_) {
        case TState::Intro:
        case TState::PreEntry:
        case TState::PostEntry:
        case TState::Outro:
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
    syncScheduledDSPTime_ = now + static_cast<double>(static_cast<std::int64_t>(sync) - c - e) / sampleRate_;
    entryShift_ = -(sync - e);

    transitionMusicSources_.load(target.Clips, 0);
    transitionMusicSources_.scheduleStart(syncScheduledDSPTime_);
    if (endScheduledDSPTime_ > 0) musicSources_.scheduleStop(endScheduledDSPTime_);

    transitionState_ = TState::Synced;
    nextSectionIndex_ = param.SectionIndex;
    requenstedTransition_.reset();
    executedTransition_ = param;
    transitionFadeInVolume_ = transitionFadeOutVolume_ = 1;
    const auto rate = static_cast<float>(sampleRate_);
    if (param.Transition.UseFadeOut) {
        transitionFadeOut_.SetFade(e + static_cast<std::int32_t>(param.Transition.FadeOutOffset * rate),
                                   static_cast<std::int32_t>(param.Transition.FadeOutTime * rate));
    }
    if (param.Transition.UseFadeIn) {
        transitionFadeInVolume_ = 0;
        transitionFadeIn_.SetFade(static_cast<std::int32_t>(param.Transition.FadeInOffset * rate),
                                  static_cast<std::int32_t>(param.Transition.FadeInTime * rate));
    }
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
    transitionMusicSources_.load(s.Clips, s.LoopStartSample());
    transitionMusicSources_.scheduleStart(t);
    musicSources_.scheduleStop(t);
    UpdateVolumes();
    transitionState_ = TState::Synced;
    nextSectionIndex_ = sectionIndex_;
}

void MusicSectionPlayer::CancelSyncedTransition() {
    if (endScheduledDSPTime_ > 0) {
        const std::int64_t left = static_cast<std::int64_t>(musicSources_.leadClipLength()) - currentSample_;
        endScheduledDSPTime_ = engine::audio::dspTime() + static_cast<double>(left) / sampleRate_;
        musicSources_.moveStop(endScheduledDSPTime_);
    }
    transitionMusicSources_.stopNow();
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
    } else if (transitionState_ == TState::PreEntry) {
        requenstedTransition_.emplace(index, sectionIndex_, *this);
        requestedFromIndex_ = sectionIndex_;
    }
}

// ---- the per-frame step -------------------------------------------------------------------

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
        case TState::Synced: {
            const std::int32_t p = transitionMusicSources_.position();
            if (nextSectionIndex_ != sectionIndex_) {
                if (p > 0) {
                    transitionState_ = TState::PreEntry;
                    if (NextSection().EntryPointSample() == 0) {
                        OnEntryPoint();
                        transitionState_ = TState::PostEntry;
                    }
                }
            } else if (p > CurrentSection().LoopStartSample()) {
                OnEntryPoint();
                transitionState_ = TState::Ready;
                OnTransitionReady();
            }
            break;
        }
        case TState::PreEntry: {
            const std::int32_t p = transitionMusicSources_.position();
            if (executedTransition_ && executedTransition_->Transition.UseFadeIn)
                transitionFadeInVolume_ = transitionFadeIn_.GetVolume(p);
            if (executedTransition_ && executedTransition_->Transition.UseFadeOut)
                transitionFadeOutVolume_ = transitionFadeOut_.GetVolume(p);
            UpdateVolumes();
            if (p > NextSection().EntryPointSample()) {
                OnEntryPoint();
                transitionState_ = TState::PostEntry;
            }
            break;
        }
        case TState::PostEntry: {
            const std::int32_t p = musicSources_.position();
            bool fadeInDone = true;
            bool leftDone;
            if (executedTransition_ && executedTransition_->Transition.UseFadeIn) {
                const float v = transitionFadeIn_.GetVolume(p);
                transitionFadeInVolume_ = v;
                fadeInDone = v >= 1;
            }
            if (executedTransition_ && executedTransition_->Transition.UseFadeOut) {
                const float v = transitionFadeOut_.GetVolume(p);
                transitionFadeOutVolume_ = v;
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
    musicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Music);
    transitionMusicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Transition);
    prevSectionIndex_ = sectionIndex_;
    sectionIndex_ = nextSectionIndex_;
    const MusicSection& s = CurrentSection();
    switch (s.TransitionType) {
        case MusicSection::AutoTransitionType::End: nextSectionIndex_ = -1; break;
        case MusicSection::AutoTransitionType::Transition: nextSectionIndex_ = s.TransitionDestinationIndex; break;
        case MusicSection::AutoTransitionType::Loop: nextSectionIndex_ = sectionIndex_; break;
    }
    // From here on the position is that of the set that plays after the swap.
    readPosition();
    // The mode change under way goes on at the same audio-clock instant in the new clip.
    modes_.shiftFade(entryShift_);
    if (modes_.hasPending()) SetMode(modes_.requestedModeIndex());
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

const char* toString(MusicSectionPlayer::ETransitionState state) {
    switch (state) {
        case TState::Invalid: return "Invalid";
        case TState::Intro: return "Intro";
        case TState::Ready: return "Ready";
        case TState::Synced: return "Synced";
        case TState::PreEntry: return "PreEntry";
        case TState::PostEntry: return "PostEntry";
        case TState::Outro: return "Outro";
    }
    return "";
}

}  // namespace app
