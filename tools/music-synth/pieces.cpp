/*
 * Turns chord names, pattern strings and melody strings into timed notes on four tracks, renders
 * them to stereo audio and describes the result in a piece record. The arranging helpers ask a
 * TimeLine for sample positions and add notes to a Stems set; renderStems or mixDown then plays
 * the set and applies effects. The title comes back as one normalised mix, while the demo's
 * sections and bridges keep their stems apart, and its stingers are single clips. demoPiece runs
 * last and uses the names, timings and weights of those results, not their audio. Sections are
 * referred to by index, so their order in composeDemo is part of the piece.
 */
#include "tools/music-synth/pieces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace synth {

namespace {

// ---- arranging helpers ----

// One entry per bar; "C/E F" splits the bar between two chords.
using Progression = std::vector<std::string>;

// One chord's place in the music. unit and length are counted inside bar, so a span never crosses
// a bar line; a chord lasting two bars takes two spans.
struct ChordSpan {
    Chord chord;
    int bar;
    double unit;
    double length;  // units
};

// Divides each bar evenly among its symbols, using that bar's own meter. "C/E F" in a 16-unit bar
// gives two spans of 8 units, at 0 and 8; a single chord in a 12-unit bar gets all 12. firstBar
// may be negative to address the lead-in.
std::vector<ChordSpan> spans(const TimeLine& tl, int firstBar, const Progression& p) {
    std::vector<ChordSpan> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int bar = firstBar + static_cast<int>(i);
        std::istringstream in(p[i]);
        std::vector<std::string> symbols;
        for (std::string s; in >> s;) symbols.push_back(s);
        const double each = static_cast<double>(tl.unitsInBar(bar)) / symbols.size();
        for (std::size_t k = 0; k < symbols.size(); ++k) out.push_back({parseChord(symbols[k]), bar, k * each, each});
    }
    return out;
}

std::int64_t spanStart(const TimeLine& tl, const ChordSpan& c) { return tl.at(c.bar, c.unit); }
// An end on the bar line is looked up as unit 0 of the next bar, so adjoining spans share exactly
// the same sample. The 1e-9 absorbs rounding: three chords in 16 units last 5.333 each, and their
// sum may land a hair below 16.
std::int64_t spanEnd(const TimeLine& tl, const ChordSpan& c) {
    const double end = c.unit + c.length;
    return end >= tl.unitsInBar(c.bar) - 1e-9 ? tl.at(c.bar + 1, 0.0) : tl.at(c.bar, end);
}

// Sustained chords, voiced close together from one to the next.
void sustain(Track& t, const TimeLine& tl, const std::vector<ChordSpan>& chords, Instrument inst, int low, int high,
             float velocity, float bright, double legato = 1.0) {
    // Each voicing is chosen with the one before it in hand, which keeps the chords close
    // together. The memory starts empty on every call, so chords that should connect belong in one
    // list.
    std::vector<int> previous;
    for (const ChordSpan& c : chords) {
        const auto notes = voice(c.chord, low, high, previous);
        previous = notes;
        const std::int64_t at = spanStart(tl, c);
        // legato scales the gate: at 1.0 the note is held right up to the next span, below that a
        // gap opens.
        const auto length = static_cast<std::int64_t>((spanEnd(tl, c) - at) * legato);
        for (std::size_t k = 0; k < notes.size(); ++k) {
            Note n;
            n.midi = notes[k];
            n.length = length;
            n.velocity = velocity;
            n.bright = bright;
            // Spreads the voices from left to right, low to high: four notes land at -0.35, -0.12,
            // 0.12 and 0.35. A single note goes to the centre, which also avoids dividing by zero.
            n.pan = notes.size() > 1 ? -0.35f + 0.7f * static_cast<float>(k) / (notes.size() - 1) : 0.0f;
            t.add(inst, at, n);
        }
    }
}

// Short chords on the units marked 'x' (or 'X', louder) of a per-bar pattern.
void hits(Track& t, const TimeLine& tl, const std::vector<ChordSpan>& chords, const std::string& pattern, Instrument inst,
          int low, int high, float velocity, float bright, double lengthUnits) {
    std::vector<int> previous;
    for (const ChordSpan& c : chords) {
        const auto notes = voice(c.chord, low, high, previous);
        previous = notes;
        // Reads the pattern characters that fall inside this chord's part of the bar. With two
        // chords in 16 units the first takes characters 0 to 7 and the second 8 to 15. Rounding
        // the start up leaves a unit split between two chords to the earlier one, so it isn't
        // struck twice. Units beyond the end of the pattern are silent.
        for (int u = static_cast<int>(std::ceil(c.unit)); u < c.unit + c.length && u < static_cast<int>(pattern.size()); ++u) {
            if (pattern[u] != 'x' && pattern[u] != 'X') continue;
            const std::int64_t at = tl.at(c.bar, static_cast<double>(u));
            for (std::size_t k = 0; k < notes.size(); ++k) {
                Note n;
                n.midi = notes[k];
                // The gate is the difference of two positions on the time line, so it follows the
                // tempo at that bar. It isn't clipped to the chord: a hit on unit 15 with 1.5
                // units runs to 16.5, past the bar line.
                n.length = tl.at(c.bar, u + lengthUnits) - at;
                n.velocity = velocity * (pattern[u] == 'X' ? 1.0f : 0.8f);
                n.bright = bright;
                // The lower bound of 1 keeps a one-note voicing from dividing by zero; that note
                // then sits at -0.3.
                n.pan = -0.3f + 0.6f * static_cast<float>(k) / std::max<std::size_t>(1, notes.size() - 1);
                t.add(inst, at, n);
            }
        }
    }
}

// Broken chords: every stepUnits the next tone of `order` (indices into the voicing and
// its octave above).
void arpeggio(Track& t, const TimeLine& tl, const std::vector<ChordSpan>& chords, double stepUnits, const std::vector<int>& order,
              Instrument inst, int low, int high, float velocity, float bright) {
    std::vector<int> previous;
    // Runs on through chord changes, so the order, the accents and the left-right alternation
    // don't restart with a new chord. With 8 steps to a bar and an order of 8, every bar still
    // begins on the first entry.
    int step = 0;
    for (const ChordSpan& c : chords) {
        auto notes = voice(c.chord, low, high, previous);
        previous = notes;
        std::vector<int> tones = notes;
        // Doubles the voicing an octave up. With three notes, indices 0 to 2 are the voicing
        // itself and 3 to 5 the same tones 12 semitones higher.
        for (int n : notes) tones.push_back(n + 12);
        // u is built by repeated addition, so the 1e-9 stops a rounding error from squeezing in
        // one more step at the chord's end.
        for (double u = c.unit; u < c.unit + c.length - 1e-9; u += stepUnits, ++step) {
            Note n;
            // The inner modulo cycles through the order and therefore needs it to be non-empty.
            // The outer one wraps an index too large for the voicing: index 5 over two notes, four
            // tones in all, becomes 1.
            n.midi = tones[order[step % order.size()] % tones.size()];
            n.length = tl.at(c.bar, u + stepUnits * 0.9) - tl.at(c.bar, u);
            n.velocity = velocity * (step % 2 == 0 ? 1.0f : 0.8f);
            n.bright = bright;
            n.pan = step % 2 == 0 ? -0.35f : 0.35f;
            t.add(inst, tl.at(c.bar, u), n);
        }
    }
}

