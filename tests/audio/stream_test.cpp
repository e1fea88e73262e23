// Clips streamed from their files: chosen by length or asked for, holding none of their
// frames, and sounding sample for sample as the same clip held in memory, at the clip's
// rate and converted; primed where a source is sent, so a scheduled start is exact even
// when nothing else decodes; late frames sound as silence while the time runs on.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio_fixture.h"
#include "engine/audio/mixer.h"
#include "engine/audio/stream.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioTest;

namespace {

constexpr int kRate = 44100;

// Frame k of the test file: a value no other frame near it has, exact in 16 bits.
float valueAt(long long k, int channel) {
    return static_cast<float>((k * 7919 + channel * 13) % 50000 - 25000) / 32768.0f;
}

class Streams : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("galardex_stream_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        AudioTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path wav(const std::string& name, long long frames, int channels = 2, int rate = kRate) {
        std::vector<float> d(static_cast<std::size_t>(frames) * channels);
        for (long long k = 0; k < frames; ++k)
            for (int c = 0; c < channels; ++c) d[static_cast<std::size_t>(k * channels + c)] = valueAt(k, c);
        const auto file = dir_ / name;
        EXPECT_TRUE(writeWav(file, d.data(), frames, channels, rate).ok());
        return file;
    }
    std::filesystem::path dir_;
};

// A source driven the ways the music engine and a game drive one: starts scheduled
// mid-buffer, seeks before and while playing, scheduled stops and starts again, stop and
// play, a loop across the clip's end, a natural end and a play after it, pauses. The
// output, and the position after each step.
struct Driven {
    std::vector<float> out;
    std::vector<int> positions;
};

Driven drive(AudioSource* s, int length) {
    Driven r;
    auto step = [&](int frames, int buffer = 512) {
        const int ch = outputChannels();
        for (int at = 0; at < frames; at += buffer) {
            const int n = std::min(buffer, frames - at);
            const std::size_t from = r.out.size();
            r.out.resize(from + static_cast<std::size_t>(n) * ch);
            renderOffline(r.out.data() + from, n);
        }
        r.positions.push_back(s->timeSamples());
    };
    const double rate = outputSampleRate();
    auto at = [&](long long frame) { return static_cast<double>(framesMixed() + frame) / rate; };
    s->setTimeSamples(30000);
    s->playScheduled(at(700));
    step(50000);                           // runs past the ring's room
    s->setTimeSamples(1234);               // a seek while playing
    step(3000, 333);
    s->setScheduledEndTime(at(1000));
    step(2000);
    s->play();                             // on from where the stop left it
    step(1500);
    s->stop();
    s->playScheduled(at(100));             // from the start again
    step(2000);
    s->pause();
    step(700);
    s->unPause();
    step(900);
    s->loop = true;
    s->setTimeSamples(length - 300);       // across the end, twice
    step(2 * length + 2000, 1024);
    s->loop = false;
    step(length);                          // to its end, where it stops on its own
    s->play();                             // and from its start after that
    step(4000);
    return r;
}

}  // namespace

