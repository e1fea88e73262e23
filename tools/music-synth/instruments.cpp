/*
 * Synthesizes single notes of drums and pitched instruments, adding each into a stereo buffer from
 * frame `at` on. A voice fixes its length, then loops over the samples: an oscillator or noise
 * source is shaped by filters and a decay or envelope, scaled by velocity and the edge fades, and
 * summed into the buffer. Summing lets notes overlap, and the buffer drops what runs past its
 * ends. Phases, filters and noise generators live inside one call, so equal notes give equal
 * samples whatever was played before.
 */
#include "tools/music-synth/instruments.h"

#include <algorithm>
#include <array>

namespace synth {

namespace {

constexpr double kDt = 1.0 / kRate;

std::int64_t frames(double seconds) { return static_cast<std::int64_t>(seconds * kRate); }

// Soft saturation that keeps small signals as they are.
inline float soft(float x) { return std::tanh(x); }

// Short fades at the very start and end of a note's buffer: nothing starts or stops
// with a step, however the note was cut.
inline float edges(std::int64_t i, std::int64_t len) {
    // The fade-in takes 32 samples, under a millisecond, and the fade-out 441, which is 10 ms. In
    // a long note sample 16 has gain 0.5 and the last sample 1/441; in a note shorter than 441
    // samples both fades act together.
    const float in = i < 32 ? i / 32.0f : 1.0f;
    const std::int64_t left = len - i;
    return left < 441 ? in * left / 441.0f : in;
}

// The six square waves of a classic drum machine's metal sounds.
float metal(double t, double scale) {
    // The frequencies are not multiples of a common audible pitch, so the sum sounds like metal
    // and not like a note. `scale` moves all six together.
    static constexpr std::array<double, 6> kHz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    float sum = 0;
    for (double f : kHz) {
        // The phase comes straight from the time, so no state is kept between calls; this works
        // because the frequency stays fixed during a note.
        double ph = t * f * scale;
        ph -= std::floor(ph);
        sum += ph < 0.5 ? 1.0f : -1.0f;
    }
    return sum / 6;
}

}  // namespace

void kick(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(1.1);
    double phase = 0;
    Rng rng(n.seed);
    Svf click;
    click.set(3000, 0.7);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The pitch drops from 168 Hz towards 48 Hz and passes about 92 Hz after 30 ms. Since it
        // changes, the phase is summed step by step; multiplying the current pitch by the time
        // would bend it wrongly.
        const double hz = 48 + 120 * std::exp(-t / 0.03);
        phase += hz * kDt;
        const double body = sinCycles(phase) * std::exp(-t / 0.22);
        // The filtered noise is gone within a few milliseconds, so it is heard as the click of the
        // beater ahead of the body.
        const double snap = click.lp(rng.next()) * std::exp(-t / 0.004) * 0.6;
        const float v = soft(static_cast<float>(1.6 * (body + snap))) * 0.9f * n.velocity * edges(i, len);
        out.add(at + i, v * edges(i, len), pan);
    }
}

void snare(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(0.8);
    // The constant mixed into the seed gives this voice a different noise sequence from other
    // voices played with the same seed.
    Rng rng(n.seed ^ 0x5a5a);
    Svf band, high;
    band.set(3200, 0.6);
    high.set(1200, 0.7);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double tone = (sinCycles(185 * t) * 0.7 + sinCycles(330 * t) * 0.3) * std::exp(-t / 0.05);
        const float noise = high.hp(band.bp(rng.next()) * 2.0f);
        // The noise outlasts the 50 ms tone, and `bright` stretches its decay from 70 ms at 0 to
        // 130 ms at 1.
        const double v = tone * 0.55 + noise * std::exp(-t / (0.07 + 0.06 * n.bright));
        out.add(at + i, static_cast<float>(v) * 0.6f * n.velocity * edges(i, len), pan);
    }
}