// A bass line from a per-bar pattern: R root, O octave, 5 fifth, 3 third, 7 seventh,
// '=' holds the note before, '.' rests. Patterns repeat over the chords of each bar.
void bassLine(Track& t, const TimeLine& tl, const std::vector<ChordSpan>& chords, const std::vector<std::string>& patterns,
              Instrument inst, int low, float velocity, float bright) {
    // The note now sounding. Its length is unknown until something ends it, so it waits here and
    // is added to the track by flush.
    struct Pending {
        bool on = false;
        std::int64_t at = 0;
        double midi = 0;
        float velocity = 0;
    } pending;
    // Ends the waiting note at the given sample and adds it at 95 % of that span, leaving a small
    // gap before the next one. With nothing waiting it does nothing, so callers needn't check
    // first.
    auto flush = [&](std::int64_t end) {
        if (!pending.on) return;
        Note n;
        n.midi = pending.midi;
        n.length = static_cast<std::int64_t>((end - pending.at) * 0.95);
        n.velocity = pending.velocity;
        n.bright = bright;
        t.add(inst, pending.at, n);
        pending.on = false;
    };
    // barIndex counts the bars met in this call, not the bar number, so the first pattern belongs
    // to the first chord's bar wherever that lies. Two chords in one bar share a pattern.
    int barIndex = -1, lastBar = -1;
    for (const ChordSpan& c : chords) {
        if (c.bar != lastBar) {
            ++barIndex;
            lastBar = c.bar;
        }
        const std::string& p = patterns[barIndex % patterns.size()];
        // Finds the note with the chord's bass pitch in the octave from low to low + 11. In C++
        // the remainder of a negative number is negative, hence the added 12: with low 33 and a
        // bass of 0, -33 % 12 is -9, plus 12 is 3, and the root becomes 36.
        int root = low + ((c.chord.bass - low) % 12 + 12) % 12;
        // An interval of 3 semitones marks the chord as minor, which decides what '3' plays below.
        const bool minor = std::find(c.chord.intervals.begin(), c.chord.intervals.end(), 3) != c.chord.intervals.end();
        for (int u = static_cast<int>(std::ceil(c.unit)); u < c.unit + c.length; ++u) {
            // A pattern shorter than the bar is filled up with rests.
            const char ch = u < static_cast<int>(p.size()) ? p[u] : '.';
            const std::int64_t at = tl.at(c.bar, static_cast<double>(u));
            // Leaves the waiting note open, so its end moves on by a unit. This has to come before
            // the flush, which would cut the note here.
            if (ch == '=') continue;
            flush(at);
            if (ch == '.') continue;
            int midi = root;
            if (ch == 'O') midi = root + 12;
            if (ch == '5') midi = root + 7;
            if (ch == '3') midi = root + (minor ? 3 : 4);
            // Unlike the third, the seventh doesn't look at the chord: it is 10 semitones above
            // the root in each case.
            if (ch == '7') midi = root + 10;
            // Notes on every fourth unit, the beats in the meters used here, get full velocity and
            // the rest 85 %. For "R==R..O=" that means a full root over units 0 to 2, a softer one
            // on unit 3, two units of rest and a softer octave over 6 and 7.
            pending = {true, at, static_cast<double>(midi), velocity * (u % 4 == 0 ? 1.0f : 0.85f)};
        }
        // Closes the note at the chord's end, so no bass note is held into the next chord. An '='
        // at the start of a span therefore holds nothing and stays silent: a pattern for a split
        // bar needs a letter where the second chord enters.
        flush(spanEnd(tl, c));
    }
}

// Effect settings for one stem. A wet level of 0 switches that effect off, so a plain Fx{} leaves
// the sound dry. The values are given by position in the tables below, so the field order must not
// change: Fx{0, 0, 0, 0.4, 0.1f} is no delay and a room of 0.4 at 0.1 wet.
struct Fx {
    double delaySeconds = 0;
    float delayFeedback = 0.3f;
    float delayWet = 0;
    double room = 0.6;
    float reverbWet = 0;
};

Stereo applyFx(const Stereo& dry, const Fx& fx) {
    Stereo out = dry;
    if (fx.delayWet > 0) pingPongDelay(dry, out, fx.delaySeconds, fx.delayFeedback, fx.delayWet, 4500);
    if (fx.reverbWet > 0) {
        Reverb room(fx.room, 0.4, 1.0);
        // Copied after the delay has been added, so the echoes get reverb too, and the reverb's
        // input stays unchanged while out is being written.
        const Stereo send = out;
        room.process(send, out, fx.reverbWet);
    }
    return out;
}

using Stems = std::array<Track, kStems>;
// Positions in a Stems set. The effect tables, the gain tables and the volumes of the modes in
// demoPiece follow the same order.
enum { kDrums = 0, kBass = 1, kHarmony = 2, kLead = 3 };

// Renders the tracks with their effects. A looping section is played three passes in a
// row and the last pass is kept, so what rings over the loop end (note tails, echoes,
// reverb) is already in the loop's start: the loop splice is seamless. After the loop
// (or the exit point) the clip keeps `tail` samples of pure decay.
std::array<Stereo, kStems> renderStems(const Stems& tracks, const std::array<Fx, kStems>& fx, std::int64_t body,
                                       std::int64_t tail, bool loop, int passes, double* seamErrorDb,
                                       std::array<bool, kStems> which = {true, true, true, true}) {
    std::array<Stereo, kStems> out;
    std::array<Stereo, kStems> longer;
    for (int s = 0; s < kStems; ++s) {
        // A stem not asked for stays an empty buffer.
        if (!which[s]) continue;
        // repeat changes the track, so it works on a copy; the seam check below needs the single
        // pass again.
        Track t = tracks[s];
        if (!loop) {
            // Without a loop the music plays once. Notes placed at or after body, such as a crash
            // on the exit point, sound in the tail.
            out[s] = applyFx(t.render(body + tail), fx[s]);
            continue;
        }
        t.repeat(passes, body);
        const Stereo all = applyFx(t.render(passes * body + tail), fx[s]);
        // With three passes, a body of 100 and a tail of 20, the render has 320 samples and this
        // keeps 200 to 319. The two earlier passes are there to ring into the kept one. Effects
        // have to run before the cut, or their decay would be missing from its start.
        out[s] = all.slice((passes - 1) * body, body + tail);
        if (seamErrorDb) {
            // One pass more: what would follow the kept pass if the music went on.
            Track more = tracks[s];
            more.repeat(passes + 1, body);
            // Keeps the first quarter of the following pass, which is what the loop's own start is
            // compared with. The effects run over the whole longer render, so they reach the seam
            // with the same past as in continuous music.
            longer[s] = applyFx(more.render((passes + 1) * body), fx[s]).slice(passes * body, body / 4);
        }
    }
    if (loop && seamErrorDb) {
        // The seam error is the largest sample difference relative to the largest sample compared,
        // in decibels. A difference of 0.0005 against a peak of 0.5 gives -60 dB; lower is better.
        // The small floors keep silence from dividing by zero and an exact match from taking the
        // log of zero.
        double worst = 0, peak = 1e-9;
        for (int s = 0; s < kStems; ++s)
            for (std::int64_t i = 0; i < longer[s].size() && which[s]; ++i) {
                worst = std::max({worst, std::abs(double(longer[s].l[i]) - out[s].l[i]), std::abs(double(longer[s].r[i]) - out[s].r[i])});
                peak = std::max({peak, std::abs(double(out[s].l[i])), std::abs(double(out[s].r[i]))});
            }
        *seamErrorDb = 20 * std::log10(std::max(worst, 1e-12) / peak);
    }
    return out;
}

