#include "engine/audio/convert.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/stream.h"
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

// The clip's first one or two channels as floats from any frame on, running on from its
// end into its start: from its frames in memory, or from the file it streams from.
class LoopReader {
public:
    LoopReader(const AudioClip& clip, const Samples* own, int channels)
        : own_(own), file_(clip.streamFile.get()), stride_(clip.channels), channels_(channels), frames_(clip.lengthSamples) {}

    void read(std::int64_t at, std::size_t n, float* out) {
        at %= frames_;
        while (n > 0) {
            const std::size_t run = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), frames_ - at));
            if (file_) {
                scratch_.resize(run * stride_);
                file_->read(at, static_cast<std::int64_t>(run), scratch_.data());
                for (std::size_t i = 0; i < run; ++i)
                    for (int c = 0; c < channels_; ++c) out[i * channels_ + c] = scratch_[i * stride_ + c] / 32768.0f;
            } else {
                for (std::size_t i = 0; i < run; ++i)
                    for (int c = 0; c < channels_; ++c)
                        out[i * channels_ + c] = (*own_)[static_cast<std::size_t>((at + static_cast<std::int64_t>(i)) * stride_ + c)];
            }
            out += run * channels_;
            n -= run;
            at = (at + static_cast<std::int64_t>(run)) % frames_;
        }
    }

private:
    const Samples* own_;
    const PcmFile* file_;
    int stride_, channels_;
    std::int64_t frames_;
    std::vector<std::int16_t> scratch_;
};

std::int16_t toInt16(float v) { return static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L)); }

// Where the converted frames go: memory in the clip's own format (a 16-bit clip stays
// 16-bit), or a nameless file in 16 bits, written in runs.
class Output {
public:
    Output(Samples::Format format, int channels, std::int64_t frames, std::shared_ptr<PcmFile> file)
        : format_(format), channels_(channels), file_(std::move(file)) {
        const std::size_t values = static_cast<std::size_t>(frames) * channels;
        if (file_) run_.reserve(kRun * static_cast<std::size_t>(channels));
        else if (format_ == Samples::Format::Int16) ints_.assign(values, 0);
        else floats_.assign(values, 0.0f);
    }
    void put(std::int64_t j, const float* frame) {
        if (file_) {
            if (j != runStart_ + static_cast<std::int64_t>(run_.size()) / channels_ || run_.size() >= kRun * channels_) flush();
            if (run_.empty()) runStart_ = j;
            for (int c = 0; c < channels_; ++c) run_.push_back(toInt16(frame[c]));
            return;
        }
        const std::size_t at = static_cast<std::size_t>(j) * channels_;
        for (int c = 0; c < channels_; ++c) {
            if (format_ == Samples::Format::Float) floats_[at + c] = frame[c];
            else ints_[at + c] = toInt16(frame[c]);
        }
    }
    // False when the file could not take it all.
    bool finish(ClipAtRate& out) {
        if (file_) {
            flush();
            out.file = file_;
            return ok_;
        }
        out.data = format_ == Samples::Format::Int16 ? Samples(std::move(ints_)) : Samples(std::move(floats_));
        return true;
    }

private:
    static constexpr std::size_t kRun = 16384;
    void flush() {
        if (run_.empty()) return;
        ok_ = file_->write(runStart_, static_cast<std::int64_t>(run_.size()) / channels_, run_.data()) && ok_;
        run_.clear();
    }
    Samples::Format format_;
    int channels_;
    std::shared_ptr<PcmFile> file_;
    std::vector<float> floats_;
    std::vector<std::int16_t> ints_;
    std::vector<std::int16_t> run_;
    std::int64_t runStart_ = 0;
    bool ok_ = true;
};

