#include "app/music/music_section_player.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/music/piece_file.h"
#include "engine/core/description.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace app {

using engine::audio::AudioSource;
using TState = MusicSectionPlayer::ETransitionState;
using MState = MusicSectionPlayer::EModeTransitionState;

namespace {
bool spaced(Music::SyncType t) {
    return t == Music::SyncType::Unit || t == Music::SyncType::Beat || t == Music::SyncType::Bar;
}
}  // namespace

// ---- Fade -------------------------------------------------------------------------------

float MusicSectionPlayer::Fade::GetVolume(std::int32_t currentSample) const {
    float x;
    if (fadeLengthSample_ == 0) {
        x = currentSample > fadeStartSample_ ? 1.0f : 0.0f;  // a step just after its start
    } else {
        x = static_cast<float>(currentSample - fadeStartSample_) / static_cast<float>(fadeLengthSample_);
        x = std::clamp(x, 0.0f, 1.0f);
    }
    return isFadeOut_ ? 1.0f - x : x;
}

// ---- SectionTransitionParam -------------------------------------------------------------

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
        SyncType = player.Sections[currentIndex].SyncType;
        SyncFactor = player.Sections[currentIndex].SyncFactor;
        Transition = player.Sections[targetIndex].Transition;
    }
    // At the exit point the left section plays its clip to the end.
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

MusicSectionPlayer::SectionTransitionParam::SectionTransitionParam(std::int32_t index,
                                                                   const MusicSectionPlayer& player,
                                                                   Music::SyncType syncType, std::int32_t syncFactor)
    : SectionIndex(index), SyncType(syncType), SyncFactor(syncFactor), Transition(player.Sections[index].Transition) {
    if (SyncType == Music::SyncType::ExitPoint) Transition.UseFadeOut = false;
}

// ---- set-up, readiness, validation ------------------------------------------------------

MusicSectionPlayer::MusicSectionPlayer(const MusicSectionPlayer& other)
    : MusicBase(other),
      Volume(other.Volume),
      OutputMixerGroup(other.OutputMixerGroup),
      Sections(other.Sections),
      Modes(other.Modes),
      ModeTransitionParam(other.ModeTransitionParam),
      SectionTransitionOverrides(other.SectionTransitionOverrides),
      ModeTransitionOverrides(other.ModeTransitionOverrides),
      NumTracks(other.NumTracks),
      PieceFile(other.PieceFile),
      scheduleObserver(other.scheduleObserver) {}

bool MusicSectionPlayer::Validate() {
    if (Sections.empty() || NumTracks <= 0) return false;
    const MusicSection& first = Sections[0];
    if (first.Clips.empty() || !first.Clips[0]) return false;
    sampleRate_ = first.Clips[0]->sampleRate;
    for (MusicSection& s : Sections) {
        s.Validate(sampleRate_);
        if (!s.IsValid()) return false;
    }
    if (Modes.empty()) Modes.emplace_back();
    for (MusicMode& m : Modes) m.LayerVolumes.resize(static_cast<std::size_t>(NumTracks), 1.0f);

    auto warnFactor = [](const std::string& what, Music::SyncType type, std::int32_t factor) {
        if (factor < 1 && spaced(type))
            engine::log::warning(what + ": SyncFactor " + std::to_string(factor) + " is below 1 and is taken as 1");
    };
    warnFactor("ModeTransitionParam", ModeTransitionParam.SyncType, ModeTransitionParam.SyncFactor);
    for (std::size_t i = 0; i < SectionTransitionOverrides.size(); ++i)
        warnFactor("SectionTransitionOverrides[" + std::to_string(i) + "]", SectionTransitionOverrides[i].SyncType,
                   SectionTransitionOverrides[i].SyncFactor);
    for (std::size_t i = 0; i < ModeTransitionOverrides.size(); ++i)
        warnFactor("ModeTransitionOverrides[" + std::to_string(i) + "]", ModeTransitionOverrides[i].Transition.SyncType,
                   ModeTransitionOverrides[i].Transition.SyncFactor);
    return true;
}

bool MusicSectionPlayer::ReadyInternal() {
    if (!PieceFile.empty() && !readPieceFile(PieceFile, *this)) return false;
    if (!Validate()) return false;
    if (!InstantiateSourceObjects()) return false;
    ResetSectionClips();
    ResetModeLayerVolumes();
    UpdateVolumes();
    return true;
}

