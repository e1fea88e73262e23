#include "engine/audio/resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/mixer.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RESAMPLER_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define RESAMPLER_CLONES
#endif

namespace engine::audio::detail {

namespace {

using F8 = float __attribute__((vector_size(32)));
using F4 = float __attribute__((vector_size(16)));

constexpr int kPhaseShift = 32 - SincTable::kPhaseBits;
constexpr int kShortTaps = 24;
constexpr int kLongTaps = SincTable::kMaxTaps;

// The row nearest to a read position's fraction (kPhases stands for the next frame).
inline int nearestPhase(std::int64_t pos) {
    return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos)) + (1u << (kPhaseShift - 1))) >> kPhaseShift);
}

// The tap that stored lane q of a group of eight holds.
constexpr int kStoredTap[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// The Kaiser window's I0(z) = sum of (z^2 / 4)^k / (k!)^2, to the terms that matter for
// z up to 8 (by the 30th they are below 1e-28 of the sum), for n values at once: y holds
// z^2 / 4 and is overwritten with I0(z). Term by term over all of them, so that the
// multiplications do not wait on each other.
void besselI0FromQuarterSquares(double* y, int n) {
    constexpr int kTerms = 30;
    static const auto coefficients = [] {
        std::array<double, kTerms + 1> c{};
        c[0] = 1;
        for (int k = 1; k <= kTerms; ++k) c[k] = c[k - 1] / (static_cast<double>(k) * k);
        return c;
    }();
    constexpr int kChunk = 64;
    for (int at = 0; at < n; at += kChunk) {
        const int count = std::min(kChunk, n - at);
        double sum[kChunk];
        for (int i = 0; i < count; ++i) sum[i] = coefficients[kTerms];
        for (int k = kTerms - 1; k >= 0; --k)
            for (int i = 0; i < count; ++i) sum[i] = sum[i] * y[at + i] + coefficients[k];
        for (int i = 0; i < count; ++i) y[at + i] = sum[i];
    }
}

// The helpers are inlined into each build of the resampler, plain and AVX2, and take
// vectors by reference only, so no vector crosses a call.

// One output frame of interleaved stereo: per-lane sums, left in the even lanes and
// right in the odd ones. The taps of a group of eight come doubled up in the order of
// the frames they meet: 0 0 1 1 | 2 2 3 3, then 4 4 5 5 | 6 6 7 7.
template <int Taps>
[[gnu::always_inline]] inline void stereoSums(const float* row, const float* s, F8& acc) {
    F8 acc1 = {};
    acc = F8{};
    for (int k = 0; k < Taps; k += 8) {
        F8 w, a, b;
        std::memcpy(&w, row + k, sizeof w);
        std::memcpy(&a, s + 2 * k, sizeof a);
        std::memcpy(&b, s + 2 * k + 8, sizeof b);
        acc += __builtin_shufflevector(w, w, 0, 0, 1, 1, 4, 4, 5, 5) * a;
        acc1 += __builtin_shufflevector(w, w, 2, 2, 3, 3, 6, 6, 7, 7) * b;
    }
    acc += acc1;
}

// One output frame of a mono clip: per-lane sums, the frames put in the taps' order.
template <int Taps>
[[gnu::always_inline]] inline void monoSums(const float* row, const float* s, F8& acc) {
    acc = F8{};
    for (int k = 0; k < Taps; k += 8) {
        F8 w, x;
        std::memcpy(&w, row + k, sizeof w);
        std::memcpy(&x, s + k, sizeof x);
        acc += w * __builtin_shufflevector(x, x, 0, 1, 4, 5, 2, 3, 6, 7);
    }
}

// Four frames' per-lane sums to [l0 r0 l1 r1 | l2 r2 l3 r3] (even lanes to left, odd to right).
[[gnu::always_inline]] inline void quadTotals(const F8& a, const F8& b, const F8& c, const F8& d, F8& lr) {
    const F8 ab = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13) +
                  __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
    const F8 cd = __builtin_shufflevector(c, d, 0, 1, 8, 9, 4, 5, 12, 13) +
                  __builtin_shufflevector(c, d, 2, 3, 10, 11, 6, 7, 14, 15);
    lr = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 8, 9, 10, 11) +
         __builtin_shufflevector(ab, cd, 4, 5, 6, 7, 12, 13, 14, 15);
}

// A mono frame's even and odd lanes make one total, heard on both sides.
[[gnu::always_inline]] inline void monoTotals(F8& lr) {
    lr += __builtin_shufflevector(lr, lr, 1, 0, 3, 2, 5, 4, 7, 6);
}

