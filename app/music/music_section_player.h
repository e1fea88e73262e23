#pragma once
#include <cstdint>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/music/fade.h"
#include "app/music/mode_machine.h"
#include "app/music/music_base.h"
#include "app/music/music_events.h"
#include "app/music/music_section.h"
#include "app/music/track_set.h"
#include "engine/audio/audio.h"

namespace app {

// The sectioned player: sections one after another (horizontally) and modes as layer
// volumes (vertically), on two track sets. The set that plays the current section is
// musicSources_; the other is loaded with what comes next and started on the audio clock
// at the exact sample where it takes over. The frame loop only reads positions and decides.
//
// Its parts: the transport (readiness, play, suspend, resume, stop, volumes; this file's
// .cpp), the section machine with bridges and variations (section_machine.cpp), the mode
// machine (ModeMachine), the stingers (stingers.cpp), the timed events (EventTimeline) and
// the diagnostics (player_diagnostics.cpp).
class MusicSectionPlayer : public engine::ComponentOf<MusicSectionPlayer, MusicBase> {
public:
    // Bridge: the bridge of a section change plays; the entered section has not started.
    enum class ETransitionState {
        Invalid = 0, Intro = 1, Ready = 2, Synced = 3, PreEntry = 4, PostEntry = 5, Outro = 6, Bridge = 7
    };
    using EModeTransitionState = app::EModeTransitionState;
    using Fade = SampleFade;
    using ScheduleEvent = app::ScheduleEvent;

    // Replacement sync and fades for the change between two sections (-1 matches any).
    class SectionTransitionOverride {
    public:
        std::int32_t FromSectionIndex = -1;
        std::int32_t ToSectionIndex = -1;
        Music::SyncType SyncType = Music::SyncType::Bar;
        std::int32_t SyncFactor = 1;
        MusicSection::TransitionParams Transition;
        std::int32_t BridgeIndex = -1;  // a bridge of Bridges played from the sync point; -1: none
        MusicSection::EntryType Entry = MusicSection::EntryType::Start;
    };

    // Replacement mode transition parameters for the change between two modes (-1 matches any).
    class ModeTransitionOverride {
    public:
        std::int32_t FromModeIndex = -1;
        std::int32_t ToModeIndex = -1;
        MusicMode::TransitionParams Transition;
    };

    // One planned section change, with its own copy of the fade parameters.
    class SectionTransitionParam {
    public:
        std::int32_t SectionIndex = 0;
        Music::SyncType SyncType = Music::SyncType::Bar;
        std::int32_t SyncFactor = 1;
        MusicSection::TransitionParams Transition;
        std::int32_t BridgeIndex = -1;
        MusicSection::EntryType Entry = MusicSection::EntryType::Start;

        // A requested change: an override for the pair, or the left section's sync and the
        // entered section's fades.
        SectionTransitionParam(std::int32_t targetIndex, std::int32_t currentIndex, const MusicSectionPlayer& player);
        // An automatic change: the given sync and the target section's fades.
        SectionTransitionParam(std::int32_t index, const MusicSectionPlayer& player, Music::SyncType syncType,
                               std::int32_t syncFactor);
    };

    // Settings, set up in the scene or read from a piece file.
    float Volume = 1.0f;
    std::shared_ptr<engine::audio::MixerGroup> OutputMixerGroup;
    std::vector<MusicSection> Sections = std::vector<MusicSection>(1);
    std::vector<MusicMode> Modes = std::vector<MusicMode>(1);
    MusicMode::TransitionParams ModeTransitionParam;
    std::vector<SectionTransitionOverride> SectionTransitionOverrides;
    std::vector<ModeTransitionOverride> ModeTransitionOverrides;
    std::int32_t NumTracks = 1;
    std::vector<MusicStinger> Stingers;
    std::vector<MusicBridge> Bridges;
    // Stingers that may sound at once.
    std::int32_t StingerVoices = 4;
    // Seeds the variation picks; 0: a different seed at each readiness.
    std::uint32_t RandomSeed = 0;
    // When set, readiness first reads the settings from this piece file.
    std::string PieceFile;

    static constexpr double SCHEDULE_DELAY = 0.1;
    static constexpr std::int32_t kMaxTracks = 32;
    static constexpr std::int32_t kMaxSections = 256;
    static constexpr std::int32_t kMaxStingerVoices = 16;

    ScheduleObserver scheduleObserver;

    MusicSectionPlayer() = default;
    // A copy takes the settings; it loads and plays on its own.
    MusicSectionPlayer(const MusicSectionPlayer& other);
    const char* typeName() const override { return "MusicSectionPlayer"; }
    // Shown: the play state, the section, mode and transition machines, all running state.
    template <class F>
    void fields(F& f) {
        f.state([this](engine::Description& d) { describeState(d); });
    }

