#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/music/fade.h"
#include "app/music/mode_machine.h"
#include "app/music/music_base.h"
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
// .cpp), the section machine (section_machine.cpp), the mode machine (ModeMachine) and the
// diagnostics (player_diagnostics.cpp).
class MusicSectionPlayer : public MusicBase {
public:
    enum class ETransitionState { Invalid = 0, Intro = 1, Ready = 2, Synced = 3, PreEntry = 4, PostEntry = 5, Outro = 6 };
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
    // When set, readiness first reads the settings from this piece file.
    std::string PieceFile;

    static constexpr double SCHEDULE_DELAY = 0.1;

    ScheduleObserver scheduleObserver;

    MusicSectionPlayer() = default;
    MusicSectionPlayer(const MusicSectionPlayer& other);
    std::unique_ptr<engine::Component> clone() const override { return std::make_unique<MusicSectionPlayer>(*this); }
    const char* typeName() const override { return "MusicSectionPlayer"; }
    void describe(engine::Description& d) const override;

    // The frame's operations.
    const std::string& SequenceName() const override;
    std::int32_t SequenceIndex() const override { return sectionIndex_; }
    void SetHorizontalSequence(const std::string& name) override;
    void SetHorizontalSequenceByIndex(std::int32_t index) override;
    void SetVerticalMix(const std::string& name) override;
    void SetVerticalMixByIndex(std::int32_t index) override;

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
    const std::vector<engine::audio::AudioSource*>& MusicSources() const { return musicSources_.sources(); }
    const std::vector<engine::audio::AudioSource*>& TransitionMusicSources() const {
        return transitionMusicSources_.sources();
    }
    const std::vector<float>& ModeLayerVolumes() const { return modes_.layerVolumes(); }
    float ModeVolume() const { return modes_.volume(); }
    double SyncScheduledDSPTime() const { return syncScheduledDSPTime_; }
    double EndScheduledDSPTime() const { return endScheduledDSPTime_; }
    double PlayedDSPTime() const { return playedDSPTime_; }
    const Fade& ModeFade() const { return modes_.fade(); }
    const Fade& TransitionFadeIn() const { return transitionFadeIn_; }
    const Fade& TransitionFadeOut() const { return transitionFadeOut_; }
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
    void UpdateInternal() override {}
    bool CheckFinishPlaying() override;
    void UpdateTimingInternal() override;
    void CalcTimingAndFraction(Timing& just, float& fraction) override;
    OptionalTiming GetSequenceEndTiming() override { return CurrentSection().ExitPointTiming; }

private:
    const MusicSection& sectionAt(std::int32_t index) const;
    const MusicMode& modeAt(std::int32_t index) const;

    // Transport (music_section_player.cpp).
    bool InstantiateSourceObjects();
    void ResetSectionClips();
    void ResetModeLayerVolumes();
    void UpdateVolumes();
    const MusicMeterBySample* GetMeterFromSample(std::int32_t sample) const;
    const MusicMeterBySample* GetMeterFromTiming(const Timing& timing) const;
    void readPosition();
    ModeMachine::Context modeContext() const { return {*this, currentSample_, sampleRate_}; }
    void SetMode(std::int32_t index);

    // The section machine (section_machine.cpp).
    void UpdateHorizontalState();
    void OnEntryPoint();
    void OnTransitionReady();
    void SetNextLoop();
    void SetNextSection(SectionTransitionParam param);
    void issuePendingSection();
    void CancelSyncedTransition();
    void requestWhilePlaying(std::int32_t index);

    ETransitionState transitionState_ = ETransitionState::Invalid;
    std::int32_t sampleRate_ = 44100;
    std::int32_t currentSample_ = 0;
    TrackSet musicSources_;
    TrackSet transitionMusicSources_;
    double playedDSPTime_ = 0;
    double syncScheduledDSPTime_ = 0;
    double endScheduledDSPTime_ = 0;
    double suspendedDSPTime_ = 0;
    std::int32_t sectionIndex_ = 0;
    std::int32_t nextSectionIndex_ = -1;
    std::int32_t prevSectionIndex_ = -1;
    Fade transitionFadeIn_{false};
    Fade transitionFadeOut_{true};
    float transitionFadeInVolume_ = 1.0f;
    float transitionFadeOutVolume_ = 1.0f;
    std::optional<SectionTransitionParam> requenstedTransition_;
    std::optional<SectionTransitionParam> executedTransition_;
    ModeMachine modes_;

    // Samples to add to a position in the left clip to get the same instant in the clip that
    // takes over at the planned entry point (LoopStartSample - LoopEndSample for a loop pass).
    std::int32_t entryShift_ = 0;
    // The section that was current when the pending section request was made.
    std::int32_t requestedFromIndex_ = 0;
    const MusicMeterBySample* currentSampleMeter_ = nullptr;
};

const char* toString(MusicSectionPlayer::ETransitionState state);

}  // namespace app
