/*
 * Turns written music into timed notes on a sample grid. A TimeLine converts bar, beat and unit
 * positions into sample offsets. writeLine and writeHits parse text against those offsets and add
 * events to a Track, and Track::render then plays the events into one stereo buffer. Chord symbols
 * take a separate path: parseChord yields pitch classes and intervals, and voice picks concrete
 * notes from them, given the previous voicing. Malformed notation ends the program through die, so
 * the parsers return no error values.
 */
#include "tools/music-synth/score.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace synth {

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "music-synth: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

// Tempo and unitPerBeat must be nonzero, since both are divisors here. Each length is truncated
// from seconds on its own, so smaller ones need not add up to larger ones. At tempo 120, 4 units
// per beat, 16 per bar and 44100 Hz, a unit is 5512 samples, a beat 22050 and a bar 88200, while
// 16 units give only 88192.
TimeLine::Meter TimeLine::validate(const MeterSpec& m, std::int64_t start) {
    Meter out;
    out.spec = m;
    out.start = start;
    const double secPerBeat = 60 / m.tempo;
    const double secPerUnit = secPerBeat / m.unitPerBeat;
    out.perUnit = static_cast<std::int64_t>(secPerUnit * kRate);
    out.perBeat = static_cast<std::int64_t>(secPerBeat * kRate);
    out.perBar = static_cast<std::int64_t>(secPerUnit * static_cast<std::int32_t>(m.unitPerBar * kRate));
    return out;
}

TimeLine::TimeLine(std::vector<MeterSpec> meters, int leadInBar, int leadInBeat, int leadInUnit) : specs_(std::move(meters)) {
    if (specs_.empty()) die("a section needs a meter");
    const Meter first = validate(specs_[0], 0);
    // The lead-in is counted from the first meter's start bar, so a lead-in of exactly one bar
    // puts that start bar one bar length into the audio, and the bar before it at sample 0.
    entry_ = first.perBar * (leadInBar - first.spec.startBar) + first.perBeat * leadInBeat + first.perUnit * leadInUnit;
    std::int64_t start = entry_;
    for (std::size_t k = 0; k < specs_.size(); ++k) {
        // The distance to a new meter is measured in bars of the meter before it, so the specs
        // must be in ascending startBar order.
        if (k > 0) start += meters_[k - 1].perBar * (specs_[k].startBar - specs_[k - 1].startBar);
        meters_.push_back(validate(specs_[k], start));
    }
}

// Picks the last meter that has started by this bar. Earlier bars fall back to the first meter,
// where at() gets a negative bar offset and counts back from the entry.
const TimeLine::Meter& TimeLine::meterFor(int bar) const {
    std::size_t k = 0;
    while (k + 1 < meters_.size() && bar >= meters_[k + 1].spec.startBar) ++k;
    return meters_[k];
}

std::int64_t TimeLine::at(int bar, int beat, int unit) const {
    const Meter& m = meterFor(bar);
    return m.start + m.perBar * (bar - m.spec.startBar) + m.perBeat * beat + m.perUnit * unit;
}

// Whole units go through the integer overload to stay on the truncated grid, and only the fraction
// is rounded. With 4 units per beat, unit 6.5 becomes beat 1, unit 2, plus half a unit.
std::int64_t TimeLine::at(int bar, double unit) const {
    const Meter& m = meterFor(bar);
    const int upb = m.spec.unitPerBeat;
    const int whole = static_cast<int>(std::floor(unit));
    const double frac = unit - whole;
    const int beat = whole / upb;
    const int inBeat = whole - beat * upb;
    return at(bar, beat, inBeat) + static_cast<std::int64_t>(std::llround(frac * m.perUnit));
}

