// Decoding clips from WAV and Ogg bytes, and loading them by resource path.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/files.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;

namespace {

// Keeps the low `bytes` bytes of v, lowest first, and drops the rest: le(0x8000, 2) gives 00 80.
// WAV fields and integer samples both go through here, so negative samples are passed as their bit
// pattern.
std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A WAV file of the given format tag and raw sample bytes, with an odd-sized chunk before the data.
std::string wavBytes(int format, int channels, int rate, int bits, const std::string& samples, bool extensible = false) {
    // The plain format block is 16 bytes. Byte rate and frame size are derived from the other
    // arguments: stereo, 16 bits at 44100 Hz gives 176400 and 4. In the extensible form the tag is
    // 0xFFFE and the real format moves into the extension.
    std::string fmt = le(extensible ? 0xFFFE : format, 2) + le(channels, 2) + le(rate, 4) +
                      le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) + le(bits, 2);
    // The extension states its own size, 22: two bytes of valid bits, four of channel mask and a
    // 16-byte sub-format whose first two bytes are the real format tag. The block grows from 16 to
    // 40 bytes.
    if (extensible) fmt += le(22, 2) + le(bits, 2) + le(0, 4) + le(format, 2) + std::string(14, '\0');
    std::string body = "WAVE";
    body += "fmt " + le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt;
    // The size field says 3 although 4 bytes follow, since the pad byte is not counted. A reader
    // that steps by the stated size alone lands one byte off and misses the data chunk.
    body += "LIST" + le(3, 4) + "abc" + std::string(1, '\0');  // odd chunk, padded
    body += "data" + le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Copies the bits of each float rather than converting the value; going through le keeps the bytes
// little-endian whatever the host's order.
std::string floatBytes(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        s += le(u, 4);
    }
    return s;
}

}  // namespace

