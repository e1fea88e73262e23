#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/error.h"

namespace engine::audio {

// The most sample bytes a WAV file can hold: its sizes are 32-bit and count the header too.
inline constexpr std::uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36;

// 16-bit PCM WAV, written as the frames come. Each value is clamped to -1..1 (one that is not
// finite is 0) and rounded to the nearest step of 1/32768; the header's sizes are set when
// the file is closed.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Makes (or empties) the file.
    Status open(const std::filesystem::path& file, int channels, int sampleRate);
    // A block that would take the file past what a WAV file can hold is left out whole, and so
    // is every block after it; close() then fails.
    void write(const float* interleaved, std::int64_t frames);
    // Sets the header's sizes to what was written; an error, as a user reads it, when anything
    // could not be written.
    Status close();

    std::int64_t frames() const { return frames_; }

private:
    void header(std::uint32_t dataBytes);
    void flush();
    void fail(std::string why);

    std::ofstream out_;
    std::vector<char> buffer_;
    int channels_ = 0;
    int rate_ = 0;
    std::int64_t frames_ = 0;
    std::string error_;  // the first fault; empty while nothing went wrong
};

// The whole file at once; an error when it cannot be written, or when the frames are more
// than a WAV file can hold (then no file is made).
Status writeWav(const std::filesystem::path& file, const float* interleaved, std::int64_t frames, int channels,
                int sampleRate);

}  // namespace engine::audio
