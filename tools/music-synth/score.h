#pragma once
// Musical time laid on samples, and the notation the pieces are written in.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/music-synth/dsp.h"
#include "tools/music-synth/instruments.h"

namespace synth {

struct MeterSpec {
    int startBar = 0;
    double tempo = 120;
    int unitPerBeat = 4;
    int unitPerBar = 16;
};

// A section's meters laid end to end from its entry point, with the sample lengths
// truncated the way the music engine truncates them, so notes written on the grid fall
// on exactly the samples the engine computes for those positions.
class TimeLine {
public:
    // leadIn: (bar, beat, unit) measured under the first meter from its start bar.
    TimeLine(std::vector<MeterSpec> meters, int leadInBar, int leadInBeat, int leadInUnit);

    std::int64_t entrySample() const { return entry_; }
    // The sample of a position; units may be fractional (swing, flams). Bars before the
    // first meter's start count back into the lead-in.
    std::int64_t at(int bar, double unit = 0) const;
    std::int64_t at(int bar, int beat, int unit) const;
    int unitsInBar(int bar) const { return meterFor(bar).spec.unitPerBar; }
    int unitsPerBeat(int bar) const { return meterFor(bar).spec.unitPerBeat; }
    const std::vector<MeterSpec>& meters() const { return specs_; }

private:
    struct Meter {
        MeterSpec spec;
        std::int64_t start = 0;
        std::int64_t perUnit = 0, perBeat = 0, perBar = 0;
    };
    static Meter validate(const MeterSpec& m, std::int64_t start);
    const Meter& meterFor(int bar) const;
    std::vector<MeterSpec> specs_;
    std::vector<Meter> meters_;
    std::int64_t entry_ = 0;
};

struct Event {
    Instrument instrument;
    std::int64_t at;
    Note note;
};

struct Track {
    std::vector<Event> events;
    void add(Instrument inst, std::int64_t at, const Note& n) {
        Event e{inst, at, n};
        if (e.note.seed == 0) e.note.seed = static_cast<std::uint32_t>(at) * 2246822519u + 0x9e37u;
        events.push_back(e);
    }
    // The same events again, moved by an offset (for the passes of a loop).
    void repeat(int passes, std::int64_t period);
    Stereo render(std::int64_t frames) const;
};

// "C4", "F#5", "Bb3" -> MIDI note number. Aborts the tool on a malformed name.
int noteNumber(const std::string& name);

// A line of notes: "A4:2 C5:2 E5:3 D5:1 | F5:4 r:12", lengths in units, bars separated by
// '|' and checked against the meter. Notes may be tied over bars with a length that runs on.
struct LineStyle {
    Instrument instrument;
    float velocity = 0.8f;
    float pan = 0;
    float bright = 0.5f;
    double legato = 0.92;  // fraction of the written length that the gate holds
    int transpose = 0;
};
void writeLine(Track& t, const TimeLine& tl, int firstBar, const std::string& line, const LineStyle& s);

// Chord symbols: "Am", "F", "G/B", "Dm7", "Fmaj7", "E7", "Esus4", "Cadd9".
struct Chord {
    int root = 0;   // pitch class
    int bass = 0;   // pitch class of the bass note
    std::vector<int> intervals;
};
Chord parseChord(const std::string& symbol);
// Chord tones as MIDI notes between low and high, closest to the previous voicing.
std::vector<int> voice(const Chord& c, int low, int high, const std::vector<int>& previous);

// A drum line for one bar: one character per unit. 'X' accent, 'x' normal, 'o' soft,
// '-' ghost, '.' rest. Its length must match the bar's units.
void writeHits(Track& t, const TimeLine& tl, int bar, const std::string& pattern, Instrument inst, float pan = 0,
               double swing = 0, float bright = 0.5f);

}  // namespace synth
