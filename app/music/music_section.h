#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/music/music.h"
#include "app/music/timing.h"
#include "engine/audio/audio.h"

namespace app {

// One horizontal part of a piece: a clip per track that play together, the tempo map, the
// entry, exit and loop points, the markers and what follows when it plays to its end.
class MusicSection {
public:
    class MusicMarker {
    public:
        std::vector<Timing> Timings;
    };

    // The fades used when this section is entered (a planned change works on its own copy).
    class TransitionParams {
    public:
        bool UseFadeOut = false;
        float FadeOutTime = 0;
        float FadeOutOffset = 0;  // from the entered section's entry point
        bool UseFadeIn = false;
        float FadeInTime = 0;
        float FadeInOffset = 0;  // from the first sample of the entered section's clip
        TransitionParams() = default;
        TransitionParams(const TransitionParams&) = default;
        TransitionParams& operator=(const TransitionParams&) = default;
    };

    enum class AutoTransitionType { Loop = 0, Transition = 1, End = 2 };

    std::string Name = "Section";
    std::vector<engine::audio::ClipPtr> Clips = std::vector<engine::audio::ClipPtr>(1);
    std::vector<MusicMeterBySample> Meters = {MusicMeterBySample(0, 4, 16, 120.0)};
    Music::SyncType SyncType = Music::SyncType::Bar;
    std::int32_t SyncFactor = 1;
    std::vector<MusicMarker> Markers;
    Timing EntryPointTiming{0, 0, 0};
    Timing ExitPointTiming{0, 0, 0};
    Timing LoopStartTiming{0, 0, 0};
    Timing LoopEndTiming{0, 0, 0};
    TransitionParams Transition;
    AutoTransitionType TransitionType = AutoTransitionType::Loop;
    std::int32_t TransitionDestinationIndex = 0;

    void Validate(std::int32_t sampleRate);
    std::int32_t GetSampleFromTiming(const Timing& timing) const;

    bool IsValid() const { return isValid_; }
    std::int32_t LoopStartSample() const { return loopStartSample_; }
    std::int32_t LoopEndSample() const { return loopEndSample_; }
    std::int32_t EntryPointSample() const { return entryPointSample_; }
    std::int32_t ExitPointSample() const { return exitPointSample_; }
    const OptionalTiming& ClipEndTiming() const { return clipEndTiming_; }

private:
    bool metersUsable(std::int32_t sampleRate) const;

    bool isValid_ = false;
    std::int32_t loopStartSample_ = 0;
    std::int32_t loopEndSample_ = 0;
    std::int32_t entryPointSample_ = 0;
    std::int32_t exitPointSample_ = 0;
    OptionalTiming clipEndTiming_;
};

// One vertical mix of a piece: a total volume and a volume per track.
class MusicMode {
public:
    class TransitionParams {
    public:
        float FadeTime = 1.0f;
        float FadeOffset = 0;  // from the sync point; negative starts before it
        Music::TimeUnitType TimeUnitType = Music::TimeUnitType::Sec;
        Music::SyncType SyncType = Music::SyncType::Immediate;
        std::int32_t SyncFactor = 1;

        // Converted with the current player's meter at the moment of asking.
        float FadeTimeSec() const { return Music::TimeUtility::ConvertTime(FadeTime, TimeUnitType); }
        float FadeOffsetSec() const { return Music::TimeUtility::ConvertTime(FadeOffset, TimeUnitType); }
    };

    std::string Name = "Mode";
    float TotalVolume = 1.0f;
    std::vector<float> LayerVolumes;
};

const char* toString(MusicSection::AutoTransitionType type);

}  // namespace app