LineStyle style(Instrument inst, float velocity, float bright = 0.5f, int transpose = 0, float pan = 0) {
    LineStyle s;
    s.instrument = inst;
    s.velocity = velocity;
    s.bright = bright;
    s.transpose = transpose;
    s.pan = pan;
    return s;
}

// Places one hit per unit from fromUnit on, growing louder and moving from right to left. Eight
// pitches from unit 8 fill units 8 to 15, with the velocity rising from 75 % to about 97 % and the
// pan going from 0.5 to -0.375.
void tomFill(Track& t, const TimeLine& tl, int bar, int fromUnit, const std::vector<int>& pitches, float velocity) {
    for (std::size_t k = 0; k < pitches.size(); ++k) {
        Note n;
        n.midi = pitches[k];
        n.velocity = velocity * (0.75f + 0.25f * static_cast<float>(k) / pitches.size());
        n.pan = 0.5f - static_cast<float>(k) / pitches.size();
        t.add(tom, tl.at(bar, static_cast<double>(fromUnit + static_cast<int>(k))), n);
    }
}

// bar may be the one just after the music, which puts the crash on the exit point and lets it ring
// through the tail.
void crashAt(Track& t, const TimeLine& tl, int bar, float velocity = 0.9f) {
    Note n;
    n.velocity = velocity;
    t.add(crash, tl.at(bar, 0.0), n);
}

}  // namespace

// ---- the title theme ----

Stereo composeTitle(double* seamErrorDb) {
    const TimeLine tl({{0, 112, 4, 16}}, 0, 0, 0);
    const Progression a = {"C", "G/B", "Am", "Em/G", "F", "C/E", "Dm7", "G"};
    const Progression b = {"F", "G", "Em", "Am", "F", "G", "C/E F", "Gsus4 G"};
    const auto chordsA = spans(tl, 0, a);
    const auto chordsB = spans(tl, 8, b);
    // One list for both halves, so the pad's voicing carries over from the last chord of the first
    // half into the second.
    auto all = chordsA;
    all.insert(all.end(), chordsB.begin(), chordsB.end());

    Stems st;
    // Drums: a light beat under the first half, a fuller one under the second, a tom
    // fill at the very end that leads back into the crash of the first bar.
    for (int bar = 0; bar < 16; ++bar) {
        Track& d = st[kDrums];
        const bool second = bar >= 8;
        writeHits(d, tl, bar, second ? "X.....x.X.....x." : "X.......x.x.....", kick);
        if (bar == 15) {
            writeHits(d, tl, bar, "....X...........", snare);
            tomFill(d, tl, bar, 8, {55, 55, 52, 52, 48, 48, 45, 45}, 0.85f);
            // Skips the hats and claps of the last bar, leaving the second half of it to the toms.
            continue;
        }
        writeHits(d, tl, bar, bar == 7 ? "....X......ox.xX" : "....X.......X...", snare);
        if (second) {
            writeHits(d, tl, bar, "....o.......o...", clap, 0.15f);
            writeHits(d, tl, bar, "xoxoxoxoxoxoxo..", hatClosed, 0.3f, 0.1);
            writeHits(d, tl, bar, "..............x.", hatOpen, 0.3f);
        } else {
            writeHits(d, tl, bar, "x.o.x.o.x.o.x.o.", hatClosed, 0.3f);
        }
    }
    crashAt(st[kDrums], tl, 0);
    crashAt(st[kDrums], tl, 8, 0.75f);

    bassLine(st[kBass], tl, chordsA, {"R===R=R=R===5=R=", "R===R=R=R===O=R="}, bassSynth, 36, 0.85f, 0.35f);
    // The pattern strikes a root again on unit 8. The split bars "C/E F" and "Gsus4 G" need it, as
    // the second chord would otherwise enter without a bass note.
    bassLine(st[kBass], tl, chordsB, {"R=.RR=O=R=.RR=O="}, bassSynth, 36, 0.9f, 0.5f);

    sustain(st[kHarmony], tl, all, pad, 52, 72, 0.55f, 0.35f);
    arpeggio(st[kHarmony], tl, chordsA, 2, {0, 1, 2, 3, 4, 3, 2, 1}, pluck, 60, 76, 0.55f, 0.4f);
    // Steps of one unit, twice as fast as under the first half. Eight steps fill half a bar, so
    // the order of eight also starts afresh on each chord of the split bars.
    arpeggio(st[kHarmony], tl, chordsB, 1, {0, 2, 1, 3, 2, 4, 3, 5}, pluck, 60, 76, 0.5f, 0.55f);

    // Each entry is a pitch and its length in units, 'r' is a rest, and the lengths in a bar add
    // up to its 16 units, as in 4 + 4 + 6 + 2 for the first.
    const std::string melodyA =
        "E5:4 G5:4 C6:6 B5:2 | D6:4 B5:4 G5:8 | A5:4 C6:4 E6:6 D6:2 | B5:4 G5:4 E5:8 | "
        "F5:4 A5:4 C6:4 F6:4 | E6:6 D6:2 C6:4 G5:4 | A5:4 F5:4 D5:4 F5:4 | G5:12 r:4";
    const std::string melodyB =
        "A5:6 G5:2 F5:4 A5:4 | G5:6 F5:2 E5:4 D5:4 | E5:4 G5:4 B5:4 E6:4 | C6:12 r:4 | "
        "A5:4 C6:4 F6:6 E6:2 | D6:4 B5:4 G5:4 D6:4 | E6:4 D6:2 C6:2 A5:4 C6:4 | D6:8 B5:4 G5:4";
    writeLine(st[kLead], tl, 0, melodyA, style(lead, 0.75f, 0.45f, -12));
    writeLine(st[kLead], tl, 8, melodyB, style(lead, 0.85f, 0.6f, -12));
    // Doubles the second half's melody with a bell. It takes the notes untransposed where the lead
    // uses -12, so the two are heard apart.
    writeLine(st[kLead], tl, 8, melodyB, style(bell, 0.5f, 0.5f, 0, 0.2f));

    // The lead's echo lasts three quarters of a beat, about 0.40 s at 112 beats per minute. It is
    // worked out from the tempo, so a new tempo in the TimeLine has to be entered here too.
    const double beat = 60.0 / 112;
    const std::array<Fx, kStems> fx = {Fx{0, 0, 0, 0.4, 0.1f}, Fx{}, Fx{0, 0, 0, 0.75, 0.35f},
                                       Fx{beat * 0.75, 0.3f, 0.22f, 0.7, 0.22f}};
    const std::int64_t body = tl.at(16, 0.0);
    // The title has no exit point and is used as a bare loop, so it needs no tail: each stem is
    // exactly body samples long, like the mix it goes into.
    auto stems = renderStems(st, fx, body, 0, true, 3, seamErrorDb);
    const float gains[kStems] = {0.75f, 1.1f, 1.3f, 1.6f};
    Stereo mix(body);
    for (int s = 0; s < kStems; ++s) mix.mixIn(stems[s], gains[s]);
    // Normalising comes last, so the gains above set the balance between the stems and not the
    // final level.
    mix.scale(0.84f / std::max(mix.peak(), 1e-6f));  // peaks at -1.5 dBFS
    return mix;
}

