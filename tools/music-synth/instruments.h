#pragma once
// The instruments: each adds one note, from its start sample, into a stereo buffer,
// including its own release tail.
#include <cstdint>

#include "tools/music-synth/dsp.h"

namespace synth {

struct Note {
    double midi = 60;          // pitch (drums ignore it or use it as a tuning)
    std::int64_t length = 0;   // gate in samples
    float velocity = 1;        // 0..1
    float pan = 0;             // -1 .. 1
    float bright = 0.5f;       // 0..1, timbre control where the instrument has one
    std::uint32_t seed = 0;    // noise seed: the same note in every pass of a loop sounds the same
};

using Instrument = void (*)(Stereo& out, std::int64_t at, const Note& n);

// Drum kit, all synthesised.
void kick(Stereo& out, std::int64_t at, const Note& n);
void snare(Stereo& out, std::int64_t at, const Note& n);
void clap(Stereo& out, std::int64_t at, const Note& n);
void rim(Stereo& out, std::int64_t at, const Note& n);
void hatClosed(Stereo& out, std::int64_t at, const Note& n);
void hatOpen(Stereo& out, std::int64_t at, const Note& n);
void shaker(Stereo& out, std::int64_t at, const Note& n);
void crash(Stereo& out, std::int64_t at, const Note& n);
void tom(Stereo& out, std::int64_t at, const Note& n);  // midi sets the pitch
void riser(Stereo& out, std::int64_t at, const Note& n);  // noise swell over the gate

// Pitched instruments.
void bassSynth(Stereo& out, std::int64_t at, const Note& n);
void subBass(Stereo& out, std::int64_t at, const Note& n);
void pad(Stereo& out, std::int64_t at, const Note& n);
void stab(Stereo& out, std::int64_t at, const Note& n);
void pluck(Stereo& out, std::int64_t at, const Note& n);
void epiano(Stereo& out, std::int64_t at, const Note& n);
void lead(Stereo& out, std::int64_t at, const Note& n);
void flute(Stereo& out, std::int64_t at, const Note& n);
void bell(Stereo& out, std::int64_t at, const Note& n);

}  // namespace synth