// Left and right of one frame's per-lane sums, in lanes 0 and 1.
[[gnu::always_inline]] inline F4 frameTotals(const F8& acc) {
    const F4 h = __builtin_shufflevector(acc, acc, 0, 1, 2, 3) + __builtin_shufflevector(acc, acc, 4, 5, 6, 7);
    return h + __builtin_shufflevector(h, h, 2, 3, 0, 1);
}

// Frame i of a call sounds at gain g + i x dg.
// Four frames [l0 r0 l1 r1 | l2 r2 l3 r3] into the output from frame i.
template <int OC>
[[gnu::always_inline]] inline void putQuad(float* out, int i, const F8& lr, float g, float dg) {
    const F8 at = F8{0, 0, 1, 1, 2, 2, 3, 3} + static_cast<float>(i);
    const F8 gain = g + dg * at;
    if constexpr (OC == 2) {
        F8 o;
        std::memcpy(&o, out + 2 * i, sizeof o);
        o += lr * gain;
        std::memcpy(out + 2 * i, &o, sizeof o);
    } else {
        const F8 m = 0.5f * (lr + __builtin_shufflevector(lr, lr, 1, 0, 3, 2, 5, 4, 7, 6)) * gain;
        out[i] += m[0];
        out[i + 1] += m[2];
        out[i + 2] += m[4];
        out[i + 3] += m[6];
    }
}

template <int OC>
[[gnu::always_inline]] inline void putOne(float* out, int i, const F4& lr, float g, float dg) {
    const float gain = g + dg * static_cast<float>(i);
    if constexpr (OC == 2) {
        out[2 * i] += lr[0] * gain;
        out[2 * i + 1] += lr[1] * gain;
    } else {
        out[i] += 0.5f * (lr[0] + lr[1]) * gain;
    }
}

// On x86-64 it is built twice, plain and for AVX2 with FMA, chosen when the program loads.
template <int Taps, int OC>
RESAMPLER_CLONES int resample(Voice& v, float* out, int frames, float g, float dg) {
    static_assert(Taps % 8 == 0 && Taps <= SincTable::kMaxTaps);
    constexpr int kLeft = Taps / 2 - 1;
    const AudioClip& c = *v.clip;
    const std::int64_t len = c.lengthSamples;
    const int stride = c.channels;
    const float* data = c.data.data();
    const float* rows = v.table->row(0);
    const auto row = [rows](std::int64_t p) { return rows + nearestPhase(p) * Taps; };
    const std::int64_t lenFixed = len << 32;
    const std::int64_t step = v.step;
    // Read positions whose taps all lie inside the clip.
    const std::int64_t inBegin = std::int64_t{kLeft} << 32;
    const std::int64_t inEnd = (len - Taps + kLeft + 1) * (std::int64_t{1} << 32);
    const auto stereoAt = [data](std::int64_t p) { return data + ((p >> 32) - kLeft) * 2; };
    const auto monoAt = [data](std::int64_t p) { return data + ((p >> 32) - kLeft); };
    alignas(32) float staged[2 * Taps];
    std::int64_t pos = v.pos;
    int done = 0;
    while (done < frames) {
        if (pos >= lenFixed) {
            if (!v.loop || len == 0) break;
            pos %= lenFixed;
        }
        if (stride <= 2 && pos >= inBegin && pos < inEnd) {
            const int run = static_cast<int>(std::min<std::int64_t>(frames - done, (inEnd - pos + step - 1) / step));
            const int runEnd = done + run;
            F8 a, b, c, d, lr;
            if (stride == 2) {
                for (; done + 4 <= runEnd; done += 4) {
                    const std::int64_t p1 = pos + step, p2 = p1 + step, p3 = p2 + step;
                    stereoSums<Taps>(row(pos), stereoAt(pos), a);
                    stereoSums<Taps>(row(p1), stereoAt(p1), b);
                    stereoSums<Taps>(row(p2), stereoAt(p2), c);
                    stereoSums<Taps>(row(p3), stereoAt(p3), d);
                    quadTotals(a, b, c, d, lr);
                    putQuad<OC>(out, done, lr, g, dg);
                    pos = p3 + step;
                }
                for (; done < runEnd; ++done, pos += step) {
                    stereoSums<Taps>(row(pos), stereoAt(pos), a);
                    putOne<OC>(out, done, frameTotals(a), g, dg);
                }
            } else {
                for (; done + 4 <= runEnd; done += 4) {
                    const std::int64_t p1 = pos + step, p2 = p1 + step, p3 = p2 + step;
                    monoSums<Taps>(row(pos), monoAt(pos), a);
                    monoSums<Taps>(row(p1), monoAt(p1), b);
                    monoSums<Taps>(row(p2), monoAt(p2), c);
                    monoSums<Taps>(row(p3), monoAt(p3), d);
                    quadTotals(a, b, c, d, lr);
                    monoTotals(lr);
                    putQuad<OC>(out, done, lr, g, dg);
                    pos = p3 + step;
                }
                for (; done < runEnd; ++done, pos += step) {
                    monoSums<Taps>(row(pos), monoAt(pos), a);
                    const F4 m = frameTotals(a);
                    putOne<OC>(out, done, F4{m[0] + m[1], m[0] + m[1], 0, 0}, g, dg);
                }
            }
            continue;
        }
        // Near the ends (or a clip of more than two channels, of which the first two
        // sound): the taps are gathered first. A looping clip wraps around, any other
        // reads silence beyond its ends.
        const std::int64_t first = (pos >> 32) - kLeft;
        for (int j = 0; j < Taps; ++j) {
            std::int64_t k = first + j;
            if (k < 0 || k >= len) {
                if (!v.loop) {
                    staged[2 * j] = staged[2 * j + 1] = 0;
                    continue;
                }
                k %= len;
                if (k < 0) k += len;
            }
            staged[2 * j] = data[k * stride];
            staged[2 * j + 1] = stride > 1 ? data[k * stride + 1] : staged[2 * j];
        }
        F8 acc;
        stereoSums<Taps>(row(pos), staged, acc);
        putOne<OC>(out, done, frameTotals(acc), g, dg);
        pos += step;
        ++done;
    }
    v.pos = pos;
    return done;
}

}  // namespace