bool MusicSectionPlayer::InstantiateSourceObjects() {
    engine::Scene* scene = object().scene();
    if (!scene) return false;
    musicSources_.assign(static_cast<std::size_t>(NumTracks), nullptr);
    transitionMusicSources_.assign(static_cast<std::size_t>(NumTracks), nullptr);
    auto make = [&](const std::string& name) {
        engine::Object* o = scene->createObject(name, &object());
        auto* s = o->addComponent<AudioSource>();
        s->outputGroup = OutputMixerGroup;
        s->playOnAwake = false;
        s->loop = false;
        return s;
    };
    for (int i = 0; i < NumTracks; ++i) musicSources_[i] = make("audioSource_" + std::to_string(i));
    for (int i = 0; i < NumTracks; ++i) transitionMusicSources_[i] = make("audioSource_t_" + std::to_string(i));
    return true;
}

void MusicSectionPlayer::ResetSectionClips() {
    const MusicSection& s = CurrentSection();
    for (int i = 0; i < NumTracks; ++i) {
        if (i < clipCount(s)) {
            musicSources_[i]->clip = s.Clips[i];
            musicSources_[i]->setTimeSamples(0);
        } else {
            musicSources_[i]->clip = nullptr;
        }
        transitionMusicSources_[i]->clip = nullptr;
    }
}

void MusicSectionPlayer::ResetModeLayerVolumes() {
    const MusicMode& m = CurrentMode();
    modeLayerVolumes_.assign(m.LayerVolumes.begin(), m.LayerVolumes.begin() + NumTracks);
    modeLayerBaseVolumes_ = modeLayerVolumes_;
    modeVolume_ = m.TotalVolume;
}

void MusicSectionPlayer::UpdateVolumes() {
    const float v = Volume * modeVolume_;
    float playing = v, idle = v;
    switch (transitionState_) {
        case TState::Synced: idle = v * transitionFadeInVolume_; break;
        case TState::PreEntry:
            playing = v * transitionFadeOutVolume_;
            idle = v * transitionFadeInVolume_;
            break;
        case TState::PostEntry:
            playing = v * transitionFadeInVolume_;
            idle = v * transitionFadeOutVolume_;
            break;
        default: break;
    }
    for (int i = 0; i < NumTracks && musicSources_[i]->clip; ++i) musicSources_[i]->volume = playing * modeLayerVolumes_[i];
    for (int i = 0; i < NumTracks && transitionMusicSources_[i]->clip; ++i)
        transitionMusicSources_[i]->volume = idle * modeLayerVolumes_[i];
}

// ---- transport --------------------------------------------------------------------------

double MusicSectionPlayer::ScheduleDSPTime() { return engine::audio::dspTime() + SCHEDULE_DELAY; }

void MusicSectionPlayer::SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex) {
    if (musicSources_.empty()) return;  // never became ready
    sectionIndex_ = sequenceIndex;
    const MusicSection& s = CurrentSection();
    const std::int32_t sample = s.GetSampleFromTiming(seekTiming);
    for (int i = 0; i < NumTracks; ++i) {
        if (i < clipCount(s)) {
            musicSources_[i]->clip = s.Clips[i];
            musicSources_[i]->setTimeSamples(sample);
        } else {
            musicSources_[i]->clip = nullptr;
        }
    }
}

bool MusicSectionPlayer::PlayInternal() {
    transitionState_ = TState::Intro;
    modeTransitionState_ = MState::Ready;
    UpdateVolumes();
    playedDSPTime_ = ScheduleDSPTime();
    for (int i = 0; i < NumTracks && musicSources_[i]->clip; ++i) scheduleStart(musicSources_[i], false, i, playedDSPTime_);
    return true;
}

bool MusicSectionPlayer::SuspendInternal() {
    for (int i = 0; i < NumTracks; ++i) {
        if (musicSources_[i]->clip) musicSources_[i]->pause();
        if (transitionMusicSources_[i]->clip) transitionMusicSources_[i]->pause();
    }
    suspendedDSPTime_ = engine::audio::dspTime();
    return true;
}

