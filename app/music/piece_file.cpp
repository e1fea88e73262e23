/*
 * Turns the JSON text of a music piece into the settings of a MusicSectionPlayer. The text is
 * parsed, read into plain records, checked against fixed bounds, and its clips are loaded into
 * local objects; the player is assigned only after the last check, so a refused piece leaves it as
 * it was. Check keeps the first fault with the path of its field, and ClipLoader carries the clip
 * cache and the common sample rate through sections, stingers and bridges. The order matters:
 * converting records and loading clips rely on bounds that checkPiece has already enforced.
 */
#include "app/music/piece_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>
#include <type_traits>

#include "app/music/music_section_player.h"
#include "app/music/piece_records.h"
#include "engine/core/log.h"

namespace app {

namespace json = engine::json;
namespace fs = std::filesystem;

namespace {

// ---- bounds -----------------------------------------------------------------------------

// Chosen so that no sample position, length or product of the timing code leaves 32 bits
// at any clip rate the piece may have, and no unit is shorter than a sample.
constexpr int kMaxModes = 64;
constexpr int kMaxMeters = 256;
constexpr int kMaxMarkers = 64;
constexpr int kMaxMarkerTimings = 1024;
constexpr int kMaxOverrides = 1024;
constexpr int kMaxStingers = 64;
constexpr int kMaxBridges = 64;
// With the section's own Clips as set 0, this makes at most 16 clip sets for a section.
constexpr int kMaxVariations = 15;
constexpr double kMinTempo = 1, kMaxTempo = 1000;
constexpr int kMaxUnitPerBeat = 64, kMaxUnitPerBar = 1024, kMaxSignature = 64;
constexpr int kMaxBar = 100000, kMaxBeat = 1024, kMaxUnit = 1024;
constexpr int kMaxSyncFactor = 65536;
constexpr double kMaxVolume = 10, kMaxWeight = 1000;
// Lengths and offsets in seconds use the first limit, those in milliseconds the same limit times
// 1000, and those in other units the second.
constexpr double kMaxSeconds = 3600, kMaxMusicalLength = 10000;
constexpr double kMaxLeadIn = 60;
constexpr int kMinSampleRate = 8000, kMaxSampleRate = 192000;
constexpr std::size_t kMaxNameBytes = 256;
// Limits only what readPieceFile logs; readPieceText hands its caller the full list.
constexpr std::size_t kMaxWarnings = 20;

// As the piece would write it: whole numbers without an exponent.
std::string number(double v) {
    // 64 characters hold either form, a long long or the shortest text of a double, so the
    // result's error code need not be looked at.
    char buf[64];
    // Below 1e15 a whole double converts to long long exactly. Without this branch to_chars picks
    // the shorter spelling, and a bound of 100000 would read 1e+05 in the message.
    const auto r = std::abs(v) < 1e15 && v == std::trunc(v)
                       ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v))
                       : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Builds the field paths shown in messages: "Sections", then index 2, then "Clips" gives
// Sections[2].Clips. Keys of the root object have an empty path and so get no leading dot.
std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string join(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// The first fault found, naming the field.
class Check {
public:
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Later faults are dropped, so the order of the checks decides which one is reported, and a
    // check may run after a failure without harming the message.
    void fail(const std::string& text) {
        if (ok()) error_ = text;
    }
    // The test asks for being inside and negates it, because a NaN fails every comparison: written
    // as v < lo || v > hi it would let a NaN through.
    void range(const std::string& path, double v, double lo, double hi) {
        if (ok() && !(v >= lo && v <= hi)) fail(path + " " + number(v) + " is outside " + number(lo) + " to " + number(hi));
    }
    // Both ends are allowed, so a lower bound of 0 makes the list optional.
    void count(const std::string& path, std::size_t n, std::size_t lo, std::size_t hi) {
        if (ok() && (n < lo || n > hi))
            fail(path + " has " + std::to_string(n) + " entries; " + std::to_string(lo) + " to " + std::to_string(hi) +
                 " are allowed");
    }
    // The limit counts bytes, not characters, so a name in a multi-byte encoding reaches it with
    // fewer letters.
    void name(const std::string& path, const std::string& text, bool required) {
        if (!ok()) return;
        if (required && text.empty()) fail(path + " is required");
        else if (text.size() > kMaxNameBytes) fail(path + " is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    }
    // The three parts are bounded one by one and without regard to the meter: beat 5 passes here
    // even where a bar has four beats.
    void timing(const std::string& path, const TimingRecord& t) {
        range(join(path, "Bar"), t.Bar, 0, kMaxBar);
        range(join(path, "Beat"), t.Beat, 0, kMaxBeat);
        range(join(path, "Unit"), t.Unit, 0, kMaxUnit);
    }
    // Either sign and zero pass; only the size is limited.
    void syncFactor(const std::string& path, int f) { range(path, f, -kMaxSyncFactor, kMaxSyncFactor); }
    // A length (not below 0) or an offset (either sign) in a unit of time.
    void time(const std::string& path, double v, Music::TimeUnitType unit, bool signedValue) {
        // The limit depends on the unit: 3600 for seconds, 3600000 for milliseconds, 10000 for the
        // others. With signedValue it holds on both sides of zero, so -5 passes as an offset and
        // fails as a length.
        const double max = unit == Music::TimeUnitType::Sec    ? kMaxSeconds
                           : unit == Music::TimeUnitType::MSec ? kMaxSeconds * 1000
                                                               : kMaxMusicalLength;
        range(path, v, signedValue ? -max : 0, max);
    }
    void sectionFades(const std::string& path, const SectionFadesRecord& f) {
        time(join(path, "FadeOutTime"), f.FadeOutTime, f.FadeUnit, false);
        time(join(path, "FadeOutOffset"), f.FadeOutOffset, f.FadeUnit, true);
        time(join(path, "FadeInTime"), f.FadeInTime, f.FadeUnit, false);
        time(join(path, "FadeInOffset"), f.FadeInOffset, f.FadeUnit, true);
    }
    void modeFades(const std::string& path, const ModeFadesRecord& f) {
        time(join(path, "FadeTime"), f.FadeTime, f.TimeUnitType, false);
        time(join(path, "FadeOffset"), f.FadeOffset, f.TimeUnitType, true);
        syncFactor(join(path, "SyncFactor"), f.SyncFactor);
    }
    // For a count of 3 the values -1, 0, 1 and 2 pass. The count is cast to int because comparing
    // -1 with an unsigned size would turn it into a huge number and refuse it.
    void index(const std::string& path, int i, std::size_t count, const char* what) {
        if (ok() && (i < -1 || i >= static_cast<int>(count)))
            fail(path + " " + std::to_string(i) + " names no " + what + " (-1 for any)");
    }
    void clips(const std::string& path, const ClipPathList& clips) {
        // Only the first entry has to name a clip. Later entries may be null, which
        // ClipLoader::list keeps as tracks without a clip, but an empty string among them is
        // refused by ClipLoader::load. The bridge length check in readPieceText dereferences the
        // first clip and depends on this rule.
        count(path, clips.size(), 1, MusicSectionPlayer::kMaxTracks);
        if (ok() && (clips.empty() || !clips[0] || clips[0]->empty())) fail(join(path, 0) + " is required");
    }

private:
    std::string error_;
};

// Optional fields are checked only when given. The signature's parts must be at least 1 before
// meterOf computes unit counts from them; the counts that come out are checked separately in
// readPieceText.
void checkMeter(Check& c, const std::string& path, const MeterRecord& m) {
    c.range(join(path, "StartBar"), m.StartBar, 0, kMaxBar);
    c.range(join(path, "Tempo"), m.Tempo, kMinTempo, kMaxTempo);
    if (m.UnitPerBeat) c.range(join(path, "UnitPerBeat"), *m.UnitPerBeat, 1, kMaxUnitPerBeat);
    if (m.UnitPerBar) c.range(join(path, "UnitPerBar"), *m.UnitPerBar, 1, kMaxUnitPerBar);
    if (m.Numerator) c.range(join(path, "Numerator"), *m.Numerator, 1, kMaxSignature);
    if (m.Denominator) c.range(join(path, "Denominator"), *m.Denominator, 1, kMaxSignature);
}

// Works on the records alone and touches no clip file, so a badly formed piece is refused before
// anything is loaded. Besides ranges it checks what refers to something else: the order of meters,
// section and mode indices, and bridge names. The loops stop at the first fault.
void checkPiece(Check& c, const PieceRecord& p) {
    c.range("NumTracks", p.NumTracks, 1, MusicSectionPlayer::kMaxTracks);
    c.range("Volume", p.Volume, 0, kMaxVolume);
    // The upper bound is the largest 32-bit unsigned value, so the cast to std::uint32_t in
    // readPieceText cannot wrap.
    c.range("RandomSeed", static_cast<double>(p.RandomSeed), 0, 4294967295.0);
    c.range("StingerVoices", p.StingerVoices, 1, MusicSectionPlayer::kMaxStingerVoices);
    // Comes before the count so that an empty piece gets the plainer message; the count then finds
    // a fault already recorded and adds nothing.
    if (c.ok() && p.Sections.empty()) c.fail("the piece has no sections");
    c.count("Sections", p.Sections.size(), 1, MusicSectionPlayer::kMaxSections);
    c.count("Modes", p.Modes.size(), 0, kMaxModes);
    c.count("SectionTransitionOverrides", p.SectionTransitionOverrides.size(), 0, kMaxOverrides);
    c.count("ModeTransitionOverrides", p.ModeTransitionOverrides.size(), 0, kMaxOverrides);
    c.count("Stingers", p.Stingers.size(), 0, kMaxStingers);
    c.count("Bridges", p.Bridges.size(), 0, kMaxBridges);

    for (std::size_t k = 0; k < p.Sections.size() && c.ok(); ++k) {
        const SectionRecord& s = p.Sections[k];
        const std::string at = join("Sections", k);
        c.name(join(at, "Name"), s.Name, false);
        c.clips(join(at, "Clips"), s.Clips);
        c.count(join(at, "Meters"), s.Meters.size(), 1, kMaxMeters);
        for (std::size_t m = 0; m < s.Meters.size() && c.ok(); ++m) {
            const std::string mp = join(join(at, "Meters"), m);
            checkMeter(c, mp, s.Meters[m]);
            // Equal bars are refused as well as falling ones: starts of 0, 8 and 8 fail at the
            // third meter. The bar before is read only from the second meter on, hence m > 0.
            if (c.ok() && m > 0 && s.Meters[m].StartBar <= s.Meters[m - 1].StartBar)
                c.fail(join(mp, "StartBar") + " " + std::to_string(s.Meters[m].StartBar) + " is not after " +
                       join(join(join(at, "Meters"), m - 1), "StartBar") + " " + std::to_string(s.Meters[m - 1].StartBar) +
                       ": meters go in increasing StartBar");
        }
        c.syncFactor(join(at, "SyncFactor"), s.SyncFactor);
        c.count(join(at, "Markers"), s.Markers.size(), 0, kMaxMarkers);
        for (std::size_t m = 0; m < s.Markers.size() && c.ok(); ++m) {
            const std::string mp = join(join(join(at, "Markers"), m), "Timings");
            c.count(mp, s.Markers[m].Timings.size(), 0, kMaxMarkerTimings);
            for (std::size_t t = 0; t < s.Markers[m].Timings.size(); ++t) c.timing(join(mp, t), s.Markers[m].Timings[t]);
        }
        // Only the size of the numbers is judged here. What the points come to in samples depends
        // on the clip rate and waits for Validate, after the clips are loaded.
        c.timing(join(at, "EntryPointTiming"), s.EntryPointTiming);
        c.timing(join(at, "ExitPointTiming"), s.ExitPointTiming);
        c.timing(join(at, "LoopStartTiming"), s.LoopStartTiming);
        c.timing(join(at, "LoopEndTiming"), s.LoopEndTiming);
        c.sectionFades(join(at, "Transition"), s.Transition);
        // The destination counts only for the Transition type; with another type a stray index is
        // accepted. Unlike in the overrides, -1 does not mean any here: the index must name a
        // section of this piece.
        if (c.ok() && s.TransitionType == MusicSection::AutoTransitionType::Transition &&
            (s.TransitionDestinationIndex < 0 || s.TransitionDestinationIndex >= static_cast<int>(p.Sections.size())))
            c.fail(join(at, "TransitionDestinationIndex") + " " + std::to_string(s.TransitionDestinationIndex) +
                   " names no section");
        c.count(join(at, "Variations"), s.Variations.size(), 0, kMaxVariations);
        for (std::size_t v = 0; v < s.Variations.size() && c.ok(); ++v) {
            const std::string vp = join(join(at, "Variations"), v);
            c.clips(join(vp, "Clips"), s.Variations[v].Clips);
            // A weight of 0 passes.
            c.range(join(vp, "Weight"), s.Variations[v].Weight, 0, kMaxWeight);
        }
    }
    for (std::size_t k = 0; k < p.Modes.size() && c.ok(); ++k) {
        const ModeRecord& m = p.Modes[k];
        const std::string at = join("Modes", k);
        c.name(join(at, "Name"), m.Name, false);
        c.range(join(at, "TotalVolume"), m.TotalVolume, 0, kMaxVolume);
        c.count(join(at, "LayerVolumes"), m.LayerVolumes.size(), 0, MusicSectionPlayer::kMaxTracks);
        for (std::size_t i = 0; i < m.LayerVolumes.size(); ++i)
            c.range(join(join(at, "LayerVolumes"), i), m.LayerVolumes[i], 0, kMaxVolume);
    }
    c.modeFades("ModeTransitionParam", p.ModeTransitionParam);
    // A piece without modes still accepts index 0 besides -1 in its mode overrides, as if it had a
    // single mode.
    const std::size_t modes = p.Modes.empty() ? 1 : p.Modes.size();
    for (std::size_t k = 0; k < p.ModeTransitionOverrides.size() && c.ok(); ++k) {
        const ModeOverrideRecord& o = p.ModeTransitionOverrides[k];
        const std::string at = join("ModeTransitionOverrides", k);
        c.index(join(at, "FromModeIndex"), o.FromModeIndex, modes, "mode");
        c.index(join(at, "ToModeIndex"), o.ToModeIndex, modes, "mode");
        c.modeFades(join(at, "Transition"), o.Transition);
    }
    for (std::size_t k = 0; k < p.SectionTransitionOverrides.size() && c.ok(); ++k) {
        const SectionOverrideRecord& o = p.SectionTransitionOverrides[k];
        const std::string at = join("SectionTransitionOverrides", k);
        c.index(join(at, "FromSectionIndex"), o.FromSectionIndex, p.Sections.size(), "section");
        c.index(join(at, "ToSectionIndex"), o.ToSectionIndex, p.Sections.size(), "section");
        c.syncFactor(join(at, "SyncFactor"), o.SyncFactor);
        c.sectionFades(join(at, "Transition"), o.Transition);
        // An empty Bridge means the change has none. A given name must match a bridge exactly,
        // letter case included; readPieceText later turns it into an index and relies on a match
        // existing.
        if (c.ok() && !o.Bridge.empty()) {
            bool found = false;
            for (const BridgeRecord& b : p.Bridges) found = found || b.Name == o.Bridge;
            if (!found) c.fail(join(at, "Bridge") + " \"" + o.Bridge + "\" names no bridge");
        }
    }
    for (std::size_t k = 0; k < p.Stingers.size() && c.ok(); ++k) {
        const StingerRecord& s = p.Stingers[k];
        const std::string at = join("Stingers", k);
        c.name(join(at, "Name"), s.Name, true);
        c.name(join(at, "Clip"), s.Clip, true);
        c.range(join(at, "Volume"), s.Volume, 0, kMaxVolume);
        c.syncFactor(join(at, "SyncFactor"), s.SyncFactor);
        c.range(join(at, "LeadIn"), s.LeadIn, 0, kMaxLeadIn);
    }
    for (std::size_t k = 0; k < p.Bridges.size() && c.ok(); ++k) {
        const BridgeRecord& b = p.Bridges[k];
        const std::string at = join("Bridges", k);
        // The name is required because section overrides refer to bridges by name, not by index.
        c.name(join(at, "Name"), b.Name, true);
        c.clips(join(at, "Clips"), b.Clips);
        c.time(join(at, "Length"), b.Length, b.LengthUnit, false);
    }
}

// ---- keys the piece format does not have --------------------------------------------------

template <class T>
void unknownKeys(const json::Value& v, const std::string& path, std::vector<std::string>& out);

// Peels the static type T alongside the JSON value: an optional gives way to its inner type, a
// list is walked item by item, and a record goes to unknownKeys, which calls back here for its
// fields. Plain values end the descent. A value of another kind than T expects is passed over
// silently, since this walk looks only for keys.
template <class T>
void walk(const json::Value& v, const std::string& path, std::vector<std::string>& out) {
    if constexpr (json::IsOptional<T>::value) {
        walk<typename T::value_type>(v, path, out);
    } else if constexpr (json::IsVector<T>::value) {
        if (!v.isArray()) return;
        std::size_t i = 0;
        for (json::Value item : v.items()) walk<typename T::value_type>(item, join(path, i++), out);
    } else if constexpr (json::Record<T>) {
        if (v.isObject()) unknownKeys<T>(v, path, out);
    }
}

// Compares each member's key with the field names of T and descends only into known ones. An
// unknown object therefore gives one warning, whatever it contains, and the depth of the recursion
// follows the nesting of the record types, not that of the text.
template <class T>
void unknownKeys(const json::Value& v, const std::string& path, std::vector<std::string>& out) {
    for (const json::Member m : v.members()) {
        bool known = false;
        json::forEachFieldType<T>([&](std::string_view key, auto type) {
            // The visit over the fields is not broken off at a match, so `known` makes the
            // remaining calls return at once.
            if (known || key != m.key) return;
            known = true;
            walk<typename decltype(type)::type>(m.value, join(path, m.key), out);
        });
        if (!known) out.push_back("unknown key \"" + join(path, m.key) + "\" is ignored");
    }
}

// ---- clips --------------------------------------------------------------------------------

// Clip paths are relative and stay inside the piece's folder, also through symbolic links.
bool safeRelative(const fs::path& p) {
    // Judges the spelling alone, before the file system is asked. A root name is tested separately
    // because a Windows path such as C:x has one without being absolute.
    if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
    // Any ".." part is refused, even where the path would come back into the folder, as in
    // a/../b.wav.
    for (const auto& part : p)
        if (part == "..") return false;
    // A backslash separates folders on Windows but is an ordinary character elsewhere; refusing it
    // keeps a piece's paths the same on both.
    return p.string().find('\\') == std::string::npos;
}

// Both paths must already be canonical, as the comparison is purely textual. Relative to /p/a, the
// file /p/a/x.wav gives x.wav and /p/ab/x.wav gives ../ab/x.wav; comparing string prefixes would
// have taken the second for inside. An empty result means that no relative path exists.
bool inside(const fs::path& resolved, const fs::path& folder) {
    const fs::path rel = resolved.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Made once for each piece, so that all its clip lists share one cache and one sample rate.
class ClipLoader {
public:
    // A piece file named without a folder has an empty parent path, which fs::canonical cannot
    // resolve, so it becomes the current folder. A folder that cannot be resolved is kept as an
    // empty path and reported by the first load.
    ClipLoader(const fs::path& folder, engine::audio::ClipLoading how)
        : folder_(folder.empty() ? fs::path(".") : folder), how_(how) {
        std::error_code ec;
        resolvedFolder_ = fs::canonical(folder_, ec);
        if (ec) resolvedFolder_.clear();
    }

    // Runs from cheap to costly: the spelling, the resolved place, the cache, the kind and size of
    // the file, then the loading and the rate. `where` is the field path that opens each message.
    engine::Result<engine::audio::ClipPtr> load(const std::string& where, const std::string& name) {
        const fs::path rel(name);
        const std::string quoted = "\"" + name + "\"";
        if (!safeRelative(rel)) return engine::Error(where + " " + quoted + " is not a path inside the piece's folder");
        std::error_code ec;
        // fs::canonical follows symbolic links and needs an existing file, so a path that leads
        // nowhere ends here as unreadable.
        const fs::path resolved = fs::canonical(folder_ / rel, ec);
        if (ec || resolvedFolder_.empty()) return engine::Error(where + " cannot read clip " + quoted);
        if (!inside(resolved, resolvedFolder_))
            return engine::Error(where + " " + quoted + " leads outside the piece's folder (to " + resolved.string() +
                                 ")");
        // The key is the resolved path, so two spellings or links to one file share a clip. A hit
        // skips the checks below because a clip is stored only after passing them.
        if (auto it = cache_.find(resolved.string()); it != cache_.end()) return it->second;
        // Must come before the loading: opening a pipe, for one, can block until something writes
        // to it.
        const fs::file_status st = fs::status(resolved, ec);
        if (ec || !fs::is_regular_file(st))
            return engine::Error(where + " " + quoted + " is not a regular file (a folder, a device or a pipe)");
        const std::uintmax_t size = fs::file_size(resolved, ec);
        if (ec || size > kMaxClipFileBytes)
            return engine::Error(where + " " + quoted + " is larger than " + std::to_string(kMaxClipFileBytes >> 20) +
                                 " MiB");
        engine::audio::ClipPtr clip = engine::audio::loadClipFile(resolved, how_);
        if (!clip) return engine::Error(where + " cannot read clip " + quoted);
        if (clip->sampleRate < kMinSampleRate || clip->sampleRate > kMaxSampleRate)
            return engine::Error(where + " " + quoted + " is at " + std::to_string(clip->sampleRate) + " Hz; " +
                                 std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) +
                                 " Hz are played");
        // Every clip is counted in samples at the piece's rate: one rate for all of them.
        if (!rate_) {
            // A rate_ of 0 means that no clip has been accepted yet; the range check above keeps 0
            // from being a real rate. first_ is kept so that a later mismatch can name both clips.
            rate_ = clip->sampleRate;
            first_ = where + " " + quoted;
        } else if (clip->sampleRate != rate_)
            return engine::Error(where + " " + quoted + " is at " + std::to_string(clip->sampleRate) + " Hz but " +
                                 first_ + " is at " + std::to_string(rate_) +
                                 " Hz: the clips of a piece share one sample rate");
        cache_.emplace(resolved.string(), clip);
        return clip;
    }

    // A null name becomes an empty pointer instead of being skipped, so entry i of the result
    // still belongs to entry i of the list. On an error `out` is left partly filled, and the
    // callers drop the object that holds it.
    engine::Status list(const std::string& where, const ClipPathList& names, ClipList& out) {
        out.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!names[i]) {
                out.emplace_back();
                continue;
            }
            engine::Result<engine::audio::ClipPtr> clip = load(join(where, i), *names[i]);
            if (!clip.ok()) return clip.error();
            out.push_back(std::move(clip).value());
        }
        return {};
    }

    // 0 until a clip has loaded. It is set once the sections are built, since every section must
    // name a first clip.
    std::int32_t rate() const { return rate_; }

private:
    fs::path folder_;
    engine::audio::ClipLoading how_;
    fs::path resolvedFolder_;
    std::map<std::string, engine::audio::ClipPtr> cache_;
    std::int32_t rate_ = 0;
    std::string first_;
};

// ---- records into the player's objects ----------------------------------------------------

Timing timingOf(const TimingRecord& r) { return Timing(r.Bar, r.Beat, r.Unit); }

// The signature is used only when both its parts are given and neither unit count is. One count
// alone sets the signature aside and leaves the other at its default: UnitPerBeat 3 by itself
// gives 3 and 16.
MusicMeterBySample meterOf(const MeterRecord& r) {
    int perBeat = 4, perBar = 16;
    // A time signature stands in for the unit counts when they are not given.
    if (r.Numerator && r.Denominator && !r.UnitPerBeat && !r.UnitPerBar)
        MusicMeter::CalcMeterByFraction(*r.Numerator, *r.Denominator, perBeat, perBar);
    return MusicMeterBySample(r.StartBar, r.UnitPerBeat.value_or(perBeat), r.UnitPerBar.value_or(perBar), r.Tempo);
}

// Times and offsets stay in FadeUnit; turning them into samples takes a meter, which the player
// has only when it plans a change.
MusicSection::TransitionParams sectionFadesOf(const SectionFadesRecord& r) {
    MusicSection::TransitionParams t;
    t.UseFadeOut = r.UseFadeOut;
    t.FadeOutTime = r.FadeOutTime;
    t.FadeOutOffset = r.FadeOutOffset;
    t.UseFadeIn = r.UseFadeIn;
    t.FadeInTime = r.FadeInTime;
    t.FadeInOffset = r.FadeInOffset;
    t.FadeUnit = r.FadeUnit;
    t.FadeCurve = r.FadeCurve;
    return t;
}

MusicMode::TransitionParams modeFadesOf(const ModeFadesRecord& r) {
    MusicMode::TransitionParams t;
    t.FadeTime = r.FadeTime;
    t.FadeOffset = r.FadeOffset;
    t.TimeUnitType = r.TimeUnitType;
    t.SyncType = r.SyncType;
    t.SyncFactor = r.SyncFactor;
    t.FadeCurve = r.FadeCurve;
    return t;
}

}  // namespace

// An empty clipFolder stands for the current folder. `warnings` may be null; otherwise entries are
// appended, and those found before a failure stay in it.
engine::Status readPieceText(std::string_view text, const fs::path& clipFolder, MusicSectionPlayer& player,
                             std::vector<std::string>* warnings) {
    PieceRecord piece;
    json::Document doc;
    if (const engine::Status parsed = json::parse(text, doc); !parsed.ok())
        return engine::Error("malformed JSON at byte " + std::to_string(parsed.error().offset) + ": " +
                             parsed.message());
    if (!doc.root().isObject()) return engine::Error("the piece is not a JSON object");
    // Looks at the parsed document, because the records have no place for keys they do not know.
    // It runs before the reading so that a misspelt key is reported even when the reading then
    // fails.
    if (warnings) unknownKeys<PieceRecord>(doc.root(), "", *warnings);
    if (const engine::Status read = json::read(doc.root(), piece); !read.ok()) return read;
    Check check;
    checkPiece(check, piece);
    // The meters a signature stands in for must have usable unit counts too.
    for (std::size_t k = 0; k < piece.Sections.size() && check.ok(); ++k)
        for (std::size_t m = 0; m < piece.Sections[k].Meters.size() && check.ok(); ++m) {
            // The same function builds the section's meters further down, so the counts checked
            // here are the ones used. It runs only while the check is clear, when the signature's
            // parts are known to be in range.
            const MusicMeterBySample meter = meterOf(piece.Sections[k].Meters[m]);
            const std::string at = join(join(join("Sections", k), "Meters"), m);
            check.range(join(at, "UnitPerBeat"), meter.UnitPerBeat, 1, kMaxUnitPerBeat);
            check.range(join(at, "UnitPerBar"), meter.UnitPerBar, 1, kMaxUnitPerBar);
        }
    if (!check.ok()) return engine::Error(check.error());

    ClipLoader clips(clipFolder, piece.ClipLoading);
    std::vector<MusicSection> sections;
    for (std::size_t k = 0; k < piece.Sections.size(); ++k) {
        const SectionRecord& r = piece.Sections[k];
        const std::string at = join("Sections", k);
        MusicSection s;
        s.Name = r.Name;
        if (engine::Status listed = clips.list(join(at, "Clips"), r.Clips, s.Clips); !listed.ok()) return listed;
        // The surplus clips have been loaded all the same and had to pass the loader's checks.
        if (warnings && static_cast<int>(s.Clips.size()) > piece.NumTracks)
            warnings->push_back(join(at, "Clips") + " has " + std::to_string(s.Clips.size()) + " clips for " +
                                std::to_string(piece.NumTracks) + " tracks: the last are not played");
        s.Meters.clear();
        for (const MeterRecord& m : r.Meters) s.Meters.push_back(meterOf(m));
        s.SyncType = r.SyncType;
        s.SyncFactor = r.SyncFactor;
        for (const MarkerRecord& m : r.Markers) {
            MusicSection::MusicMarker marker;
            for (const TimingRecord& t : m.Timings) marker.Timings.push_back(timingOf(t));
            s.Markers.push_back(std::move(marker));
        }
        s.EntryPointTiming = timingOf(r.EntryPointTiming);
        s.ExitPointTiming = timingOf(r.ExitPointTiming);
        s.LoopStartTiming = timingOf(r.LoopStartTiming);
        s.LoopEndTiming = timingOf(r.LoopEndTiming);
        s.Transition = sectionFadesOf(r.Transition);
        s.TransitionType = r.TransitionType;
        s.TransitionDestinationIndex = r.TransitionDestinationIndex;
        for (std::size_t v = 0; v < r.Variations.size(); ++v) {
            MusicSection::Variation variation;
            variation.Weight = r.Variations[v].Weight;
            if (engine::Status listed =
                    clips.list(join(join(join(at, "Variations"), v), "Clips"), r.Variations[v].Clips, variation.Clips);
                !listed.ok())
                return listed;
            s.Variations.push_back(std::move(variation));
        }
        s.VariationOrder = r.VariationOrder;
        sections.push_back(std::move(s));
    }
    std::vector<MusicStinger> stingers;
    for (std::size_t k = 0; k < piece.Stingers.size(); ++k) {
        const StingerRecord& r = piece.Stingers[k];
        MusicStinger st;
        st.Name = r.Name;
        engine::Result<engine::audio::ClipPtr> clip = clips.load(join(join("Stingers", k), "Clip"), r.Clip);
        if (!clip.ok()) return clip.error();
        st.Clip = std::move(clip).value();
        st.Volume = r.Volume;
        st.SyncType = r.SyncType;
        st.SyncFactor = r.SyncFactor;
        st.LeadIn = r.LeadIn;
        stingers.push_back(std::move(st));
    }
    std::vector<MusicBridge> bridges;
    for (std::size_t k = 0; k < piece.Bridges.size(); ++k) {
        const BridgeRecord& r = piece.Bridges[k];
        MusicBridge b;
        b.Name = r.Name;
        if (engine::Status listed = clips.list(join(join("Bridges", k), "Clips"), r.Clips, b.Clips); !listed.ok())
            return listed;
        b.Length = r.Length;
        b.LengthUnit = r.LengthUnit;
        // Only a length in clock time can be compared with the clip here. One in musical units
        // depends on the meter where the bridge is played, so it counts as 0 and passes.
        const double seconds = b.LengthUnit == Music::TimeUnitType::Sec    ? b.Length
                               : b.LengthUnit == Music::TimeUnitType::MSec ? b.Length / 1000
                                                                           : 0;
        // With clips at 48000 Hz, 2.5 seconds come to 120000 samples, and a shorter first clip is
        // refused. The other clips of the bridge are not measured.
        if (seconds * clips.rate() > b.Clips[0]->lengthSamples)
            return engine::Error(join(join("Bridges", k), "Length") + " " + number(b.Length) +
                                 " is longer than its first clip");
        bridges.push_back(std::move(b));
    }

    // What the sections' points come to in samples: everything must fit and every loop last.
    for (std::size_t k = 0; k < sections.size(); ++k) {
        std::string why;
        sections[k].Validate(clips.rate(), &why);
        if (!sections[k].IsValid()) return engine::Error(join("Sections", k) + " (" + sections[k].Name + "): " + why);
    }

    // May stay empty, in which case it replaces the one mode a new player starts with.
    std::vector<MusicMode> modes;
    for (const ModeRecord& r : piece.Modes) {
        MusicMode m;
        m.Name = r.Name;
        m.TotalVolume = r.TotalVolume;
        m.LayerVolumes = r.LayerVolumes;
        modes.push_back(std::move(m));
    }

    // No error is returned from here on, so the player never holds half a piece. OutputMixerGroup
    // and PieceFile do not come from the piece and keep their values.
    player.Volume = piece.Volume;
    player.NumTracks = piece.NumTracks;
    player.PlayOnStart = piece.PlayOnStart;
    player.RandomSeed = static_cast<std::uint32_t>(piece.RandomSeed);
    player.StingerVoices = piece.StingerVoices;
    player.Sections = std::move(sections);
    player.Modes = std::move(modes);
    player.ModeTransitionParam = modeFadesOf(piece.ModeTransitionParam);
    // Cleared first because the entries are appended: reading a piece again must not add to the
    // overrides of the last one.
    player.SectionTransitionOverrides.clear();
    for (const auto& r : piece.SectionTransitionOverrides) {
        MusicSectionPlayer::SectionTransitionOverride o;
        o.FromSectionIndex = r.FromSectionIndex;
        o.ToSectionIndex = r.ToSectionIndex;
        o.SyncType = r.SyncType;
        o.SyncFactor = r.SyncFactor;
        o.Transition = sectionFadesOf(r.Transition);
        // The index found among the records also holds for player.Bridges, which is built in the
        // same order. The first of several bridges with one name wins, and without a name
        // BridgeIndex keeps its -1.
        for (std::size_t b = 0; b < piece.Bridges.size(); ++b)
            if (!r.Bridge.empty() && piece.Bridges[b].Name == r.Bridge) {
                o.BridgeIndex = static_cast<std::int32_t>(b);
                break;
            }
        o.Entry = r.Entry;
        player.SectionTransitionOverrides.push_back(o);
    }
    player.ModeTransitionOverrides.clear();
    for (const auto& r : piece.ModeTransitionOverrides) {
        MusicSectionPlayer::ModeTransitionOverride o;
        o.FromModeIndex = r.FromModeIndex;
        o.ToModeIndex = r.ToModeIndex;
        o.Transition = modeFadesOf(r.Transition);
        player.ModeTransitionOverrides.push_back(o);
    }
    player.Stingers = std::move(stingers);
    player.Bridges = std::move(bridges);
    return {};
}

// Answers true only when the piece was applied; otherwise exactly one error is logged and the
// player is unchanged. The chain of conditions tests the file's kind and size before opening it,
// and `size` stays in scope for the branches after it.
bool readPieceFile(const fs::path& file, MusicSectionPlayer& player) {
    std::string error;
    std::vector<std::string> warnings;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) {
        error = "cannot be opened";
    } else if (!fs::is_regular_file(st)) {
        error = "is not a regular file";
    } else if (const std::uintmax_t size = fs::file_size(file, ec); ec || size > kMaxPieceFileBytes) {
        error = "is larger than " + std::to_string(kMaxPieceFileBytes >> 10) + " KiB";
    } else if (std::ifstream in(file, std::ios::binary); !in) {
        error = "cannot be opened";
    } else {
        std::string text(static_cast<std::size_t>(size), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cuts the text to what was really read, in case the file became shorter after its size
        // was taken; otherwise the zero bytes it was filled with would go to the parser.
        text.resize(static_cast<std::size_t>(in.gcount()));
        // Clip paths are resolved against the folder of the piece file, not the current folder.
        const engine::Status read = readPieceText(text, file.parent_path(), player, &warnings);
        const std::string name = "Music piece " + file.string() + ": ";
        // Logged before the result is looked at, so a refused piece shows its warnings too. With
        // 25 of them, 20 are written out and one more line counts the other 5.
        for (std::size_t i = 0; i < warnings.size() && i < kMaxWarnings; ++i) engine::log::warning(name + warnings[i]);
        if (warnings.size() > kMaxWarnings)
            engine::log::warning(name + std::to_string(warnings.size() - kMaxWarnings) + " more warnings");
        if (read.ok()) return true;
        error = read.message();
    }
    engine::log::error("Music piece " + file.string() + ": " + error);
    return false;
}

}  // namespace app
