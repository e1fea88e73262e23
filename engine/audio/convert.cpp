#include "engine/audio/convert.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"

namespace engine::audio::detail {

std::int64_t convertedLength(std::int64_t clipFrames, int clipRate, int outputRate) {
    if (clipFrames <= 0 || clipRate <= 0 || clipRate == outputRate) return std::max<std::int64_t>(clipFrames, 0);
    const auto n = (static_cast<__int128>(clipFrames) * outputRate + clipRate / 2) / clipRate;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(n));
}

std::int64_t outputFrameOf(std::int64_t clipSample, std::int64_t clipFrames, std::int64_t frames) {
    if (clipFrames == frames || clipFrames <= 0 || clipSample <= 0) return std::max<std::int64_t>(clipSample, 0);
    return static_cast<std::int64_t>((static_cast<__int128>(clipSample) * frames + clipFrames - 1) / clipFrames);
}

std::int64_t clipSampleOf(std::int64_t outputFrame, std::int64_t clipFrames, std::int64_t frames) {
    if (clipFrames == frames || frames <= 0 || outputFrame <= 0) return std::max<std::int64_t>(outputFrame, 0);
    return static_cast<std::int64_t>(static_cast<__int128>(outputFrame) * clipFrames / frames);
}

namespace {

struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

// Output values, turned back into the clip's own format: a 16-bit clip stays 16-bit.
class Output {
public:
    Output(Samples::Format format, std::size_t values) : format_(format) {
        if (format_ == Samples::Format::Int16) ints_.assign(values, 0);
        else floats_.assign(values, 0.0f);
    }
    void set(std::size_t i, float v) {
        if (format_ == Samples::Format::Float) {
            floats_[i] = v;
            return;
        }
        ints_[i] = static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L));
    }
    void silence() {
        std::fill(floats_.begin(), floats_.end(), 0.0f);
        std::fill(ints_.begin(), ints_.end(), std::int16_t{0});
    }
    Samples take() {
        return format_ == Samples::Format::Int16 ? Samples(std::move(ints_)) : Samples(std::move(floats_));
    }

private:
    Samples::Format format_;
    std::vector<float> floats_;
    std::vector<std::int16_t> ints_;
};

// The clip read as an endless loop from sample 0: y = the output of the endless input.
// Once the filter has seen a full kernel of the loop, y repeats every `frames` frames, so
// z[j] = y[k] for the first k >= guard with k = j (mod frames) is the loop at the output
// rate without an edge: every frame has the loop on both sides of it.
std::shared_ptr<ClipAtRate> convert(const AudioClip& clip, const Samples& own, int outputRate) {
    auto out = std::make_shared<ClipAtRate>();
    out->rate = outputRate;
    out->channels = std::min(clip.channels, 2);
    out->frames = convertedLength(clip.lengthSamples, clip.sampleRate, outputRate);
    const int ch = out->channels;
    const std::int64_t clipFrames = clip.lengthSamples;
    const std::int64_t frames = out->frames;
    Output data(own.format(), static_cast<std::size_t>(frames) * ch);
    if (frames == 0) return out;
    if (own.size() < static_cast<std::size_t>(clipFrames) * clip.channels) {  // its frames could not be read
        out->data = data.take();
        return out;
    }

    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // The exact ratio of the two lengths, so the loop closes on a whole output frame.
    std::unique_ptr<soxr, SoxrDeleter> soxr(soxr_create(static_cast<double>(clipFrames), static_cast<double>(frames),
                                                        static_cast<unsigned>(ch), &error, &io, &quality, nullptr));
    if (!soxr || error) {
        log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
        out->data = data.take();
        return out;  // silent rather than at the wrong speed
    }
    // Far more than the kernel reaches at any ratio a clip can have against the output.
    const std::int64_t upsampling = (frames + clipFrames - 1) / clipFrames;
    const std::int64_t guard = 8192 * std::min<std::int64_t>(upsampling, 64);

    constexpr std::size_t kChunk = 4096;
    std::vector<float> in(kChunk * ch);
    std::vector<float> got(4 * kChunk * static_cast<std::size_t>(std::min<std::int64_t>(upsampling, 256)) * ch);
    const std::size_t gotFrames = got.size() / ch;
    const int stride = clip.channels;
    std::int64_t readAt = 0;    // next clip sample fed, wrapping
    std::int64_t produced = 0;  // output frames of the endless input so far
    while (produced < guard + frames) {
        for (std::size_t i = 0; i < kChunk; ++i) {
            for (int c = 0; c < ch; ++c) in[i * ch + c] = own[static_cast<std::size_t>(readAt * stride + c)];
            if (++readAt == clipFrames) readAt = 0;
        }
        std::size_t used = 0, done = 0;
        error = soxr_process(soxr.get(), in.data(), kChunk, &used, got.data(), gotFrames, &done);
        if (error) {
            log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
            data.silence();
            out->data = data.take();
            return out;
        }
        // Whatever soxr did not take is fed again: step the read position back.
        readAt = ((readAt - static_cast<std::int64_t>(kChunk - used)) % clipFrames + clipFrames) % clipFrames;
        for (std::size_t i = 0; i < done; ++i, ++produced) {
            if (produced < guard || produced >= guard + frames) continue;
            const std::size_t j = static_cast<std::size_t>(produced % frames);
            for (int c = 0; c < ch; ++c) data.set(j * ch + c, got[i * ch + c]);
        }
    }
    out->data = data.take();
    return out;
}

}  // namespace

const ClipAtRate* convertedFor(const AudioClip& clip, int outputRate) {
    if (clip.sampleRate == outputRate || clip.sampleRate <= 0) return nullptr;
    for (const auto& c : clip.converted)
        if (c->rate == outputRate) return c.get();
    clip.converted.push_back(convert(clip, ownSamples(clip), outputRate));
    return clip.converted.back().get();
}

}  // namespace engine::audio::detail
