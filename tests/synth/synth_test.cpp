// music-synth's toolkit and its short pieces, rendered in the test: oscillators centred on
// zero, the notation read as written, and the stingers and the bridge finite and without an
// offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/music-synth/dsp.h"
#include "tools/music-synth/pieces.h"
#include "tools/music-synth/score.h"

namespace {

using namespace synth;

// Mean and peak over both channels.
struct Level {
    double mean = 0, peak = 0;
    bool finite = true;
};
Level levelOf(const Stereo& s) {
    Level out;
    double sum = 0;
    for (const std::vector<float>* ch : {&s.l, &s.r})
        for (float v : *ch) {
            out.finite = out.finite && std::isfinite(v);
            sum += v;
            out.peak = std::max(out.peak, std::abs(static_cast<double>(v)));
        }
    out.mean = sum / (2.0 * static_cast<double>(s.size()));
    return out;
}

TEST(SynthOscillators, PulseAndSawAreCentredOnZeroAtEveryWidth) {
    // 200 whole cycles of 220.5 Hz: exactly 200 samples a cycle.
    const double dt = 220.5 / kRate;
    for (double width : {0.1, 0.3, 0.42, 0.5, 0.75}) {
        double sum = 0;
        for (int i = 0; i < 200 * 200; ++i) sum += pulseWave(std::fmod(i * dt, 1.0), dt, width);
        EXPECT_LT(std::abs(sum / (200 * 200)), 1e-3) << "a pulse of width " << width;
    }
    double saw = 0;
    for (int i = 0; i < 200 * 200; ++i) saw += sawWave(std::fmod(i * dt, 1.0), dt);
    EXPECT_LT(std::abs(saw / (200 * 200)), 1e-3);
}

TEST(SynthOscillators, SineOfCyclesMatchesTheLibrarysSine) {
    double worst = 0;
    for (int i = -40000; i <= 40000; ++i) {
        const double x = i / 9973.0;
        worst = std::max(worst, std::abs(sinCycles(x) - std::sin(2 * kPi * x)));
    }
    EXPECT_LT(worst, 6e-8);
    EXPECT_EQ(sinCycles(0), 0.0);
}

TEST(SynthOscillators, TheSteppedEnvelopeFollowsTheAdsrCurve) {
    const Adsr e{0.01, 0.2, 0.6, 0.1};
    const double gate = 0.5;
    Envelope stepped(e, gate);
    double worst = 0;
    for (int i = 0; i < static_cast<int>((gate + e.tail()) * kRate); ++i)
        worst = std::max(worst, std::abs(stepped.next() - e.at(static_cast<double>(i) / kRate, gate)));
    EXPECT_LT(worst, 1e-3);
}

TEST(SynthNotation, NoteNamesAreMidiNumbers) {
    struct Case {
        const char* name;
        int midi;
    };
    const Case cases[] = {{"C4", 60},  {"A4", 69}, {"A0", 21},  {"C-1", 0},  {"F#5", 78},
                          {"Bb3", 58}, {"E2", 40}, {"Cb4", 59}, {"B#3", 60}, {"G9", 127}};
    for (const Case& c : cases) EXPECT_EQ(noteNumber(c.name), c.midi) << c.name;
    EXPECT_DOUBLE_EQ(midiHz(69), 440.0);
    EXPECT_NEAR(midiHz(60), 261.6256, 1e-4);
}

TEST(SynthNotation, ChordSymbolsAreTheirRootBassAndIntervals) {
    struct Case {
        const char* symbol;
        int root, bass;
        std::vector<int> intervals;
    };
    const Case cases[] = {
        {"C", 0, 0, {0, 4, 7}},      {"Am", 9, 9, {0, 3, 7}},      {"G/B", 7, 11, {0, 4, 7}},
        {"Em/G", 4, 7, {0, 3, 7}},   {"Dm7", 2, 2, {0, 3, 7, 10}}, {"Fmaj7", 5, 5, {0, 4, 7, 11}},
        {"E7", 4, 4, {0, 4, 7, 10}}, {"Esus4", 4, 4, {0, 5, 7}},   {"Cadd9", 0, 0, {0, 4, 7, 14}},
        {"Bb", 10, 10, {0, 4, 7}},   {"F#m", 6, 6, {0, 3, 7}},     {"Bdim", 11, 11, {0, 3, 6}},
    };
    for (const Case& c : cases) {
        const Chord chord = parseChord(c.symbol);
        EXPECT_EQ(chord.root, c.root) << c.symbol;
        EXPECT_EQ(chord.bass, c.bass) << c.symbol;
        EXPECT_EQ(chord.intervals, c.intervals) << c.symbol;
    }
}

TEST(SynthNotation, TheTimeLineCountsSamplesAsTheMusicEngineDoes) {
    // 120 beats a minute, 4 units a beat and 16 a bar, one bar of lead-in: a unit is
    // 5512 samples (5512.5 cut), a beat 22050 and a bar 88200; the entry point is bar 0.
    const TimeLine tl({{0, 120, 4, 16}}, 1, 0, 0);
    EXPECT_EQ(tl.entrySample(), 88200);
    EXPECT_EQ(tl.at(0, 0, 0), 88200);
    EXPECT_EQ(tl.at(-1, 0, 0), 0);
    EXPECT_EQ(tl.at(2, 1, 3), 88200 + 2 * 88200 + 22050 + 3 * 5512);
    EXPECT_EQ(tl.at(0, 2.5), 88200 + 2 * 5512 + 2756);
    // A second meter from bar 2 at 90 beats a minute, 3 beats of 4 units a bar.
    const TimeLine changes({{0, 120, 4, 16}, {2, 90, 4, 12}}, 0, 0, 0);
    EXPECT_EQ(changes.at(2, 0, 0), 2 * 88200);
    EXPECT_EQ(changes.at(3, 0, 0), 2 * 88200 + 88200);  // 12 units of 7350 samples
    EXPECT_EQ(changes.unitsInBar(3), 12);
}

TEST(SynthPieces, TheStingersAndTheBridgeRenderFiniteAndCentred) {
    const std::vector<Stinger> stingers = composeStingers();
    ASSERT_EQ(stingers.size(), 2u);
    EXPECT_EQ(stingers[0].name, "Hit");
    EXPECT_EQ(stingers[1].name, "Fanfare");
    EXPECT_EQ(stingers[0].clip.size(), 2 * kRate);
    EXPECT_DOUBLE_EQ(stingers[1].leadIn, 0.5) << "the pickup is one beat at 120 beats a minute";
    const std::vector<Bridge> bridges = composeBridges();
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].name, "GrooveToDreamy");
    std::vector<std::pair<std::string, const Stereo*>> clips;
    for (const Stinger& s : stingers) clips.emplace_back(s.name, &s.clip);
    for (int k = 0; k < kStems; ++k) clips.emplace_back(bridges[0].name + " " + kStemNames[k], &bridges[0].stems[k]);
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        ASSERT_GT(clip->size(), 0);
        const Level level = levelOf(*clip);
        EXPECT_TRUE(level.finite);
        EXPECT_GT(level.peak, 0.01) << "it sounds";
        // These are before the piece's one gain, which puts its loudest mix at -3 dBFS (0.708):
        // at that peak, the offset would still be under 1e-3.
        EXPECT_LT(std::abs(level.mean) / level.peak * 0.708, 1e-3) << "its offset (DC)";
    }
    for (int k = 1; k < kStems; ++k) EXPECT_EQ(bridges[0].stems[k].size(), bridges[0].stems[0].size());
}

}  // namespace