TEST_F(Streams, AStreamedClipSoundsAsTheHeldOneSampleForSample) {
    const int length = 100000;
    const auto file = wav("steps.wav", length);
    for (const int rate : {kRate, 48000}) {
        SCOPED_TRACE(rate);
        openOfflineDevice(rate, 2);
        ClipPtr held = loadClipFile(file, ClipLoading::Held);
        ClipPtr streamed = loadClipFile(file, ClipLoading::Streamed);
        ASSERT_TRUE(held && streamed);
        ASSERT_TRUE(streamed->streamed());
        EXPECT_EQ(streamed->heldBytes(), 0u) << "not its frames, nor their conversion";
        const Driven a = drive(source(held), length);
        openOfflineDevice(rate, 2);
        const Driven b = drive(source(streamed), length);
        EXPECT_EQ(a.positions, b.positions);
        ASSERT_EQ(a.out.size(), b.out.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.out.size(); ++i) differ += a.out[i] != b.out[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(audio::detail::starvedFrames(), 0);
        if (rate == kRate) {  // and the held one is the file: the scheduled start is on its frame
            EXPECT_EQ(a.out[2 * 699], 0.0f);
            EXPECT_EQ(a.out[2 * 700], valueAt(30000, 0));
            EXPECT_EQ(a.out[2 * 700 + 1], valueAt(30000, 1));
        }
        EXPECT_EQ(streamed->heldBytes(), 0u);
    }
}

TEST_F(Streams, PrimedWhereTheSourceIsSentAndLateFramesAreSilenceOnTime) {
    const int length = 200000;
    ClipPtr clip = loadClipFile(wav("long.wav", length, 1), ClipLoading::Streamed);
    ASSERT_TRUE(clip && clip->streamed());
    openOfflineDevice(kRate, 1);
    audio::detail::decodeStreamsOffline(false);  // as on a device: only the priming and the loader decode
    AudioSource* s = source(clip);
    s->setTimeSamples(40000);
    s->playScheduled(1000.0 / kRate);
    const int primed = audio::detail::Stream::kPrime;
    const auto first = render(1000 + primed + 3000);
    for (int f = 0; f < 1000; ++f) ASSERT_EQ(first[f], 0.0f) << f;
    for (int f = 0; f < primed; ++f) ASSERT_EQ(first[1000 + f], valueAt(40000 + f, 0)) << "primed frame " << f;
    for (int f = 0; f < 3000; ++f) ASSERT_EQ(first[1000 + primed + f], 0.0f) << "not decoded yet";
    EXPECT_EQ(audio::detail::starvedFrames(), 3000);
    EXPECT_EQ(s->timeSamples(), 40000 + primed + 3000) << "the time ran on";

    // The loader's pass catches up with the voice where it is now.
    audio::detail::fillStreams();
    const auto caught = render(2000);
    for (int f = 0; f < 2000; ++f) ASSERT_EQ(caught[f], valueAt(40000 + primed + 3000 + f, 0)) << f;

    // A pass once per frame (800 frames of a 60 Hz game at 48 kHz and more) keeps up.
    const long long from = s->timeSamples();
    std::vector<float> out;
    for (int frame = 0; frame < 150; ++frame) {
        audio::detail::fillStreams();
        const auto part = render(800, 256);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(audio::detail::starvedFrames(), 3000);
    for (std::size_t f = 0; f < out.size(); ++f) ASSERT_EQ(out[f], valueAt((from + f) % length, 0)) << f;
}

TEST_F(Streams, LongSixteenBitFilesStreamAndTheRestIsHeld) {
    struct Case {
        const char* what;
        double seconds;
        int bits;  // 16, or 32 for float
        ClipLoading how;
        bool streams;
    };
    const Case cases[] = {
        {"longer than the bound", kStreamAboveSeconds + 0.5, 16, ClipLoading::Auto, true},
        {"shorter", kStreamAboveSeconds - 0.5, 16, ClipLoading::Auto, false},
        {"asked to stream", 0.5, 16, ClipLoading::Streamed, true},
        {"asked to be held", kStreamAboveSeconds + 0.5, 16, ClipLoading::Held, false},
        {"float cannot stream", 0.5, 32, ClipLoading::Streamed, false},
    };
    openOfflineDevice(48000, 2);  // the clips convert as they load
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long long frames = static_cast<long long>(c.seconds * 8000);
        std::filesystem::path file = wav("c.wav", frames, 1, 8000);
        if (c.bits == 32) {  // the same frames as 32-bit float
            const std::string bytes = [&] {
                std::vector<float> d(static_cast<std::size_t>(frames));
                for (long long k = 0; k < frames; ++k) d[static_cast<std::size_t>(k)] = valueAt(k, 0);
                std::string head = "RIFF" + std::string(4, '\0') + "WAVEfmt " + std::string("\x10\0\0\0\x03\0\x01\0", 8);
                const std::uint32_t rate = 8000, bytesPerSecond = 32000, size = static_cast<std::uint32_t>(frames * 4);
                head.append(reinterpret_cast<const char*>(&rate), 4).append(reinterpret_cast<const char*>(&bytesPerSecond), 4);
                head += std::string("\x04\0\x20\0", 4) + "data";
                head.append(reinterpret_cast<const char*>(&size), 4);
                head.append(reinterpret_cast<const char*>(d.data()), size);
                return head;
            }();
            file = dir_ / "f.wav";
            std::ofstream(file, std::ios::binary) << bytes;
        }
        ClipPtr clip = loadClipFile(file, c.how);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->lengthSamples, frames);
        EXPECT_EQ(clip->streamed(), c.streams);
        ASSERT_EQ(clip->converted.size(), 1u);
        const std::size_t converted = static_cast<std::size_t>(clip->converted[0]->frames) * (c.bits / 8);
        EXPECT_EQ(clip->heldBytes(), c.streams ? 0u : converted) << "its conversion, and none of its own frames";
    }
}

TEST_F(Streams, WithoutATemporaryFolderTheConversionIsHeldAndSoundsTheSame) {
    const auto file = wav("steps.wav", 50000);
    openOfflineDevice(48000, 2);
    ClipPtr held = loadClipFile(file, ClipLoading::Held);
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
    log::clear();
    ClipPtr streamed = loadClipFile(file, ClipLoading::Streamed);
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_TRUE(streamed && streamed->streamed());
    ASSERT_EQ(streamed->converted.size(), 1u);
    EXPECT_EQ(streamed->heldBytes(), held->heldBytes()) << "its conversion in 16 bits, in memory";
    EXPECT_LE(log::lines().size(), 1u);  // said once in a run
    AudioSource* a = source(held);
    a->play();
    const auto one = render(60000);
    a->stop();
    AudioSource* b = source(streamed);
    b->play();
    EXPECT_EQ(render(60000), one);
}