// ---- the demo piece ----

namespace {

// Intro: a one-bar lead-in (a riser, a snare roll and a pickup), then four bars that
// build from a pad to the full beat. After its exit point a crash rings into the next
// section.
void introMusic(const TimeLine& tl, Stems& st) {
    const auto chords = spans(tl, 0, {"Am", "F", "C", "G"});
    Note swell;
    // Sample 0 is the start of the lead-in and entrySample the start of bar 0, so the swell ends
    // just where the beat comes in.
    swell.length = tl.entrySample();
    swell.velocity = 0.8f;
    st[kDrums].add(riser, 0, swell);
    writeHits(st[kDrums], tl, -1, "........o.o.xxXX", snare, 0.0f, 0, 0.3f);
    writeHits(st[kDrums], tl, 0, "X...............", kick);
    writeHits(st[kDrums], tl, 1, "X...X...X...X...", kick);
    writeHits(st[kDrums], tl, 2, "X...X...X...X...", kick);
    writeHits(st[kDrums], tl, 2, "..o...o...o...o.", hatClosed, 0.3f);
    writeHits(st[kDrums], tl, 3, "X...X...X...X...", kick);
    writeHits(st[kDrums], tl, 3, "x.o.x.o.x.o.x.o.", hatClosed, 0.3f);
    writeHits(st[kDrums], tl, 3, "....X.......XoxX", snare);
    crashAt(st[kDrums], tl, 0, 0.7f);
    crashAt(st[kDrums], tl, 4, 0.9f);  // on the exit point: sounds as the next section begins

    // The lead-in bar is number -1. Its E chord leads to the A minor of bar 0.
    sustain(st[kHarmony], tl, spans(tl, -1, {"E"}), pad, 52, 71, 0.4f, 0.2f);
    sustain(st[kHarmony], tl, chords, pad, 52, 72, 0.6f, 0.3f);
    arpeggio(st[kHarmony], tl, spans(tl, 1, {"F", "C", "G"}), 2, {0, 1, 2, 3, 4, 3, 2, 1}, pluck, 57, 76, 0.45f, 0.35f);

    // The bass is split into two calls to change instrument after two bars. Patterns are counted
    // anew in each call, so the first one here belongs to bar 0 and the second to bar 1.
    bassLine(st[kBass], tl, spans(tl, 0, {"Am", "F"}), {"R===============", "R=======R======="}, subBass, 33, 0.8f, 0.3f);
    bassLine(st[kBass], tl, spans(tl, 2, {"C", "G"}), {"R=R=R=R=R=R=O=R="}, bassSynth, 36, 0.8f, 0.3f);

    // Starts in the lead-in: twelve units of rest, then four pickup notes of one unit each that
    // run into the E5 of bar 0.
    writeLine(st[kLead], tl, -1, "r:12 E4:1 A4:1 B4:1 C5:1 | E5:8 D5:4 C5:4 | A4:12 r:4 | G4:4 C5:4 E5:4 G5:4 | G4:4 B4:4 D5:6 B4:2",
              style(lead, 0.7f, 0.35f));
}

// Groove: eight bars of the full band in A minor.
void grooveMusic(const TimeLine& tl, Stems& st) {
    const auto chords = spans(tl, 0, {"Am", "F", "C", "G", "Am", "F", "Dm", "E"});
    for (int bar = 0; bar < 8; ++bar) {
        Track& d = st[kDrums];
        writeHits(d, tl, bar, bar % 4 == 3 ? "X.....x.x.x....." : "X.....x.x.......", kick);
        writeHits(d, tl, bar, bar == 7 ? "....X..-....oxxX" : "....X..-....X..-", snare, 0, 0.1);
        writeHits(d, tl, bar, bar == 7 ? "....o..........." : "....o.......o...", clap, -0.15f);
        writeHits(d, tl, bar, "x-o-x-o-x-o-x-..", hatClosed, 0.3f, 0.12, 0.6f);
        writeHits(d, tl, bar, "..............o.", hatOpen, 0.3f);
    }
    crashAt(st[kDrums], tl, 0);
    crashAt(st[kDrums], tl, 4, 0.6f);

    bassLine(st[kBass], tl, chords, {"R==R..O=R==R5=O="}, bassSynth, 33, 0.9f, 0.55f);

    sustain(st[kHarmony], tl, chords, pad, 55, 72, 0.35f, 0.25f);
    // These stabs fall mostly between the beats. The one on unit 15 is held 1.5 units and so
    // reaches into the next bar; in the last bar that end falls into the next pass of the loop.
    hits(st[kHarmony], tl, chords, "..x...x...x..x.x", stab, 57, 74, 0.7f, 0.5f, 1.5);

    writeLine(st[kLead], tl, 0,
              "A4:2 C5:2 E5:3 D5:1 C5:2 D5:2 E5:4 | F5:3 E5:1 D5:2 C5:2 A4:4 r:4 | "
              "G4:2 C5:2 E5:2 G5:4 E5:2 D5:2 C5:2 | D5:6 B4:2 G4:4 r:2 B4:2 | "
              "A4:2 C5:2 E5:3 D5:1 C5:2 D5:2 E5:2 A5:2 | A5:3 G5:1 F5:2 E5:2 F5:4 C5:4 | "
              "D5:2 F5:2 A5:4 G5:2 F5:2 E5:2 D5:2 | E5:6 D5:2 C5:2 B4:2 G#4:4",
              style(lead, 0.8f, 0.6f));
}

// Groove, variation b: a busier beat with a fill in its last bar, and the melody answered.
void grooveDrumsB(const TimeLine& tl, Stems& st) {
    for (int bar = 0; bar < 8; ++bar) {
        Track& d = st[kDrums];
        // The kick pattern alternates from bar to bar, so the beat repeats every two bars, where
        // the main set changes in every fourth.
        writeHits(d, tl, bar, bar % 2 ? "X..x..x.x.x...x." : "X.....x.x..x....", kick);
        if (bar == 7) {
            writeHits(d, tl, bar, "....X...........", snare, 0, 0.1);
            tomFill(d, tl, bar, 8, {57, 55, 53, 52, 50, 48, 47, 45}, 0.8f);
        } else {
            writeHits(d, tl, bar, "....X..-....X.x-", snare, 0, 0.1);
        }
        writeHits(d, tl, bar, "....o.......o...", clap, -0.15f);
        writeHits(d, tl, bar, "xoxoxoxoxoxoxo-o", hatClosed, 0.3f, 0.12, 0.7f);
        writeHits(d, tl, bar, "..x...x...x...x.", shaker, -0.35f, 0.12);
    }
    crashAt(st[kDrums], tl, 0);
    crashAt(st[kDrums], tl, 4, 0.7f);
}

// Fills the lead track alone. The melody is heard over the main set's bass and harmony, so it has
// to keep to the chords and the eight bars of grooveMusic.
void grooveLeadB(const TimeLine& tl, Stems& st) {
    writeLine(st[kLead], tl, 0,
              "A4:3 C5:1 E5:2 A5:2 G5:4 E5:4 | F5:2 A5:2 C6:4 A5:2 F5:2 E5:4 | "
              "E5:2 G5:2 C6:4 B5:2 G5:2 E5:4 | D5:4 G5:4 B5:6 r:2 | "
              "C6:3 B5:1 A5:2 E5:2 A5:8 | F5:2 A5:2 C6:2 F6:2 E6:4 C6:4 | "
              "D6:4 A5:4 F5:4 D5:4 | E5:4 G#5:4 B5:6 r:2",
              style(lead, 0.8f, 0.65f));
}

// Variation c: the beat of the main set under a quiet bell counter-line.
void grooveLeadC(const TimeLine& tl, Stems& st) {
    // The line rests for the first half of seven bars and enters early, on unit 4, in the last. It
    // is written twice: for the bell on the right and, more quietly and transposed by -12, for the
    // lead on the left.
    const std::string line = "r:8 E5:8 | r:8 C5:8 | r:8 G5:8 | r:8 B4:8 | r:8 E5:8 | r:8 A5:8 | r:8 F5:8 | r:4 E5:4 G#5:8";
    writeLine(st[kLead], tl, 0, line, style(bell, 0.6f, 0.5f, 0, 0.25f));
    writeLine(st[kLead], tl, 0, line, style(lead, 0.45f, 0.3f, -12, -0.2f));
}

// Dreamy: four bars of 3/4, then four of 4/4, at 90 beats per minute; electric piano,
// flute and brushed drums.
void dreamyMusic(const TimeLine& tl, Stems& st) {
    // The two halves have their own chord lists because their bars differ in length: 12 units up
    // to bar 3 and 16 from bar 4. Each list is used with patterns of the matching length.
    const auto waltz = spans(tl, 0, {"Fmaj7", "Em7", "Dm7", "E7"});
    const auto even = spans(tl, 4, {"Am7", "Fmaj7", "Dm7", "Esus4 E"});
    for (int bar = 0; bar < 4; ++bar) {
        writeHits(st[kDrums], tl, bar, "o...........", kick);
        writeHits(st[kDrums], tl, bar, "....o...o...", rim, 0.2f);
        writeHits(st[kDrums], tl, bar, "x.o.x.o.x.o.", shaker, -0.3f, 0.15);
    }
    for (int bar = 4; bar < 8; ++bar) {
        writeHits(st[kDrums], tl, bar, bar == 7 ? "x.......-.x...-." : "x.......-.x.....", kick);
        writeHits(st[kDrums], tl, bar, "....o.......o...", snare, 0.1f, 0, 0.1f);
        writeHits(st[kDrums], tl, bar, "o.-.o.-.o.-.o.-.", hatClosed, 0.35f, 0.2, 0.2f);
        writeHits(st[kDrums], tl, bar, "x.o.x.o.x.o.x.o.", shaker, -0.3f, 0.2);
    }

    bassLine(st[kBass], tl, waltz, {"R=======5==="}, subBass, 33, 0.8f, 0.2f);
    // One pattern per bar. The last strikes a root on unit 8 as well, where "Esus4" gives way to
    // "E"; a held note would stop at that change.
    bassLine(st[kBass], tl, even, {"R=======R===5===", "R=======R===5===", "R=======R=====O=", "R=======R======="}, subBass,
             33, 0.8f, 0.2f);

    // The waltz: a low chord tone on one, the chord on two and three.
    hits(st[kHarmony], tl, waltz, "....x...x...", epiano, 57, 72, 0.55f, 0.3f, 3.5);
    // A step of 12 units is a whole bar of the waltz, and the order {0} picks the lowest tone, so
    // this plays one low note per bar, held for 10.8 units. The step count still alternates, so
    // the notes go left and right in turn, every second one at 80 % velocity.
    arpeggio(st[kHarmony], tl, waltz, 12, {0}, epiano, 45, 57, 0.6f, 0.25f);
    sustain(st[kHarmony], tl, even, epiano, 55, 72, 0.5f, 0.35f);
    arpeggio(st[kHarmony], tl, even, 2, {0, 2, 1, 3, 2, 4, 3, 5}, epiano, 60, 76, 0.3f, 0.2f);
    sustain(st[kHarmony], tl, even, pad, 52, 69, 0.25f, 0.1f);

    // The first four bars of the melody add up to 12 units and the last four to 16, following the
    // change of meter.
    writeLine(st[kLead], tl, 0,
              "A5:6 G5:2 F5:2 E5:2 | G5:6 E5:2 D5:2 B4:2 | C5:4 D5:4 F5:4 | E5:8 G#4:4 | "
              "A4:4 C5:2 E5:2 G5:6 E5:2 | A5:6 G5:2 E5:4 C5:4 | D5:4 F5:4 A5:4 C6:2 A5:2 | B5:6 A5:2 G#5:6 r:2",
              style(flute, 0.75f, 0.5f, -12));
}

// Ending: a half-bar tom fill as lead-in, then F, G and a bright A major that rings out.
void endingMusic(const TimeLine& tl, Stems& st) {
    // The lead-in is two beats, so the clip begins at unit 8 of bar -1. Notes in that bar have to
    // start there or later, as the eight toms do, one per unit up to the bar line.
    tomFill(st[kDrums], tl, -1, 8, {57, 57, 53, 53, 50, 50, 45, 45}, 0.9f);
    writeHits(st[kDrums], tl, -1, "...............X", snare);
    writeHits(st[kDrums], tl, 0, "X.......X.......", kick);
    writeHits(st[kDrums], tl, 0, "....X.......X...", snare);
    writeHits(st[kDrums], tl, 1, "X...............", kick);
    crashAt(st[kDrums], tl, 0, 0.9f);
    crashAt(st[kDrums], tl, 1, 1.0f);

    const auto chords = spans(tl, 0, {"F G", "A"});
    bassLine(st[kBass], tl, chords, {"R=======R=======", "R==============="}, bassSynth, 33, 0.9f, 0.4f);
    sustain(st[kHarmony], tl, chords, pad, 52, 73, 0.6f, 0.4f);
    hits(st[kHarmony], tl, spans(tl, 0, {"F G"}), "X.......X.......", stab, 57, 76, 0.8f, 0.6f, 6);
    // The stabs are held for 6 of their 8 units in the first bar and for 14 of 16 here, so the
    // final chord sounds much longer before the tail takes over.
    hits(st[kHarmony], tl, spans(tl, 1, {"A"}), "X...............", stab, 57, 76, 0.9f, 0.6f, 14);
    writeLine(st[kLead], tl, 0, "A5:6 G5:2 B5:6 D6:2 | C#6:16", style(lead, 0.85f, 0.6f, -12));
    writeLine(st[kLead], tl, 1, "E6:16", style(bell, 0.6f, 0.5f, -12, 0.25f));
}

using Compose = std::function<void(const TimeLine&, Stems&)>;

// One alternative set for a section. own marks the stems that compose fills in; for the others the
// section's main stems are used. A track that is written but not marked is never rendered.
struct VariationPlan {
    std::string suffix;
    std::array<bool, kStems> own;
    Compose compose;
    float weight;
};

// What composeDemo needs to render one section: its data, the function that writes its notes, the
// decay kept after the body in samples, and the alternative sets.
struct Plan {
    Section section;
    Compose compose;
    std::int64_t tail;
    std::vector<VariationPlan> variations;
};

// The balance of the band: the drums' peaks would otherwise hide the others.
constexpr float kBalance[kStems] = {0.8f, 1.3f, 1.5f, 1.8f};

}  // namespace

