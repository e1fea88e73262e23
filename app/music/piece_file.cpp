#include "app/music/piece_file.h"

#include <fstream>
#include <sstream>

#include "app/music/music_section_player.h"
#include "engine/core/log.h"
#include "engine/json/json.h"

namespace app {

namespace json = engine::json;

// Enumerations by name, timings as objects: the hooks the record mapping finds beside the types.
namespace {
template <class E, std::size_t N>
bool readName(const json::Value& v, E& out, const char* const (&names)[N]) {
    if (!v.isString()) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (v.asString() == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}
constexpr const char* kSyncNames[] = {"Immediate", "Unit", "Beat", "Bar", "Marker", "ExitPoint"};
constexpr const char* kTimeUnitNames[] = {"Sec", "MSec", "Bar", "Beat", "Unit"};
constexpr const char* kAutoNames[] = {"Loop", "Transition", "End"};
}  // namespace

bool readJson(const json::Value& v, Music::SyncType& out) { return readName(v, out, kSyncNames); }
bool readJson(const json::Value& v, Music::TimeUnitType& out) { return readName(v, out, kTimeUnitNames); }
bool readJson(const json::Value& v, MusicSection::AutoTransitionType& out) { return readName(v, out, kAutoNames); }

namespace {

struct TimingRecord {
    int Bar = 0, Beat = 0, Unit = 0;
    static constexpr auto fields() {
        return std::make_tuple(json::field("Bar", &TimingRecord::Bar), json::field("Beat", &TimingRecord::Beat),
                               json::field("Unit", &TimingRecord::Unit));
    }
};

struct MeterRecord {
    int StartBar = 0;
    double Tempo = 120.0;
    std::optional<int> UnitPerBeat, UnitPerBar, Numerator, Denominator;
    static constexpr auto fields() {
        return std::make_tuple(json::field("StartBar", &MeterRecord::StartBar), json::field("Tempo", &MeterRecord::Tempo),
                               json::field("UnitPerBeat", &MeterRecord::UnitPerBeat),
                               json::field("UnitPerBar", &MeterRecord::UnitPerBar),
                               json::field("Numerator", &MeterRecord::Numerator),
                               json::field("Denominator", &MeterRecord::Denominator));
    }
};

}  // namespace

bool readJson(const json::Value& v, Timing& out) {
    TimingRecord r{out.Bar, out.Beat, out.Unit};
    if (!v.isObject() || json::read(v, r)) return false;
    out = Timing(r.Bar, r.Beat, r.Unit);
    return true;
}

bool readJson(const json::Value& v, MusicMeterBySample& out) {
    MeterRecord r;
    if (!v.isObject() || json::read(v, r)) return false;
    int perBeat = 4, perBar = 16;
    // A time signature stands in for the unit counts when they are not given.
    if (r.Numerator && r.Denominator && !r.UnitPerBeat && !r.UnitPerBar)
        MusicMeter::CalcMeterByFraction(*r.Numerator, *r.Denominator, perBeat, perBar);
    out = MusicMeterBySample(r.StartBar, r.UnitPerBeat.value_or(perBeat), r.UnitPerBar.value_or(perBar), r.Tempo);
    return true;
}

namespace {

struct MarkerRecord {
    std::vector<Timing> Timings;
    static constexpr auto fields() { return std::make_tuple(json::field("Timings", &MarkerRecord::Timings)); }
};

struct SectionFadesRecord {
    bool UseFadeOut = false, UseFadeIn = false;
    float FadeOutTime = 0, FadeOutOffset = 0, FadeInTime = 0, FadeInOffset = 0;
    static constexpr auto fields() {
        return std::make_tuple(json::field("UseFadeOut", &SectionFadesRecord::UseFadeOut),
                               json::field("FadeOutTime", &SectionFadesRecord::FadeOutTime),
                               json::field("FadeOutOffset", &SectionFadesRecord::FadeOutOffset),
                               json::field("UseFadeIn", &SectionFadesRecord::UseFadeIn),
                               json::field("FadeInTime", &SectionFadesRecord::FadeInTime),
                               json::field("FadeInOffset", &SectionFadesRecord::FadeInOffset));
    }
    MusicSection::TransitionParams params() const {
        MusicSection::TransitionParams t;
        t.UseFadeOut = UseFadeOut;
        t.FadeOutTime = FadeOutTime;
        t.FadeOutOffset = FadeOutOffset;
        t.UseFadeIn = UseFadeIn;
        t.FadeInTime = FadeInTime;
        t.FadeInOffset = FadeInOffset;
        return t;
    }
};

struct ModeFadesRecord {
    float FadeTime = 1.0f, FadeOffset = 0;
    Music::TimeUnitType TimeUnitType = Music::TimeUnitType::Sec;
    Music::SyncType SyncType = Music::SyncType::Immediate;
    int SyncFactor = 1;
    static constexpr auto fields() {
        return std::make_tuple(json::field("FadeTime", &ModeFadesRecord::FadeTime),
                               json::field("FadeOffset", &ModeFadesRecord::FadeOffset),
                               json::field("TimeUnitType", &ModeFadesRecord::TimeUnitType),
                               json::field("SyncType", &ModeFadesRecord::SyncType),
                               json::field("SyncFactor", &ModeFadesRecord::SyncFactor));
    }
    MusicMode::TransitionParams params() const {
        MusicMode::TransitionParams t;
        t.FadeTime = FadeTime;
        t.FadeOffset = FadeOffset;
        t.TimeUnitType = TimeUnitType;
        t.SyncType = SyncType;
        t.SyncFactor = SyncFactor;
        return t;
    }
};

struct SectionRecord {
    std::string Name = "Section";
    std::vector<std::optional<std::string>> Clips;
    std::vector<MusicMeterBySample> Meters = {MusicMeterBySample(0)};
    Music::SyncType SyncType = Music::SyncType::Bar;
    int SyncFactor = 1;
    std::vector<MarkerRecord> Markers;
    Timing EntryPointTiming, ExitPointTiming, LoopStartTiming, LoopEndTiming;
    SectionFadesRecord Transition;
    MusicSection::AutoTransitionType TransitionType = MusicSection::AutoTransitionType::Loop;
    int TransitionDestinationIndex = 0;
    static constexpr auto fields() {
        return std::make_tuple(
            json::field("Name", &SectionRecord::Name), json::field("Clips", &SectionRecord::Clips),
            json::field("Meters", &SectionRecord::Meters), json::field("SyncType", &SectionRecord::SyncType),
            json::field("SyncFactor", &SectionRecord::SyncFactor), json::field("Markers", &SectionRecord::Markers),
            json::field("EntryPointTiming", &SectionRecord::EntryPointTiming),
            json::field("ExitPointTiming", &SectionRecord::ExitPointTiming),
            json::field("LoopStartTiming", &SectionRecord::LoopStartTiming),
            json::field("LoopEndTiming", &SectionRecord::LoopEndTiming),
            json::field("Transition", &SectionRecord::Transition),
            json::field("TransitionType", &SectionRecord::TransitionType),
            json::field("TransitionDestinationIndex", &SectionRecord::TransitionDestinationIndex));
    }
};

struct ModeRecord {
    std::string Name = "Mode";
    float TotalVolume = 1.0f;
    std::vector<float> LayerVolumes;
    static constexpr auto fields() {
        return std::make_tuple(json::field("Name", &ModeRecord::Name), json::field("TotalVolume", &ModeRecord::TotalVolume),
                               json::field("LayerVolumes", &ModeRecord::LayerVolumes));
    }
};

struct SectionOverrideRecord {
    int FromSectionIndex = -1, ToSectionIndex = -1;
    Music::SyncType SyncType = Music::SyncType::Bar;
    int SyncFactor = 1;
    SectionFadesRecord Transition;
    static constexpr auto fields() {
        return std::make_tuple(json::field("FromSectionIndex", &SectionOverrideRecord::FromSectionIndex),
                               json::field("ToSectionIndex", &SectionOverrideRecord::ToSectionIndex),
                               json::field("SyncType", &SectionOverrideRecord::SyncType),
                               json::field("SyncFactor", &SectionOverrideRecord::SyncFactor),
                               json::field("Transition", &SectionOverrideRecord::Transition));
    }
};

struct ModeOverrideRecord {
    int FromModeIndex = -1, ToModeIndex = -1;
    ModeFadesRecord Transition;
    static constexpr auto fields() {
        return std::make_tuple(json::field("FromModeIndex", &ModeOverrideRecord::FromModeIndex),
                               json::field("ToModeIndex", &ModeOverrideRecord::ToModeIndex),
                               json::field("Transition", &ModeOverrideRecord::Transition));
    }
};

struct PieceRecord {
    float Volume = 1.0f;
    int NumTracks = 1;
    bool PlayOnStart = false;
    std::vector<SectionRecord> Sections;
    std::vector<ModeRecord> Modes = {ModeRecord{}};
    ModeFadesRecord ModeTransitionParam;
    std::vector<SectionOverrideRecord> SectionTransitionOverrides;
    std::vector<ModeOverrideRecord> ModeTransitionOverrides;
    static constexpr auto fields() {
        return std::make_tuple(json::field("Volume", &PieceRecord::Volume), json::field("NumTracks", &PieceRecord::NumTracks),
                               json::field("PlayOnStart", &PieceRecord::PlayOnStart),
                               json::field("Sections", &PieceRecord::Sections), json::field("Modes", &PieceRecord::Modes),
                               json::field("ModeTransitionParam", &PieceRecord::ModeTransitionParam),
                               json::field("SectionTransitionOverrides", &PieceRecord::SectionTransitionOverrides),
                               json::field("ModeTransitionOverrides", &PieceRecord::ModeTransitionOverrides));
    }
};

// Clip paths stay inside the piece's folder.
bool safeRelative(const std::filesystem::path& p) {
    if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return p.string().find('\\') == std::string::npos;
}

}  // namespace

bool readPieceText(std::string_view text, const std::filesystem::path& clipFolder, MusicSectionPlayer& player,
                   std::string& error) {
    PieceRecord piece;
    json::Document doc;
    if (auto err = json::parse(text, doc)) {
        error = "malformed JSON at byte " + std::to_string(err->offset) + ": " + err->message;
        return false;
    }
    if (!doc.root().isObject()) {
        error = "the piece is not a JSON object";
        return false;
    }
    if (auto err = json::read(doc.root(), piece)) {
        error = err->message;
        return false;
    }
    if (piece.Sections.empty()) {
        error = "the piece has no sections";
        return false;
    }

    std::vector<MusicSection> sections;
    for (std::size_t k = 0; k < piece.Sections.size(); ++k) {
        const SectionRecord& r = piece.Sections[k];
        MusicSection s;
        s.Name = r.Name;
        s.Clips.clear();
        for (std::size_t i = 0; i < r.Clips.size(); ++i) {
            if (!r.Clips[i]) {
                s.Clips.emplace_back();
                continue;
            }
            const std::filesystem::path rel(*r.Clips[i]);
            const std::string where = "Sections[" + std::to_string(k) + "].Clips[" + std::to_string(i) + "] ";
            if (!safeRelative(rel)) {
                error = where + "\"" + *r.Clips[i] + "\" is not a path inside the piece's folder";
                return false;
            }
            engine::audio::ClipPtr clip = engine::audio::loadClipFile(clipFolder / rel);
            if (!clip) {
                error = where + "cannot read clip \"" + *r.Clips[i] + "\"";
                return false;
            }
            s.Clips.push_back(std::move(clip));
        }
        if (s.Clips.empty()) s.Clips.emplace_back();
        s.Meters = r.Meters;
        s.SyncType = r.SyncType;
        s.SyncFactor = r.SyncFactor;
        for (const MarkerRecord& m : r.Markers) s.Markers.push_back(MusicSection::MusicMarker{m.Timings});
        s.EntryPointTiming = r.EntryPointTiming;
        s.ExitPointTiming = r.ExitPointTiming;
        s.LoopStartTiming = r.LoopStartTiming;
        s.LoopEndTiming = r.LoopEndTiming;
        s.Transition = r.Transition.params();
        s.TransitionType = r.TransitionType;
        s.TransitionDestinationIndex = r.TransitionDestinationIndex;
        if (s.TransitionType == MusicSection::AutoTransitionType::Transition &&
            (s.TransitionDestinationIndex < 0 ||
             s.TransitionDestinationIndex >= static_cast<int>(piece.Sections.size()))) {
            error = "Sections[" + std::to_string(k) + "].TransitionDestinationIndex " +
                    std::to_string(s.TransitionDestinationIndex) + " names no section";
            return false;
        }
        sections.push_back(std::move(s));
    }

    std::vector<MusicMode> modes;
    for (const ModeRecord& r : piece.Modes) {
        MusicMode m;
        m.Name = r.Name;
        m.TotalVolume = r.TotalVolume;
        m.LayerVolumes = r.LayerVolumes;
        modes.push_back(std::move(m));
    }

    player.Volume = piece.Volume;
    player.NumTracks = piece.NumTracks;
    player.PlayOnStart = piece.PlayOnStart;
    player.Sections = std::move(sections);
    player.Modes = std::move(modes);
    player.ModeTransitionParam = piece.ModeTransitionParam.params();
    player.SectionTransitionOverrides.clear();
    for (const auto& r : piece.SectionTransitionOverrides) {
        MusicSectionPlayer::SectionTransitionOverride o;
        o.FromSectionIndex = r.FromSectionIndex;
        o.ToSectionIndex = r.ToSectionIndex;
        o.SyncType = r.SyncType;
        o.SyncFactor = r.SyncFactor;
        o.Transition = r.Transition.params();
        player.SectionTransitionOverrides.push_back(o);
    }
    player.ModeTransitionOverrides.clear();
    for (const auto& r : piece.ModeTransitionOverrides) {
        MusicSectionPlayer::ModeTransitionOverride o;
        o.FromModeIndex = r.FromModeIndex;
        o.ToModeIndex = r.ToModeIndex;
        o.Transition = r.Transition.params();
        player.ModeTransitionOverrides.push_back(o);
    }
    return true;
}

bool readPieceFile(const std::filesystem::path& file, MusicSectionPlayer& player) {
    std::ifstream in(file, std::ios::binary);
    std::string error;
    if (!in) {
        error = "cannot be opened";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        if (readPieceText(text.str(), file.parent_path(), player, error)) return true;
    }
    engine::log::error("Music piece " + file.string() + ": " + error);
    return false;
}

}  // namespace app
