#include "tools/music-synth/dsp.h"

#include <algorithm>

namespace synth {

// Frames that land outside this buffer are dropped by add(), so a negative offset cuts the start
// of `o` and a large one cuts its end.
void Stereo::mixIn(const Stereo& o, float gain, std::int64_t offset) {
    for (std::int64_t i = 0; i < o.size(); ++i) add(i + offset, o.l[i] * gain, o.r[i] * gain);
}

// Frames outside the source stay silent, so the result has the asked length in any case: slice(-2,
// 5) gives two silent frames and then frames 0 to 2.
Stereo Stereo::slice(std::int64_t from, std::int64_t frames) const {
    Stereo s(frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        if (from + i < 0 || from + i >= size()) continue;
        s.l[i] = l[from + i];
        s.r[i] = r[from + i];
    }
    return s;
}

void Stereo::scale(float g) {
    for (auto& v : l) v *= g;
    for (auto& v : r) v *= g;
}

std::vector<float> Stereo::interleaved() const {
    std::vector<float> out(l.size() * 2);
    for (std::size_t i = 0; i < l.size(); ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    return out;
}

float Stereo::peak() const {
    float p = 0;
    for (float v : l) p = std::max(p, std::abs(v));
    for (float v : r) p = std::max(p, std::abs(v));
    return p;
}

void Svf::set(double cutoff, double q) {
    // The tangent grows without bound towards half the sample rate, so the cutoff is held between
    // 10 and 19845 Hz. The filter's memory is not touched here, which lets a cutoff change in the
    // middle of a note.
    cutoff = std::clamp(cutoff, 10.0, kRate * 0.45);
    const double g = std::tan(kPi * cutoff / kRate);
    k_ = static_cast<float>(1.0 / q);
    a1_ = static_cast<float>(1.0 / (1.0 + g * (g + k_)));
    a2_ = static_cast<float>(g * a1_);
    a3_ = static_cast<float>(g * a2_);
}

double Adsr::at(double t, double gate) const {
    auto held = [this](double u) {
        if (u < a) return u / a;
        return s + (1 - s) * std::exp(-(u - a) / d);
    };
    if (t < 0) return 0;
    if (t < gate) return held(t);
    // Release starts from the level reached at the gate, not from the sustain level: with an
    // attack of 0.1 s and a gate of 0.05 s it fades from 0.5.
    return held(gate) * std::exp(-(t - gate) / r);
}

// The steps are the decay over one sample, so multiplying by them replaces an exponential per
// sample; `d` and `r` must be above 0. The attack lasts at least one sample, which makes a held
// note start from 0.
Envelope::Envelope(const Adsr& e, double gateSeconds)
    : s_(e.s),
      decayStep_(std::exp(-1.0 / (e.d * kRate))),
      releaseStep_(std::exp(-1.0 / (e.r * kRate))),
      attack_(std::max<std::int64_t>(1, static_cast<std::int64_t>(e.a * kRate))),
      gate_(static_cast<std::int64_t>(gateSeconds * kRate)) {}

double Envelope::next() {
    const std::int64_t i = i_++;
    if (i < gate_) {
        if (i < attack_) {
            held_ = static_cast<double>(i) / attack_;
        } else {
            held_ = s_ + (1 - s_) * decay_;
            decay_ *= decayStep_;
        }
        level_ = held_;
    } else {
        // The first sample after the gate repeats the held level, and later ones shrink it, so the
        // release joins without a jump. With a gate of 0 samples the held level is still 0 and the
        // note is silent.
        level_ = (i == gate_ ? held_ : level_) * (i == gate_ ? 1.0 : releaseStep_);
    }
    return level_;
}

Reverb::Reverb(double room, double damp, double width)
    : feedback_(static_cast<float>(0.7 + 0.28 * room)), damp_(static_cast<float>(damp)), width_(static_cast<float>(width)) {
    // Delay lengths in samples. The right channel's lines are kSpread longer, so the two tails
    // differ although both sides are fed the same mono input.
    const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int passes[] = {556, 441, 341, 225};
    constexpr int kSpread = 23;
    for (int c : combs) {
        combL_.push_back({std::vector<float>(c)});
        combR_.push_back({std::vector<float>(c + kSpread)});
    }
    for (int p : passes) {
        apL_.push_back({std::vector<float>(p)});
        apR_.push_back({std::vector<float>(p + kSpread)});
    }
}

void Reverb::process(const Stereo& in, Stereo& out, float wet) {
    auto run = [this](std::vector<Comb>& combs, std::vector<AllPass>& passes, float x) {
        float sum = 0;
        for (Comb& c : combs) {
            const float y = c.buf[c.at];
            // A low-pass inside the loop: each pass round the delay loses more treble than bass,
            // and a higher damp_ darkens the tail sooner.
            c.store = y * (1 - damp_) + c.store * damp_;
            c.buf[c.at] = x + c.store * feedback_;
            if (++c.at == c.buf.size()) c.at = 0;
            sum += y;
        }
        for (AllPass& p : passes) {
            const float b = p.buf[p.at];
            p.buf[p.at] = sum + b * 0.5f;
            if (++p.at == p.buf.size()) p.at = 0;
            sum = b - sum;
        }
        return sum;
    };
    constexpr float kInputGain = 0.015f;
    // A width of 1 keeps the sides apart (wet and 0); a width of 0 gives half of both to each
    // side, which is mono.
    const float wet1 = wet * (width_ / 2 + 0.5f), wet2 = wet * ((1 - width_) / 2);
    // Stops with the input, so `in` needs silence at its end for the tail to ring out.
    for (std::int64_t i = 0; i < in.size(); ++i) {
        const float x = (in.l[i] + in.r[i]) * kInputGain;
        const float yl = run(combL_, apL_, x);
        const float yr = run(combR_, apR_, x);
        out.add(i, yl * wet1 + yr * wet2, yr * wet1 + yl * wet2);
    }
}

void pingPongDelay(const Stereo& in, Stereo& out, double seconds, float feedback, float wet, double lowpassHz) {
    // The delay must be at least one sample long. An impulse at frame 0 returns on the left at n,
    // on the right at 2n and on the left again at 3n, multiplied by `feedback` and filtered again
    // at each crossing.
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> dl(n), dr(n);
    Svf fl, fr;
    fl.set(lowpassHz, 0.7);
    fr.set(lowpassHz, 0.7);
    std::size_t at = 0;
    for (std::int64_t i = 0; i < in.size(); ++i) {
        // Both echoes are read before either line is written, because each line is fed from the
        // other's old value.
        const float el = dl[at], er = dr[at];
        // The dry signal enters on the left; each echo crosses to the other side.
        dl[at] = fl.lp(0.5f * (in.l[i] + in.r[i]) + er * feedback);
        dr[at] = fr.lp(el * feedback);
        if (++at == n) at = 0;
        out.add(i, el * wet, er * wet);
    }
}

}  // namespace synth