bool MusicSectionPlayer::ResumeInternal() {
    const double d = engine::audio::dspTime() - suspendedDSPTime_;
    if (transitionState_ == TState::Synced && syncScheduledDSPTime_ > 0) {
        syncScheduledDSPTime_ += d;
        for (int i = 0; i < NumTracks; ++i)
            if (transitionMusicSources_[i]->clip) scheduleStart(transitionMusicSources_[i], true, i, syncScheduledDSPTime_, true);
    }
    if (endScheduledDSPTime_ > 0) {
        endScheduledDSPTime_ += d;
        for (int i = 0; i < NumTracks; ++i)
            if (musicSources_[i]->clip) scheduleStop(musicSources_[i], false, i, endScheduledDSPTime_, true);
    }
    for (int i = 0; i < NumTracks; ++i) {
        if (musicSources_[i]->clip) musicSources_[i]->unPause();
        if (transitionMusicSources_[i]->clip) transitionMusicSources_[i]->unPause();
    }
    readPosition();
    if (requenstedTransition_) issuePendingSection();
    if (requestedModeIndex_ >= 0) SetMode(requestedModeIndex_);
    return true;
}

bool MusicSectionPlayer::StopInternal() {
    for (int i = 0; i < NumTracks; ++i) {
        if (musicSources_[i]->clip) {
            stopNow(musicSources_[i], false, i);
            musicSources_[i]->clip = nullptr;
        }
        if (transitionMusicSources_[i]->clip) {
            stopNow(transitionMusicSources_[i], true, i);
            transitionMusicSources_[i]->clip = nullptr;
        }
    }
    ResetSectionClips();
    ResetModeLayerVolumes();
    return true;
}

void MusicSectionPlayer::ResetParamsInternal() {
    requenstedTransition_.reset();
    currentSample_ = 0;
    sectionIndex_ = 0;
    nextSectionIndex_ = -1;
    prevSectionIndex_ = -1;
    syncScheduledDSPTime_ = 0;
    endScheduledDSPTime_ = 0;
    modeIndex_ = 0;
    nextModeIndex_ = 0;
    requestedModeIndex_ = -1;
    transitionState_ = TState::Invalid;
    modeTransitionState_ = MState::Invalid;
    currentSampleMeter_ = nullptr;
    // A play after a stop starts the section it reports, with that section's meters.
    if (!musicSources_.empty()) {
        ResetSectionClips();
        ResetModeLayerVolumes();
        UpdateVolumes();
    }
}

bool MusicSectionPlayer::CheckFinishPlaying() {
    if (nextSectionIndex_ != -1) return false;
    for (AudioSource* s : musicSources_)
        if (s->isPlaying()) return false;
    return true;
}

// ---- per frame --------------------------------------------------------------------------

void MusicSectionPlayer::readPosition() {
    currentSample_ = musicSources_[0]->timeSamples();
    currentSampleMeter_ = GetMeterFromSample(currentSample_);
    currentMeter_ = currentSampleMeter_;
}

void MusicSectionPlayer::UpdateTimingInternal() {
    readPosition();
    UpdateHorizontalState();
    UpdateVerticalState();
}

const MusicMeterBySample* MusicSectionPlayer::GetMeterFromSample(std::int32_t sample) const {
    const MusicMeterBySample* found = nullptr;
    for (const auto& m : CurrentSection().Meters) {
        if (m.StartSamples > sample) break;
        found = &m;
    }
    return found;
}

const MusicMeterBySample* MusicSectionPlayer::GetMeterFromTiming(const Timing& timing) const {
    const MusicMeterBySample* found = nullptr;
    for (const auto& m : CurrentSection().Meters) {
        if (m.StartBar > timing.Bar) break;
        found = &m;
    }
    return found;
}

void MusicSectionPlayer::CalcTimingAndFraction(Timing& just, float& fraction) {
    if (!currentSampleMeter_) {
        just = Timing(-1, 0, 0);
        fraction = 0;
        return;
    }
    const MusicMeterBySample& m = *currentSampleMeter_;
    just = m.GetTimingFromSample(currentSample_);
    fraction = static_cast<float>(currentSample_ - m.GetSampleFromTiming(just)) / static_cast<float>(m.SamplesPerUnit);
}

// ---- queries and requests ---------------------------------------------------------------

const std::string& MusicSectionPlayer::SequenceName() const { return CurrentSection().Name; }

