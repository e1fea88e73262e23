/*
 * Turns float samples into a 16-bit PCM WAV file. The header is written twice: with zero sizes at
 * open, to take up its 44 bytes, and again over the same place at close, when the frame count is
 * known. In between, samples are converted into a byte buffer that goes to the file whenever it
 * fills. A fault noted in error_ stops later writes and comes back from close().
 */
#include "engine/audio/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {

constexpr std::size_t kBuffer = 1 << 16;

const char* const kTooLong = "the sound is longer than a WAV file can hold (4 GB of samples)";

std::uint64_t bytesOf(std::int64_t frames, int channels) {
    return static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) * 2;
}

// Whether `more` frames after `written` stay within what a WAV file can hold.
bool fits(std::int64_t written, std::int64_t more, int channels) {
    // Bounding `more` first keeps the product in bytesOf from wrapping. In stereo the limit is
    // 4294967259 / 4, so 1073741814 frames.
    constexpr auto kMaxFrames = static_cast<std::int64_t>(kWavMaxDataBytes / 2);
    return more <= kMaxFrames && bytesOf(written, channels) + bytesOf(more, channels) <= kWavMaxDataBytes;
}

}  // namespace

Status WavWriter::open(const std::filesystem::path& file, int channels, int sampleRate) {
    channels_ = channels;
    rate_ = sampleRate;
    frames_ = 0;
    error_.clear();
    if (channels < 1 || channels > 0xFFFF || sampleRate < 1) {
        fail("a WAV file needs at least one channel and a positive rate");
        return Error(error_);
    }
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        fail("the file cannot be made");
        return Error(error_);
    }
    header(0);
    buffer_.reserve(kBuffer);
    return {};
}

void WavWriter::write(const float* interleaved, std::int64_t frames) {
    if (!out_.is_open() || !error_.empty() || frames <= 0) return;
    // Tested before any sample is converted, so frames_ and the bytes written stay in step.
    if (!fits(frames_, frames, channels_)) {
        fail(kTooLong);
        return;
    }
    const std::uint64_t n = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels_);
    for (std::uint64_t i = 0; i < n; ++i) {
        const float v = std::isfinite(interleaved[i]) ? std::clamp(interleaved[i], -1.0f, 1.0f) : 0.0f;
        // 0.5 gives 16384 and -1 gives -32768, but 1 gives 32768, one more than 16 bits hold, so
        // it becomes 32767.
        const auto s = static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L));
        buffer_.push_back(static_cast<char>(s & 0xFF));
        buffer_.push_back(static_cast<char>((s >> 8) & 0xFF));
        if (buffer_.size() >= kBuffer) flush();
    }
    frames_ += frames;
}

Status WavWriter::close() {
    if (!out_.is_open()) return Error(error_.empty() ? "the file is not open" : error_);
    flush();
    // A stream that failed earlier ignores the seek and the header; its fail state lasts until the
    // test after out_.close().
    out_.seekp(0);
    header(static_cast<std::uint32_t>(bytesOf(frames_, channels_)));
    out_.close();
    if (out_.fail()) fail("the file cannot be written");
    if (!error_.empty()) return Error(error_);
    return {};
}

void WavWriter::header(std::uint32_t dataBytes) {
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out_.write(b, 4);
    };
    auto u16 = [&](std::uint32_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out_.write(b, 2);
    };
    out_.write("RIFF", 4);
    // Counts what follows these first 8 bytes: 36 more of header, then the samples.
    // kWavMaxDataBytes leaves room for the 36, so the sum cannot wrap.
    u32(36 + dataBytes);
    out_.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(static_cast<std::uint32_t>(channels_));
    u32(static_cast<std::uint32_t>(rate_));
    u32(static_cast<std::uint32_t>(rate_) * static_cast<std::uint32_t>(channels_) * 2);
    u16(static_cast<std::uint32_t>(channels_) * 2);
    u16(16);
    out_.write("data", 4);
    u32(dataBytes);
}

void WavWriter::flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void WavWriter::fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
}

Status writeWav(const std::filesystem::path& file, const float* interleaved, std::int64_t frames, int channels,
                int sampleRate) {
    if (frames < 0) return Error("a negative length");
    // Checked before open(), which would empty an existing file. A channel count below 1 is left
    // for open() to refuse.
    if (channels >= 1 && !fits(0, frames, channels)) return Error(kTooLong);
    WavWriter w;
    if (Status opened = w.open(file, channels, sampleRate); !opened.ok()) return opened;
    w.write(interleaved, frames);
    return w.close();
}

}  // namespace engine::audio
