/*
 * Converts a clip to the output's rate once and keeps the result with the clip. convertedFor looks
 * for an existing conversion and otherwise runs convertClip, where a LoopReader feeds clip frames
 * to convertLoop and a ConvertedFrames collects what it makes, in memory or in a temporary file.
 * The position functions map between clip samples and output frames with integer arithmetic, so
 * they do not drift on long clips.
 */
#include "engine/audio/convert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/stream.h"
#include "engine/core/log.h"

namespace engine::audio::detail {

std::int64_t convertedLength(std::int64_t clipFrames, int clipRate, int outputRate) {
    if (clipFrames <= 0 || clipRate <= 0 || clipRate == outputRate) return std::max<std::int64_t>(clipFrames, 0);
    // Adding half the divisor rounds to nearest, and 128 bits keep the product from overflowing.
    // 1000 frames from 44100 to 48000 give 1088.
    const auto n = (static_cast<__int128>(clipFrames) * outputRate + clipRate / 2) / clipRate;
    // One frame going from 48000 to 8000 would round to 0, which would make the clip vanish.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(n));
}

std::int64_t outputFrameOf(std::int64_t clipSample, std::int64_t clipFrames, std::int64_t frames) {
    if (clipFrames == frames || clipFrames <= 0 || clipSample <= 0) return std::max<std::int64_t>(clipSample, 0);
    // Adding clipFrames - 1 makes the division round up: with 1000 clip samples as 1088 frames,
    // sample 10 falls at 10.88 and sounds from frame 11.
    return static_cast<std::int64_t>((static_cast<__int128>(clipSample) * frames + clipFrames - 1) / clipFrames);
}

std::int64_t clipSampleOf(std::int64_t outputFrame, std::int64_t clipFrames, std::int64_t frames) {
    if (clipFrames == frames || frames <= 0 || outputFrame <= 0) return std::max<std::int64_t>(outputFrame, 0);
    // Rounds down, the counterpart of outputFrameOf: frame 11 of 1088 falls at 10.1 of 1000 and
    // gives back sample 10.
    return static_cast<std::int64_t>(static_cast<__int128>(outputFrame) * clipFrames / frames);
}

// Keeps plain pointers to the frames or the file, so the clip must outlive the reader. stride_ is
// the clip's full channel count, channels_ the number handed out.
LoopReader::LoopReader(const AudioClip& clip, const Samples* own, int channels)
    : own_(own), file_(clip.streamFile.get()), stride_(clip.channels), channels_(channels), frames_(clip.lengthSamples) {}

void LoopReader::read(std::int64_t at, std::size_t n, float* out) {
    // Needs a clip with at least one frame, as the modulo would divide by zero; convert returns
    // early for an empty one.
    at %= frames_;
    while (n > 0) {
        // Each pass stops at the clip's end and the next starts at frame 0: from frame 8 of 10,
        // five frames come as two and then three. A request longer than the clip goes round
        // several times.
        const std::size_t run = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), frames_ - at));
        if (file_) {
            // The file delivers every channel of a frame, so scratch_ is sized by the stride and
            // the wanted channels are picked out after.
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

namespace {
std::int16_t toInt16(float v) { return static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L)); }
}  // namespace

// Memory is zeroed at full size up front, so frames that are never put stay silent. With a file,
// the format is ignored and only a run buffer is reserved.
ConvertedFrames::ConvertedFrames(Samples::Format format, int channels, std::int64_t frames, std::shared_ptr<PcmFile> file)
    : format_(format), channels_(channels), file_(std::move(file)) {
    const std::size_t values = static_cast<std::size_t>(frames) * channels;
    if (file_) run_.reserve(kRun * static_cast<std::size_t>(channels));
    else if (format_ == Samples::Format::Int16) ints_.assign(values, 0);
    else floats_.assign(values, 0.0f);
}