void clap(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(0.6);
    Rng rng(n.seed ^ 0xc1a9);
    Svf band;
    band.set(1400, 1.2);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Three quick hand claps, then the room.
        double env = std::exp(-t / 0.09) * 0.6;
        // A burst adds 1 and fades with a 6 ms time constant, so it is down to about 0.16 when the
        // next one starts 11 ms later, and they are heard apart.
        for (double burst : {0.0, 0.011, 0.022})
            if (t >= burst) env += std::exp(-(t - burst) / 0.006);
        const float v = band.bp(rng.next()) * static_cast<float>(env) * 0.7f * n.velocity * edges(i, len);
        out.add(at + i, v * edges(i, len), pan);
    }
}

void rim(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(0.08);
    Svf band;
    band.set(1700, 4);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // A ramp from 1 down to -0.95 over 40 samples strikes the resonant filter, which then
        // rings by itself. There is no noise here, so the seed has no effect.
        const float x = i < 40 ? 1.0f - i / 20.0f : 0.0f;
        const double tone = sinCycles(820 * t) * std::exp(-t / 0.012);
        const double v = band.bp(x) * 2.5 + tone * 0.5;
        out.add(at + i, static_cast<float>(v) * 0.45f * n.velocity * edges(i, len), pan);
    }
}

static void hat(Stereo& out, std::int64_t at, const Note& n, double decay) {
    const Pan pan(n.pan);
    // Six time constants leave about 0.25% of the level at the end. The closed hat lasts 0.18 s
    // and the open one 0.96 s.
    const std::int64_t len = frames(decay * 6);
    Rng rng(n.seed ^ 0x4a7);
    Svf high, high2;
    high.set(7000, 0.7);
    // Two high-passes in series cut the lower part of the metal sound more steeply than one would.
    high2.set(9000, 0.7);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const float x = 0.6f * rng.next() + 0.8f * metal(t, 1.0 + 0.3 * n.bright);
        const float v = high2.hp(high.hp(x)) * static_cast<float>(std::exp(-t / decay));
        out.add(at + i, v * 0.7f * n.velocity * edges(i, len), pan);
    }
}

void hatClosed(Stereo& out, std::int64_t at, const Note& n) { hat(out, at, n, 0.03); }
void hatOpen(Stereo& out, std::int64_t at, const Note& n) { hat(out, at, n, 0.16); }

void shaker(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(0.2);
    Rng rng(n.seed ^ 0x5ea);
    Svf band;
    band.set(6500, 1.0);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The 15 ms rise multiplies a decay that is already running, so the level peaks near 0.61
        // at 15 ms. This gives a soft swish in place of a hit.
        const double env = std::min(1.0, t / 0.015) * std::exp(-t / 0.03);
        out.add(at + i, band.bp(rng.next()) * static_cast<float>(env) * 0.5f * n.velocity * edges(i, len), pan);
    }
}

void crash(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(3.5);
    // Separate generators make the noise of the two sides independent and so wide, while the metal
    // part below is shared and stays in the centre.
    Rng rl(n.seed ^ 0xc4a5), rr(n.seed ^ 0x77);
    Svf hl, hr, hm;
    hl.set(5500, 0.7);
    hr.set(5500, 0.7);
    hm.set(3000, 0.7);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // 30% of the level falls away within about 50 ms as the strike; the rest rings on with the
        // slower decay.
        const double env = std::exp(-t / 0.55) * (0.7 + 0.3 * std::exp(-t / 0.05));
        const float m = hm.hp(metal(t, 1.7)) * 0.5f;
        const float l = hl.hp(rl.next() + m) * static_cast<float>(env);
        const float r = hr.hp(rr.next() + m) * static_cast<float>(env);
        out.add(at + i, l * 0.2f * n.velocity * edges(i, len), r * 0.2f * n.velocity * edges(i, len));
    }
}

