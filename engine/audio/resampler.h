#pragma once
// Windowed-sinc interpolation for clips at a rate other than the output's.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::audio::detail {

struct Voice;

// The kernel for one pair of clip and output rates: the taps for each of kPhases + 1
// fractional read positions from 0 to 1, fine enough that the nearest row stands for any
// position in between. Within every group of eight the taps are stored in the order
// 0 1 4 5 2 3 6 7, which pairs them with interleaved stereo frames by shuffles within the
// halves of a 256-bit register.
struct SincTable {
    static constexpr int kPhaseBits = 13;
    static constexpr int kPhases = 1 << kPhaseBits;
    static constexpr int kMaxTaps = 32;

    SincTable(int clipRate, int outputRate);
    SincTable(const SincTable&) = delete;
    SincTable& operator=(const SincTable&) = delete;

    // A clip at a lower rate than the output has nothing above its own Nyquist frequency
    // to keep out, which a short kernel with its cutoff there does as well as a long one;
    // a clip at a higher rate needs the long kernel below the output's Nyquist frequency.
    int taps() const { return taps_; }
    int left() const { return taps_ / 2 - 1; }  // taps before the sample at or below the read position
    const float* row(int phase) const { return rows_ + static_cast<std::ptrdiff_t>(phase) * taps_; }

private:
    int taps_;
    std::vector<float> storage_;
    float* rows_ = nullptr;  // (kPhases + 1) x taps_, starting on a cache line
};

// Mixes frames of a resampled voice into out (outChannels 1 or 2) with gain g + i x dg
// for its frame i, advancing the voice's position by its step per frame. Returns the
// frames rendered: fewer when a clip that does not loop ends.
int renderResampled(Voice& v, float* out, int outChannels, int frames, float g, float dg);

}  // namespace engine::audio::detail
