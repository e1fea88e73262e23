// The sectioned player's transport: readiness, play, seek, suspend, resume and stop, the
// per-frame position reading, the volume law and the queries.
#include "app/music/music_section_player.h"

#include <algorithm>
#include <random>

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
    : ComponentOf(other),
      Volume(other.Volume),
      OutputMixerGroup(other.OutputMixerGroup),
      Sections(other.Sections),
      Modes(other.Modes),
      ModeTransitionParam(other.ModeTransitionParam),
      SectionTransitionOverrides(other.SectionTransitionOverrides),
      ModeTransitionOverrides(other.ModeTransitionOverrides),
      NumTracks(other.NumTracks),
      Stingers(other.Stingers),
      Bridges(other.Bridges),
      StingerVoices(other.StingerVoices),
      RandomSeed(other.RandomSeed),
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
    if (NumTracks > kMaxTracks || static_cast<std::int32_t>(Sections.size()) > kMaxSections) {
        engine::log::warning("Music player: " + std::to_string(NumTracks) + " tracks and " + std::to_string(Sections.size()) +
                             " sections; at most " + std::to_string(kMaxTracks) + " and " + std::to_string(kMaxSections));
        return false;
    }
    const MusicSection& first = Sections[0];
    if (first.Clips.empty() || !first.Clips[0]) return false;
    sampleRate_ = first.Clips[0]->sampleRate;
    // The schedule counts every clip's samples at the piece's rate.
    auto sameRate = [&](const engine::audio::ClipPtr& clip, const std::string& where) {
        if (!clip || clip->sampleRate == sampleRate_) return true;
        engine::log::warning("Music player: " + where + " \"" + clip->name + "\" is at " + std::to_string(clip->sampleRate) +
                             " Hz, the piece at " + std::to_string(sampleRate_) + " Hz");
        return false;
    };
    for (MusicSection& s : Sections) {
        s.Validate(sampleRate_);
        if (!s.IsValid()) return false;
        for (int k = 0; k < s.ClipSetCount(); ++k)
            for (const auto& clip : s.ClipSet(k))
                if (!sameRate(clip, "a clip of section " + s.Name)) return false;
    }
    for (const MusicStinger& st : Stingers) {
        if (!st.Clip) {
            engine::log::warning("Music player: stinger " + st.Name + " has no clip");
            return false;
        }
        if (!sameRate(st.Clip, "the clip of stinger " + st.Name)) return false;
    }
    for (const MusicBridge& b : Bridges) {
        if (b.Clips.empty() || !b.Clips[0]) {
            engine::log::warning("Music player: bridge " + b.Name + " has no first clip");
            return false;
        }
        for (const auto& clip : b.Clips)
            if (!sameRate(clip, "a clip of bridge " + b.Name)) return false;
    }
    for (auto& o : SectionTransitionOverrides)
        if (o.BridgeIndex >= static_cast<std::int32_t>(Bridges.size())) o.BridgeIndex = -1;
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
    if (!Bridges.empty()) {
        for (int k = 0; k < 2; ++k) {
            bridgeSets_[k].create(object(), "audioSource_b" + std::to_string(k) + "_", NumTracks, OutputMixerGroup);
            bridgeSets_[k].observe(&scheduleObserver, ScheduleEvent::Set::Bridge);
        }
    }
    if (!Stingers.empty()) {
        stingerVoices_.create(object(), "stinger_", std::clamp(StingerVoices, 1, kMaxStingerVoices), OutputMixerGroup);
        stingerVoices_.observe(&scheduleObserver, ScheduleEvent::Set::Stinger);
        stingerState_.assign(static_cast<std::size_t>(stingerVoices_.size()), StingerVoice{});
    }
    // What the variations and the entry positions keep per section, made once.
    pickers_.assign(Sections.size(), Picker{});
    for (std::size_t k = 0; k < Sections.size(); ++k) {
        Picker& pk = pickers_[k];
        pk.bag.resize(static_cast<std::size_t>(Sections[k].ClipSetCount()));
        for (std::size_t i = 0; i < pk.bag.size(); ++i) pk.bag[i] = static_cast<std::int32_t>(i);
        pk.drawn = static_cast<std::int32_t>(pk.bag.size());
    }
    lastLeftSample_.assign(Sections.size(), -1);
    random_ = RandomSeed ? RandomSeed : std::random_device{}() | 1u;
    return true;
}

void MusicSectionPlayer::ResetSectionClips() {
    musicSources_.load(CurrentSection().Clips, 0);
    musicClipSet_ = 0;
    transitionMusicSources_.clear();
}

void MusicSectionPlayer::ResetModeLayerVolumes() { modes_.resetVolumes(CurrentMode(), NumTracks); }

