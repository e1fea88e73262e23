// The desktop's rate conversion: libsoxr at 20-bit quality.
#include <soxr.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/audio/convert.h"
#include "engine/core/log.h"

namespace engine::audio::detail {

namespace {
struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};
}  // namespace

// The clip read as an endless loop from sample 0: y = the output of the endless input.
// Once the filter has seen a full kernel of the loop, y repeats every `frames` frames, so
// z[j] = y[k] for the first k >= guard with k = j (mod frames) is the loop at the output
// rate without an edge: every frame has the loop on both sides of it.
bool convertLoop(const AudioClip& clip, LoopReader& in, ConvertedFrames& out, std::int64_t frames, int channels) {
    const std::int64_t clipFrames = clip.lengthSamples;
    const int ch = channels;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // The exact ratio of the two lengths, so the loop closes on a whole output frame.
    std::unique_ptr<soxr, SoxrDeleter> soxr(soxr_create(static_cast<double>(clipFrames), static_cast<double>(frames),
                                                        static_cast<unsigned>(ch), &error, &io, &quality, nullptr));
    if (!soxr || error) {
        log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
        return false;
    }
    // Far more than the kernel reaches at any ratio a clip can have against the output.
    const std::int64_t upsampling = (frames + clipFrames - 1) / clipFrames;
    const std::int64_t guard = 8192 * std::min<std::int64_t>(upsampling, 64);

    constexpr std::size_t kChunk = 4096;
    std::vector<float> fed(kChunk * ch);
    std::vector<float> got(4 * kChunk * static_cast<std::size_t>(std::min<std::int64_t>(upsampling, 256)) * ch);
    const std::size_t gotFrames = got.size() / ch;
    std::int64_t readAt = 0;    // next clip sample fed, wrapping
    std::int64_t produced = 0;  // output frames of the endless input so far
    while (produced < guard + frames) {
        in.read(readAt, kChunk, fed.data());
        readAt = (readAt + static_cast<std::int64_t>(kChunk)) % clipFrames;
        std::size_t used = 0, done = 0;
        error = soxr_process(soxr.get(), fed.data(), kChunk, &used, got.data(), gotFrames, &done);
        if (error) {
            log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
            return false;
        }
        // Whatever soxr did not take is fed again: step the read position back.
        readAt = ((readAt - static_cast<std::int64_t>(kChunk - used)) % clipFrames + clipFrames) % clipFrames;
        for (std::size_t i = 0; i < done; ++i, ++produced) {
            if (produced < guard || produced >= guard + frames) continue;
            out.put(produced % frames, got.data() + i * ch);
        }
    }
    return true;
}

}  // namespace engine::audio::detail
