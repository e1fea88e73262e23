#include "app/music/timing.h"

#include <algorithm>
#include <cstdio>

namespace app {

const Timing Timing::Zero{0, 0, 0};

std::int32_t Timing::GetTotalUnits(const MusicMeter& meter) const {
    return Bar * meter.UnitPerBar + Beat * meter.UnitPerBeat + Unit;
}

void Timing::Fix(const MusicMeter& meter) {
    const std::int32_t total = GetTotalUnits(meter);
    Bar = total / meter.UnitPerBar;
    Beat = (total - Bar * meter.UnitPerBar) / meter.UnitPerBeat;
    Unit = total - Bar * meter.UnitPerBar - Beat * meter.UnitPerBeat;
}

void Timing::FixToCeil() {
    if (Beat > 0 || Unit > 0) {
        Bar += 1;
        Beat = 0;
        Unit = 0;
    }
}

void Timing::LoopBack(std::int32_t loopBar, const MusicMeter& meter) {
    if (loopBar < 1) return;
    Bar += loopBar;
    Fix(meter);
    Bar = Bar % loopBar;
}

void Timing::Increment(const MusicMeter& meter) {
    Unit += 1;
    Fix(meter);
}

void Timing::Decrement(const MusicMeter& meter) {
    Unit -= 1;
    Fix(meter);
}

void Timing::Add(std::int32_t bar, std::int32_t beat, std::int32_t unit, const MusicMeter* meter) {
    Bar += bar;
    Beat += beat;
    Unit += unit;
    if (meter) Fix(*meter);
}

void Timing::Subtract(std::int32_t bar, std::int32_t beat, std::int32_t unit, const MusicMeter* meter) {
    Bar -= bar;
    Beat -= beat;
    Unit -= unit;
    if (meter) Fix(*meter);
}

std::string Timing::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d %d %d", Bar, Beat, Unit);
    return buf;
}

MusicMeter::MusicMeter(std::int32_t startBar, std::int32_t unitPerBeat, std::int32_t unitPerBar, double tempo)
    : StartBar(startBar), Tempo(tempo), UnitPerBeat(unitPerBeat), UnitPerBar(unitPerBar) {
    CalcMeterByUnits(unitPerBeat, unitPerBar, Numerator, Denominator);
}

void MusicMeter::CalcMeterByUnits(std::int32_t unitPerBeat, std::int32_t unitPerBar, std::int32_t& numerator,
                                  std::int32_t& denominator) {
    // Without positive unit counts there is no signature to show.
    if (unitPerBeat <= 0 || unitPerBar <= 0) {
        numerator = 0;
        denominator = 0;
        return;
    }
    if (unitPerBar % unitPerBeat == 0) {
        numerator = unitPerBar / unitPerBeat;
        denominator = unitPerBeat == 2 ? 8 : 4;
        return;
    }
    const std::int32_t g = Euclid(unitPerBar, 4 * unitPerBeat);
    numerator = unitPerBar / g;
    denominator = 4 * unitPerBeat / g;
}

void MusicMeter::CalcMeterByFraction(std::int32_t numerator, std::int32_t denominator, std::int32_t& unitPerBeat,
                                     std::int32_t& unitPerBar) {
    const std::int32_t k = std::max<std::int32_t>(1, denominator / 16);
    unitPerBeat = 4 * k;
    unitPerBar = denominator > 0 ? numerator * ((16 * k) / denominator) : 0;
}

std::int32_t MusicMeter::Euclid(std::int32_t small, std::int32_t big) {
    if (small == 0) return big;
    for (;;) {
        const std::int32_t r = big % small;
        if (r == 0) return small;
        big = small;
        small = r;
    }
}

void MusicMeter::deriveMilliSeconds() {
    StartMSec = StartSec * 1000;
    MSecPerBar = SecPerBar * 1000;
    MSecPerBeat = SecPerBeat * 1000;
    MSecPerUnit = SecPerUnit * 1000;
}

void MusicMeter::Validate(double startSec) {
    StartSec = startSec;
    SecPerBeat = 60 / Tempo;
    SecPerUnit = SecPerBeat / UnitPerBeat;
    SecPerBar = SecPerUnit * UnitPerBar;
    deriveMilliSeconds();
}

float MusicMeter::GetMusicalTime(const Timing& just, float fractionFromJust) const {
    return (static_cast<float>(just.GetTotalUnits(*this)) + fractionFromJust) / static_cast<float>(UnitPerBar);
}

double MusicMeter::GetSecondsFromTiming(const Timing& t) const {
    return StartSec + SecPerBar * (t.Bar - StartBar) + SecPerBeat * t.Beat + SecPerUnit * t.Unit;
}

double MusicMeter::GetMilliSecondsFromTiming(const Timing& t) const {
    return StartMSec + MSecPerBar * (t.Bar - StartBar) + MSecPerBeat * t.Beat + MSecPerUnit * t.Unit;
}

Timing MusicMeter::GetTimingFromSeconds(double sec) const {
    if (StartSec > sec) return Timing(StartBar, 0, 0);
    double d = sec - StartSec;
    const auto bars = static_cast<std::int32_t>(d / SecPerBar);
    d -= SecPerBar * bars;
    const auto beat = static_cast<std::int32_t>(d / SecPerBeat);
    d -= SecPerBeat * beat;
    const auto unit = static_cast<std::int32_t>(d / SecPerUnit);
    return Timing(StartBar + bars, beat, unit);
}

namespace {
// Two decimals, a tie rounded away from zero (printf would round it to even).
std::string fixedTwo(double value) {
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.60f", value < 0 ? -value : value);
    std::string digits(exact);
    const std::size_t dot = digits.find('.');
    if (dot == std::string::npos) return exact;
    const bool up = digits[dot + 3] >= '5';
    std::string kept = digits.substr(0, dot) + digits.substr(dot + 1, 2);
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else kept[i] += 1;
    }
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + out;
}
}  // namespace

std::string MusicMeter::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "(%d/%d, ", Numerator, Denominator);
    return buf + fixedTwo(Tempo) + ")";
}

void MusicMeterBySample::ValidateBySample(std::int32_t sampleRate, std::int32_t startTimeSample) {
    SampleRate = sampleRate;
    StartSamples = startTimeSample;
    SecPerBeat = 60 / Tempo;
    SecPerUnit = SecPerBeat / UnitPerBeat;
    SamplesPerUnit = static_cast<std::int32_t>(SecPerUnit * sampleRate);
    SamplesPerBeat = static_cast<std::int32_t>(SecPerBeat * sampleRate);
    SamplesPerBar = static_cast<std::int32_t>(SecPerUnit * static_cast<std::int32_t>(UnitPerBar * sampleRate));
    StartSec = static_cast<double>(startTimeSample) / sampleRate;
    SecPerBar = SecPerUnit * UnitPerBar;
    deriveMilliSeconds();
}

Timing MusicMeterBySample::GetTimingFromSample(std::int32_t sample) const {
    if (sample < StartSamples) return Timing(StartBar, 0, 0);
    std::int32_t d = sample - StartSamples;
    const std::int32_t bars = d / SamplesPerBar;
    d -= bars * SamplesPerBar;
    const std::int32_t beat = d / SamplesPerBeat;
    const std::int32_t unit = (d - beat * SamplesPerBeat) / SamplesPerUnit;
    return Timing(StartBar + bars, beat, unit);
}

}  // namespace app
