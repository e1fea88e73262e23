#pragma once
// The piece file's records: one struct per JSON object, its keys the field names, read and
// written by engine::json's record mapping. The reader (piece_file.cpp) and music-synth,
// which writes the demo piece, share them. app/music/PIECE_FORMAT.md describes every field.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/music/music_enums.h"
#include "engine/json/json.h"

namespace app {

// Enumerations are written by name.
template <NamedEnum E>
bool readJson(const engine::json::Value& v, E& out) {
    return v.isString() && fromString(v.asString(), out);
}
template <NamedEnum E>
void writeJson(engine::json::Writer& w, E v) {
    w.value(toString(v));
}

}  // namespace app

// The engine's enumeration by name, where the record mapping looks for it (its own namespace).
namespace engine::audio {
inline bool readJson(const engine::json::Value& v, ClipLoading& out) { return app::readJson(v, out); }
inline void writeJson(engine::json::Writer& w, ClipLoading v) { app::writeJson(w, v); }
}  // namespace engine::audio

namespace app {

struct TimingRecord {
    int Bar = 0, Beat = 0, Unit = 0;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Bar", &TimingRecord::Bar), field("Beat", &TimingRecord::Beat),
                               field("Unit", &TimingRecord::Unit));
    }
};

// Units per beat and bar, or a time signature that stands in for them when they are absent.
struct MeterRecord {
    int StartBar = 0;
    double Tempo = 120.0;
    std::optional<int> UnitPerBeat, UnitPerBar, Numerator, Denominator;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("StartBar", &MeterRecord::StartBar), field("Tempo", &MeterRecord::Tempo),
                               field("UnitPerBeat", &MeterRecord::UnitPerBeat), field("UnitPerBar", &MeterRecord::UnitPerBar),
                               field("Numerator", &MeterRecord::Numerator), field("Denominator", &MeterRecord::Denominator));
    }
};
// Absent settings stay absent in the text.
void writeJson(engine::json::Writer& w, const MeterRecord& m);

struct MarkerRecord {
    std::vector<TimingRecord> Timings;
    static constexpr auto fields() { return std::make_tuple(engine::json::field("Timings", &MarkerRecord::Timings)); }
};

struct SectionFadesRecord {
    bool UseFadeOut = false;
    float FadeOutTime = 0, FadeOutOffset = 0;
    bool UseFadeIn = false;
    float FadeInTime = 0, FadeInOffset = 0;
    app::TimeUnitType FadeUnit = app::TimeUnitType::Sec;
    app::FadeCurve FadeCurve = app::FadeCurve::Linear;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("UseFadeOut", &SectionFadesRecord::UseFadeOut),
                               field("FadeOutTime", &SectionFadesRecord::FadeOutTime),
                               field("FadeOutOffset", &SectionFadesRecord::FadeOutOffset),
                               field("UseFadeIn", &SectionFadesRecord::UseFadeIn),
                               field("FadeInTime", &SectionFadesRecord::FadeInTime),
                               field("FadeInOffset", &SectionFadesRecord::FadeInOffset),
                               field("FadeUnit", &SectionFadesRecord::FadeUnit),
                               field("FadeCurve", &SectionFadesRecord::FadeCurve));
    }
};

struct ModeFadesRecord {
    float FadeTime = 1.0f, FadeOffset = 0;
    app::TimeUnitType TimeUnitType = app::TimeUnitType::Sec;
    app::SyncType SyncType = app::SyncType::Immediate;
    int SyncFactor = 1;
    app::FadeCurve FadeCurve = app::FadeCurve::Linear;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("FadeTime", &ModeFadesRecord::FadeTime), field("FadeOffset", &ModeFadesRecord::FadeOffset),
                               field("TimeUnitType", &ModeFadesRecord::TimeUnitType),
                               field("SyncType", &ModeFadesRecord::SyncType), field("SyncFactor", &ModeFadesRecord::SyncFactor),
                               field("FadeCurve", &ModeFadesRecord::FadeCurve));
    }
};

// A clip path, relative to the piece file's folder; null leaves a track's slot empty.
using ClipPathList = std::vector<std::optional<std::string>>;

struct VariationRecord {
    ClipPathList Clips;
    float Weight = 1.0f;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Clips", &VariationRecord::Clips), field("Weight", &VariationRecord::Weight));
    }
};

struct SectionRecord {
    std::string Name = "Section";
    ClipPathList Clips;
    std::vector<MeterRecord> Meters = {MeterRecord{}};
    app::SyncType SyncType = app::SyncType::Bar;
    int SyncFactor = 1;
    std::vector<MarkerRecord> Markers;
    TimingRecord EntryPointTiming, ExitPointTiming, LoopStartTiming, LoopEndTiming;
    SectionFadesRecord Transition;
    app::AutoTransitionType TransitionType = app::AutoTransitionType::Loop;
    int TransitionDestinationIndex = 0;
    std::vector<VariationRecord> Variations;
    app::PickOrder VariationOrder = app::PickOrder::InOrder;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(
            field("Name", &SectionRecord::Name), field("Clips", &SectionRecord::Clips), field("Meters", &SectionRecord::Meters),
            field("SyncType", &SectionRecord::SyncType), field("SyncFactor", &SectionRecord::SyncFactor),
            field("Markers", &SectionRecord::Markers), field("EntryPointTiming", &SectionRecord::EntryPointTiming),
            field("ExitPointTiming", &SectionRecord::ExitPointTiming),
            field("LoopStartTiming", &SectionRecord::LoopStartTiming), field("LoopEndTiming", &SectionRecord::LoopEndTiming),
            field("Transition", &SectionRecord::Transition), field("TransitionType", &SectionRecord::TransitionType),
            field("TransitionDestinationIndex", &SectionRecord::TransitionDestinationIndex),
            field("Variations", &SectionRecord::Variations), field("VariationOrder", &SectionRecord::VariationOrder));
    }
};

