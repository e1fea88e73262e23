#include "app/music/music_section.h"

#include <cstdio>

#include "engine/core/log.h"

namespace app {

bool MusicSection::metersUsable(std::int32_t sampleRate) const {
    bool usable = true;
    for (std::size_t k = 0; k < Meters.size(); ++k) {
        const MusicMeterBySample& m = Meters[k];
        if (m.UnitPerBeat > 0 && m.UnitPerBar > 0 && m.Tempo > 0 && sampleRate > 0) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "Section %s: meter %zu cannot be used (UnitPerBeat %d, UnitPerBar %d, Tempo %.2f, "
                      "sample rate %d)", Name.c_str(), k, m.UnitPerBeat, m.UnitPerBar, m.Tempo, sampleRate);
        engine::log::warning(buf);
        usable = false;
    }
    return usable;
}

void MusicSection::Validate(std::int32_t sampleRate) {
    isValid_ = false;
    if (Clips.empty() || !Clips[0] || Meters.empty()) return;
    if (!metersUsable(sampleRate)) return;
    if (SyncFactor < 1 && (SyncType == Music::SyncType::Unit || SyncType == Music::SyncType::Beat ||
                           SyncType == Music::SyncType::Bar)) {
        engine::log::warning("Section " + Name + ": SyncFactor " + std::to_string(SyncFactor) +
                             " is below 1 and is taken as 1");
    }

    // The lead-in is measured under the first meter, from its start bar.
    Meters[0].ValidateBySample(sampleRate, 0);
    entryPointSample_ = Meters[0].GetSampleFromTiming(EntryPointTiming);

    // The meters are laid end to end from the entry point on.
    Meters[0].ValidateBySample(sampleRate, entryPointSample_);
    for (std::size_t k = 1; k < Meters.size(); ++k) {
        const MusicMeterBySample& prev = Meters[k - 1];
        const std::int32_t start = prev.StartSamples + prev.SamplesPerBar * (Meters[k].StartBar - prev.StartBar);
        Meters[k].ValidateBySample(sampleRate, start);
    }

    const Timing clipEnd = Meters.back().GetTimingFromSample(Clips[0]->lengthSamples);
    clipEndTiming_ = clipEnd;
    Timing lastBar = clipEnd;
    lastBar.FixToFloor();
    if (ExitPointTiming <= EntryPointTiming || clipEnd < ExitPointTiming) ExitPointTiming = lastBar;
    if (clipEnd < LoopEndTiming) LoopEndTiming = lastBar;
    if (TransitionType == AutoTransitionType::Loop) {
        if (LoopStartTiming >= LoopEndTiming) LoopEndTiming = ExitPointTiming;
        ExitPointTiming = LoopEndTiming;
        loopStartSample_ = GetSampleFromTiming(LoopStartTiming);
        loopEndSample_ = GetSampleFromTiming(LoopEndTiming);
    }
    exitPointSample_ = GetSampleFromTiming(ExitPointTiming);
    isValid_ = true;
}

std::int32_t MusicSection::GetSampleFromTiming(const Timing& timing) const {
    if (timing < Timing(0, 0, 0) || Meters.empty()) return 0;
    std::size_t i = 0;
    while (i + 1 < Meters.size() && !(timing < Timing(Meters[i + 1].StartBar, 0, 0))) ++i;
    return Meters[i].GetSampleFromTiming(timing);
}

const char* toString(MusicSection::AutoTransitionType type) {
    switch (type) {
        case MusicSection::AutoTransitionType::Loop: return "Loop";
        case MusicSection::AutoTransitionType::Transition: return "Transition";
        case MusicSection::AutoTransitionType::End: return "End";
    }
    return "";
}

}  // namespace app