void Track::repeat(int passes, std::int64_t period) {
    // passes includes the one already written. The count is fixed up front so that appended copies
    // are not copied again.
    const std::size_t n = events.size();
    for (int p = 1; p < passes; ++p)
        for (std::size_t i = 0; i < n; ++i) {
            // Copied before push_back, which may reallocate the vector. The copy keeps its seed,
            // so each pass carries the same one.
            Event e = events[i];
            e.at += p * period;
            events.push_back(e);
        }
}

Stereo Track::render(std::int64_t frames) const {
    Stereo out(frames);
    for (const Event& e : events) e.instrument(out, e.at, e.note);
    return out;
}

// Bb3 gives 11 - 1 = 10, then 12 * 4 + 10 = 58. The pitch class is not wrapped, so Cb4 correctly
// lands on 59, just below C4.
int noteNumber(const std::string& name) {
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') die("bad note name '" + name + "'");
    int pc = kSteps[name[0] - 'A'];
    std::size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) pc += name[i++] == '#' ? 1 : -1;
    if (i >= name.size()) die("bad note name '" + name + "'");
    const int octave = std::atoi(name.c_str() + i);
    return 12 * (octave + 1) + pc;
}

void writeLine(Track& t, const TimeLine& tl, int firstBar, const std::string& line, const LineStyle& s) {
    std::istringstream in(line);
    std::string token;
    int bar = firstBar;
    double unit = 0;  // position in the bar, may run past it for a tied note
    // Carries a position over bar lines using each bar's own length: in 16-unit bars, 8 units from
    // unit 12 end at unit 4 of the next bar.
    auto advance = [&](double length) {
        unit += length;
        while (unit >= tl.unitsInBar(bar) && unit > 0) {
            unit -= tl.unitsInBar(bar);
            ++bar;
        }
    };
    while (in >> token) {
        if (token == "|") {
            // The bar number has already moved on in advance(), so '|' only checks that the
            // position is exactly on a bar line. A note tied across a bar line therefore has no
            // '|' at that crossing.
            if (unit != 0) die("bar " + std::to_string(bar) + " of a line does not add up: '" + line + "'");
            continue;
        }
        const auto colon = token.find(':');
        if (colon == std::string::npos) die("note without a length: '" + token + "'");
        const std::string pitch = token.substr(0, colon);
        const double length = std::atof(token.c_str() + colon + 1);
        const std::int64_t start = tl.at(bar, unit);
        const int startBar = bar;
        const double startUnit = unit;
        advance(length);
        if (pitch == "r") continue;
        // Taken after advancing, so a note held into a new meter is measured with that meter's
        // lengths.
        const std::int64_t end = tl.at(bar, unit);
        Note n;
        n.midi = noteNumber(pitch) + s.transpose;
        n.length = static_cast<std::int64_t>((end - start) * s.legato);
        n.velocity = s.velocity;
        n.pan = s.pan;
        n.bright = s.bright;
        // A touch of accent on the beat, as a player would.
        if (static_cast<int>(startUnit) % tl.unitsPerBeat(startBar) == 0 && startUnit == std::floor(startUnit))
            n.velocity = std::min(1.0f, n.velocity * 1.08f);
        t.add(s.instrument, start, n);
    }
    if (unit != 0) die("a line ends inside a bar: '" + line + "'");
}

Chord parseChord(const std::string& symbol) {
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};
    auto pitchClass = [](const std::string& s, std::size_t& i) {
        if (i >= s.size() || s[i] < 'A' || s[i] > 'G') die("bad chord '" + s + "'");
        int pc = kSteps[s[i++] - 'A'];
        while (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
        // Wraps Cb from -1 to 11 and B# from 12 to 0.
        return (pc + 12) % 12;
    };
    Chord c;
    std::size_t i = 0;
    c.root = pitchClass(symbol, i);
    const auto slash = symbol.find('/');
    std::string quality = symbol.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    if (quality == "") c.intervals = {0, 4, 7};
    else if (quality == "m") c.intervals = {0, 3, 7};
    else if (quality == "7") c.intervals = {0, 4, 7, 10};
    else if (quality == "m7") c.intervals = {0, 3, 7, 10};
    else if (quality == "maj7") c.intervals = {0, 4, 7, 11};
    else if (quality == "sus4") c.intervals = {0, 5, 7};
    else if (quality == "add9") c.intervals = {0, 4, 7, 14};
    else if (quality == "m9") c.intervals = {0, 3, 7, 10, 14};
    else if (quality == "dim") c.intervals = {0, 3, 6};
    else die("unknown chord quality in '" + symbol + "'");
    // The bass is the root unless a slash names another: G/B has root 7 and bass 11. voice() does
    // not use it.
    c.bass = c.root;
    if (slash != std::string::npos) {
        std::size_t j = slash + 1;
        c.bass = pitchClass(symbol, j);
    }
    return c;
}

