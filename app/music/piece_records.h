#pragma once
// The piece file's records: one struct per JSON object, its keys the field names, read and
// written by engine::json's record mapping. The reader (piece_file.cpp) and music-synth,
// which writes the demo piece, share them. app/music/PIECE_FORMAT.md describes every field.
#include <cstdint>
#include <optional>
#include <string>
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
};

// Units per beat and bar, or a time signature that stands in for them when they are absent.
struct MeterRecord {
    int StartBar = 0;
    double Tempo = 120.0;
    std::optional<int> UnitPerBeat, UnitPerBar, Numerator, Denominator;
};
// Absent settings stay absent in the text.
void writeJson(engine::json::Writer& w, const MeterRecord& m);

struct MarkerRecord {
    std::vector<TimingRecord> Timings;
};

struct SectionFadesRecord {
    bool UseFadeOut = false;
    float FadeOutTime = 0, FadeOutOffset = 0;
    bool UseFadeIn = false;
    float FadeInTime = 0, FadeInOffset = 0;
    app::TimeUnitType FadeUnit = app::TimeUnitType::Sec;
    app::FadeCurve FadeCurve = app::FadeCurve::Linear;
};

struct ModeFadesRecord {
    float FadeTime = 1.0f, FadeOffset = 0;
    app::TimeUnitType TimeUnitType = app::TimeUnitType::Sec;
    app::SyncType SyncType = app::SyncType::Immediate;
    int SyncFactor = 1;
    app::FadeCurve FadeCurve = app::FadeCurve::Linear;
};

// A clip path, relative to the piece file's folder; null leaves a track's slot empty.
using ClipPathList = std::vector<std::optional<std::string>>;

struct VariationRecord {
    ClipPathList Clips;
    float Weight = 1.0f;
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
};

struct ModeRecord {
    std::string Name = "Mode";
    float TotalVolume = 1.0f;
    std::vector<float> LayerVolumes;
};

struct SectionOverrideRecord {
    int FromSectionIndex = -1, ToSectionIndex = -1;
    app::SyncType SyncType = app::SyncType::Bar;
    int SyncFactor = 1;
    SectionFadesRecord Transition;
    std::string Bridge;  // a bridge's name; empty: none
    app::EntryType Entry = app::EntryType::Start;
};

struct ModeOverrideRecord {
    int FromModeIndex = -1, ToModeIndex = -1;
    ModeFadesRecord Transition;
};

struct StingerRecord {
    std::string Name;
    std::string Clip;
    float Volume = 1.0f;
    app::SyncType SyncType = app::SyncType::Beat;
    int SyncFactor = 1;
    float LeadIn = 0;  // seconds of the clip before the sync point
};

struct BridgeRecord {
    std::string Name;
    ClipPathList Clips;
    float Length = 0;  // 0: the first clip's length
    app::TimeUnitType LengthUnit = app::TimeUnitType::Bar;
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
};

// The piece as JSON text, pretty-printed.
std::string writePieceText(const PieceRecord& piece);

}  // namespace app