const MusicSection* MusicSectionPlayer::Item(std::int32_t index) const {
    if (index >= 0 && index < static_cast<std::int32_t>(Sections.size())) return &Sections[index];
    engine::log::warning("Section index out of range! index = " + std::to_string(index) +
                         ", SectionCount = " + std::to_string(Sections.size()));
    return nullptr;
}

const MusicMode* MusicSectionPlayer::GetModeAt(std::int32_t index) const {
    if (index >= 0 && index < static_cast<std::int32_t>(Modes.size())) return &Modes[index];
    engine::log::warning("Mode index out of range! index = " + std::to_string(index) +
                         ", ModeCount = " + std::to_string(Modes.size()));
    return nullptr;
}

void MusicSectionPlayer::SetHorizontalSequence(const std::string& name) {
    for (std::size_t i = 0; i < Sections.size(); ++i) {
        if (Sections[i].Name == name) {
            SetHorizontalSequenceByIndex(static_cast<std::int32_t>(i));
            return;
        }
    }
    engine::log::info("Couldn't find section name = " + name);
}

void MusicSectionPlayer::SetVerticalMix(const std::string& name) {
    for (std::size_t i = 0; i < Modes.size(); ++i) {
        if (Modes[i].Name == name) {
            SetVerticalMixByIndex(static_cast<std::int32_t>(i));
            return;
        }
    }
    engine::log::info("Couldn't find mode name = " + name);
}

void MusicSectionPlayer::SetHorizontalSequenceByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Sections.size())) return;
    if (index == nextSectionIndex_) return;
    if (requenstedTransition_ && requenstedTransition_->SectionIndex == index) return;
    switch (State()) {
        case Music::PlayState::Invalid: return;
        case Music::PlayState::Ready:
        case Music::PlayState::Finished:
            sectionIndex_ = index;
            ResetSectionClips();
            return;
        case Music::PlayState::Suspended:
            requenstedTransition_.emplace(index, sectionIndex_, *this);
            requestedFromIndex_ = sectionIndex_;
            return;
        case Music::PlayState::Playing: break;
    }
    // A request comes between frames: plan from the position that goes with the clock now.
    readPosition();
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

void MusicSectionPlayer::SetVerticalMixByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Modes.size())) return;
    if (index == nextModeIndex_ || index == requestedModeIndex_) return;
    switch (State()) {
        case Music::PlayState::Invalid: return;
        case Music::PlayState::Ready:
        case Music::PlayState::Finished:
            modeIndex_ = nextModeIndex_ = index;
            ResetModeLayerVolumes();
            return;
        case Music::PlayState::Suspended: requestedModeIndex_ = index; return;
        case Music::PlayState::Playing: break;
    }
    readPosition();
    if (index == modeIndex_ && modeTransitionState_ != MState::Fading) {
        requestedModeIndex_ = -1;
        if (modeTransitionState_ == MState::Sync) {
            nextModeIndex_ = index;
            modeTransitionState_ = MState::Ready;
        }
        return;
    }
    SetMode(index);
}

// ---- the horizontal machine -------------------------------------------------------------

bool MusicSectionPlayer::FindSyncPoint(Music::SyncType syncType, std::int32_t syncFactor, std::int32_t currentSample,
                                       std::int32_t entryPointSample, std::int32_t& syncPointSample) const {
    const MusicSection& section = CurrentSection();
    syncPointSample = currentSample;
    const MusicMeterBySample* m = GetMeterFromSample(currentSample);
    if (!m && !section.Meters.empty()) m = &section.Meters[0];  // in the lead-in: the first meter
    const Timing present = m ? m->GetTimingFromSample(currentSample) : Timing(0, 0, 0);
    const std::int32_t limit = currentSample + entryPointSample;
    const std::int32_t f = std::max<std::int32_t>(1, syncFactor);

    switch (syncType) {
        case Music::SyncType::Immediate: syncPointSample = limit; return true;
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
        const AudioSource* lead = musicSources_[0];
        const std::int32_t d = param.SyncType == Music::SyncType::ExitPoint
                                   ? (lead->clip ? lead->clip->lengthSamples : 0) - c
                                   : sync - c;
        endScheduledDSPTime_ = now + static_cast<double>(d) / sampleRate_;
    }
    syncScheduledDSPTime_ = now + static_cast<double>(sync - c - e) / sampleRate_;
    entryShift_ = -(sync - e);

    const MusicSection& current = CurrentSection();
    for (int i = 0; i < NumTracks; ++i) {
        AudioSource* idle = transitionMusicSources_[i];
        if (i < clipCount(target)) {
            idle->clip = target.Clips[i];
            idle->setTimeSamples(0);
            scheduleStart(idle, true, i, syncScheduledDSPTime_);
        } else {
            idle->clip = nullptr;
        }
        if (i < clipCount(current) && endScheduledDSPTime_ > 0) scheduleStop(musicSources_[i], false, i, endScheduledDSPTime_);
    }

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
    const double t = engine::audio::dspTime() + static_cast<double>(s.LoopEndSample() - currentSample_) / sampleRate_;
    syncScheduledDSPTime_ = endScheduledDSPTime_ = t;
    entryShift_ = s.LoopStartSample() - s.LoopEndSample();
    for (int i = 0; i < NumTracks; ++i) {
        if (i < clipCount(s)) {
            AudioSource* idle = transitionMusicSources_[i];
            idle->clip = s.Clips[i];
            idle->setTimeSamples(s.LoopStartSample());
            scheduleStart(idle, true, i, t);
            scheduleStop(musicSources_[i], false, i, t);
        } else {
            transitionMusicSources_[i]->clip = nullptr;
            musicSources_[i]->clip = nullptr;
        }
    }
    UpdateVolumes();
    transitionState_ = TState::Synced;
    nextSectionIndex_ = sectionIndex_;
}

