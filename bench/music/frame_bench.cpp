/*
 * Times two pieces of the music timing code with no sound played: a player's per-frame timing
 * update, and the lookup of a sample position in a section with eight meters. The first runs the
 * real MusicBase update over a stub player that only counts samples and converts them through one
 * meter. The second builds a section by hand, validates it and queries it bar after bar.
 */
#include <benchmark/benchmark.h>

#include "app/music/music_base.h"
#include "app/music/music_section.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace {

// A player whose position advances one 60th of a second of samples per frame.
class SteppingPlayer : public engine::ComponentOf<SteppingPlayer, app::MusicBase> {
public:
    app::MusicMeterBySample meter{0, 4, 16, 128};
    std::int32_t sample = 0;
    std::string name = "Loop";
    // The meter is validated before any frame, since the timing methods below read its
    // SamplesPerBar and SamplesPerUnit.
    SteppingPlayer() { meter.ValidateBySample(48000, 0); }
    const char* typeName() const override { return "SteppingPlayer"; }
    template <class F>
    void fields(F&) {}
    const std::string& SequenceName() const override { return name; }
    std::int32_t SequenceIndex() const override { return 0; }
    void SetHorizontalSequence(const std::string&) override {}
    void SetHorizontalSequenceByIndex(std::int32_t) override {}
    void SetVerticalMix(const std::string&) override {}
    void SetVerticalMixByIndex(std::int32_t) override {}

protected:
    bool ReadyInternal() override { return true; }
    void SeekInternal(const app::Timing&, std::int32_t) override {}
    bool PlayInternal() override { return true; }
    bool SuspendInternal() override { return true; }
    bool ResumeInternal() override { return true; }
    bool StopInternal() override { return true; }
    void ResetParamsInternal() override {}
    void UpdateInternal() override {}
    bool CheckFinishPlaying() override { return false; }
    void UpdateTimingInternal() override {
        sample += 800;
        // Subtracting the loop length, not setting zero, keeps the overshoot: 300 samples past the
        // end goes on at 300.
        if (sample >= meter.SamplesPerBar * 8) sample -= meter.SamplesPerBar * 8;  // an eight-bar loop
        currentMeter_ = &meter;
    }
    void CalcTimingAndFraction(app::Timing& just, float& fraction) override {
        just = meter.GetTimingFromSample(sample);
        // The samples left over since the start of that timing, as a share of one unit.
        fraction = static_cast<float>(sample - meter.GetSampleFromTiming(just)) / meter.SamplesPerUnit;
    }
    // Bar 8 matches the eight-bar wrap in UpdateTimingInternal; change both together.
    app::OptionalTiming GetSequenceEndTiming() override { return app::Timing(8, 0, 0); }
};

void BM_UpdateTimingPerFrame(benchmark::State& state) {
    engine::World::reset();
    engine::scenes::registerScene("FrameBench", [](engine::Scene&) {});
    engine::Scene* scene = engine::scenes::load("FrameBench");
    auto* player = scene->createObject("Bench")->addComponent<SteppingPlayer>();
    player->Play();
    for (auto _ : state) {
        // Called directly, so the rest of the world's frame is not timed.
        player->update();
        benchmark::DoNotOptimize(player->Just());
    }
    engine::World::reset();
}
BENCHMARK(BM_UpdateTimingPerFrame);

void BM_SectionSampleFromTimingEightMeters(benchmark::State& state) {
    app::MusicSection section;
    auto clip = std::make_shared<engine::audio::AudioClip>();
    clip->sampleRate = 48000;
    clip->channels = 1;
    clip->lengthSamples = 48000 * 120;
    section.Clips = {clip};
    section.Meters.clear();
    for (int k = 0; k < 8; ++k) section.Meters.emplace_back(k * 4, 4, k % 2 ? 12 : 16, 90 + 10 * k);
    section.Validate(48000);
    int bar = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(section.GetSampleFromTiming(app::Timing(bar, 2, 1)));
        // The mask wraps 31 back to 0, so the queries cover the 32 bars of eight meters spaced
        // four apart.
        bar = (bar + 1) & 31;
    }
}
BENCHMARK(BM_SectionSampleFromTimingEightMeters);

}  // namespace

