// The sectioned player's transport: readiness, play, seek, suspend, resume and stop, the
// per-frame position reading, the volume law and the queries.
#include "app/music/music_section_player.h"

#include <algorithm>
#include <random>

#include "app/music/piece_file.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace app {

using TState = MusicSectionPlayer::ETransitionState;
using MState = EModeTransitionState;

namespace {
// The sync types for which Validate warns about a SyncFactor below 1.
bool spaced(Music::SyncType t) {
    return t == Music::SyncType::Unit || t == Music::SyncType::Beat || t == Music::SyncType::Bar;
}
}  // namespace

// Copies the setup, not the play: the source sets, passes, time line and position of the copy
// start at their defaults, so it has to become ready by itself. A new setting must be added to
// this list, or copies lose it.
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

// An index outside Sections, such as -1, gets one shared section without name or clips, built at
// the first call, so callers can use the reference without a test of their own.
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
    // Validate also settles data that later steps count on: sampleRate_, the bridge indices, at
    // least one mode and a volume per track in each mode. It therefore has to run before the
    // sources are made.
    if (Sections.empty() || NumTracks <= 0) return false;
    if (NumTracks > kMaxTracks || static_cast<std::int32_t>(Sections.size()) > kMaxSections) {
        engine::log::warning("Music player: " + std::to_string(NumTracks) + " tracks and " + std::to_string(Sections.size()) +
                             " sections; at most " + std::to_string(kMaxTracks) + " and " + std::to_string(kMaxSections));
        return false;
    }
    const MusicSection& first = Sections[0];
    if (first.Clips.empty() || !first.Clips[0]) return false;
    // The first clip of the first section sets the rate of the whole piece; a clip at another rate
    // makes the player unready and is not converted.
    sampleRate_ = first.Clips[0]->sampleRate;
    // The schedule counts every clip's samples at the piece's rate.
    auto sameRate = [&](const engine::audio::ClipPtr& clip, const std::string& where) {
        // A missing clip passes, so a track may stay empty. Where a clip is required, the null
        // test comes before this call.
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
    // An override that names a bridge beyond the list stays, but with -1 as its bridge: with two
    // bridges, index 2 becomes -1 and index 1 is kept. The player can still become ready.
    for (auto& o : SectionTransitionOverrides)
        if (o.BridgeIndex >= static_cast<std::int32_t>(Bridges.size())) o.BridgeIndex = -1;
    // ResetModeLayerVolumes clamps the mode index to Modes.size() - 1, which needs at least one
    // mode.
    if (Modes.empty()) Modes.emplace_back();
    // Fills up and cuts alike: with 4 tracks, a mode with 2 volumes gets two more at 1.0, and one
    // with 6 loses the last two.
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

// The order matters: the piece file is read into the player before Validate looks at it, the sets
// are made before ResetSectionClips loads clips into them, and the volumes come last, when sources
// and modes are both in place.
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
    // Six sets hold a pass that plays, the one planned after it and its successor, a tail
    // and two bridges; more are made when short loops are planned far ahead.
    sets_.clear();
    // musicSources_ and transitionMusicSources_ point into sets_. Reserving room for 16 lets sets
    // be added up to that number without moving those already there.
    sets_.reserve(16);
    for (int k = 0; k < 6; ++k) {
        sets_.emplace_back();
        // The prefixes run audioSource_, audioSource_t_, then audioSource_p2_ to audioSource_p5_.
        // The observer sees the first set as Music and the other five as Transition.
        const std::string prefix = k == 0 ? "audioSource_" : k == 1 ? "audioSource_t_" : "audioSource_p" + std::to_string(k) + "_";
        sets_.back().create(object(), prefix, NumTracks, OutputMixerGroup);
        sets_.back().observe(&scheduleObserver, k == 0 ? ScheduleEvent::Set::Music : ScheduleEvent::Set::Transition);
    }
    // Runs parallel to sets_, entry k for set k, so both must grow together.
    setBusyUntil_.assign(sets_.size(), 0);
    setBusyUntil_.reserve(16);
    passes_.reserve(kMaxPasses);
    musicSources_ = &sets_[0];
    transitionMusicSources_ = &sets_[1];
    if (!Stingers.empty()) {
        // A StingerVoices of 0 or less still gives one voice. stingerState_ has an entry per voice
        // under the same index, which UpdateVolumes relies on.
        stingerVoices_.create(object(), "stinger_", std::clamp(StingerVoices, 1, kMaxStingerVoices), OutputMixerGroup);
        stingerVoices_.observe(&scheduleObserver, ScheduleEvent::Set::Stinger);
        stingerState_.assign(static_cast<std::size_t>(stingerVoices_.size()), StingerVoice{});
    }
    // What the variations and the entry positions keep per section, made once.
    pickers_.assign(Sections.size(), Picker{});
    for (std::size_t k = 0; k < Sections.size(); ++k) {
        Picker& pk = pickers_[k];
        // A section with two variations has three clip sets, so its bag holds 0, 1, 2 and drawn
        // starts at 3.
        pk.bag.resize(static_cast<std::size_t>(Sections[k].ClipSetCount()));
        for (std::size_t i = 0; i < pk.bag.size(); ++i) pk.bag[i] = static_cast<std::int32_t>(i);
        pk.drawn = static_cast<std::int32_t>(pk.bag.size());
    }
    lastLeftSample_.assign(Sections.size(), -1);
    // A RandomSeed other than 0 gives the same start value whenever the player becomes ready. With
    // 0 a random one is drawn, and the | 1u makes it odd, so random_ does not start at 0.
    random_ = RandomSeed ? RandomSeed : std::random_device{}() | 1u;
    return true;
}