void tom(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const std::int64_t len = frames(1.0);
    const double base = midiHz(n.midi);
    double phase = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Starts at 1.6 times the note's pitch and settles on it: MIDI note 45, 110 Hz, begins at
        // 176 Hz.
        phase += base * (1 + 0.6 * std::exp(-t / 0.04)) * kDt;
        const double v = sinCycles(phase) * std::exp(-t / 0.18);
        out.add(at + i, soft(static_cast<float>(v * 1.3)) * 0.7f * n.velocity * edges(i, len), pan);
    }
}

void riser(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    Rng rl(n.seed ^ 0x1f1f), rr(n.seed ^ 0x2e2e);
    Svf fl, fr;
    // There is no release after n.length, so the sweep is at its loudest right before its end and
    // the edge fade closes it in the last 10 ms.
    const std::int64_t len = n.length;
    for (std::int64_t i = 0; i < len; ++i) {
        const double x = static_cast<double>(i) / len;
        // Setting a filter costs a tangent, so the cutoff moves in steps of 16 samples. It rises
        // with the square of the progress, from 400 Hz through 2650 Hz halfway to nearly 9400 Hz.
        if (i % 16 == 0) {
            fl.set(400 + 9000 * x * x, 1.5);
            fr.set(400 + 9000 * x * x, 1.5);
        }
        const double env = x * x * x;
        const float g = static_cast<float>(env) * 0.35f * n.velocity * edges(i, len);
        out.add(at + i, fl.bp(rl.next()) * g, fr.bp(rr.next()) * g);
    }
}

void bassSynth(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.004, 0.25, 0.6, 0.04};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    // The tail adds six release times, here 0.24 s, after which the release has faded to about
    // 0.25% of its starting level.
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    const double dt = hz * kDt;
    double ph = 0, sub = 0;
    Svf f;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // This must run at sample 0 too, because a new Svf has zero coefficients and would let
        // nothing through. With `bright` at 0 the cutoff falls from 1120 Hz towards 220 Hz.
        if (i % 8 == 0) f.set(220 + (900 + 2200 * n.bright) * std::exp(-t / 0.09), 1.1);
        const double x = sawWave(ph, dt) * 0.6 + sinCycles(sub) * 0.7;
        ph += dt;
        // The saw needs its phase within 0..1 for the step correction. `sub` may keep growing,
        // since sinCycles reduces its argument itself.
        ph -= std::floor(ph);
        sub += dt;
        const double v = f.lp(static_cast<float>(x)) * envelope.next();
        out.add(at + i, soft(static_cast<float>(v * 1.4)) * 0.55f * n.velocity * edges(i, len), pan);
    }
}

void subBass(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.01, 0.6, 0.8, 0.12};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    double ph = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        ph += hz * kDt;
        // The quiet partial an octave up helps low notes to be heard where the fundamental alone
        // is hard to hear.
        const double x = sinCycles(ph) + 0.15 * sinCycles(2 * ph);
        out.add(at + i, static_cast<float>(x * envelope.next()) * 0.5f * n.velocity * edges(i, len), pan);
    }
}