TEST_F(AudioTest, WavSampleFormatsDecodeToFloat) {
    struct Case { const char* what; std::string bytes; int channels; std::vector<float> want; };
    // Integers are scaled by half their range: 0x4000 is 16384 / 32768 = 0.5, and the 24-bit
    // 0xC00000 has its sign bit set, so it is -4194304 / 8388608 = -0.5. Eight-bit samples are
    // unsigned around 128, so 0xC0 is (192 - 128) / 128 = 0.5. The float 1.5 must come through
    // unclipped.
    const Case cases[] = {
        {"pcm16 stereo", wavBytes(1, 2, 44100, 16, le(0x4000, 2) + le(0x8000, 2) + le(0x7FFF, 2) + le(0, 2)), 2,
         {0.5f, -1.0f, 32767 / 32768.0f, 0.0f}},
        {"float32 mono", wavBytes(3, 1, 48000, 32, floatBytes({0.25f, -0.75f, 1.5f})), 1, {0.25f, -0.75f, 1.5f}},
        {"float32 extensible", wavBytes(3, 1, 48000, 32, floatBytes({0.125f}), true), 1, {0.125f}},
        {"pcm24", wavBytes(1, 1, 48000, 24, le(0x400000, 3) + le(0xC00000, 3)), 1, {0.5f, -0.5f}},
        {"pcm8", wavBytes(1, 1, 8000, 8, std::string("\x80\xC0\x00", 3)), 1, {0.0f, 0.5f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipPtr clip = decodeClip(c.bytes, "t");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, c.channels);
        // lengthSamples counts frames, not single values: the four values of the stereo case make
        // 2.
        EXPECT_EQ(clip->lengthSamples, static_cast<int>(c.want.size()) / c.channels);
        // Exact comparison works because each wanted value can be held by a float without
        // rounding.
        EXPECT_EQ(clip->data.toFloat(), c.want);
    }
    EXPECT_EQ(decodeClip(cases[0].bytes, "t")->sampleRate, 44100);
}

TEST_F(AudioTest, DamagedOrForeignBytesGiveNoClipAndAWarning) {
    const std::string good = wavBytes(1, 1, 48000, 16, le(1, 2) + le(2, 2));
    const std::string cases[] = {
        "",
        "hello world",
        "RIFF\x04\0\0\0WAVE",                                    // no chunks at all
        wavBytes(2, 1, 48000, 16, le(1, 2)),                     // ADPCM
        wavBytes(1, 0, 48000, 16, le(1, 2)),                     // no channels
        std::string("OggS") + std::string(60, '\x01'),           // not a Vorbis stream
    };
    for (const auto& bytes : cases) {
        // Emptied for each input, so the count below belongs to this one alone: one line per
        // refused clip, neither none nor several.
        log::clear();
        EXPECT_FALSE(decodeClip(bytes, "bad"));
        EXPECT_EQ(log::lines().size(), 1u);
    }
    // A data chunk that claims more than the file holds (a cut-off recording) keeps what is there.
    ClipPtr cut = decodeClip(good.substr(0, good.size() - 1), "cut");
    ASSERT_TRUE(cut);
    // The chunk claims four bytes and three are left: one whole 16-bit frame, and half of another
    // that is dropped.
    EXPECT_EQ(cut->lengthSamples, 1);
}

TEST_F(AudioTest, WrittenWavReadsBackSampleForSample) {
    const auto dir = testsupport::scratchDir();
    std::vector<float> frames;
    // Multiples of 1/32768 survive a trip through 16 bits unchanged, which allows the exact
    // comparison below. The step of 7 covers the range with 9363 values.
    for (int i = -32768; i < 32768; i += 7) frames.push_back(i / 32768.0f);
    ASSERT_TRUE(writeWav(dir / "round.wav", frames.data(), static_cast<long long>(frames.size()) / 2, 2, 44100).ok());
    ClipPtr clip = loadClipFile(dir / "round.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->channels, 2);
    ASSERT_EQ(clip->converted.size(), 1u) << "converted for the 48000 Hz output when loaded";
    // Adding half of 44100 rounds to the nearest frame: 4681 frames become 5094.97, so 5095.
    EXPECT_EQ(clip->converted[0]->frames, (clip->lengthSamples * 48000LL + 22050) / 44100);
    // Asks for the samples at the clip's own rate, as a clip converted on loading does not keep
    // them in data. The folder has to stay until this is done.
    const std::vector<float> read = ownSamples(*clip).toFloat();
    // 9363 values are an odd number, so only 4681 stereo frames were written and the last value
    // has no counterpart to compare with.
    frames.resize(read.size());
    EXPECT_EQ(read, frames);
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, ResourceClipsResolveTheirExtensionAndAreCachedByPath) {
    const auto dir = testsupport::scratchDir();
    std::filesystem::create_directories(dir / "Music");
    const float one[] = {0.5f, 0.5f};
    ASSERT_TRUE(writeWav(dir / "Music" / "theme.wav", one, 2, 1, 48000).ok());
    resources::setRoot(dir);
    // The cache is keyed by path, not by root, so a clip left from another folder could otherwise
    // answer for this name.
    clearClipCache();
    ClipPtr a = loadClip("Music/theme");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "Music/theme");
    // Compares pointers: the second load must hand out the same clip, not an equal one.
    EXPECT_EQ(loadClip("Music/theme"), a);
    EXPECT_TRUE(loadClip("Music/theme.wav"));
    log::clear();
    EXPECT_FALSE(loadClip("Music/missing"));
    EXPECT_FALSE(log::lines().empty());
    EXPECT_FALSE(loadClip("../outside"));
    std::filesystem::remove_all(dir);
    clearClipCache();
}

TEST_F(AudioTest, OggVorbisDecodesWhenAnEncoderIsAtHand) {
    const auto dir = testsupport::scratchDir();
    const auto file = dir / "tone.ogg";
    const std::string cmd = "sox -q -n -r 44100 -c 2 '" + file.string() + "' synth 0.5 sine 440 gain -6 2>/dev/null";
    // A failing command covers a missing sox as well as one without Ogg support; the file check
    // covers a run that reports success but writes nothing.
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(file)) GTEST_SKIP() << "sox cannot write Ogg here";
    ClipPtr clip = loadClipFile(file);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->channels, 2);
    // Half a second at 44100 Hz is 22050 frames.
    EXPECT_NEAR(clip->lengthSamples, 22050, 64);
    float peak = 0;
    for (float v : ownSamples(*clip).toFloat()) peak = std::max(peak, std::abs(v));
    // A gain of -6 dB is a factor of about 0.501. The tolerance leaves room for lossy coding.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, AClipFromAFileHoldsOnlyWhatPlaysAtTheOutputsRate) {
    const auto dir = testsupport::scratchDir();
    const auto file = dir / "steps.wav";
    constexpr int kFrames = 4410;
    std::vector<float> frames(2 * kFrames);
    // Values run from -10000 to 9999 over 32768, all on the 16-bit grid, so storing them as Int16
    // loses nothing and the render below can be compared exactly.
    for (int k = 0; k < 2 * kFrames; ++k) frames[k] = static_cast<float>((k * 37) % 20000 - 10000) / 32768.0f;
    ASSERT_TRUE(writeWav(file, frames.data(), kFrames, 2, 44100).ok());

    openOfflineDevice(44100, 2);  // at its own rate: its 16-bit frames, nothing else
    ClipPtr own = loadClipFile(file);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->data.format(), Samples::Format::Int16);
    EXPECT_TRUE(own->converted.empty());
    EXPECT_EQ(own->heldBytes(), 2u * 2 * kFrames);

    openOfflineDevice(48000, 2);  // at another rate: the conversion, in 16 bits; its own frames go
    ClipPtr clip = loadClipFile(file);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->converted.size(), 1u);
    const std::int64_t at48 = clip->converted[0]->frames;
    EXPECT_EQ(clip->converted[0]->data.format(), Samples::Format::Int16);
    EXPECT_TRUE(clip->data.empty());
    // 4410 frames at 44100 Hz become 4800, at two channels of two bytes: 19200 bytes.
    EXPECT_EQ(clip->heldBytes(), static_cast<std::size_t>(at48) * 2 * 2);

    // Wanted at its own rate again, its frames are read again from the file and play exactly.
    openOfflineDevice(44100, 2);
    AudioSource* s = source(clip);
    s->play();
    EXPECT_EQ(render(kFrames), frames);
    // Both versions are held now: (4410 + 4800) x 4 = 36840 bytes.
    EXPECT_EQ(clip->heldBytes(), static_cast<std::size_t>(kFrames + at48) * 2 * 2);
    // At a third rate they are converted from and given back again.
    openOfflineDevice(96000, 2);
    prepareClip(clip);
    ASSERT_EQ(clip->converted.size(), 2u);
    EXPECT_TRUE(clip->data.empty());

    // A clip made in memory has nowhere to read them again from: it keeps them.
    ClipPtr made = makeClip(44100, 2, std::vector<float>(frames), "made");
    prepareClip(made);
    EXPECT_EQ(made->data.size(), frames.size());

    // A file that no longer holds the sound: silence and one warning line, not another sound.
    const float shorter[] = {0.5f, 0.5f};
    // The clip gave up its own frames at 96000 Hz, so playing at 44100 Hz must go back to the
    // file, which now has one frame instead of 4410.
    ASSERT_TRUE(writeWav(file, shorter, 1, 2, 44100).ok());
    openOfflineDevice(44100, 2);
    log::clear();
    s->clip = nullptr;
    s->clip = clip;
    s->play();
    const auto out = render(256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(log::lines().size(), 1u);
    std::filesystem::remove_all(dir);
}