// Leaves the player as before a play: clip set 0 of the current section at sample 0 in the first
// set, the others cleared. An earlier seek is lost with it. Before the sets exist this does
// nothing.
void MusicSectionPlayer::ResetSectionClips() {
    if (sets_.empty()) return;
    for (TrackSet& set : sets_) set.clear();
    sets_[0].load(CurrentSection().Clips, 0);
    seekSample_ = 0;
    musicClipSet_ = 0;
    musicSources_ = &sets_[0];
    transitionMusicSources_ = &sets_[1];
}

// Keeps the current mode if it still exists. With two modes an index of 3 becomes 1, and -1
// becomes 0.
void MusicSectionPlayer::ResetModeLayerVolumes() { modes_.reset(std::clamp(modes_.modeIndex(), 0, static_cast<int>(Modes.size()) - 1), Modes, NumTracks); }

// The player's volume on every source; the mix and the fades are envelopes on them.
void MusicSectionPlayer::UpdateVolumes() {
    // Without passes the mode's envelopes are applied set by set; with passes a single call after
    // the loop does it.
    for (TrackSet& set : sets_) {
        set.setVolume(Volume);
        if (passes_.empty()) applyModeEnvelopes(set, false);
    }
    if (!passes_.empty()) applyModeEnvelopes();
    // A voice whose state has a negative stinger number is skipped. A player volume of 0.5 and a
    // stinger volume of 0.8 give the voice 0.4.
    for (std::size_t i = 0; i < stingerState_.size(); ++i)
        if (const std::int32_t k = stingerState_[i].stinger; k >= 0)
            stingerVoices_[static_cast<int>(i)]->volume = Volume * Stingers[static_cast<std::size_t>(k)].Volume;
}

// ---- transport --------------------------------------------------------------------------

double MusicSectionPlayer::ScheduleDSPTime() { return engine::audio::dspTime() + SCHEDULE_DELAY; }

// The plan is kept in whole output frames on this clock, and timeOf turns them into seconds where
// a source or a query wants them.
std::int64_t MusicSectionPlayer::nowFrame() const { return engine::audio::framesMixed(); }
std::int32_t MusicSectionPlayer::outRate() const { return engine::audio::outputSampleRate(); }
// Serves for lengths as well as instants: 96000 frames at 48000 Hz are 2 s, be it a point on the
// clock or the length of a pause.
double MusicSectionPlayer::timeOf(std::int64_t frame) const { return static_cast<double>(frame) / outRate(); }

// Prepares the position for the next play and leaves the passes alone: PlayInternal starts its
// first pass at seekSample_.
void MusicSectionPlayer::SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex) {
    if (sets_.empty()) return;  // never became ready
    sectionIndex_ = sequenceIndex;
    const MusicSection& s = CurrentSection();
    seekSample_ = s.GetSampleFromTiming(seekTiming);
    sets_[0].load(s.Clips, seekSample_);
    musicClipSet_ = 0;
}

