/*
 * Converts between musical positions, seconds and audio samples, and does the arithmetic on
 * positions. A Timing means little without a meter, whose unit counts decide how units carry into
 * beats and bars. A meter must first go through Validate or ValidateBySample, which derive the
 * lengths that the conversions multiply and divide by. Integer sums are formed in 64 bits and
 * clamped to 32 when stored, so extreme values stick at the ends instead of wrapping.
 */
#include "app/music/timing.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace app {

const Timing Timing::Zero{0, 0, 0};

namespace {
std::int64_t totalUnits(const Timing& t, const MusicMeter& meter) {
    return std::int64_t{t.Bar} * meter.UnitPerBar + std::int64_t{t.Beat} * meter.UnitPerBeat + t.Unit;
}
}  // namespace

std::int32_t Timing::GetTotalUnits(const MusicMeter& meter) const { return saturate32(totalUnits(*this, meter)); }

// Flattens the position to units and splits it again. With 16 units per bar and 4 per beat, 0 5 6
// is 26 units and becomes 1 2 2. Division truncates toward zero, so a negative total leaves
// negative parts: Zero after Decrement is 0 0 -1.
void Timing::Fix(const MusicMeter& meter) {
    if (meter.UnitPerBar <= 0 || meter.UnitPerBeat <= 0) return;  // no grid to normalise on
    const std::int64_t total = totalUnits(*this, meter);
    const std::int64_t bar = total / meter.UnitPerBar;
    const std::int64_t beat = (total - bar * meter.UnitPerBar) / meter.UnitPerBeat;
    Bar = saturate32(bar);
    Beat = saturate32(beat);
    Unit = saturate32(total - bar * meter.UnitPerBar - beat * meter.UnitPerBeat);
}

// Rounds up to a bar line; 2 1 0 becomes 3 0 0, while 2 0 0 stays. Without a meter nothing is
// carried, so the position should already be normalised.
void Timing::FixToCeil() {
    if (Beat > 0 || Unit > 0) {
        Bar += 1;
        Beat = 0;
        Unit = 0;
    }
}

// One whole loop is added before normalising, so a position just before zero wraps to the loop's
// end. With loopBar 4 and 16 units per bar, 0 0 -1 becomes 4 0 -1, then 3 3 3. A loop shorter than
// one bar changes nothing.
void Timing::LoopBack(std::int32_t loopBar, const MusicMeter& meter) {
    if (loopBar < 1) return;
    Bar = saturate32(std::int64_t{Bar} + loopBar);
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

// Each part is summed and clamped on its own; without a meter nothing carries, and Beat or Unit
// may exceed its usual range.
void Timing::Add(std::int32_t bar, std::int32_t beat, std::int32_t unit, const MusicMeter* meter) {
    Bar = saturate32(std::int64_t{Bar} + bar);
    Beat = saturate32(std::int64_t{Beat} + beat);
    Unit = saturate32(std::int64_t{Unit} + unit);
    if (meter) Fix(*meter);
}

void Timing::Subtract(std::int32_t bar, std::int32_t beat, std::int32_t unit, const MusicMeter* meter) {
    Bar = saturate32(std::int64_t{Bar} - bar);
    Beat = saturate32(std::int64_t{Beat} - beat);
    Unit = saturate32(std::int64_t{Unit} - unit);
    if (meter) Fix(*meter);
}

std::string Timing::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d %d %d", Bar, Beat, Unit);
    return buf;
}

// Only the signature is derived here. The lengths in seconds stay 0 until validation, and until
// then GetTimingFromSeconds answers the start bar.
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
    // A bar of whole beats counts those beats: 12 units at 4 per beat give 3/4, at 2 per beat 6/8.
    if (unitPerBar % unitPerBeat == 0) {
        numerator = unitPerBar / unitPerBeat;
        denominator = unitPerBeat == 2 ? 8 : 4;
        return;
    }
    // Otherwise the bar is reduced as a fraction of four beats. For 14 units at 4 per beat, the
    // greatest common divisor of 14 and 16 is 2, which gives 7/8.
    const std::int64_t quarter = std::int64_t{4} * unitPerBeat;
    std::int64_t small = unitPerBar, big = quarter;
    while (big % small != 0) big = std::exchange(small, big % small);
    numerator = saturate32(unitPerBar / small);
    denominator = saturate32(quarter / small);
}

void MusicMeter::CalcMeterByFraction(std::int32_t numerator, std::int32_t denominator, std::int32_t& unitPerBeat,
                                     std::int32_t& unitPerBar) {
    // The grid has 16 units to a whole note and grows finer for denominators from 32 on, so that
    // one note is at least one unit. 6/8 gives 4 and 12; 6/32 has k = 2 and gives 8 and 6.
    const std::int64_t k = std::max<std::int32_t>(1, denominator / 16);
    unitPerBeat = saturate32(4 * k);
    unitPerBar = denominator > 0 ? saturate32(std::int64_t{numerator} * ((16 * k) / denominator)) : 0;
}