    // The frame's operations.
    const std::string& SequenceName() const override;
    std::int32_t SequenceIndex() const override { return sectionIndex_; }
    void SetHorizontalSequence(const std::string& name) override;
    void SetHorizontalSequenceByIndex(std::int32_t index) override;
    void SetVerticalMix(const std::string& name) override;
    void SetVerticalMixByIndex(std::int32_t index) override;
    void PlayStinger(const std::string& name) override;
    void PlayStingerByIndex(std::int32_t index);

    // Timed events: `listener` gets each event of `kinds` (eventBit of MusicEvent::Kind)
    // lookaheadSeconds before it sounds, with its exact clock time, sample and musical
    // position. The lookahead reaches as far as the schedule is planned (at most into the
    // next loop pass or section); events already given stand when a request later changes
    // the schedule, and the new schedule's events follow. Answers an id, -1 when full.
    int AddEventListener(unsigned kinds, double lookaheadSeconds, MusicEventListener listener);
    void RemoveEventListener(int id);

    // Read-only queries. The section and mode queries answer an empty stand-in when their
    // index names none (a piece without sections, no next or previous section).
    ETransitionState TransitionState() const { return transitionState_; }
    EModeTransitionState ModeTransitionState() const { return modes_.state(); }
    std::int32_t SectionIndex() const { return sectionIndex_; }
    std::int32_t NextSectionIndex() const { return nextSectionIndex_; }
    const MusicSection& CurrentSection() const { return sectionAt(sectionIndex_); }
    const MusicSection& NextSection() const { return sectionAt(nextSectionIndex_); }
    const MusicSection& PrevSection() const { return sectionAt(prevSectionIndex_); }
    const MusicSection* Item(std::int32_t index) const;
    std::int32_t ModeIndex() const { return modes_.modeIndex(); }
    std::int32_t NextModeIndex() const { return modes_.nextModeIndex(); }
    const MusicMode& CurrentMode() const { return modeAt(modes_.modeIndex()); }
    const MusicMode& NextMode() const { return modeAt(modes_.nextModeIndex()); }
    const MusicMode* GetModeAt(std::int32_t index) const;
    static double ScheduleDSPTime();

    // Diagnostics and tools: nothing in playback needs these.
    void UpdateSourceObjectNames();
    std::int32_t CurrentSample() const { return currentSample_; }
    std::int32_t SampleRate() const { return sampleRate_; }
    std::int32_t RequestedModeIndex() const { return modes_.requestedModeIndex(); }
    const std::optional<SectionTransitionParam>& RequestedTransition() const { return requenstedTransition_; }
    // The set that plays the current section, and the other one of a change or loop pass
    // (the entered section's before its entry point, the left one's after it).
    const std::vector<engine::audio::AudioSource*>& MusicSources() const {
        return musicSources_ ? musicSources_->sources() : stingerVoices_.sources();
    }
    const std::vector<engine::audio::AudioSource*>& TransitionMusicSources() const {
        return transitionMusicSources_ ? transitionMusicSources_->sources() : stingerVoices_.sources();
    }
    // The mix in force at the clock's present, as of the last frame or request.
    const std::vector<float>& ModeLayerVolumes() const { return modes_.layerVolumes(); }
    float ModeVolume() const { return modes_.volume(); }
    double SyncScheduledDSPTime() const { return syncScheduledDSPTime_; }
    double EndScheduledDSPTime() const { return endScheduledDSPTime_; }
    double PlayedDSPTime() const { return playedDSPTime_; }
    const Fade& ModeFade() const { return modes_.fade(); }
    const Fade& TransitionFadeIn() const { return transitionFadeIn_; }
    const Fade& TransitionFadeOut() const { return transitionFadeOut_; }
    // The clip set (0 the section's Clips, k its variation k - 1) on the playing set.
    std::int32_t CurrentClipSet() const { return musicClipSet_; }
    // The bridge of the change under way, or -1.
    std::int32_t ActiveBridge() const { return bridgeIndex_; }
    std::int32_t StingersPlaying() const;
    const std::vector<engine::audio::AudioSource*>& StingerSources() const { return stingerVoices_.sources(); }
    const EventTimeline& Timeline() const { return timeline_; }
    // Validation on its own, as an editor would run it: no sources are made.
    bool Validate();
    // The sync point search in the current section; public for tools and benchmarks.
    bool FindSyncPoint(Music::SyncType syncType, std::int32_t syncFactor, std::int32_t currentSample,
                       std::int32_t entryPointSample, std::int32_t& syncPointSample) const;

protected:
    bool ReadyInternal() override;
    void SeekInternal(const Timing& seekTiming, std::int32_t sequenceIndex = 0) override;
    bool PlayInternal() override;
    bool SuspendInternal() override;
    bool ResumeInternal() override;
    bool StopInternal() override;
    void ResetParamsInternal() override;
    void UpdateInternal() override;
    bool CheckFinishPlaying() override;
    void UpdateTimingInternal() override;
    void CalcTimingAndFraction(Timing& just, float& fraction) override;
    OptionalTiming GetSequenceEndTiming() override { return CurrentSection().ExitPointTiming; }

private:
    void describeState(engine::Description& d) const;
    const MusicSection& sectionAt(std::int32_t index) const;
    const MusicMode& modeAt(std::int32_t index) const;