void MusicSectionPlayer::UpdateVolumes() {
    const float v = Volume * modes_.volume();
    float playing = v, idle = v;
    switch (transitionState_) {
        case TState::Synced: idle = v * transitionFadeInVolume_; break;
        case TState::PreEntry:
        case TState::Bridge:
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
    // A bridge of one clip stands for all tracks: only the mode's total volume applies.
    for (TrackSet& set : bridgeSets_) {
        if (set.empty()) continue;
        if (set.loadedCount() == 1 && NumTracks > 1) set.setVolume(v);
        else set.setVolume(v, modes_.layerVolumes());
    }
    for (std::size_t i = 0; i < stingerState_.size(); ++i)
        if (const std::int32_t k = stingerState_[i].stinger; k >= 0)
            stingerVoices_[static_cast<int>(i)]->volume = Volume * Stingers[static_cast<std::size_t>(k)].Volume;
}

// ---- transport --------------------------------------------------------------------------

double MusicSectionPlayer::ScheduleDSPTime() { return engine::audio::dspTime() + SCHEDULE_DELAY; }

void MusicSectionPlayer::SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex) {
    if (musicSources_.empty()) return;  // never became ready
    sectionIndex_ = sequenceIndex;
    const MusicSection& s = CurrentSection();
    musicSources_.load(s.Clips, s.GetSampleFromTiming(seekTiming));
    musicClipSet_ = 0;
}

bool MusicSectionPlayer::PlayInternal() {
    transitionState_ = TState::Intro;
    modes_.play();
    // The first pass plays the clip set its section picks, from the position it holds.
    const MusicSection& s = CurrentSection();
    if (s.ClipSetCount() > 1) {
        const std::int32_t at = musicSources_.position();
        musicClipSet_ = pickClipSet(sectionIndex_);
        musicSources_.load(s.ClipSet(musicClipSet_), at);
    }
    UpdateVolumes();
    playedDSPTime_ = ScheduleDSPTime();
    musicSources_.scheduleStart(playedDSPTime_);

    EventTimeline::Segment first;
    first.section = sectionIndex_;
    first.anchorTime = playedDSPTime_;
    first.anchorSample = musicSources_.position();
    first.from = std::max(first.anchorSample, s.EntryPointSample());
    first.startKind = MusicEvent::Kind::SectionEntered;
    first.startIndex = -1;
    first.clipSet = musicClipSet_;
    first.final = s.TransitionType == MusicSection::AutoTransitionType::End;
    timeline_.start(first);
    return true;
}

bool MusicSectionPlayer::SuspendInternal() {
    musicSources_.pause();
    transitionMusicSources_.pause();
    for (TrackSet& set : bridgeSets_)
        if (!set.empty()) set.pause();
    suspendStingers();
    suspendedDSPTime_ = engine::audio::dspTime();
    return true;
}

bool MusicSectionPlayer::ResumeInternal() {
    const double d = engine::audio::dspTime() - suspendedDSPTime_;
    if ((transitionState_ == TState::Synced || transitionState_ == TState::Bridge) && syncScheduledDSPTime_ > 0) {
        syncScheduledDSPTime_ += d;
        transitionMusicSources_.moveStart(syncScheduledDSPTime_);
    }
    if (endScheduledDSPTime_ > 0) {
        endScheduledDSPTime_ += d;
        musicSources_.moveStop(endScheduledDSPTime_);
    }
    if (bridgeIndex_ >= 0 && bridgeStartDSPTime_ > 0 && bridgeSets_[bridgeSet_].position() == 0) {
        bridgeStartDSPTime_ += d;
        bridgeSets_[bridgeSet_].moveStart(bridgeStartDSPTime_);
    }
    resumeStingers(d);
    timeline_.shift(d, engine::audio::outputSampleRate());
    musicSources_.unPause();
    transitionMusicSources_.unPause();
    for (TrackSet& set : bridgeSets_)
        if (!set.empty()) set.unPause();
    readPosition();
    if (requenstedTransition_) issuePendingSection();
    if (modes_.hasPending()) SetMode(modes_.requestedModeIndex());
    issuePendingStingers();
    return true;
}

bool MusicSectionPlayer::StopInternal() {
    musicSources_.stopAndUnload();
    transitionMusicSources_.stopAndUnload();
    for (TrackSet& set : bridgeSets_)
        if (!set.empty()) set.stopAndUnload();
    stingerVoices_.stopAndUnload();
    for (StingerVoice& v : stingerState_) v = StingerVoice{};
    pendingStingerCount_ = 0;
    timeline_.stop();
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
    bridgeIndex_ = -1;
    bridgeStartDSPTime_ = 0;
    pendingStingerCount_ = 0;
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
    // While a bridge plays the left section's time line goes on through it.
    if (bridgeIndex_ >= 0) {
        if (const std::int32_t into = bridgeSets_[bridgeSet_].position(); into > 0)
            currentSample_ = saturate32(std::int64_t{bridgeSyncSample_} + into);
    }
    currentSampleMeter_ = GetMeterFromSample(currentSample_);
    currentMeter_ = currentSampleMeter_;
}

void MusicSectionPlayer::UpdateInternal() {
    if (!timeline_.hasListeners()) return;
    EventTimeline::Source source;
    source.sections = Sections.data();
    source.sampleRate = sampleRate_;
    source.outputRate = engine::audio::outputSampleRate();
    timeline_.deliver(engine::audio::dspTime(), source);
}

int MusicSectionPlayer::AddEventListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener) {
    return timeline_.addListener(kinds, lookaheadSeconds, std::move(listener), engine::audio::dspTime(), sampleRate_);
}

void MusicSectionPlayer::RemoveEventListener(int id) { timeline_.removeListener(id); }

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
