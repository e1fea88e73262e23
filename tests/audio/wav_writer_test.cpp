// The one WAV writer: the bytes of its header and samples, the same file whether written whole
// or in blocks, and the limit of the format's 32-bit sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/wav_writer.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using engine::audio::WavWriter;
using engine::audio::writeWav;

// Shifts put the low byte first whatever the machine's own order. The braces build a string of
// exactly four characters, zero bytes included: 16 becomes 10 00 00 00 in hex.
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(std::uint16_t v) { return {char(v), char(v >> 8)}; }

// The bytes expected of a 16-bit PCM header, built apart from the writer so that the two can
// disagree. The first size leaves out its own eight bytes, hence 36 and not 44. For stereo at
// 44100 Hz the byte rate is 176400 and a frame takes 4 bytes.
std::string header(std::uint16_t channels, std::uint32_t rate, std::uint32_t dataBytes) {
    return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate) +
           le32(rate * channels * 2) + le16(channels * 2) + le16(16) + "data" + le32(dataBytes);
}

TEST(WavWriter, WritesTheHeaderAndEachValueAsThe16BitStepNearestIt) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int16_t written;
    };
    // A value is scaled by 32768 and rounded, with halves going to the even step: 1/65536 is 0.5
    // and gives 0, 3/65536 is 1.5 and gives 2, and 32766.5 gives 32766. Results out of range stop
    // at the ends, so 1.0 becomes 32767, while infinities and NaN are written as 0.
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 32767},
        {-1.0f, -32768},
        {0.5f, 16384},
        {-0.25f, -8192},
        {2.0f, 32767},
        {-3.0f, -32768},
        {inf, 0},
        {-inf, 0},
        {std::nanf(""), 0},
        {1 / 65536.0f, 0},
        {3 / 65536.0f, 2},
        {-3 / 65536.0f, -2},
        {32766.5f / 32768, 32766},
        {32767.4f / 32768, 32767},
    };
    std::vector<float> frames;  // five frames of three channels
    std::string samples;
    for (const Case& c : cases) {
        frames.push_back(c.value);
        // The cast to unsigned keeps the bit pattern of negative values: -8192 is E000 in hex,
        // written as 00 E0.
        samples += le16(static_cast<std::uint16_t>(c.written));
    }
    const fs::path file = testsupport::scratchDir() / "values.wav";
    // Fifteen values make five frames of three channels. The number of cases must stay a multiple
    // of three, or the division drops the last values while the expected bytes still hold them.
    ASSERT_TRUE(writeWav(file, frames.data(), static_cast<std::int64_t>(frames.size()) / 3, 3, 22050).ok());
    EXPECT_EQ(testsupport::readFile(file), header(3, 22050, static_cast<std::uint32_t>(samples.size())) + samples);
}

TEST(WavWriter, BlocksWrittenAsTheyComeMakeTheSameFileAsOneWholeWrite) {
    std::vector<float> frames(2 * 70000);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.8f;
    const fs::path dir = testsupport::scratchDir();
    ASSERT_TRUE(writeWav(dir / "whole.wav", frames.data(), 70000, 2, 48000).ok());
    WavWriter w;
    ASSERT_TRUE(w.open(dir / "blocks.wav", 2, 48000).ok());
    std::int64_t at = 0;
    // The blocks add up to 70000 frames. Among them are a single frame and an empty block, which
    // must add nothing.
    for (std::int64_t block : {1, 0, 799, 40000, 29200}) {
        // The position counts frames, so it is doubled to index the interleaved stereo values.
        w.write(frames.data() + 2 * at, block);
        at += block;
    }
    EXPECT_EQ(w.frames(), 70000);
    // Faults met while writing blocks are reported here, so this status has to be checked even
    // when opening went well.
    const engine::Status closed = w.close();
    ASSERT_TRUE(closed.ok()) << closed.message();
    const std::string whole = testsupport::readFile(dir / "whole.wav");
    EXPECT_EQ(whole.size(), 44u + 70000 * 4);
    EXPECT_EQ(testsupport::readFile(dir / "blocks.wav"), whole);
}

TEST(WavWriter, SoundLongerThanTheFormatHoldsIsRefusedWithTheReason) {
    const fs::path dir = testsupport::scratchDir();
    const float some[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    // 2^30 stereo frames are 4 GiB of samples: one block more than the 32-bit sizes can count.
    // Neither writer reads a frame of a block it refuses, so a short buffer stands in for it.
    const std::int64_t tooMany = std::int64_t(1) << 30;
    const engine::Status whole = writeWav(dir / "whole.wav", some, tooMany, 2, 44100);
    EXPECT_FALSE(whole.ok());
    EXPECT_NE(whole.message().find("longer than a WAV file can hold"), std::string::npos) << whole.message();
    EXPECT_FALSE(fs::exists(dir / "whole.wav")) << "nothing is written of a file that cannot be whole";

    WavWriter w;
    ASSERT_TRUE(w.open(dir / "stream.wav", 2, 44100).ok());
    w.write(some, 2);
    // Two frames are already in, so this block would bring the total to 2^30 + 1 frames, or
    // 4294967300 bytes of samples.
    w.write(some, tooMany - 1);
    // This frame would fit by itself, but a refusal is final: taking it would leave a gap in the
    // sound where the refused block belonged.
    w.write(some, 1);
    const engine::Status closed = w.close();
    EXPECT_FALSE(closed.ok());
    EXPECT_NE(closed.message().find("longer than a WAV file can hold"), std::string::npos) << closed.message();
    const std::string kept = testsupport::readFile(dir / "stream.wav");
    // Two stereo frames of 16 bits are the 8 bytes counted here.
    EXPECT_EQ(kept.substr(0, 44), header(2, 44100, 8)) << "the header counts what was written before";
    EXPECT_EQ(kept.size(), 44u + 8) << "nothing is written after the refused block";
}

TEST(WavWriter, AFileThatCannotBeMadeIsNamedAsSuch) {
    const float one[2] = {0, 0};
    // The folder is left unmade on purpose: the writer reports a missing parent and does not
    // create it.
    const fs::path missing = testsupport::scratchDir() / "no-such-folder" / "a.wav";
    const engine::Status whole = writeWav(missing, one, 1, 2, 44100);
    EXPECT_FALSE(whole.ok());
    EXPECT_EQ(whole.message(), "the file cannot be made");
    WavWriter w;
    const engine::Status opened = w.open(missing, 2, 44100);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.message(), "the file cannot be made");
    // Closing after a failed open fails too, so a caller that looks only at the last status still
    // learns of it.
    EXPECT_FALSE(w.close().ok());
    // Two steps up is the scratch folder itself, which exists, so the refusal can only come from
    // the channel count of zero.
    const engine::Status noChannel = writeWav(missing.parent_path().parent_path() / "b.wav", one, 1, 0, 44100);
    EXPECT_FALSE(noChannel.ok());
    EXPECT_NE(noChannel.message().find("at least one channel"), std::string::npos) << noChannel.message();
}

}  // namespace