// Three detuned saws per note, spread across the stereo field, under a gentle low-pass.
void pad(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.35, 0.8, 0.75, 0.9};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    // At 440 Hz the outer saws run at about 437.7 and 442.2 Hz, so they beat slowly against the
    // middle one.
    const double detune[3] = {-0.09, 0.0, 0.085};  // semitones
    const float pans[3] = {-0.7f, 0.0f, 0.7f};
    // Different starting phases keep the three saws from jumping at the same moment when the note
    // begins.
    double ph[3] = {0.13, 0.57, 0.81};
    double dts[3], pl[3], pr[3];
    for (int k = 0; k < 3; ++k) {
        dts[k] = hz * std::exp2(detune[k] / 12) * kDt;
        // Equal-power gains: the left saw gets about 0.97 and 0.23, the middle one 0.71 on both
        // sides.
        pl[k] = std::cos((pans[k] + 1) * kPi / 4);
        pr[k] = std::sin((pans[k] + 1) * kPi / 4);
    }
    // The sides carry different signals, and a filter remembers its own, so each needs one to
    // itself.
    Svf fl, fr;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        if (i % 16 == 0) {
            // The cutoff drifts 300 Hz up and down about once in 3.3 s, which keeps a long chord
            // moving.
            const double cut = 900 + 1600 * n.bright + 300 * sinCycles(0.3 * t);
            fl.set(cut, 0.8);
            fr.set(cut, 0.8);
        }
        double l = 0, r = 0;
        for (int k = 0; k < 3; ++k) {
            const double dt = dts[k];
            const double s = sawWave(ph[k], dt);
            ph[k] += dt;
            ph[k] -= std::floor(ph[k]);
            l += s * pl[k];
            r += s * pr[k];
        }
        const double e = envelope.next() * 0.16 * n.velocity;
        const float g = static_cast<float>(e) * edges(i, len);
        out.add(at + i, fl.lp(static_cast<float>(l)) * g, fr.lp(static_cast<float>(r)) * g);
    }
}

void stab(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.003, 0.12, 0.25, 0.08};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    double p1 = 0, p2 = 0.3;
    Svf f;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        if (i % 8 == 0) f.set(600 + (2500 + 3000 * n.bright) * std::exp(-t / 0.07), 1.4);
        // The pulse runs about 10 cents above the saw; at 440 Hz the two beat between two and
        // three times a second.
        const double d1 = hz * kDt, d2 = hz * 1.006 * kDt;
        const double x = sawWave(p1, d1) + pulseWave(p2, d2, 0.4) * 0.6;
        p1 += d1;
        p1 -= std::floor(p1);
        p2 += d2;
        p2 -= std::floor(p2);
        out.add(at + i, f.lp(static_cast<float>(x)) * static_cast<float>(envelope.next()) * 0.16f * n.velocity * edges(i, len), pan);
    }
}

void pluck(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    // With a sustain of 0 the envelope dies away even while the note is held; what remains then is
    // the slower `body` part added below.
    const Adsr env{0.002, 0.18, 0.0, 0.1};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(0.5);
    const double hz = midiHz(n.midi);
    double ph = 0;
    Svf f;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        if (i % 8 == 0) f.set(400 + (3000 + 4000 * n.bright) * std::exp(-t / 0.05), 1.0);
        const double dt = hz * kDt;
        const double x = pulseWave(ph, dt, 0.3) * 0.7 + sawWave(ph, dt) * 0.3;
        ph += dt;
        ph -= std::floor(ph);
        // Past the gate the extra factor starts at 1, so letting go bends the decay without a
        // jump.
        const double body = 0.15 * std::exp(-t / 0.4) * (t < gate ? 1.0 : std::exp(-(t - gate) / 0.1));
        // `body` would start at 0.15 at once, so it is raised over the same 2 ms attack as the
        // envelope.
        const double e = envelope.next() + body * std::min(1.0, t / env.a);
        out.add(at + i, f.lp(static_cast<float>(x)) * static_cast<float>(e) * 0.2f * n.velocity * edges(i, len), pan);
    }
}