struct ModeRecord {
    std::string Name = "Mode";
    float TotalVolume = 1.0f;
    std::vector<float> LayerVolumes;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Name", &ModeRecord::Name), field("TotalVolume", &ModeRecord::TotalVolume),
                               field("LayerVolumes", &ModeRecord::LayerVolumes));
    }
};

struct SectionOverrideRecord {
    int FromSectionIndex = -1, ToSectionIndex = -1;
    app::SyncType SyncType = app::SyncType::Bar;
    int SyncFactor = 1;
    SectionFadesRecord Transition;
    std::string Bridge;  // a bridge's name; empty: none
    app::EntryType Entry = app::EntryType::Start;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("FromSectionIndex", &SectionOverrideRecord::FromSectionIndex),
                               field("ToSectionIndex", &SectionOverrideRecord::ToSectionIndex),
                               field("SyncType", &SectionOverrideRecord::SyncType),
                               field("SyncFactor", &SectionOverrideRecord::SyncFactor),
                               field("Transition", &SectionOverrideRecord::Transition),
                               field("Bridge", &SectionOverrideRecord::Bridge), field("Entry", &SectionOverrideRecord::Entry));
    }
};

struct ModeOverrideRecord {
    int FromModeIndex = -1, ToModeIndex = -1;
    ModeFadesRecord Transition;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("FromModeIndex", &ModeOverrideRecord::FromModeIndex),
                               field("ToModeIndex", &ModeOverrideRecord::ToModeIndex),
                               field("Transition", &ModeOverrideRecord::Transition));
    }
};

struct StingerRecord {
    std::string Name;
    std::string Clip;
    float Volume = 1.0f;
    app::SyncType SyncType = app::SyncType::Beat;
    int SyncFactor = 1;
    float LeadIn = 0;  // seconds of the clip before the sync point
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Name", &StingerRecord::Name), field("Clip", &StingerRecord::Clip),
                               field("Volume", &StingerRecord::Volume), field("SyncType", &StingerRecord::SyncType),
                               field("SyncFactor", &StingerRecord::SyncFactor), field("LeadIn", &StingerRecord::LeadIn));
    }
};

struct BridgeRecord {
    std::string Name;
    ClipPathList Clips;
    float Length = 0;  // 0: the first clip's length
    app::TimeUnitType LengthUnit = app::TimeUnitType::Bar;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Name", &BridgeRecord::Name), field("Clips", &BridgeRecord::Clips),
                               field("Length", &BridgeRecord::Length), field("LengthUnit", &BridgeRecord::LengthUnit));
    }
};

struct PieceRecord {
    float Volume = 1.0f;
    int NumTracks = 1;
    bool PlayOnStart = false;
    std::int64_t RandomSeed = 0;
    int StingerVoices = 4;
    // How the clips are kept: Auto streams the long ones from their files (engine/audio).
    engine::audio::ClipLoading ClipLoading = engine::audio::ClipLoading::Auto;
    std::vector<SectionRecord> Sections;
    std::vector<ModeRecord> Modes = {ModeRecord{}};
    ModeFadesRecord ModeTransitionParam;
    std::vector<SectionOverrideRecord> SectionTransitionOverrides;
    std::vector<ModeOverrideRecord> ModeTransitionOverrides;
    std::vector<StingerRecord> Stingers;
    std::vector<BridgeRecord> Bridges;
    static constexpr auto fields() {
        using engine::json::field;
        return std::make_tuple(field("Volume", &PieceRecord::Volume), field("NumTracks", &PieceRecord::NumTracks),
                               field("PlayOnStart", &PieceRecord::PlayOnStart), field("RandomSeed", &PieceRecord::RandomSeed),
                               field("StingerVoices", &PieceRecord::StingerVoices),
                               field("ClipLoading", &PieceRecord::ClipLoading),
                               field("Sections", &PieceRecord::Sections), field("Modes", &PieceRecord::Modes),
                               field("ModeTransitionParam", &PieceRecord::ModeTransitionParam),
                               field("SectionTransitionOverrides", &PieceRecord::SectionTransitionOverrides),
                               field("ModeTransitionOverrides", &PieceRecord::ModeTransitionOverrides),
                               field("Stingers", &PieceRecord::Stingers), field("Bridges", &PieceRecord::Bridges));
    }
};

// The piece as JSON text, pretty-printed.
std::string writePieceText(const PieceRecord& piece);

}  // namespace app