std::int32_t MusicMeter::Euclid(std::int32_t small, std::int32_t big) {
    if (small == 0 || small == -1) return small == 0 ? big : 1;  // -1 would overflow INT32_MIN % -1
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

// At tempo 120 with 4 units per beat and 16 per bar, a beat lasts 0.5 s, a unit 0.125 s and a bar
// 2 s.
void MusicMeter::Validate(double startSec) {
    StartSec = startSec;
    SecPerBeat = 60 / Tempo;
    SecPerUnit = SecPerBeat / UnitPerBeat;
    SecPerBar = SecPerUnit * UnitPerBar;
    deriveMilliSeconds();
}

// The result counts bars: 2 1 2 is 38 units at 16 per bar, and with a fraction of 0.5 it gives
// 38.5 / 16 = 2.40625.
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
    // The negated test also catches NaN lengths, which a plain "<= 0" would let through.
    if (StartSec > sec || !(SecPerBar > 0 && SecPerBeat > 0 && SecPerUnit > 0)) return Timing(StartBar, 0, 0);
    // Whole bars, beats and units are taken off in turn. With 2 s bars, StartBar 4 and StartSec
    // 10, 15.2 s leaves 5.2: two bars, two beats, one unit, so 6 2 1.
    double d = sec - StartSec;
    const std::int32_t bars = truncate32(d / SecPerBar);
    d -= SecPerBar * bars;
    const std::int32_t beat = truncate32(d / SecPerBeat);
    d -= SecPerBeat * beat;
    const std::int32_t unit = truncate32(d / SecPerUnit);
    return Timing(saturate32(std::int64_t{StartBar} + bars), beat, unit);
}

namespace {
// Two decimals, a tie rounded away from zero (printf would round it to even).
std::string fixedTwo(double value) {
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.60f", value < 0 ? -value : value);
    std::string digits(exact);
    const std::size_t dot = digits.find('.');
    if (dot == std::string::npos) return exact;
    // Enough decimals are printed for a tie to show its exact digit 5: 0.125 keeps "012" and
    // rounds to 0.13. A carry through all nines needs a new leading digit, as 9.999 becomes 10.00.
    const bool up = digits[dot + 3] >= '5';
    std::string kept = digits.substr(0, dot) + digits.substr(dot + 1, 2);
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else kept[i] += 1;
    }
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // A negative value that rounds to zero loses its sign, so -0.001 prints as 0.00.
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + out;
}
}  // namespace

std::string MusicMeter::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "(%d/%d, ", Numerator, Denominator);
    return buf + fixedTwo(Tempo) + ")";
}

// At 44100 and tempo 120 a unit is 5512.5 samples, kept as 5512, while a 16-unit bar is 88200.
// Sixteen truncated units would make only 88192, so building the bar from them would drift.
void MusicMeterBySample::ValidateBySample(std::int32_t sampleRate, std::int32_t startTimeSample) {
    SampleRate = sampleRate;
    StartSamples = startTimeSample;
    SecPerBeat = 60 / Tempo;
    SecPerUnit = SecPerBeat / UnitPerBeat;
    // Each length truncated on its own; the bar from the exact product of units and rate.
    SamplesPerUnit = truncate32(SecPerUnit * sampleRate);
    SamplesPerBeat = truncate32(SecPerBeat * sampleRate);
    SamplesPerBar = truncate32(SecPerUnit * static_cast<double>(std::int64_t{UnitPerBar} * sampleRate));
    StartSec = static_cast<double>(startTimeSample) / sampleRate;
    SecPerBar = SecPerUnit * UnitPerBar;
    deriveMilliSeconds();
}

// With the lengths 5512, 22050 and 88200 and both starts at 0, sample 100000 is one bar with 11800
// left: no full beat and two units, so 1 0 2. HasSampleLengths guards the divisions.
Timing MusicMeterBySample::GetTimingFromSample(std::int32_t sample) const {
    if (sample < StartSamples || !HasSampleLengths()) return Timing(StartBar, 0, 0);
    std::int64_t d = std::int64_t{sample} - StartSamples;
    const std::int64_t bars = d / SamplesPerBar;
    d -= bars * SamplesPerBar;
    const std::int64_t beat = d / SamplesPerBeat;
    const std::int64_t unit = (d - beat * SamplesPerBeat) / SamplesPerUnit;
    return Timing(saturate32(StartBar + bars), saturate32(beat), saturate32(unit));
}

}  // namespace app
