// The browser's rate conversion. Its output runs at the rate the app's music is made at (the
// page converts to the hardware's), so only a clip at another rate comes here: linear
// interpolation over the loop (its end runs into its start) is enough for that.
#include <algorithm>
#include <vector>

#include "engine/audio/convert.h"

namespace engine::audio::detail {

bool convertLoop(const AudioClip& clip, LoopReader& in, ConvertedFrames& out, std::int64_t frames, int channels) {
    const std::int64_t clipFrames = clip.lengthSamples;
    constexpr std::int64_t kRun = 4096;  // clip frames read at a time, with the one after them
    std::vector<float> read(static_cast<std::size_t>(kRun + 1) * channels);
    std::vector<float> frame(static_cast<std::size_t>(channels));
    const double step = static_cast<double>(clipFrames) / static_cast<double>(frames);
    std::int64_t from = -1;  // the first clip frame in `read`
    for (std::int64_t j = 0; j < frames; ++j) {
        const double at = static_cast<double>(j) * step;
        const auto i = std::min(static_cast<std::int64_t>(at), clipFrames - 1);
        if (from < 0 || i < from || i >= from + kRun) {
            from = i;
            in.read(from, static_cast<std::size_t>(kRun + 1), read.data());
        }
        const float t = static_cast<float>(at - static_cast<double>(i));
        const float* a = read.data() + (i - from) * channels;
        for (int c = 0; c < channels; ++c) frame[c] = a[c] + (a[channels + c] - a[c]) * t;
        out.put(j, frame.data());
    }
    return true;
}

}  // namespace engine::audio::detail