SincTable::SincTable(int clipRate, int outputRate)
    : taps_(clipRate < outputRate ? kShortTaps : kLongTaps), storage_(static_cast<std::size_t>(kPhases + 1) * taps_ + 16) {
    rows_ = storage_.data();
    while (reinterpret_cast<std::uintptr_t>(rows_) % 64 != 0) ++rows_;
    // Fraction of the clip's Nyquist frequency.
    const double cutoff = clipRate < outputRate ? 1.0 : 0.95 * outputRate / clipRate;
    // Every tap is the kernel at a multiple of 1 / kPhases (tap j of row p sits at
    // x = j - left - p / kPhases), and the kernel is even: each value is worked out once,
    // the sines by angle addition from a few exact ones.
    constexpr double kBeta = 8.0;
    constexpr int kBlock = 256;
    const int half = taps_ / 2 * kPhases;
    const double angle = cutoff * M_PI / kPhases;  // sinc argument per step in x
    std::array<double, kBlock> sinStep{}, cosStep{};
    for (int b = 0; b < kBlock; ++b) {
        sinStep[b] = std::sin(b * angle);
        cosStep[b] = std::cos(b * angle);
    }
    std::vector<double> kernel(static_cast<std::size_t>(half) + 2);  // the window first; the last: I0(beta)
    for (int m = 0; m <= half; ++m) {
        const double u = static_cast<double>(m) / half;
        kernel[m] = kBeta * kBeta * (1 - u * u) / 4;
    }
    kernel[half + 1] = kBeta * kBeta / 4;
    besselI0FromQuarterSquares(kernel.data(), half + 2);
    const double i0Beta = kernel[half + 1];
    for (int m0 = 0; m0 <= half; m0 += kBlock) {
        const double sinBase = std::sin(m0 * angle), cosBase = std::cos(m0 * angle);
        for (int m = m0; m <= std::min(half, m0 + kBlock - 1); ++m) {
            const double sine = sinBase * cosStep[m - m0] + cosBase * sinStep[m - m0];
            const double sinc = m == 0 ? 1.0 : sine / (m * angle);
            kernel[m] *= cutoff * sinc / i0Beta;
        }
    }
    kernel[half] = 0;
    // Rows sum to one, so a constant stays constant through the resampler. Tap by tap,
    // so that the kernel is read in order.
    const auto at = [&](int j, int p) { return kernel[std::abs((j - left()) * kPhases - p)]; };
    std::vector<double> sums(kPhases + 1, 0.0);
    for (int j = 0; j < taps_; ++j)
        for (int p = 0; p <= kPhases; ++p) sums[p] += at(j, p);
    for (int j = 0; j < taps_; ++j) {
        const int lane = j - j % 8 + kStoredTap[j % 8];  // the order is its own inverse
        for (int p = 0; p <= kPhases; ++p) rows_[static_cast<std::ptrdiff_t>(p) * taps_ + lane] = static_cast<float>(at(j, p) / sums[p]);
    }
}

int renderResampled(Voice& v, float* out, int outChannels, int frames, float g, float dg) {
    if (v.table->taps() == kShortTaps)
        return outChannels == 2 ? resample<kShortTaps, 2>(v, out, frames, g, dg) : resample<kShortTaps, 1>(v, out, frames, g, dg);
    return outChannels == 2 ? resample<kLongTaps, 2>(v, out, frames, g, dg) : resample<kLongTaps, 1>(v, out, frames, g, dg);
}

}  // namespace engine::audio::detail