// Lists the sections with their data first, then renders them in the same order. That order gives
// the indices used by destination and by the rules in demoPiece: 0 Intro, 1 Groove, 2 Dreamy, 3
// Ending. A section inserted in between shifts them. With measureSeams the looping sections also
// get their seam error.
std::vector<Section> composeDemo(bool measureSeams) {
    // Seconds per beat. The lead's echo takes three quarters of it: 0.375 s at 120 beats per
    // minute and 0.5 s at 90.
    const double beat120 = 0.5, beat90 = 60.0 / 90;
    const std::array<Fx, kStems> fx120 = {Fx{0, 0, 0, 0.35, 0.08f}, Fx{}, Fx{0, 0, 0, 0.7, 0.3f},
                                          Fx{beat120 * 0.75, 0.32f, 0.22f, 0.7, 0.2f}};
    const std::array<Fx, kStems> fx90 = {Fx{0, 0, 0, 0.5, 0.12f}, Fx{}, Fx{0, 0, 0, 0.85, 0.4f},
                                         Fx{beat90 * 0.75, 0.35f, 0.25f, 0.85, 0.3f}};
    std::vector<Plan> plans;
    {
        Section s;
        s.name = "Intro";
        s.file = "intro";
        s.meters = {{0, 120, 4, 16}};
        // The length of the pickup: one bar. It shifts the time line, so bar 0 starts one bar into
        // the clip.
        s.leadIn = {1, 0, 0};
        s.exitPoint = {4, 0, 0};
        s.transitionType = app::AutoTransitionType::Transition;
        s.destination = 1;
        s.syncType = app::SyncType::Bar;
        s.syncFactor = 1;
        s.markers = {{{2, 0, 0}}};
        plans.push_back({s, introMusic, 88200, {}});
    }
    {
        Section s;
        s.name = "Groove";
        s.file = "groove";
        s.meters = {{0, 120, 4, 16}};
        // The loop has to start at bar 0, because renderStems repeats the music from sample 0.
        s.loopStart = {0, 0, 0};
        s.loopEnd = {8, 0, 0};
        s.exitPoint = {8, 0, 0};
        s.syncType = app::SyncType::Bar;
        s.syncFactor = 2;
        // Marker 0: the two-bar phrases; 1: the second half; 2: the turnaround; 3: the
        // snare backbeats of the last bar.
        s.markers = {{{2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}}, {{4, 0, 0}}, {{7, 0, 0}}, {{7, 1, 0}, {7, 3, 0}}};
        // Each pass picks one of three sets, never the same twice in a row.
        s.variationOrder = app::PickOrder::Shuffle;
        // Set b replaces drums and lead, set c just the lead; the flags match the tracks their
        // functions write. Both have the same weight.
        plans.push_back({s, grooveMusic, 88200,
                         {{"b", {true, false, false, true}, [](const TimeLine& tl, Stems& st) { grooveDrumsB(tl, st); grooveLeadB(tl, st); }, 1},
                          {"c", {false, false, false, true}, grooveLeadC, 1}}});
    }
    {
        Section s;
        s.name = "Dreamy";
        s.file = "dreamy";
        // Start bar, tempo, units per beat and units per bar. From bar 4 a bar has four beats
        // where it had three, at the same tempo, so the loop is 4 * 3 + 4 * 4 = 28 beats long.
        s.meters = {{0, 90, 4, 12}, {4, 90, 4, 16}};
        s.loopStart = {0, 0, 0};
        s.loopEnd = {8, 0, 0};
        s.exitPoint = {8, 0, 0};
        s.syncType = app::SyncType::Marker;
        s.syncFactor = 0;
        // Marker 0: the change of meter and the loop end; 1: the middle of each half.
        s.markers = {{{4, 0, 0}, {8, 0, 0}}, {{2, 0, 0}, {6, 0, 0}}};
        s.fades = {true, 2.0f, 0.0f, true, 1.5f, 0.0f};
        plans.push_back({s, dreamyMusic, 88200, {}});
    }
    {
        Section s;
        s.name = "Ending";
        s.file = "ending";
        s.meters = {{0, 120, 4, 16}};
        s.leadIn = {0, 2, 0};
        s.exitPoint = {2, 0, 0};
        s.transitionType = app::AutoTransitionType::End;
        s.syncType = app::SyncType::Bar;
        s.syncFactor = 1;
        s.fades = {true, 0.5f, 0.0f, false, 0, 0};
        // The longest tail of the four sections, so that the last chord can ring out.
        plans.push_back({s, endingMusic, 3 * 44100, {}});
    }

    std::vector<Section> out;
    for (Plan& p : plans) {
        Section& s = p.section;
        const TimeLine tl(s.meters, s.leadIn.bar, s.leadIn.beat, s.leadIn.unit);
        Stems tracks;
        p.compose(tl, tracks);
        const bool loop = s.loops();
        // Chosen by the tempo of the first meter, as the echo times are tied to it. Any tempo
        // other than 90 gets the echo for 120, so a section at a new tempo needs its own table.
        const auto& fx = s.meters[0].tempo == 90 ? fx90 : fx120;
        // The body is counted from sample 0 and so includes a lead-in. It ends at the loop end for
        // loops and at the exit point for the others; what comes later belongs to the tail.
        const std::int64_t body = loop ? tl.at(s.loopEnd.bar, s.loopEnd.beat, s.loopEnd.unit)
                                       : tl.at(s.exitPoint.bar, s.exitPoint.beat, s.exitPoint.unit);
        s.stems = renderStems(tracks, fx, body, p.tail, loop, 3, loop && measureSeams ? &s.seamErrorDb : nullptr);
        // Applied after rendering, and in the same way to the variations below, so a stem swapped
        // in from another set sits at the same level.
        for (int k = 0; k < kStems; ++k) s.stems[k].scale(kBalance[k]);
        for (const VariationPlan& v : p.variations) {
            Variation variation;
            variation.suffix = v.suffix;
            variation.own = v.own;
            variation.weight = v.weight;
            Stems own;
            v.compose(tl, own);
            // Uses the same body, tail and effects as the main set, so each stem is as long as the
            // one it replaces. Stems that aren't owned stay empty, and the seam is measured on the
            // main set alone.
            variation.stems = renderStems(own, fx, body, p.tail, loop, 3, nullptr, v.own);
            for (int k = 0; k < kStems; ++k) variation.stems[k].scale(kBalance[k]);
            s.variations.push_back(std::move(variation));
        }
        out.push_back(std::move(s));
    }
    return out;
}

