#pragma once
// A clip's sound converted to an output rate other than its own (libsoxr), so the mixer
// only ever copies frames at the output rate.
#include <cstdint>

#include "engine/audio/audio.h"

namespace engine::audio::detail {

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

// Whether a device was opened: until then the output is only the default one, which a
// program may never play at, so clips are not converted for it when they load.
bool outputChosen();

}  // namespace engine::audio::detail
