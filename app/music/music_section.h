#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/music/music.h"
#include "app/music/timing.h"
#include "engine/audio/audio.h"

namespace app {

using ClipList = std::vector<engine::audio::ClipPtr>;

// One horizontal part of a piece: a clip per track that play together, the tempo map, the
// entry, exit and loop points, the markers and what follows when it plays to its end.
class MusicSection {
public:
    class MusicMarker {
    public:
        std::vector<Timing> Timings;
    };

    // The fades used when this section is entered (a planned change works on its own copy).
    // The four times are in FadeUnit: bars, beats and units of the left section's meter at
    // the sync point for the fade-out, of the entered section's first meter for the fade-in.
    class TransitionParams {
    public:
        bool UseFadeOut = false;
        float FadeOutTime = 0;
        float FadeOutOffset = 0;  // from the entered section's entry point
        bool UseFadeIn = false;
        float FadeInTime = 0;
        float FadeInOffset = 0;  // from the first sample of the entered section's clip
        Music::TimeUnitType FadeUnit = Music::TimeUnitType::Sec;
        Music::FadeCurve FadeCurve = Music::FadeCurve::Linear;
        TransitionParams() = default;
        TransitionParams(const TransitionParams&) = default;
        TransitionParams& operator=(const TransitionParams&) = default;
    };

    using AutoTransitionType = app::AutoTransitionType;
    using EntryType = app::EntryType;
    using PickOrder = app::PickOrder;

    // Another set of clips for the same section; the passes keep the section's points.
    struct Variation {
        ClipList Clips;
        float Weight = 1.0f;  // against 1 for the section's own Clips, with VariationOrder Random
    };

    std::string Name = "Section";
    ClipList Clips = ClipList(1);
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
    std::vector<Variation> Variations;
    PickOrder VariationOrder = PickOrder::InOrder;

    // On failure the section stays invalid; `why` (when given) says what could not be used.
    void Validate(std::int32_t sampleRate, std::string* why = nullptr);
    std::int32_t GetSampleFromTiming(const Timing& timing) const;
    // The meter in force at a timing of the section (the first one before its start bar).
    const MusicMeterBySample& MeterAt(const Timing& timing) const;
    // The meter in force at a sample of the clip, or none in the lead-in.
    const MusicMeterBySample* MeterAtSample(std::int32_t sample) const;

    // Clip set 0 is Clips, set k the variation k - 1.
    int ClipSetCount() const { return 1 + static_cast<int>(Variations.size()); }
    const ClipList& ClipSet(int index) const {
        return index <= 0 || index > static_cast<int>(Variations.size()) ? Clips : Variations[index - 1].Clips;
    }
    float ClipSetWeight(int index) const { return index <= 0 ? 1.0f : Variations[index - 1].Weight; }

    bool IsValid() const { return isValid_; }
    std::int32_t LoopStartSample() const { return loopStartSample_; }
    std::int32_t LoopEndSample() const { return loopEndSample_; }
    std::int32_t EntryPointSample() const { return entryPointSample_; }
    std::int32_t ExitPointSample() const { return exitPointSample_; }
    const OptionalTiming& ClipEndTiming() const { return clipEndTiming_; }
    // Where a pass ends musically: the loop end of a Loop section, else the exit point.
    std::int32_t PassEndSample() const {
        return TransitionType == AutoTransitionType::Loop ? loopEndSample_ : exitPointSample_;
    }
    // The markers' positions in samples, in time order, made by Validate.
    struct MarkerSample {
        std::int32_t sample;
        std::int32_t marker;
        Timing timing;
    };
    const std::vector<MarkerSample>& MarkerSamples() const { return markerSamples_; }

private:
    bool metersUsable(std::int32_t sampleRate, std::string* why) const;

    bool isValid_ = false;
    std::int32_t loopStartSample_ = 0;
    std::int32_t loopEndSample_ = 0;
    std::int32_t entryPointSample_ = 0;
    std::int32_t exitPointSample_ = 0;
    OptionalTiming clipEndTiming_;
    std::vector<MarkerSample> markerSamples_;
};

// One vertical mix of a piece: a total volume and a volume per track.
class MusicMode {
public:
    class TransitionParams {
    public:
        float FadeTime = 1.0f;
        float FadeOffset = 0;  // from the sync point; negative starts it before it
        Music::TimeUnitType TimeUnitType = Music::TimeUnitType::Sec;
        Music::SyncType SyncType = Music::SyncType::Immediate;
        std::int32_t SyncFactor = 1;
        Music::FadeCurve FadeCurve = Music::FadeCurve::Linear;

        // Converted with the current player's meter at the moment of asking.
        float FadeTimeSec() const { return Music::TimeUtility::ConvertTime(FadeTime, TimeUnitType); }
        float FadeOffsetSec() const { return Music::TimeUtility::ConvertTime(FadeOffset, TimeUnitType); }
    };

    std::string Name = "Mode";
    float TotalVolume = 1.0f;
    std::vector<float> LayerVolumes;
};

// A short clip played over the music at a sync point of the playing section (the same
// sync rules as section changes), on a voice of its own.
class MusicStinger {
public:
    std::string Name = "Stinger";
    engine::audio::ClipPtr Clip;
    float Volume = 1.0f;
    Music::SyncType SyncType = Music::SyncType::Beat;
    std::int32_t SyncFactor = 1;
    float LeadIn = 0;  // seconds of the clip that sound before the sync point
};

// A transition segment: clips played from the sync point of a section change; the entered
// section's entry point sounds at the bridge's end. One clip plays for all tracks.
class MusicBridge {
public:
    std::string Name = "Bridge";
    ClipList Clips;
    float Length = 0;  // in LengthUnit; 0: the first clip's length
    Music::TimeUnitType LengthUnit = Music::TimeUnitType::Bar;
};

}  // namespace app