std::vector<int> voice(const Chord& c, int low, int high, const std::vector<int>& previous) {
    // Every inversion within the range; keep the one that moves the voices least.
    std::vector<int> best;
    double bestCost = std::numeric_limits<double>::max();
    // Starts an octave below the range because an inversion's lowest note can lie above base.
    for (int base = low - 12; base <= high; ++base) {
        if ((base % 12 + 12) % 12 != c.root) continue;
        for (std::size_t inv = 0; inv < c.intervals.size(); ++inv) {
            std::vector<int> notes;
            for (std::size_t k = 0; k < c.intervals.size(); ++k) {
                int n = base + c.intervals[(k + inv) % c.intervals.size()];
                // Tones that wrap round go up an octave, and the loop below lifts them further
                // until the notes ascend. The first inversion of Cadd9 on 48 gives 52, 55, 62,
                // then 60 raised to 72.
                if (k + inv >= c.intervals.size()) n += 12;
                while (!notes.empty() && n <= notes.back()) n += 12;
                notes.push_back(n);
            }
            if (notes.front() < low || notes.back() > high) continue;
            double cost = 0;
            if (previous.empty()) {
                // With no previous chord, the voicing centred nearest the middle of the range
                // wins.
                cost = std::abs((notes.front() + notes.back()) / 2.0 - (low + high) / 2.0);
            } else {
                // Sums each note's distance to its nearest previous note. From 60, 64, 67 to 60,
                // 65, 69 costs 0 + 1 + 2 = 3.
                for (int n : notes) {
                    int nearest = 1000;
                    for (int p : previous) nearest = std::min(nearest, std::abs(n - p));
                    cost += nearest;
                }
            }
            // The strict comparison keeps the first candidate found on a tie.
            if (cost < bestCost) {
                bestCost = cost;
                best = notes;
            }
        }
    }
    if (best.empty()) die("no voicing in range");
    return best;
}

void writeHits(Track& t, const TimeLine& tl, int bar, const std::string& pattern, Instrument inst, float pan, double swing,
               float bright) {
    if (static_cast<int>(pattern.size()) != tl.unitsInBar(bar))
        die("drum pattern '" + pattern + "' does not fill bar " + std::to_string(bar));
    for (std::size_t u = 0; u < pattern.size(); ++u) {
        float v = 0;
        switch (pattern[u]) {
        case 'X': v = 1.0f; break;
        case 'x': v = 0.8f; break;
        case 'o': v = 0.55f; break;
        case '-': v = 0.3f; break;
        case '.': continue;
        default: die("bad drum step in '" + pattern + "'");
        }
        // Swing delays the off-beat sixteenths.
        const double at = static_cast<double>(u) + ((u % 2 == 1) ? swing : 0.0);
        Note n;
        n.velocity = v;
        n.pan = pan;
        n.bright = bright;
        // The hit ends at the next unit boundary even when swung, so a swing of 0.25 leaves about
        // three quarters of a unit. Swing must stay below 1 to keep the length positive.
        n.length = tl.at(bar, static_cast<double>(u) + 1) - tl.at(bar, at);
        t.add(inst, tl.at(bar, at), n);
    }
}

}  // namespace synth
