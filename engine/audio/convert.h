#pragma once
// A clip's sound converted to an output rate other than its own, so the mixer only ever
// copies frames at the output rate.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::audio::detail {

class PcmFile;

// Output frames of a clip of `clipFrames` samples at `clipRate` on an output of `outputRate`:
// the whole number nearest to its length there, at least 1 for a clip that has any.
std::int64_t convertedLength(std::int64_t clipFrames, int clipRate, int outputRate);

// Where clip positions and output frames meet, for a clip of clipFrames samples that
// plays as `frames` output frames (equal when no conversion is needed): clip sample s
// sounds from output frame ceil(s x frames / clipFrames), the first one not before it;
// output frame j sounds clip sample floor(j x clipFrames / frames). For a clip at or
// below the output's rate the round trip gives back the same sample.
std::int64_t outputFrameOf(std::int64_t clipSample, std::int64_t clipFrames, std::int64_t frames);
std::int64_t clipSampleOf(std::int64_t outputFrame, std::int64_t clipFrames, std::int64_t frames);

// The clip's first one or two channels at outputRate, converted once as one loop (its end
// runs into its start, so a looping source has no seam) and kept with the clip.
// Main thread only. nullptr when the clip is at that rate already.
const ClipAtRate* convertedFor(const AudioClip& clip, int outputRate);

// A clip's first `channels` (one or two) channels as floats from any frame on, running on
// from its end into its start: from its frames in memory (`own`), or from the file it
// streams from.
class LoopReader {
public:
    LoopReader(const AudioClip& clip, const Samples* own, int channels);
    void read(std::int64_t at, std::size_t n, float* out);

private:
    const Samples* own_;
    const PcmFile* file_;
    int stride_, channels_;
    std::int64_t frames_;
    std::vector<std::int16_t> scratch_;
};

// Where a conversion's frames go: memory in the clip's own format (a 16-bit clip stays
// 16-bit), or a nameless file in 16 bits, written in runs.
class ConvertedFrames {
public:
    ConvertedFrames(Samples::Format format, int channels, std::int64_t frames, std::shared_ptr<PcmFile> file);
    // Output frame j, `channels` floats; frames come in runs, in any order.
    void put(std::int64_t j, const float* frame);
    // Hands them to `out`; false when the file could not take them all.
    bool finish(ClipAtRate& out);

private:
    static constexpr std::size_t kRun = 16384;
    void flush();
    Samples::Format format_;
    int channels_;
    std::shared_ptr<PcmFile> file_;
    std::vector<float> floats_;
    std::vector<std::int16_t> ints_;
    std::vector<std::int16_t> run_;
    std::int64_t runStart_ = 0;
    bool ok_ = true;
};

// The rate conversion itself, the platform's (libsoxr on the desktop: convert_soxr.cpp; in
// the browser, whose output runs at the music's rate, a plain one: convert_linear.cpp):
// the clip as one loop, so a looping source has no seam, into `frames` output frames, each
// put once. False (with a warning line) when it cannot convert.
bool convertLoop(const AudioClip& clip, LoopReader& in, ConvertedFrames& out, std::int64_t frames, int channels);

// Whether a device was opened: until then the output is only the default one, which a
// program may never play at, so clips are not converted for it when they load.
bool outputChosen();

}  // namespace engine::audio::detail
