// The sectioned player's transport: readiness, play, seek, suspend, resume and stop, the
// per-frame position reading, the volume law and the queries.
#include "app/music/music_section_player.h"

#include "app/music/piece_file.h"
#include "engine/core/log.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;
using MState = EModeTransitionState;

namespace {
bool spaced(Music::SyncType t) {
    return t == Music::SyncType::Unit || t == Music::SyncType::Beat || t == Music::SyncType::Bar;
}
}  // namespace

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

const MusicSection& MusicSectionPlayer::sectionAt(std::int32_t index) const {
    static const MusicSection none = [] {
        MusicSection s;
        s.Name.clear();
        s.Clips.clear();
        return s;
    }();
    if (index < 0 || index >= static_cast<std::int32_t>(Sections.size())) return none;
    return Sections[static_cast<std::size_t>(index)];
}

const MusicMode& MusicSectionPlayer::modeAt(std::int32_t index) const {
    static const MusicMode none = [] {
        MusicMode m;
        m.Name.clear();
        return m;
    }();
    if (index < 0 || index >= static_cast<std::int32_t>(Modes.size())) return none;
    return Modes[static_cast<std::size_t>(index)];
}

// ---- readiness --------------------------------------------------------------------------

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
    if (!object().scene()) return false;
    musicSources_.create(object(), "audioSource_", NumTracks, OutputMixerGroup);
    transitionMusicSources_.create(object(), "audioSource_t_", NumTracks, OutputMixerGroup);
    musicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Music);
    transitionMusicSources_.observe(&scheduleObserver, ScheduleEvent::Set::Transition);
    return true;
}

void MusicSectionPlayer::ResetSectionClips() {
    musicSources_.load(CurrentSection().Clips, 0);
    transitionMusicSources_.clear();
}

void MusicSectionPlayer::ResetModeLayerVolumes() { modes_.resetVolumes(CurrentMode(), NumTracks); }

void MusicSectionPlayer::UpdateVolumes() {
    const float v = Volume * modes_.volume();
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
    musicSources_.setVolume(playing, modes_.layerVolumes());
    transitionMusicSources_.setVolume(idle, modes_.layerVolumes());
}

// ---- transport --------------------------------------------------------------------------

double MusicSectionPlayer::ScheduleDSPTime() { return engine::audio::dspTime() + SCHEDULE_DELAY; }

void MusicSectionPlayer::SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex) {
    if (musicSources_.empty()) return;  // never became ready
    sectionIndex_ = sequenceIndex;
    const MusicSection& s = CurrentSection();
    musicSources_.load(s.Clips, s.GetSampleFromTiming(seekTiming));
}

bool MusicSectionPlayer::PlayInternal() {
    transitionState_ = TState::Intro;
    modes_.play();
    UpdateVolumes();
    playedDSPTime_ = ScheduleDSPTime();
    musicSources_.scheduleStart(playedDSPTime_);
    return true;
}

bool MusicSectionPlayer::SuspendInternal() {
    musicSources_.pause();
    transitionMusicSources_.pause();
    suspendedDSPTime_ = engine::audio::dspTime();
    return true;
}

bool MusicSectionPlayer::ResumeInternal() {
    const double d = engine::audio::dspTime() - suspendedDSPTime_;
    if (transitionState_ == TState::Synced && syncScheduledDSPTime_ > 0) {
        syncScheduledDSPTime_ += d;
        transitionMusicSources_.moveStart(syncScheduledDSPTime_);
    }
    if (endScheduledDSPTime_ > 0) {
        endScheduledDSPTime_ += d;
        musicSources_.moveStop(endScheduledDSPTime_);
    }
    musicSources_.unPause();
    transitionMusicSources_.unPause();
    readPosition();
    if (requenstedTransition_) issuePendingSection();
    if (modes_.hasPending()) SetMode(modes_.requestedModeIndex());
    return true;
}

bool MusicSectionPlayer::StopInternal() {
    musicSources_.stopAndUnload();
    transitionMusicSources_.stopAndUnload();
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
    modes_.resetParams();
    transitionState_ = TState::Invalid;
    currentSampleMeter_ = nullptr;
    // A play after a stop starts the section it reports, with that section's meters.
    if (!musicSources_.empty()) {
        ResetSectionClips();
        ResetModeLayerVolumes();
        UpdateVolumes();
    }
}

bool MusicSectionPlayer::CheckFinishPlaying() { return nextSectionIndex_ == -1 && !musicSources_.anyPlaying(); }

// ---- per frame --------------------------------------------------------------------------

void MusicSectionPlayer::readPosition() {
    currentSample_ = musicSources_.position();
    currentSampleMeter_ = GetMeterFromSample(currentSample_);
    currentMeter_ = currentSampleMeter_;
}

void MusicSectionPlayer::UpdateTimingInternal() {
    readPosition();
    UpdateHorizontalState();
    if (modes_.UpdateVerticalState(modeContext())) UpdateVolumes();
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
    requestWhilePlaying(index);
}

void MusicSectionPlayer::SetVerticalMixByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Modes.size())) return;
    if (index == modes_.nextModeIndex() || index == modes_.requestedModeIndex()) return;
    switch (State()) {
        case Music::PlayState::Invalid: return;
        case Music::PlayState::Ready:
        case Music::PlayState::Finished:
            modes_.select(index);
            ResetModeLayerVolumes();
            return;
        case Music::PlayState::Suspended: modes_.setPending(index); return;
        case Music::PlayState::Playing: break;
    }
    readPosition();
    if (modes_.request(index, modeContext())) UpdateVolumes();
}

void MusicSectionPlayer::SetMode(std::int32_t index) {
    if (modes_.SetMode(index, modeContext())) UpdateVolumes();
}

}  // namespace app