// ---- stingers and the bridge ----

namespace {

// The tracks of a stinger mixed into one clip, with a little room.
Stereo mixDown(const Stems& st, std::int64_t frames, double room, float wet) {
    // Unlike a section's stems, the tracks are balanced and summed first and share a single
    // reverb. Whatever rings past frames is cut off.
    Stereo mix(frames);
    for (int k = 0; k < kStems; ++k) mix.mixIn(st[k].render(frames), kBalance[k]);
    Fx fx;
    fx.room = room;
    fx.reverbWet = wet;
    return applyFx(mix, fx);
}

}  // namespace

// Renders each stinger to a single clip. The clip starts at sample 0 of its time line, so a pickup
// is part of the audio and has to be declared as lead-in too.
std::vector<Stinger> composeStingers() {
    std::vector<Stinger> out;
    {
        // A hit that fits any chord of the piece: drums, an open fifth on A and a crash.
        const TimeLine tl({{0, 120, 4, 16}}, 0, 0, 0);
        Stems st;
        writeHits(st[kDrums], tl, 0, "X...............", kick);
        writeHits(st[kDrums], tl, 0, "X...............", snare, 0, 0, 0.6f);
        crashAt(st[kDrums], tl, 0, 1.0f);
        Note low;
        low.midi = 45;
        low.velocity = 0.9f;
        st[kDrums].add(tom, 0, low);
        // Two As and two Es without a third, so the chord is neither major nor minor and clashes
        // with neither. The As have odd numbers and go to the right, the Es even ones and go to
        // the left.
        for (int midi : {57, 64, 69, 76}) {
            Note n;
            n.midi = midi;
            n.length = tl.at(0, 3.0);
            n.velocity = 0.8f;
            n.bright = 0.7f;
            n.pan = (midi % 2 ? 0.3f : -0.3f);
            st[kHarmony].add(stab, 0, n);
        }
        out.push_back({"Hit", "stinger_hit", mixDown(st, 2 * kRate, 0.7, 0.25f), app::SyncType::Beat, 0, 1.0f});
    }
    {
        // A fanfare whose snare roll and rising pickup sound in the beat before its bar line.
        const TimeLine tl({{0, 120, 4, 16}}, 0, 1, 0);
        Stems st;
        writeHits(st[kDrums], tl, -1, "............oxxX", snare, 0, 0, 0.4f);
        writeHits(st[kDrums], tl, 0, "X.......X.......", kick);
        crashAt(st[kDrums], tl, 0, 0.9f);
        writeLine(st[kLead], tl, -1, "r:12 E5:1 F#5:1 G#5:1 B5:1 | A5:8 E6:4 A6:4", style(lead, 0.85f, 0.7f));
        writeLine(st[kLead], tl, 0, "C#6:8 E6:8", style(bell, 0.55f, 0.5f, 0, 0.25f));
        hits(st[kHarmony], tl, spans(tl, 0, {"A"}), "X.......X.......", stab, 57, 76, 0.8f, 0.6f, 6);
        // 0.5 is the lead-in: one beat at 120 beats per minute, in seconds. It has to agree with
        // the time line's lead-in, or the downbeat would miss the bar line. The clip's length adds
        // the same lead-in to three seconds of music and decay.
        out.push_back({"Fanfare", "stinger_fanfare", mixDown(st, tl.entrySample() + 3 * kRate, 0.7, 0.25f),
                       app::SyncType::Bar, 0.5, 0.9f});
    }
    return out;
}

