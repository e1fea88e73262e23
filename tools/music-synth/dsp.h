#pragma once
// Small synthesis toolkit: buffers, oscillators, envelopes, filters and two effects.
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// sin(2 pi x), to within 6e-8 (at the peaks), much cheaper than std::sin.
inline double sinCycles(double x) {
    x -= std::floor(x + 0.5);
    if (x > 0.25) x = 0.5 - x;
    else if (x < -0.25) x = -0.5 - x;
    const double y = 2 * kPi * x, y2 = y * y;
    return y * (1 + y2 * (-1.0 / 6 + y2 * (1.0 / 120 + y2 * (-1.0 / 5040 + y2 * (1.0 / 362880 + y2 * (-1.0 / 39916800))))));
}

inline double midiHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// Equal-power pan gains: -1 left, 0 centre, +1 right (both 1 at the centre).
struct Pan {
    float l = 1, r = 1;
    explicit Pan(float pan) {
        const double a = (pan + 1) * kPi / 4;
        l = static_cast<float>(std::cos(a) * std::sqrt(2.0));
        r = static_cast<float>(std::sin(a) * std::sqrt(2.0));
    }
};

// A stereo buffer of float samples. Writes outside its length are dropped.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::int64_t frames = 0) : l(frames), r(frames) {}
    std::int64_t size() const { return static_cast<std::int64_t>(l.size()); }
    void add(std::int64_t i, float left, float right) {
        if (i < 0 || i >= size()) return;
        l[i] += left;
        r[i] += right;
    }
    void add(std::int64_t i, float v, const struct Pan& p);
    void mixIn(const Stereo& o, float gain = 1, std::int64_t offset = 0);
    Stereo slice(std::int64_t from, std::int64_t frames) const;
    void scale(float g);
    float peak() const;
    std::vector<float> interleaved() const;  // left, right, left, right ...
};

inline void Stereo::add(std::int64_t i, float v, const Pan& p) { add(i, v * p.l, v * p.r); }

// Deterministic noise, so every build writes the same files.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    float next() {  // -1 .. 1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ >> 8) / 8388608.0f - 1.0f;
    }
    float uniform() { return 0.5f * (next() + 1.0f); }

private:
    std::uint32_t s_;
};

// Topology-preserving state-variable filter (stable under fast cutoff changes).
class Svf {
public:
    void set(double cutoff, double q);
    float lp(float x) { step(x); return v2_; }
    float bp(float x) { step(x); return v1_; }
    float hp(float x) { step(x); return x - k_ * v1_ - v2_; }

private:
    void step(float x) {
        const float v3 = x - ic2_;
        v1_ = a1_ * ic1_ + a2_ * v3;
        v2_ = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1_ - ic1_;
        ic2_ = 2 * v2_ - ic2_;
    }
    float a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1, ic1_ = 0, ic2_ = 0, v1_ = 0, v2_ = 0;
};

// Attack (linear), decay (exponential to sustain), release (exponential after the gate).
struct Adsr {
    double a = 0.005, d = 0.2, s = 0.7, r = 0.1;
    double at(double t, double gate) const;
    double tail() const { return 6 * r; }
};

// The same envelope, stepped one sample at a time (no exponentials per sample).
class Envelope {
public:
    Envelope(const Adsr& e, double gateSeconds);
    double next();

private:
    double s_, level_ = 0, decay_ = 1, decayStep_, releaseStep_, held_ = 0;
    std::int64_t i_ = 0, attack_, gate_;
};

// Band-limited oscillator steps (polyBLEP), phase in 0..1, dt = frequency / rate.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}
inline double sawWave(double ph, double dt) { return 2 * ph - 1 - polyBlep(ph, dt); }
// Centred on zero whatever its width: a pulse's own mean, 2 x width - 1, is taken out, so a
// narrow pulse adds no offset (DC) under its envelope.
inline double pulseWave(double ph, double dt, double width = 0.5) {
    double ph2 = ph + (1 - width);
    ph2 -= std::floor(ph2);
    return (ph < width ? 1.0 : -1.0) + polyBlep(ph, dt) - polyBlep(ph2, dt) + (1 - 2 * width);
}

// Freeverb-style room: parallel damped combs into series all-passes, per channel.
class Reverb {
public:
    Reverb(double room, double damp, double width);
    void process(const Stereo& in, Stereo& out, float wet);

private:
    struct Comb {
        std::vector<float> buf;
        std::size_t at = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        std::size_t at = 0;
    };
    std::vector<Comb> combL_, combR_;
    std::vector<AllPass> apL_, apR_;
    float feedback_, damp_, width_;
};

// Echoes that alternate between the channels.
void pingPongDelay(const Stereo& in, Stereo& out, double seconds, float feedback, float wet, double lowpassHz);

}  // namespace synth
