#pragma once
#include <climits>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

class MusicMeter;

// Sample arithmetic is done in 64 bits; positions are kept in 32, clamped at the ends.
constexpr std::int32_t saturate32(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v));
}
// Truncated toward zero like a cast, but defined for every value (NaN gives 0).
constexpr std::int32_t truncate32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// A musical position: bar, beat within the bar, unit within the beat. Stored as given;
// only Fix normalises it, under a meter's unit counts.
class Timing {
public:
    std::int32_t Bar = 0;
    std::int32_t Beat = 0;
    std::int32_t Unit = 0;

    static const Timing Zero;

    constexpr Timing(std::int32_t bar = 0, std::int32_t beat = 0, std::int32_t unit = 0)
        : Bar(bar), Beat(beat), Unit(unit) {}
    constexpr Timing(const Timing&) = default;
    constexpr Timing& operator=(const Timing&) = default;

    bool IsZero() const { return Bar == 0 && Beat == 0 && Unit == 0; }
    std::int32_t GetTotalUnits(const MusicMeter& meter) const;

    void SetBar(std::int32_t bar) { Bar = bar; }
    void SetBeat(std::int32_t beat) { Beat = beat; }
    void SetUnit(std::int32_t unit) { Unit = unit; }
    void Set(std::int32_t bar, std::int32_t beat = 0, std::int32_t unit = 0) {
        Bar = bar;
        Beat = beat;
        Unit = unit;
    }
    void Set(const Timing& other) { *this = other; }
    void Reset() { Set(0, 0, 0); }

    void Fix(const MusicMeter& meter);
    void FixToCeil();
    void FixToFloor() {
        Beat = 0;
        Unit = 0;
    }
    void LoopBack(std::int32_t loopBar, const MusicMeter& meter);
    void Increment(const MusicMeter& meter);
    void Decrement(const MusicMeter& meter);

    void Add(std::int32_t bar, std::int32_t beat = 0, std::int32_t unit = 0, const MusicMeter* meter = nullptr);
    void Add(const Timing& other, const MusicMeter* meter = nullptr) { Add(other.Bar, other.Beat, other.Unit, meter); }
    void Subtract(std::int32_t bar, std::int32_t beat = 0, std::int32_t unit = 0, const MusicMeter* meter = nullptr);
    void Subtract(const Timing& other, const MusicMeter* meter = nullptr) {
        Subtract(other.Bar, other.Beat, other.Unit, meter);
    }

    bool Equals(const Timing& other) const { return *this == other; }
    int CompareTo(const Timing& other) const { return *this == other ? 0 : (*this > other ? 1 : -1); }

    // Lexicographic on (Bar, Beat, Unit); nothing is normalised first.
    friend constexpr bool operator==(const Timing&, const Timing&) = default;
    friend constexpr std::strong_ordering operator<=>(const Timing&, const Timing&) = default;

    std::string ToString() const;
};

// A missing timing is an empty optional: two missing ones are equal, a missing one equals
// no present one (std::optional's own equality).
using OptionalTiming = std::optional<Timing>;

// A meter in force from StartBar on: units per beat and bar, the tempo, and the lengths
// in seconds that Validate derives.
class MusicMeter {
public:
    std::int32_t StartBar = 0;
    double Tempo = 120.0;
    std::int32_t UnitPerBeat = 4;
    std::int32_t UnitPerBar = 16;
    std::int32_t Numerator = 4;
    std::int32_t Denominator = 4;
    double StartSec = 0;
    double SecPerBar = 0;
    double SecPerBeat = 0;
    double SecPerUnit = 0;
    double StartMSec = 0;
    double MSecPerBar = 0;
    double MSecPerBeat = 0;
    double MSecPerUnit = 0;

    explicit MusicMeter(std::int32_t startBar = 0, std::int32_t unitPerBeat = 4, std::int32_t unitPerBar = 16,
                        double tempo = 120.0);

    static void CalcMeterByUnits(std::int32_t unitPerBeat, std::int32_t unitPerBar, std::int32_t& numerator,
                                 std::int32_t& denominator);
    static void CalcMeterByFraction(std::int32_t numerator, std::int32_t denominator, std::int32_t& unitPerBeat,
                                    std::int32_t& unitPerBar);
    static std::int32_t Euclid(std::int32_t small, std::int32_t big);

    void Validate(double startSec);
    float GetMusicalTime(const Timing& just, float fractionFromJust) const;
    double GetSecondsFromTiming(const Timing& t) const;
    double GetMilliSecondsFromTiming(const Timing& t) const;
    Timing GetTimingFromSeconds(double sec) const;
    Timing GetTimingFromMilliSeconds(double msec) const { return GetTimingFromSeconds(msec / 1000); }

    std::string ToString() const;

protected:
    void deriveMilliSeconds();
};

// A meter laid on audio samples: where its start bar begins and how many samples a unit,
// a beat and a bar last (each truncated on its own).
class MusicMeterBySample : public MusicMeter {
public:
    std::int32_t SampleRate = 0;
    std::int32_t StartSamples = 0;
    std::int32_t SamplesPerUnit = 0;
    std::int32_t SamplesPerBeat = 0;
    std::int32_t SamplesPerBar = 0;

    explicit MusicMeterBySample(std::int32_t startBar = 0, std::int32_t unitPerBeat = 4, std::int32_t unitPerBar = 16,
                                double tempo = 120.0)
        : MusicMeter(startBar, unitPerBeat, unitPerBar, tempo) {}

    void ValidateBySample(std::int32_t sampleRate = 44100, std::int32_t startTimeSample = 0);
    std::int32_t GetSampleFromTiming(const Timing& t) const { return saturate32(GetSampleFromTiming64(t)); }
    // The same without narrowing, for checks that a position fits.
    std::int64_t GetSampleFromTiming64(const Timing& t) const {
        return StartSamples + std::int64_t{SamplesPerBar} * (std::int64_t{t.Bar} - StartBar) +
               std::int64_t{SamplesPerBeat} * t.Beat + std::int64_t{SamplesPerUnit} * t.Unit;
    }
    Timing GetTimingFromSample(std::int32_t sample) const;
    // Every length at least one sample: the sample conversions can divide by them.
    bool HasSampleLengths() const { return SamplesPerUnit > 0 && SamplesPerBeat > 0 && SamplesPerBar > 0; }
};

}  // namespace app