std::vector<Bridge> composeBridges() {
    const TimeLine tl({{0, 120, 4, 16}}, 0, 0, 0);
    Stems st;
    // One bar from the A minor groove down into the F major seventh the Dreamy section opens with.
    writeHits(st[kDrums], tl, 0, "X.......X.......", kick);
    // Sixteen pitches from unit 0 fill the whole bar, sinking from 57 to 45 while they grow louder
    // and move from right to left.
    tomFill(st[kDrums], tl, 0, 0, {57, 57, 55, 55, 53, 53, 52, 52, 50, 50, 48, 48, 47, 47, 45, 45}, 0.7f);
    crashAt(st[kDrums], tl, 1, 0.7f);  // on the bridge's end, as the Dreamy section enters
    writeLine(st[kBass], tl, 0, "A2:4 G2:4 E2:4 C2:4", style(bassSynth, 0.85f, 0.4f));
    sustain(st[kHarmony], tl, spans(tl, 0, {"Am7 Dm7"}), pad, 52, 72, 0.55f, 0.3f);
    writeLine(st[kLead], tl, 0, "E6:2 D6:2 C6:2 A5:2 G5:2 E5:2 D5:2 C5:2", style(flute, 0.7f, 0.5f, -12));
    const std::array<Fx, kStems> fx = {Fx{0, 0, 0, 0.5, 0.12f}, Fx{}, Fx{0, 0, 0, 0.8, 0.35f}, Fx{0.375, 0.3f, 0.2f, 0.8, 0.3f}};
    Bridge b;
    b.name = "GrooveToDreamy";
    b.file = "bridge_dreamy";
    // The body is one bar and the tail one and a half seconds, which holds the crash placed on bar
    // 1. The pass count has no effect when nothing loops.
    b.stems = renderStems(st, fx, tl.at(1, 0.0), 3 * kRate / 2, false, 1, nullptr);
    for (int k = 0; k < kStems; ++k) b.stems[k].scale(kBalance[k]);
    // demoPiece writes this as the bridge's length, so it has to match the one-bar body rendered
    // above.
    b.bars = 1;
    return {b};
}