// Discards what an earlier play left, puts a first pass into the plan a short delay ahead of the
// clock, and lets extend continue the plan from there. The sets are cleared before loadPass fills
// one again.
bool MusicSectionPlayer::PlayInternal() {
    transitionState_ = TState::Intro;
    modes_.play();
    modes_.reset(modes_.modeIndex(), Modes, NumTracks);
    for (TrackSet& set : sets_) set.clear();
    passes_.clear();
    setBusyUntil_.assign(sets_.size(), 0);
    // A request from before this play does not carry over; kNeverFrame stands for no pending
    // request.
    requenstedTransition_.reset();
    pendingUntil_ = kNeverFrame;
    // The first pass plays the clip set its section picks, from the position it holds.
    const MusicSection& s = CurrentSection();
    Pass first;
    first.section = sectionIndex_;
    first.serial = ++serial_;
    first.undo.lastLeft = -2;
    first.clipSet = pickClipSet(sectionIndex_);
    first.startSample = seekSample_;
    // Started at sample 0 with the entry point at 88200, the pass plays its lead-in and enters at
    // 88200; sought to 100000, it enters right there.
    first.entrySample = std::max(seekSample_, s.EntryPointSample());
    // The start lies in the future so that the sources can be scheduled before it. At 48000 Hz,
    // 0.1 s of delay would be 4800 frames.
    first.startFrame = nowFrame() + std::llround(SCHEDULE_DELAY * outRate());
    first.readyFrame = frameOf(first, first.entrySample);
    first.plannedAt = nowFrame();
    passes_.push_back(first);
    // Given the stored pass rather than the local one, so that what loadPass notes in it stays in
    // the plan.
    loadPass(passes_.back());
    playedDSPTime_ = timeOf(first.startFrame);
    EventTimeline::Source source;
    // A plain pointer into Sections: the vector must not be resized while the time line runs.
    source.sections = Sections.data();
    source.sampleRate = sampleRate_;
    source.outputRate = outRate();
    timeline_.start(source);
    extend();
    refreshQueries();
    return true;
}

// The plan is left as it is. The output clock goes on during the pause, so the frame kept here is
// what ResumeInternal measures the shift from.
bool MusicSectionPlayer::SuspendInternal() {
    for (TrackSet& set : sets_) set.pause();
    suspendStingers();
    suspendedFrame_ = nowFrame();
    return true;
}

bool MusicSectionPlayer::ResumeInternal() {
    // Suspended at frame 480000 and resumed at 528000, d is 48000, and a pass due at 500000 moves
    // to 548000. All shifts come before catchUp, which would otherwise read the old plan against
    // the new clock.
    const std::int64_t d = nowFrame() - suspendedFrame_;
    // Everything planned sounds later by the pause.
    for (Pass& p : passes_) {
        p.startFrame += d;
        p.readyFrame += d;
        p.plannedAt += d;
        // kNeverFrame is a mark and not an instant; moved by d, it would no longer compare equal.
        if (p.stopFrame != kNeverFrame) p.stopFrame += d;
        p.bridgeStartFrame += d;
        p.fadeIn.start += d;
        p.fadeOut.start += d;
    }
    for (std::int64_t& busy : setBusyUntil_) busy += d;
    if (pendingUntil_ != kNeverFrame) pendingUntil_ += d;
    modes_.delay(d);
    playedDSPTime_ += timeOf(d);
    // The sources are moved while still paused, so that none starts at its old time once unPause
    // lets them go.
    for (TrackSet& set : sets_)
        for (int i = 0; i < set.size(); ++i) set[i]->delay(timeOf(d));
    resumeStingers(d);
    timeline_.shift(timeOf(d));
    for (TrackSet& set : sets_) set.unPause();
    catchUp();
    // SetVerticalMixByIndex merely notes a mode asked for during the pause; it is planned here,
    // when catchUp has brought the plan up to now.
    if (modes_.hasPending()) planMode(modes_.requestedModeIndex(), -1);
    // A section asked for during the pause has no frame in pendingUntil_ yet. The index is copied
    // out first because reset destroys the request it is read from.
    if (requenstedTransition_ && pendingUntil_ == kNeverFrame) {
        const std::int32_t target = requenstedTransition_->SectionIndex;
        requenstedTransition_.reset();
        planRequest(target);
    }
    ++planVersion_;  // the stingers asked for while suspended are placed
    refreshQueries();
    return true;
}

// Passes and time line go before the sets are loaded again. The section index is kept here;
// ResetParamsInternal is what sets it to 0.
bool MusicSectionPlayer::StopInternal() {
    for (TrackSet& set : sets_) set.stopAndUnload();
    stingerVoices_.stopAndUnload();
    for (StingerVoice& v : stingerState_) v = StingerVoice{};
    for (StingerPlay& s : stingerPlays_) s = StingerPlay{};
    passes_.clear();
    timeline_.stop();
    ResetSectionClips();
    ResetModeLayerVolumes();
    return true;
}

// The section index has to be 0 before ResetSectionClips runs, because that loads the clips of the
// current section. currentSampleMeter_ is cleared as it points to a meter of the section that
// played.
void MusicSectionPlayer::ResetParamsInternal() {
    requenstedTransition_.reset();
    pendingUntil_ = kNeverFrame;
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
    for (StingerPlay& s : stingerPlays_) s = StingerPlay{};
    passes_.clear();
    // A play after a stop starts the section it reports, with that section's meters.
    if (!sets_.empty()) {
        ResetSectionClips();
        modes_.reset(0, Modes, NumTracks);
        UpdateVolumes();
    }
}