void MusicSectionPlayer::CancelSyncedTransition() {
    const double now = engine::audio::dspTime();
    if (endScheduledDSPTime_ > 0) {
        const AudioSource* lead = musicSources_[0];
        const std::int32_t length = lead->clip ? lead->clip->lengthSamples : 0;
        endScheduledDSPTime_ = now + static_cast<double>(length - currentSample_) / sampleRate_;
        for (int i = 0; i < NumTracks; ++i)
            if (musicSources_[i]->clip) scheduleStop(musicSources_[i], false, i, endScheduledDSPTime_, true);
    }
    for (int i = 0; i < NumTracks; ++i)
        if (transitionMusicSources_[i]->clip) stopNow(transitionMusicSources_[i], true, i);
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
        case TState::Synced: {
            const std::int32_t p = transitionMusicSources_[0]->timeSamples();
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
            const std::int32_t p = transitionMusicSources_[0]->timeSamples();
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
            const std::int32_t p = musicSources_[0]->timeSamples();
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
                if (leftDone)
                    for (int i = 0; i < NumTracks && transitionMusicSources_[i]->clip; ++i)
                        if (transitionMusicSources_[i]->isPlaying()) stopNow(transitionMusicSources_[i], true, i);
            } else {
                leftDone = !transitionMusicSources_[0]->isPlaying();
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
    if (modeTransitionState_ == MState::Fading || modeTransitionState_ == MState::Sync)
        modeFade_.OnEntryPoint(modeFade_.FadeStartSample() + entryShift_);
    if (requestedModeIndex_ >= 0) SetMode(requestedModeIndex_);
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

// ---- the vertical machine ---------------------------------------------------------------

void MusicSectionPlayer::SetMode(std::int32_t index) {
    const std::int32_t from =
        index == modeIndex_ && modeTransitionState_ == MState::Fading ? nextModeIndex_ : modeIndex_;
    const MusicMode::TransitionParams* params = &ModeTransitionParam;
    for (const auto& o : ModeTransitionOverrides) {
        if ((o.FromModeIndex == from || o.FromModeIndex == -1) && (o.ToModeIndex == index || o.ToModeIndex == -1)) {
            params = &o.Transition;
            break;
        }
    }
    const auto rate = static_cast<float>(sampleRate_);
    const std::int32_t offset =
        params->SyncType == Music::SyncType::Immediate ? 0 : static_cast<std::int32_t>(params->FadeOffsetSec() * rate);
    const std::int32_t lead = std::max(-offset, 0);
    std::int32_t sync = 0;
    if (!FindSyncPoint(params->SyncType, params->SyncFactor, currentSample_, lead, sync)) {
        requestedModeIndex_ = index;
        return;
    }
    modeBaseVolume_ = modeVolume_;
    for (int i = 0; i < NumTracks; ++i) modeLayerBaseVolumes_[i] = modeLayerVolumes_[i];
    modeFade_.SetFade(std::max(currentSample_, sync + offset), static_cast<std::int32_t>(params->FadeTimeSec() * rate));
    nextModeIndex_ = index;
    requestedModeIndex_ = -1;
    modeTransitionState_ = currentSample_ >= modeFade_.FadeStartSample() ? MState::Fading : MState::Sync;
    UpdateVolumes();
}

void MusicSectionPlayer::UpdateVerticalState() {
    if (modeTransitionState_ == MState::Sync && currentSample_ >= modeFade_.FadeStartSample())
        modeTransitionState_ = MState::Fading;
    if (modeTransitionState_ != MState::Fading) return;
    const float v = modeFade_.GetVolume(currentSample_);
    const MusicMode& next = NextMode();
    modeVolume_ = modeBaseVolume_ + v * (next.TotalVolume - modeBaseVolume_);
    for (int i = 0; i < NumTracks; ++i)
        modeLayerVolumes_[i] = modeLayerBaseVolumes_[i] + v * (next.LayerVolumes[i] - modeLayerBaseVolumes_[i]);
    UpdateVolumes();
    if (v >= 1) {
        modeTransitionState_ = MState::Ready;
        modeIndex_ = nextModeIndex_;
    }
}

// ---- scheduling helpers and diagnostics -------------------------------------------------

void MusicSectionPlayer::scheduleStart(AudioSource* s, bool transitionSet, int track, double time, bool move) {
    if (move) {
        s->setScheduledStartTime(time);
    } else {
        s->playScheduled(time);
    }
    if (scheduleObserver)
        scheduleObserver({move ? ScheduleEvent::Kind::MoveStart : ScheduleEvent::Kind::Start, s, transitionSet, track,
                          s->timeSamples(), time});
}

void MusicSectionPlayer::scheduleStop(AudioSource* s, bool transitionSet, int track, double time, bool move) {
    s->setScheduledEndTime(time);
    if (scheduleObserver)
        scheduleObserver({move ? ScheduleEvent::Kind::MoveStop : ScheduleEvent::Kind::Stop, s, transitionSet, track,
                          s->timeSamples(), time});
}

void MusicSectionPlayer::stopNow(AudioSource* s, bool transitionSet, int track) {
    if (scheduleObserver)
        scheduleObserver({ScheduleEvent::Kind::StopNow, s, transitionSet, track, s->timeSamples(),
                          engine::audio::dspTime()});
    s->stop();
}

void MusicSectionPlayer::UpdateSourceObjectNames() {
    if (musicSources_.empty()) return;
    char buf[256];
    for (int i = 0; i < NumTracks; ++i) {
        AudioSource* s = musicSources_[i];
        if (s->clip) {
            std::snprintf(buf, sizeof buf, "%s[%d] Playing (%.2f)", CurrentSection().Name.c_str(), i,
                          static_cast<double>(modeLayerVolumes_[i]));
            s->object().setName(buf);
        } else {
            s->object().setName("_no track_");
        }
    }
    const MusicSection* other = nullptr;
    if (transitionState_ == TState::Synced || transitionState_ == TState::PreEntry) {
        if (nextSectionIndex_ >= 0) other = &NextSection();
    } else if (transitionState_ == TState::PostEntry) {
        if (prevSectionIndex_ >= 0) other = &PrevSection();
    }
    for (int i = 0; i < NumTracks; ++i) {
        AudioSource* s = transitionMusicSources_[i];
        if (other && s->clip) {
            std::snprintf(buf, sizeof buf, "%s[%d] %s", other->Name.c_str(), i, toString(transitionState_));
            s->object().setName(buf);
        } else {
            s->object().setName("_no track_");
        }
    }
}

void MusicSectionPlayer::describe(engine::Description& d) const {
    d.add("state", toString(State()));
    d.add("section", sectionIndex_);
    d.add("nextSection", nextSectionIndex_);
    d.add("mode", modeIndex_);
    d.add("nextMode", nextModeIndex_);
    d.add("transitionState", toString(transitionState_));
    d.add("modeTransitionState", toString(modeTransitionState_));
    d.add("just", just_.ToString());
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

const char* toString(MusicSectionPlayer::EModeTransitionState state) {
    switch (state) {
        case MState::Invalid: return "Invalid";
        case MState::Ready: return "Ready";
        case MState::Sync: return "Sync";
        case MState::Fading: return "Fading";
    }
    return "";
}

}  // namespace app