// ---- the piece file ----

app::PieceRecord demoPiece(const std::vector<Section>& sections, const std::vector<Stinger>& stingers,
                           const std::vector<Bridge>& bridges) {
    using app::FadeCurve, app::SyncType, app::TimeUnitType;
    app::PieceRecord p;
    p.Volume = 0.9f;
    p.NumTracks = kStems;
    p.PlayOnStart = true;
    auto timing = [](const Timing& t) { return app::TimingRecord{t.bar, t.beat, t.unit}; };
    // Builds the clip names in stem order. An owned stem gets the suffix, as in
    // groove_<stem>_b.wav, and the others name the section's main file, so a variation shares
    // clips without copies. Called with no owned stems it gives the plain names, whatever the
    // suffix.
    auto stemsOf = [](const std::string& file, const std::string& suffix, const std::array<bool, kStems>& own) {
        app::ClipPathList clips;
        for (int k = 0; k < kStems; ++k)
            clips.push_back(file + "_" + kStemNames[k] + (own[k] ? "_" + suffix : "") + ".wav");
        return clips;
    };
    for (const Section& s : sections) {
        app::SectionRecord r;
        r.Name = s.name;
        r.Clips = stemsOf(s.file, "", {});
        // Empties whatever list a new record starts with, so it holds just the section's own
        // meters.
        r.Meters.clear();
        for (const MeterSpec& m : s.meters) {
            app::MeterRecord meter;
            meter.StartBar = m.startBar;
            meter.Tempo = m.tempo;
            meter.UnitPerBeat = m.unitPerBeat;
            meter.UnitPerBar = m.unitPerBar;
            r.Meters.push_back(meter);
        }
        r.SyncType = s.syncType;
        r.SyncFactor = s.syncFactor;
        for (const auto& marker : s.markers) {
            app::MarkerRecord m;
            for (const Timing& t : marker) m.Timings.push_back(timing(t));
            r.Markers.push_back(m);
        }
        r.EntryPointTiming = timing(s.leadIn);
        r.ExitPointTiming = timing(s.exitPoint);
        r.LoopStartTiming = timing(s.loopStart);
        r.LoopEndTiming = timing(s.loopEnd);
        r.Transition = s.fades;
        r.TransitionType = s.transitionType;
        r.TransitionDestinationIndex = s.destination;
        for (const Variation& v : s.variations) r.Variations.push_back({stemsOf(s.file, v.suffix, v.own), v.weight});
        r.VariationOrder = s.variationOrder;
        p.Sections.push_back(std::move(r));
    }
    // Each mode has a name, an overall volume and one volume per stem in the order drums, bass,
    // harmony, lead. Calm thus silences the drums and Rhythm the lead. The mode rules below use
    // positions in this list: 0 Full, 1 Calm, 2 Rhythm, 3 Spotlight.
    p.Modes = {{"Full", 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
               {"Calm", 0.85f, {0.0f, 0.8f, 1.0f, 0.7f}},
               {"Rhythm", 1.0f, {1.0f, 1.0f, 0.6f, 0.0f}},
               {"Spotlight", 1.0f, {0.5f, 0.6f, 0.4f, 1.0f}}};
    p.ModeTransitionParam = {1, 0, TimeUnitType::Bar, SyncType::Beat, 1, FadeCurve::Linear};

    using Entry = app::EntryType;
    // from and to are section indices, with -1 for any section. A rule that names no bridge gets
    // an empty name and enters the target at its start.
    auto rule = [](int from, int to, SyncType sync, int factor, app::SectionFadesRecord fades, std::string bridge = {},
                   Entry entry = Entry::Start) {
        return app::SectionOverrideRecord{from, to, sync, factor, fades, std::move(bridge), entry};
    };
    const auto beats = TimeUnitType::Beat;
    const auto equalPower = FadeCurve::EqualPower;
    p.SectionTransitionOverrides = {
        // Into the ending only on a four-bar phrase of the groove.
        rule(1, 3, SyncType::Bar, 4, {true, 0.5f, 0, false, 0, 0}),
        // From the groove into the dreamy section over a one-bar bridge, back where it was last left.
        rule(1, 2, SyncType::Bar, 1, {}, "GrooveToDreamy", Entry::LastPosition),
        // Back into the groove at the bar the dreamy section has reached, cross-faded over two beats.
        rule(2, 1, SyncType::Bar, 1, {true, 2, 0, true, 2, 0, beats, equalPower}, {}, Entry::SamePosition),
        // From anywhere else into the dreamy section: on the next two-bar line, cross-faded.
        rule(-1, 2, SyncType::Bar, 2, {true, 4, 0, true, 3, 0, beats, equalPower}),
    };
    p.ModeTransitionOverrides = {
        // The drums leave slowly, over two bars from the next bar line ...
        {-1, 1, {2, 0, TimeUnitType::Bar, SyncType::Bar, 1, FadeCurve::Linear}},
        // ... and come back with a half-beat swell that starts before the bar line.
        {1, 0, {0.5f, -0.5f, beats, SyncType::Bar, 1, FadeCurve::Linear}},
        // The lead steps forward on an equal-power cross-fade over a bar.
        {-1, 3, {1, 0, TimeUnitType::Bar, SyncType::Bar, 1, equalPower}},
    };
    for (const Stinger& st : stingers)
        p.Stingers.push_back({st.name, st.file + ".wav", st.volume, st.syncType, 1, static_cast<float>(st.leadIn)});
    // The clips carry plain names without a suffix, matching the files written for the bridge's
    // stems, and the length is given in bars.
    for (const Bridge& b : bridges)
        p.Bridges.push_back({b.name, stemsOf(b.file, "", {}), static_cast<float>(b.bars), TimeUnitType::Bar});
    return p;
}

}  // namespace synth
