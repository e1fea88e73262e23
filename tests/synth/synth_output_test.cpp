// What music-synth wrote into the build's resources (build/resources/Music): every WAV whole
// and of the format the app plays, the demo piece naming every stem of its folder with the
// stems of each part one length, the title as long as its bars, and no stem with an offset
// (DC) or reaching full scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/music/piece_records.h"
#include "engine/json/json.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMusic = fs::path(GALARDEX_RESOURCES_DIR) / "Music";

// Each byte passes through unsigned char, as a negative char would extend its sign over the higher
// bits. The bytes 44 AC 00 00 give 0xAC44 = 44100. The caller makes sure that at + 3 is within the
// string.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// A 16-bit stereo PCM file at 44100 Hz, as the app's music is; its frames, or -1 (with the
// test failed) when it is not one.
struct Wav {
    std::int64_t frames = -1;
    std::vector<std::int16_t> samples;
};
Wav readWav(const fs::path& file) {
    Wav out;
    const std::string b = testsupport::readFile(file);
    EXPECT_GE(b.size(), 44u);
    // The expectation above only records a failure; this return keeps the header reads below,
    // which go up to byte 43, inside the string.
    if (b.size() < 44) return out;
    // Text checks become 1 or 0 so that they share one table with the numbers. The offsets are
    // fixed, so a file with another chunk before its data fails. The RIFF size leaves out its own
    // first 8 bytes: 1512000 frames are 6048000 bytes of data and a RIFF size of 6048036.
    const struct {
        const char* what;
        std::uint64_t is, want;
    } fields[] = {
        {"RIFF", b.substr(0, 4) == "RIFF", 1},
        {"the RIFF size", le32(b, 4), b.size() - 8},
        {"WAVE and its format chunk", b.substr(8, 8) == "WAVEfmt ", 1},
        {"the format chunk's size", le32(b, 16), 16},
        {"PCM", le16(b, 20), 1},
        {"channels", le16(b, 22), 2},
        {"rate", le32(b, 24), 44100},
        {"bytes a second", le32(b, 28), 44100 * 4},
        {"bytes a frame", le16(b, 32), 4},
        {"bits", le16(b, 34), 16},
        {"the data chunk", b.substr(36, 4) == "data", 1},
        {"the data size", le32(b, 40), b.size() - 44},
    };
    bool whole = true;
    // Goes on after a mismatch, so one run reports every wrong field.
    for (const auto& f : fields) {
        EXPECT_EQ(f.is, f.want) << f.what;
        whole = whole && f.is == f.want;
    }
    if (!whole) return out;
    out.frames = static_cast<std::int64_t>(b.size() - 44) / 4;
    // Left and right alternate, two samples a frame.
    out.samples.resize(static_cast<std::size_t>(out.frames) * 2);
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<std::int16_t>(le16(b, 44 + 2 * i));
    return out;
}

// The directory's order is unspecified and subfolders are not entered; callers must not rely on
// the order.
std::vector<fs::path> wavsIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".wav") out.push_back(e.path());
    return out;
}

class SynthOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, where listing a missing folder would
        // throw.
        if (!fs::exists(kMusic / "demo" / "demo.json")) GTEST_SKIP() << "no music in " << kMusic << " (make build)";
    }
};

