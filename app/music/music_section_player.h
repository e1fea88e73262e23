#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/music/music_base.h"
#include "app/music/music_section.h"
#include "engine/audio/audio.h"

namespace app {

// The sectioned player: sections one after another (horizontally) and modes as layer
// volumes (vertically), on two source sets. The set that plays the current section is
// musicSources_; the other is loaded with what comes next and started on the audio clock
// at the exact sample where it takes over. The frame loop only reads positions and decides.
class MusicSectionPlayer : public MusicBase {
public:
    enum class ETransitionState { Invalid = 0, Intro = 1, Ready = 2, Synced = 3, PreEntry = 4, PostEntry = 5, Outro = 6 };
    enum class EModeTransitionState { Invalid = 0, Ready = 1, Sync = 2, Fading = 3 };

    // A linear volume ramp over a range of samples of one clip.
    class Fade {
    public:
        explicit Fade(bool isFadeOut = false) : isFadeOut_(isFadeOut) {}
        std::int32_t FadeStartSample() const { return fadeStartSample_; }
        std::int32_t FadeEndSample() const { return fadeStartSample_ + fadeLengthSample_; }
        float GetVolume(std::int32_t currentSample) const;
        void SetFade(std::int32_t start, std::int32_t length) {
            fadeStartSample_ = start;
            fadeLengthSample_ = length;
        }
        void SetFadeIn(std::int32_t start, std::int32_t length) {
            isFadeOut_ = false;
            SetFade(start, length);
        }
        void SetFadeOut(std::int32_t start, std::int32_t length) {
            isFadeOut_ = true;
            SetFade(start, length);
        }
        void OnEntryPoint(std::int32_t newStart) { fadeStartSample_ = newStart; }

    private:
        bool isFadeOut_;
        std::int32_t fadeStartSample_ = 0;
        std::int32_t fadeLengthSample_ = 0;
    };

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

    // What the player schedules on its sources, for tools that log or check the schedule.
    struct ScheduleEvent {
        enum class Kind { Start, MoveStart, Stop, MoveStop, StopNow } kind;
        const engine::audio::AudioSource* source;
        bool transitionSet;  // the source belongs to transitionMusicSources_ at that moment
        int track;
        int position;       // the clip position the source holds
        double dspTime;     // when it takes effect (the clock now for StopNow)
    };
    std::function<void(const ScheduleEvent&)> scheduleObserver;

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

    // Read-only queries.
    ETransitionState TransitionState() const { return transitionState_; }
    EModeTransitionState ModeTransitionState() const { return modeTransitionState_; }
    std::int32_t SectionIndex() const { return sectionIndex_; }
    std::int32_t NextSectionIndex() const { return nextSectionIndex_; }
    const MusicSection& CurrentSection() const { return Sections[sectionIndex_]; }
    const MusicSection& NextSection() const { return Sections[nextSectionIndex_]; }
    const MusicSection& PrevSection() const { return Sections[prevSectionIndex_]; }
    const MusicSection* Item(std::int32_t index) const;
    std::int32_t ModeIndex() const { return modeIndex_; }
    std::int32_t NextModeIndex() const { return nextModeIndex_; }
    const MusicMode& CurrentMode() const { return Modes[modeIndex_]; }
    const MusicMode& NextMode() const { return Modes[nextModeIndex_]; }
    const MusicMode* GetModeAt(std::int32_t index) const;
    static double ScheduleDSPTime();

    // Diagnostics and tools: nothing in playback needs these.
    void UpdateSourceObjectNames();
    std::int32_t CurrentSample() const { return currentSample_; }
    std::int32_t SampleRate() const { return sampleRate_; }
    std::int32_t RequestedModeIndex() const { return requestedModeIndex_; }
    const std::optional<SectionTransitionParam>& RequestedTransition() const { return requenstedTransition_; }
    const std::vector<engine::audio::AudioSource*>& MusicSources() const { return musicSources_; }
    const std::vector<engine::audio::AudioSource*>& TransitionMusicSources() const { return transitionMusicSources_; }
    const std::vector<float>& ModeLayerVolumes() const { return modeLayerVolumes_; }
    float ModeVolume() const { return modeVolume_; }
    double SyncScheduledDSPTime() const { return syncScheduledDSPTime_; }
    double EndScheduledDSPTime() const { return endScheduledDSPTime_; }
    double PlayedDSPTime() const { return playedDSPTime_; }
    const Fade& ModeFade() const { return modeFade_; }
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
    bool InstantiateSourceObjects();
    void ResetSectionClips();
    void ResetModeLayerVolumes();
    void UpdateVolumes();
    const MusicMeterBySample* GetMeterFromSample(std::int32_t sample) const;
    const MusicMeterBySample* GetMeterFromTiming(const Timing& timing) const;

    void UpdateHorizontalState();
    void OnEntryPoint();
    void OnTransitionReady();
    void SetNextLoop();
    void SetNextSection(SectionTransitionParam param);
    void issuePendingSection();
    void CancelSyncedTransition();
    void UpdateVerticalState();
    void SetMode(std::int32_t index);

    void readPosition();
    void scheduleStart(engine::audio::AudioSource* s, bool transitionSet, int track, double time, bool move = false);
    void scheduleStop(engine::audio::AudioSource* s, bool transitionSet, int track, double time, bool move = false);
    void stopNow(engine::audio::AudioSource* s, bool transitionSet, int track);
    static int clipCount(const MusicSection& s) { return static_cast<int>(s.Clips.size()); }

    ETransitionState transitionState_ = ETransitionState::Invalid;
    EModeTransitionState modeTransitionState_ = EModeTransitionState::Invalid;
    std::int32_t sampleRate_ = 44100;
    std::int32_t currentSample_ = 0;
    std::vector<engine::audio::AudioSource*> musicSources_;
    std::vector<engine::audio::AudioSource*> transitionMusicSources_;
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
    std::int32_t modeIndex_ = 0;
    std::int32_t nextModeIndex_ = 0;
    std::int32_t requestedModeIndex_ = -1;
    Fade modeFade_{false};
    std::vector<float> modeLayerVolumes_;
    std::vector<float> modeLayerBaseVolumes_;
    float modeVolume_ = 1.0f;
    float modeBaseVolume_ = 1.0f;

    // Samples to add to a position in the left clip to get the same instant in the clip that
    // takes over at the planned entry point (LoopStartSample - LoopEndSample for a loop pass).
    std::int32_t entryShift_ = 0;
    // The section that was current when the pending section request was made.
    std::int32_t requestedFromIndex_ = 0;
    const MusicMeterBySample* currentSampleMeter_ = nullptr;
};

const char* toString(MusicSectionPlayer::ETransitionState state);
const char* toString(MusicSectionPlayer::EModeTransitionState state);

}  // namespace app