// Two-operator FM: a soft tine over a warm body.
void epiano(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const double gate = n.length * kDt;
    const std::int64_t len = n.length + frames(0.8);
    const double hz = midiHz(n.midi);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The modulation depth falls with time, so the note starts rich in overtones and settles
        // close to a plain sine.
        const double index = (1.2 + 1.5 * n.bright) * std::exp(-t / 0.35);
        const double tine = 0.25 * std::exp(-t / 0.05) * sinCycles(hz * 14 * t);
        const double mod = index * sinCycles(hz * t) + tine;
        // `mod` is in radians while sinCycles counts whole cycles, hence the division by 2 pi.
        const double body = sinCycles(hz * t + mod / (2 * kPi));
        double e = std::exp(-t / 1.4);
        if (t > gate) e *= std::exp(-(t - gate) / 0.15);
        // A slow tremolo between the channels, as an old electric piano's speakers do.
        const double trem = 0.25 * sinCycles(4.5 * t);
        const double v = body * e * 0.22 * n.velocity * edges(i, len);
        // The tremolo has opposite signs on the two sides, so the sound sways and does not pulse.
        // Pan works here as a plain factor: fully right gives 0.6 on the left and 1.4 on the
        // right.
        out.add(at + i, static_cast<float>(v * (1 - trem) * (1 - 0.4 * n.pan)), static_cast<float>(v * (1 + trem) * (1 + 0.4 * n.pan)));
    }
}

void lead(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.012, 0.3, 0.75, 0.12};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    double p1 = 0, p2 = 0.5;
    Svf f;
    // The cutoff stays fixed for the whole note, so one call before the loop is enough.
    f.set(2200 + 2800 * n.bright, 0.9);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Vibrato waits 0.18 s and then grows over 0.25 s to 0.18 semitones either way; at 0.305 s
        // it has half that depth. Short notes therefore stay steady.
        const double vib = std::min(1.0, std::max(0.0, (t - 0.18) / 0.25)) * 0.18 * sinCycles(5.3 * t);
        const double f0 = hz * std::exp2(vib / 12);
        const double d1 = f0 * kDt, d2 = f0 * 1.004 * kDt;
        const double x = pulseWave(p1, d1, 0.42) * 0.6 + sawWave(p2, d2) * 0.5;
        p1 += d1;
        p1 -= std::floor(p1);
        p2 += d2;
        p2 -= std::floor(p2);
        out.add(at + i, f.lp(static_cast<float>(x)) * static_cast<float>(envelope.next()) * 0.2f * n.velocity * edges(i, len), pan);
    }
}

void flute(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    const Adsr env{0.06, 0.4, 0.8, 0.18};
    const double gate = n.length * kDt;
    Envelope envelope(env, gate);
    const std::int64_t len = n.length + frames(env.tail());
    const double hz = midiHz(n.midi);
    Rng rng(n.seed ^ 0xf1u);
    Svf breath;
    // The breath noise is centred an octave above the note, so the hiss follows the pitch being
    // played.
    breath.set(hz * 2, 2.0);
    double ph = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double vib = std::min(1.0, t / 0.4) * 0.12 * sinCycles(4.8 * t);
        ph += hz * std::exp2(vib / 12) * kDt;
        // The overtones are multiples of the one summed phase, so they stay in tune with the
        // fundamental through the vibrato.
        const double tone = sinCycles(ph) + 0.2 * sinCycles(2 * ph) + 0.06 * sinCycles(3 * ph);
        const double air = breath.bp(rng.next()) * 0.25;
        out.add(at + i, static_cast<float>((tone + air) * envelope.next()) * 0.22f * n.velocity * edges(i, len), pan);
    }
}

void bell(Stereo& out, std::int64_t at, const Note& n) {
    const Pan pan(n.pan);
    // The decay runs from the strike and takes no notice of the gate; n.length just gives the bell
    // more time to ring before the edge fade closes it.
    const std::int64_t len = n.length + frames(1.6);
    const double hz = midiHz(n.midi);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The modulator at 3.5 times the pitch, not a whole multiple, puts partials between the
        // harmonics, which the ear takes for struck metal. Its depth fades faster than the note,
        // so the end is purer than the strike.
        const double mod = 2.0 * std::exp(-t / 0.4) * sinCycles(hz * 3.5 * t);
        const double v = sinCycles(hz * t + mod / (2 * kPi)) * std::exp(-t / 0.6);
        out.add(at + i, static_cast<float>(v) * 0.12f * n.velocity * edges(i, len), pan);
    }
}

}  // namespace synth