// The clip read as an endless loop from sample 0: y = the output of the endless input.
// Once the filter has seen a full kernel of the loop, y repeats every `frames` frames, so
// z[j] = y[k] for the first k >= guard with k = j (mod frames) is the loop at the output
// rate without an edge: every frame has the loop on both sides of it.
// False when a file was to take it and could not.
bool convert(const AudioClip& clip, const Samples* own, ClipAtRate& out, std::shared_ptr<PcmFile> file) {
    const int ch = out.channels;
    const std::int64_t clipFrames = clip.lengthSamples;
    const std::int64_t frames = out.frames;
    Output data(own ? own->format() : Samples::Format::Int16, ch, frames, std::move(file));
    // Frames that cannot be read (or none to make) leave it silent rather than at the wrong speed.
    const bool readable = clip.streamFile || (own && own->size() >= static_cast<std::size_t>(clipFrames) * clip.channels);
    if (frames == 0 || !readable) return data.finish(out);

    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // The exact ratio of the two lengths, so the loop closes on a whole output frame.
    std::unique_ptr<soxr, SoxrDeleter> soxr(soxr_create(static_cast<double>(clipFrames), static_cast<double>(frames),
                                                        static_cast<unsigned>(ch), &error, &io, &quality, nullptr));
    if (!soxr || error) {
        log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
        return data.finish(out);
    }
    // Far more than the kernel reaches at any ratio a clip can have against the output.
    const std::int64_t upsampling = (frames + clipFrames - 1) / clipFrames;
    const std::int64_t guard = 8192 * std::min<std::int64_t>(upsampling, 64);

    constexpr std::size_t kChunk = 4096;
    std::vector<float> in(kChunk * ch);
    std::vector<float> got(4 * kChunk * static_cast<std::size_t>(std::min<std::int64_t>(upsampling, 256)) * ch);
    const std::size_t gotFrames = got.size() / ch;
    LoopReader reader(clip, own, ch);
    std::int64_t readAt = 0;    // next clip sample fed, wrapping
    std::int64_t produced = 0;  // output frames of the endless input so far
    while (produced < guard + frames) {
        reader.read(readAt, kChunk, in.data());
        readAt = (readAt + static_cast<std::int64_t>(kChunk)) % clipFrames;
        std::size_t used = 0, done = 0;
        error = soxr_process(soxr.get(), in.data(), kChunk, &used, got.data(), gotFrames, &done);
        if (error) {
            log::warning("Cannot convert audio clip " + clip.name + ": " + soxr_strerror(error));
            return false;
        }
        // Whatever soxr did not take is fed again: step the read position back.
        readAt = ((readAt - static_cast<std::int64_t>(kChunk - used)) % clipFrames + clipFrames) % clipFrames;
        for (std::size_t i = 0; i < done; ++i, ++produced) {
            if (produced < guard || produced >= guard + frames) continue;
            data.put(produced % frames, got.data() + i * ch);
        }
    }
    return data.finish(out);
}

// A streamed clip's conversion goes to a file of its own, so it streams too; where no such
// file can be written, it is held in memory.
std::shared_ptr<ClipAtRate> convertClip(const AudioClip& clip, int outputRate) {
    auto out = std::make_shared<ClipAtRate>();
    out->rate = outputRate;
    out->channels = std::min(clip.channels, 2);
    out->frames = convertedLength(clip.lengthSamples, clip.sampleRate, outputRate);
    if (clip.streamFile) {
        if (auto file = PcmFile::makeTemporary(out->channels, out->frames)) {
            if (convert(clip, nullptr, *out, std::move(file))) return out;
            out->file.reset();
        }
        static bool warned = false;
        if (!warned) log::warning("Cannot write a converted clip to the temporary folder; converted clips are held in memory");
        warned = true;
    }
    const Samples* own = clip.streamFile ? nullptr : &ownSamples(clip);  // none: 16-bit, read from its file
    if (!convert(clip, own, *out, nullptr)) {  // silent rather than at the wrong speed
        const std::size_t values = static_cast<std::size_t>(out->frames) * out->channels;
        out->data = own && own->format() == Samples::Format::Float ? Samples(std::vector<float>(values))
                                                                  : Samples(std::vector<std::int16_t>(values));
    }
    return out;
}

}  // namespace

const ClipAtRate* convertedFor(const AudioClip& clip, int outputRate) {
    if (clip.sampleRate == outputRate || clip.sampleRate <= 0) return nullptr;
    for (const auto& c : clip.converted)
        if (c->rate == outputRate) return c.get();
    clip.converted.push_back(convertClip(clip, outputRate));
    return clip.converted.back().get();
}

}  // namespace engine::audio::detail