    // One pass of a section on the audio clock: the first after play, a loop pass or an
    // entered section. Its clip sounds sample startSample at output frame startFrame and
    // goes on at the output's pace from there.
    struct Pass {
        std::int32_t section = -1;
        std::int32_t clipSet = 0;
        int set = -1;  // its track set in sets_
        std::int64_t startFrame = 0;
        std::int32_t startSample = 0;
        std::int32_t entrySample = 0;  // where its music begins (entry point, loop start, carried position)
        // Where the next pass enters (the bridge's end when there is one), once one is planned.
        bool endPlanned = false;
        std::int32_t endSample = 0;
        std::int32_t leaveSample = 0;  // the sync point it is left at
        // Its sources stop here (kNever: at the end of the clip).
        std::int64_t stopFrame = kNeverFrame;
        // Requests made from the start of its clip up to here are planned here, from the
        // position it has then.
        std::int64_t readyFrame = 0;
        // The output frame at which it was decided on: a request's, or the ready step's of the
        // pass before. Made earlier when the frames are far apart, it counts from here.
        std::int64_t plannedAt = 0;
        bool settled = false;  // nothing follows it
        bool fromPending = false;  // planned for the pending request at the last pass's ready step
        std::int32_t fromSection = -1;
        std::int32_t loopNumber = 0;  // 1 for the first repeat
        std::int32_t bridge = -1;
        int bridgeSet = -1;
        std::int64_t bridgeStartFrame = 0;
        std::optional<SectionTransitionParam> change;  // the change that entered it
        engine::audio::GainEnvelope fadeIn, fadeOut;
        Fade fadeInSamples{false}, fadeOutSamples{true};  // the same in its own clip's samples
        std::uint32_t serial = 0;
        // What its planning changed, to be undone when a request replaces it.
        struct Undo {
            std::uint32_t random = 1;
            std::int32_t next = 0, drawn = 0, last = -1, beforeLast = -1, bagLast = -1;
            std::uint32_t bagSeed = 0;
            std::int32_t lastLeft = -1;  // lastLeftSample_ of the section it leaves
        } undo;
    };
    static constexpr int kMaxPasses = 48;
    static constexpr std::int64_t kNeverFrame = INT64_MAX;

    // Transport (music_section_player.cpp).
    bool InstantiateSourceObjects();
    int freeSet();
    void ResetSectionClips();
    void ResetModeLayerVolumes();
    void UpdateVolumes();
    const MusicMeterBySample* GetMeterFromSample(std::int32_t sample) const;
    const MusicMeterBySample* GetMeterFromTiming(const Timing& timing) const;
    void readPosition();
    std::int64_t nowFrame() const;
    std::int32_t outRate() const;
    double timeOf(std::int64_t frame) const;

    // The plan (section_machine.cpp).
    std::int64_t frameOf(const Pass& p, std::int64_t sample) const;
    std::int32_t sampleAt(const Pass& p, std::int64_t frame) const;
    std::int64_t framesOf(std::int64_t samples) const;
    bool findSync(std::int32_t section, Music::SyncType syncType, std::int32_t syncFactor, std::int32_t currentSample,
                  std::int32_t lead, std::int32_t& syncPointSample, bool quiet = false) const;
    void catchUp();
    int currentPass() const;
    void extend();
    void planAfter(int index);
    bool placeChange(int index, const SectionTransitionParam& param, std::int32_t c, std::int64_t at, bool fromPending);
    void planLoop(int index);
    void loadPass(Pass& q);
    void truncateAfter(int index);
    void releasePass(Pass& p, bool stopNow);
    void resolveAtEntry(int index);
    void applyModeEnvelopes(TrackSet& set, bool bridge) const;
    void applyModeEnvelopes();
    void applyFades(const Pass& p);
    void planRequest(std::int32_t index);
    void refreshQueries();
    std::int32_t bridgeLength(const MusicBridge& bridge, std::int32_t section, std::int32_t syncSample) const;
    std::int32_t carriedStart(const SectionTransitionParam& param, std::int32_t fromSection, std::int32_t entrySample) const;
    void startNoEarlier(engine::audio::GainEnvelope& fade, Fade& samples, const Pass& q, std::int64_t at) const;
    std::int32_t fadeSamples(float value, Music::TimeUnitType unit, const MusicMeterBySample& meter) const;
    std::int32_t pickClipSet(std::int32_t section);
    void returnClipSet(std::int32_t section, std::int32_t set);
    std::uint32_t nextRandom();
    EventTimeline::Segment segmentOf(const Pass& p) const;
    void syncTimeline();
    void planMode(std::int32_t index, int atPass);