// The piece has ended once its clips and its stingers have sounded to their end: a stinger
// rings out rather than being cut by whichever frame first sees the music end.
bool MusicSectionPlayer::CheckFinishPlaying() {
    // While a next section is planned, a moment of silence between two passes is not the end.
    if (nextSectionIndex_ != -1) return false;
    for (const TrackSet& set : sets_)
        if (set.anyPlaying()) return false;
    return !stingerVoices_.anyPlaying();
}

// ---- per frame --------------------------------------------------------------------------

void MusicSectionPlayer::readPosition() { catchUp(); }

void MusicSectionPlayer::UpdateInternal() {
    if (!timeline_.hasListeners()) return;
    timeline_.deliver(nowFrame());
}

int MusicSectionPlayer::AddEventListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener) {
    // The current frame goes along so that the listener has a point on the clock to start from.
    return timeline_.addListener(kinds, lookaheadSeconds, std::move(listener), nowFrame());
}

void MusicSectionPlayer::RemoveEventListener(int id) { timeline_.removeListener(id); }

// planAhead_ is set before catchUp so that this frame's planning uses it. A frame of 0.02 s gives
// 0.05 s and so the floor of 0.5 s; one of 0.4 s gives 1 s.
void MusicSectionPlayer::UpdateTimingInternal() {
    // The plan reaches past the next frame, however far apart the frames are.
    planAhead_ = std::max(0.5f, 2.5f * engine::time::deltaTime());
    catchUp();
}

const MusicMeterBySample* MusicSectionPlayer::GetMeterFromSample(std::int32_t sample) const {
    return CurrentSection().MeterAtSample(sample);
}

// Unlike MusicSection::MeterAt, this answers null before the first meter's start bar, and it
// compares bars alone.
const MusicMeterBySample* MusicSectionPlayer::GetMeterFromTiming(const Timing& timing) const {
    const MusicMeterBySample* found = nullptr;
    for (const auto& m : CurrentSection().Meters) {
        if (m.StartBar > timing.Bar) break;
        found = &m;
    }
    return found;
}

// The fraction is how far the position lies into its unit: with 6000 samples per unit, sample
// 15000 in the unit that begins at 12000 gives 0.5. Without a meter, as in the lead-in, the timing
// is (-1, 0, 0).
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

// The pointer leads into Sections and lasts as long as that vector is not resized.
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

// With duplicate names the first section wins; an unknown name is logged and changes nothing.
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

// The plan is caught up first, so that the tests below see the section that is next now. Asking
// again for that one, or for the one already requested, does nothing, so repeated calls do not
// plan anew.
void MusicSectionPlayer::SetHorizontalSequenceByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Sections.size())) return;
    if (State() == Music::PlayState::Playing) catchUp();  // the state of the plan now
    if (index == nextSectionIndex_) return;
    if (requenstedTransition_ && requenstedTransition_->SectionIndex == index) return;
    switch (State()) {
        case Music::PlayState::Invalid: return;
        case Music::PlayState::Ready:
        case Music::PlayState::Finished:
            // With nothing sounding the change takes effect at once, and the position goes back to
            // the start of the clip.
            sectionIndex_ = index;
            ResetSectionClips();
            return;
        case Music::PlayState::Suspended:
            // Just noted here; ResumeInternal plans it, since the clock runs on while the plan
            // stands still.
            requenstedTransition_.emplace(index, sectionIndex_, *this);
            requestedFromIndex_ = sectionIndex_;
            return;
        case Music::PlayState::Playing: break;
    }
    planRequest(index);
    refreshQueries();
}

// Follows the same path as a section request: caught up first, dropped when already next or
// requested, applied at once when not playing, noted while suspended, and otherwise planned.
void MusicSectionPlayer::SetVerticalMixByIndex(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Modes.size())) return;
    if (State() == Music::PlayState::Playing) catchUp();  // the state of the plan now
    if (index == modes_.nextModeIndex() || index == modes_.requestedModeIndex()) return;
    switch (State()) {
        case Music::PlayState::Invalid: return;
        case Music::PlayState::Ready:
        case Music::PlayState::Finished:
            modes_.reset(index, Modes, NumTracks);
            UpdateVolumes();
            return;
        case Music::PlayState::Suspended: modes_.setPending(index); return;
        case Music::PlayState::Playing: break;
    }
    const std::int64_t now = nowFrame();
    // During a fade the mode is not settled yet, so a return to it is planned like another change.
    if (index == modes_.indexAt(now) && !modes_.fadingAt(now)) {
        // Back to the mode in force: a change that waits is called off.
        modes_.setPending(-1);
        modes_.dropPlannedFrom(now);
        modes_.setPending(-1);
        if (modes_.state() == MState::Sync) modes_.callOff(now);
        // The sources still carry the envelopes of the change just called off, so they are set
        // again from what is left of the plan.
        applyModeEnvelopes();
    } else {
        planMode(index, -1);
    }
    refreshQueries();
}

}  // namespace app
