/*
 * Turns the musical points of a section into sample positions of its clip and refuses a section
 * whose numbers cannot be used. Validate clears the valid flag, checks the meters, lays them end
 * to end from the entry point, settles the exit and the loop end, and sets the flag as its last
 * step, so a return on the way leaves the section invalid. MeterAt, MeterAtSample and
 * GetSampleFromTiming read what Validate computed in Meters, so their answers count after it has
 * run; Validate itself uses them once the meters are laid.
 */
#include "app/music/music_section.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"

namespace app {

namespace {
// A loop pass is planned once per pass from the frame loop; a shorter one could not be kept.
constexpr double kMinLoopSeconds = 0.1;

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}
}  // namespace

// Goes through all meters instead of stopping at the first bad one: without why each bad one is
// logged, with why the first is reported and nothing is logged. A NaN tempo fails too, as it is
// not above 0.
bool MusicSection::metersUsable(std::int32_t sampleRate, std::string* why) const {
    bool usable = true;
    for (std::size_t k = 0; k < Meters.size(); ++k) {
        const MusicMeterBySample& m = Meters[k];
        if (m.UnitPerBeat > 0 && m.UnitPerBar > 0 && m.Tempo > 0 && sampleRate > 0) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "Section %s: meter %zu cannot be used (UnitPerBeat %d, UnitPerBar %d, Tempo %.2f, "
                      "sample rate %d)", Name.c_str(), k, m.UnitPerBeat, m.UnitPerBar, m.Tempo, sampleRate);
        if (!why) engine::log::warning(buf);
        if (usable && why) *why = buf;
        usable = false;
    }
    return usable;
}