    // Stingers (stingers.cpp): each request until it has begun to sound.
    struct StingerPlay {
        std::int32_t stinger = -1;   // -1: a free place
        std::int64_t requested = 0;  // the output frame of the request (kNever: at the resume)
        int voice = -1;              // -1 while it waits for a sync point
        std::int64_t syncFrame = 0, startFrame = 0;
        int event = -1;  // its event in the time line
    };
    bool findStinger(const StingerPlay& play, std::int64_t asOf, int& passIndex, std::int32_t& sync) const;
    void placeStinger(StingerPlay& play, bool requested);
    void replaceStingers();
    void suspendStingers();
    void resumeStingers(std::int64_t pauseFrames);

    ETransitionState transitionState_ = ETransitionState::Invalid;
    std::int32_t sampleRate_ = 44100;
    std::int32_t currentSample_ = 0;
    // The pool of track sets: set 0 and 1 are audioSource_ and audioSource_t_; a pass or a
    // bridge takes one until its sources have stopped.
    std::vector<TrackSet> sets_;
    std::vector<std::int64_t> setBusyUntil_;  // output frame from which a set is free again
    TrackSet* musicSources_ = nullptr;
    TrackSet* transitionMusicSources_ = nullptr;
    std::vector<Pass> passes_;  // in time order; kept to kMaxPasses
    std::uint32_t serial_ = 0;
    std::int32_t seekSample_ = 0;
    double playedDSPTime_ = 0;
    double syncScheduledDSPTime_ = 0;
    double endScheduledDSPTime_ = 0;
    std::int64_t suspendedFrame_ = 0;
    std::int32_t sectionIndex_ = 0;
    std::int32_t nextSectionIndex_ = -1;
    std::int32_t prevSectionIndex_ = -1;
    Fade transitionFadeIn_{false};
    Fade transitionFadeOut_{true};
    // The pending section request and the section that was current when it was made; it is
    // pending until pendingUntil_ (the ready step that planned it; kNever: not yet planned).
    std::optional<SectionTransitionParam> requenstedTransition_;
    std::int32_t requestedFromIndex_ = 0;
    std::int64_t pendingUntil_ = kNeverFrame;
    ModeMachine modes_;

    std::int32_t bridgeIndex_ = -1;  // the bridge of the change under way
    std::vector<std::int32_t> lastLeftSample_;
    std::int32_t musicClipSet_ = 0;
    struct Picker {
        std::int32_t next = 0;          // InOrder: the set of the next pass
        std::vector<std::int32_t> bag;  // Shuffle: a permutation drawn from the front
        std::int32_t drawn = 0;
        std::int32_t last = -1;
        std::int32_t beforeLast = -1;  // what `last` was before the latest pick
        std::uint32_t bagSeed = 0;      // the random state its bag was shuffled from
        std::int32_t bagLast = -1;      // and `last` then
    };
    void shuffleBag(Picker& pk, std::int32_t n);
    std::vector<Picker> pickers_;
    std::uint32_t random_ = 1;
    float planAhead_ = 0.5f;  // seconds of the clock the plan is scheduled ahead

    // Stingers: voices, and the requests until they sound.
    struct StingerVoice {
        std::int32_t stinger = -1;
        std::int64_t startFrame = 0;
    };
    TrackSet stingerVoices_;
    std::vector<StingerVoice> stingerState_;
    std::array<StingerPlay, kMaxStingerVoices + 8> stingerPlays_{};
    unsigned planVersion_ = 0, stingersPlacedAt_ = 0;  // the plan changes; the stingers follow

    EventTimeline timeline_;
    std::array<EventTimeline::Segment, kMaxPasses> planSegments_{};
    const MusicMeterBySample* currentSampleMeter_ = nullptr;
};

template <>
struct EnumNames<MusicSectionPlayer::ETransitionState> {
    using S = MusicSectionPlayer::ETransitionState;
    static constexpr auto names = namesInOrder<S>({{S::Invalid, "Invalid"},
                                                   {S::Intro, "Intro"},
                                                   {S::Ready, "Ready"},
                                                   {S::Synced, "Synced"},
                                                   {S::PreEntry, "PreEntry"},
                                                   {S::PostEntry, "PostEntry"},
                                                   {S::Outro, "Outro"},
                                                   {S::Bridge, "Bridge"}});
};

}  // namespace app