void ConvertedFrames::put(std::int64_t j, const float* frame) {
    if (file_) {
        // A run must be contiguous in the file, so it is written out when j is not the next frame
        // or the buffer is full. In stereo, a run from frame 100 holding 6 values expects 103.
        if (j != runStart_ + static_cast<std::int64_t>(run_.size()) / channels_ || run_.size() >= kRun * channels_) flush();
        if (run_.empty()) runStart_ = j;
        for (int c = 0; c < channels_; ++c) run_.push_back(toInt16(frame[c]));
        return;
    }
    // Memory is addressed by j directly, so order does not matter, but j must lie below the frame
    // count given at construction.
    const std::size_t at = static_cast<std::size_t>(j) * channels_;
    for (int c = 0; c < channels_; ++c) {
        if (format_ == Samples::Format::Float) floats_[at + c] = frame[c];
        else ints_[at + c] = toInt16(frame[c]);
    }
}

bool ConvertedFrames::finish(ClipAtRate& out) {
    if (file_) {
        // The last run is usually still in the buffer; without this the end of the clip would be
        // missing.
        flush();
        out.file = file_;
        return ok_;
    }
    out.data = format_ == Samples::Format::Int16 ? Samples(std::move(ints_)) : Samples(std::move(floats_));
    return true;
}

void ConvertedFrames::flush() {
    if (run_.empty()) return;
    // The write comes first in the condition, so later runs are still written after a failure,
    // while ok_ stays false once any write has failed.
    ok_ = file_->write(runStart_, static_cast<std::int64_t>(run_.size()) / channels_, run_.data()) && ok_;
    run_.clear();
}

namespace {

// False when the conversion failed or a file was to take it and could not.
bool convert(const AudioClip& clip, const Samples* own, ClipAtRate& out, std::shared_ptr<PcmFile> file) {
    ConvertedFrames data(own ? own->format() : Samples::Format::Int16, out.channels, out.frames, std::move(file));
    // Frames that cannot be read (or none to make) leave it silent rather than at the wrong speed.
    const bool readable =
        clip.streamFile || (own && own->size() >= static_cast<std::size_t>(clip.lengthSamples) * clip.channels);
    // Also keeps an empty clip away from LoopReader, which cannot wrap around zero frames.
    if (out.frames == 0 || clip.lengthSamples == 0 || !readable) return data.finish(out);
    LoopReader reader(clip, own, out.channels);
    if (!convertLoop(clip, reader, data, out.frames, out.channels)) return false;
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
            // finish sets the file even when a write failed, so it is taken out again before the
            // conversion is redone in memory.
            out->file.reset();
        }
        static bool warned = false;
        if (!warned) log::warning("Cannot write a converted clip to the temporary folder; converted clips are held in memory");
        warned = true;
    }
    const Samples* own = clip.streamFile ? nullptr : &ownSamples(clip);  // none: 16-bit, read from its file
    if (!convert(clip, own, *out, nullptr)) {  // silent rather than at the wrong speed
        // The frame count is kept, so positions still map correctly and the clip lasts as long as
        // it should.
        const std::size_t values = static_cast<std::size_t>(out->frames) * out->channels;
        out->data = own && own->format() == Samples::Format::Float ? Samples(std::vector<float>(values))
                                                                  : Samples(std::vector<std::int16_t>(values));
    }
    return out;
}

}  // namespace

// The first request for a rate does the whole conversion before returning; later ones find it in
// the list. A rate of zero or less also gives nullptr.
const ClipAtRate* convertedFor(const AudioClip& clip, int outputRate) {
    if (clip.sampleRate == outputRate || clip.sampleRate <= 0) return nullptr;
    for (const auto& c : clip.converted)
        if (c->rate == outputRate) return c.get();
    clip.converted.push_back(convertClip(clip, outputRate));
    // The list holds shared pointers, so the returned address stays valid when the list grows, for
    // as long as the clip keeps that entry.
    return clip.converted.back().get();
}

}  // namespace engine::audio::detail