TEST_F(SynthOutput, EveryStemIsWholeWithoutOffsetAndBelowFullScale) {
    std::vector<fs::path> files = wavsIn(kMusic / "demo");
    files.push_back(kMusic / "title.wav");
    EXPECT_EQ(files.size(), 26u) << "the title, and 25 stems and stingers of the demo";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Wav w = readWav(file);
        // Ends the whole test at the first file that is not whole, and keeps the mean below from
        // dividing by zero.
        ASSERT_GT(w.frames, 0);
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            int peak = 0;
            // Starting at c and stepping by 2 stays on one channel of the interleaved samples.
            for (std::size_t i = static_cast<std::size_t>(c); i < w.samples.size(); i += 2) {
                sum += w.samples[i];
                // Widened to int, as the magnitude of -32768 does not fit in 16 bits; both -32768
                // and -32767 then fail the full-scale check.
                peak = std::max(peak, std::abs(static_cast<int>(w.samples[i])));
            }
            // One sample per channel in each frame, so frames is the count. Dividing by 32768 puts
            // the mean on a scale of -1 to 1, where the limit of 1e-3 is about 33 steps.
            const double mean = sum / static_cast<double>(w.frames) / 32768.0;
            EXPECT_LT(std::abs(mean), 1e-3) << "the offset (DC) of channel " << c;
            EXPECT_LT(peak, 32767) << "channel " << c << " reaches full scale";
            EXPECT_GT(peak, 32) << "channel " << c << " is silent";
        }
    }
}

TEST_F(SynthOutput, TheTitleLoopIsItsSixteenBars) {
    // 16 bars of 16 units at 112 beats a minute, 4 units a beat: 16 x 16 x 60 / 112 / 4 s
    // = 1512000 / 44100 s, a whole number of samples for each bar (94500).
    EXPECT_EQ(readWav(kMusic / "title.wav").frames, 1512000);
}

TEST_F(SynthOutput, TheDemoPieceNamesEveryStemOfItsFolderAndEachPartsStemsAreOneLength) {
    app::PieceRecord piece;
    const engine::Status read = engine::json::fromText(testsupport::readFile(kMusic / "demo" / "demo.json"), piece);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(piece.NumTracks, 4);
    EXPECT_EQ(piece.Sections.size(), 4u);

    // Each part: its name and the clips that play together.
    std::vector<std::pair<std::string, std::vector<std::string>>> parts;
    // An empty track fails twice, by itself and in the count, but the clips that are there still
    // go on to the length check.
    auto clipsOf = [&](const std::string& name, const app::ClipPathList& paths) {
        std::vector<std::string> clips;
        for (const auto& p : paths) {
            EXPECT_TRUE(p) << name << " leaves a track empty";
            if (p) clips.push_back(*p);
        }
        EXPECT_EQ(clips.size(), 4u) << name << ": one clip per track";
        parts.emplace_back(name, clips);
    };
    for (const app::SectionRecord& s : piece.Sections) {
        clipsOf(s.Name, s.Clips);
        // A variation is a part of its own: its stems must match each other in length, not those
        // of its section.
        for (std::size_t v = 0; v < s.Variations.size(); ++v)
            clipsOf(s.Name + " variation " + std::to_string(v + 1), s.Variations[v].Clips);
    }
    for (const app::BridgeRecord& b : piece.Bridges) clipsOf(b.Name, b.Clips);
    // With a single clip the length comparison always holds, but the stinger still gets its
    // existence and format checked and its name collected.
    for (const app::StingerRecord& s : piece.Stingers) parts.emplace_back(s.Name, std::vector<std::string>{s.Clip});

    std::set<std::string> named;
    for (const auto& [name, clips] : parts) {
        SCOPED_TRACE(name);
        std::int64_t length = -1;
        for (const std::string& clip : clips) {
            named.insert(clip);
            // Checked before reading, since a missing file would read as empty and fail with a
            // less clear message.
            ASSERT_TRUE(fs::exists(kMusic / "demo" / clip)) << clip;
            const std::int64_t frames = readWav(kMusic / "demo" / clip).frames;
            // The first clip sets the length. If it is not a whole WAV, its -1 leaves the length
            // unset and the next clip sets it; readWav has failed the test by then.
            if (length < 0) length = frames;
            EXPECT_EQ(frames, length) << clip << " is not as long as the part's first clip";
        }
    }
    std::set<std::string> present;
    for (const fs::path& file : wavsIn(kMusic / "demo")) present.insert(file.filename().string());
    // Sets, so a clip used by several parts counts once. Equality works both ways: it catches a
    // stray WAV in the folder as well as a name without a file.
    EXPECT_EQ(named, present) << "every stem the piece names is written, and nothing else";
}

}  // namespace