// ExitPointTiming and LoopEndTiming are overwritten with the settled values after the checks have
// passed; Meters are recomputed on the way, even if a later check then fails.
void MusicSection::Validate(std::int32_t sampleRate, std::string* why) {
    isValid_ = false;
    if (Clips.empty() || !Clips[0] || Meters.empty()) {
        fail(why, Meters.empty() ? "the section has no meter" : "the section has no first clip");
        return;
    }
    if (!metersUsable(sampleRate, why)) return;
    if (SyncFactor < 1 && (SyncType == Music::SyncType::Unit || SyncType == Music::SyncType::Beat ||
                           SyncType == Music::SyncType::Bar)) {
        engine::log::warning("Section " + Name + ": SyncFactor " + std::to_string(SyncFactor) +
                             " is below 1 and is taken as 1");
    }
    // Positions stay in 32 bits; everything on the way is checked in 64.
    auto unusable = [&](const std::string& text) {
        if (!why) engine::log::warning("Section " + Name + ": " + text);
        fail(why, text);
    };
    for (std::size_t k = 0; k < Meters.size(); ++k) {
        MusicMeterBySample probe = Meters[k];
        probe.ValidateBySample(sampleRate, 0);
        const double bar = probe.SecPerUnit * probe.UnitPerBar * sampleRate;
        // With 0.125 s per unit, 16 units per bar and 44100 Hz a bar is 88200 samples. The negated
        // comparison also refuses a NaN.
        if (!probe.HasSampleLengths() || !(bar < INT32_MAX)) {
            unusable("meter " + std::to_string(k) + " has a unit shorter than a sample or a bar longer than 2^31 samples");
            return;
        }
        // MeterAt stops at the first later start bar, so the start bars must rise strictly.
        if (k > 0 && Meters[k].StartBar <= Meters[k - 1].StartBar) {
            unusable("meter " + std::to_string(k) + " does not start after meter " + std::to_string(k - 1));
            return;
        }
    }

    // The lead-in is measured under the first meter, from its start bar.
    Meters[0].ValidateBySample(sampleRate, 0);
    const std::int64_t entry = Meters[0].GetSampleFromTiming64(EntryPointTiming);
    if (entry < 0 || entry > INT32_MAX) {
        unusable("the lead-in " + EntryPointTiming.ToString() + " lies outside the clip's sample range");
        return;
    }

    // The meters are laid end to end from the entry point on.
    Meters[0].ValidateBySample(sampleRate, static_cast<std::int32_t>(entry));
    for (std::size_t k = 1; k < Meters.size(); ++k) {
        const MusicMeterBySample& prev = Meters[k - 1];
        // A meter at sample 88200 with 88200 samples per bar, followed four bars later by the
        // next, puts that one at 88200 + 4 * 88200 = 441000.
        const std::int64_t start =
            prev.StartSamples + std::int64_t{prev.SamplesPerBar} * (std::int64_t{Meters[k].StartBar} - prev.StartBar);
        if (start > INT32_MAX) {
            unusable("meter " + std::to_string(k) + " starts beyond 2^31 samples");
            return;
        }
        Meters[k].ValidateBySample(sampleRate, static_cast<std::int32_t>(start));
    }
    for (const Timing* t : {&ExitPointTiming, &LoopStartTiming, &LoopEndTiming}) {
        const std::int64_t s = MeterAt(*t).GetSampleFromTiming64(*t);
        if (s > INT32_MAX || s < INT32_MIN) {
            unusable("the point " + t->ToString() + " lies beyond 2^31 samples");
            return;
        }
    }
    for (const MusicMarker& marker : Markers)
        for (const Timing& t : marker.Timings)
            if (MeterAt(t).GetSampleFromTiming64(t) > INT32_MAX) {
                unusable("the marker position " + t.ToString() + " lies beyond 2^31 samples");
                return;
            }

    const Timing clipEnd = Meters.back().GetTimingFromSample(Clips[0]->lengthSamples);
    Timing lastBar = clipEnd;
    lastBar.FixToFloor();
    Timing exit = ExitPointTiming, loopEnd = LoopEndTiming;
    // An exit point left at (0, 0, 0) is not after the entry point and so becomes the clip's last
    // bar, as does one past the clip's end.
    if (exit <= EntryPointTiming || clipEnd < exit) exit = lastBar;
    if (clipEnd < loopEnd) loopEnd = lastBar;
    std::int32_t loopStartSample = loopStartSample_, loopEndSample = loopEndSample_;
    if (TransitionType == AutoTransitionType::Loop) {
        // A loop end left unset takes the exit point settled above, so that step has to come
        // first; the exit then follows the loop end, which gives a Loop section a single end.
        if (LoopStartTiming >= loopEnd) loopEnd = exit;
        exit = loopEnd;
        loopStartSample = GetSampleFromTiming(LoopStartTiming);
        loopEndSample = GetSampleFromTiming(loopEnd);
        const std::int64_t length = std::int64_t{loopEndSample} - loopStartSample;
        // At 44100 Hz the least is 4410 samples; a negative length is refused here too.
        if (length < kMinLoopSeconds * sampleRate) {
            unusable("its loop from " + LoopStartTiming.ToString() + " to " + loopEnd.ToString() + " lasts " +
                     std::to_string(length) + " samples, less than 0.1 s");
            return;
        }
    }
    const std::int32_t exitSample = GetSampleFromTiming(exit);
    // Every clip set plays the same passes: each must reach where a pass ends.
    const std::int32_t passEnd = TransitionType == AutoTransitionType::Loop ? loopEndSample : exitSample;
    for (std::size_t v = 0; v < Variations.size(); ++v) {
        const ClipList& clips = Variations[v].Clips;
        if (clips.empty() || !clips[0] || clips[0]->lengthSamples < passEnd) {
            unusable("variation " + std::to_string(v + 1) + " has no first clip that reaches the sample " +
                     std::to_string(passEnd) + " where a pass ends");
            return;
        }
    }

    clipEndTiming_ = clipEnd;
    ExitPointTiming = exit;
    LoopEndTiming = loopEnd;
    loopStartSample_ = loopStartSample;
    loopEndSample_ = loopEndSample;
    exitPointSample_ = exitSample;
    entryPointSample_ = static_cast<std::int32_t>(entry);
    markerSamples_.clear();
    for (std::size_t k = 0; k < Markers.size(); ++k)
        for (const Timing& t : Markers[k].Timings)
            markerSamples_.push_back({GetSampleFromTiming(t), static_cast<std::int32_t>(k), t});
    // Stable, so markers on the same sample keep the order of Markers.
    std::stable_sort(markerSamples_.begin(), markerSamples_.end(),
                     [](const MarkerSample& a, const MarkerSample& b) { return a.sample < b.sample; });
    isValid_ = true;
}

// Meters must not be empty. With start bars 0 and 8, bar 7 falls to the first meter and (8, 0, 0)
// to the second.
const MusicMeterBySample& MusicSection::MeterAt(const Timing& timing) const {
    std::size_t i = 0;
    while (i + 1 < Meters.size() && !(timing < Timing(Meters[i + 1].StartBar, 0, 0))) ++i;
    return Meters[i];
}

// Stops at the first meter that starts later, which relies on StartSamples rising; the pointer
// leads into Meters.
const MusicMeterBySample* MusicSection::MeterAtSample(std::int32_t sample) const {
    const MusicMeterBySample* found = nullptr;
    for (const auto& m : Meters) {
        if (m.StartSamples > sample) break;
        found = &m;
    }
    return found;
}

// Timings before bar 0 count as sample 0; the empty test keeps MeterAt from reading a meter that
// does not exist.
std::int32_t MusicSection::GetSampleFromTiming(const Timing& timing) const {
    if (timing < Timing(0, 0, 0) || Meters.empty()) return 0;
    return MeterAt(timing).GetSampleFromTiming(timing);
}

}  // namespace app
