// Mixing cost, converting a clip to the output's rate, and the main thread's clock-and-position read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;
using namespace engine::audio;

namespace {

// Noise in floats, or in 16 bits as a 16-bit WAV file is held.
ClipPtr noiseClip(int rate, double seconds, unsigned seed, bool sixteenBit = false) {
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> d(static_cast<std::size_t>(frames) * 2);
    for (auto& v : d) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    if (!sixteenBit) return makeClip(rate, 2, std::move(d), "noise");
    std::vector<std::int16_t> ints(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) ints[i] = static_cast<std::int16_t>(std::lrint(d[i] * 32767));
    return makeClip(rate, 2, Samples(std::move(ints)), "noise16");
}

// Mixes 10 s of 48000 Hz output in 512-frame buffers per iteration.
void mixTenSeconds(benchmark::State& state) {
    constexpr int kBuffer = 512;
    constexpr int kFrames = 48000 * 10;
    std::vector<float> out(kBuffer * 2);
    for (auto _ : state) {
        for (int at = 0; at < kFrames; at += kBuffer) {
            renderOffline(out.data(), kBuffer);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}

// 16 stereo looping sources, each with its own volume and some in a group, mixed for 10 s
// of 48000 Hz output in 512-frame buffers. The rate counter "x_realtime" is seconds of
// audio mixed per second of CPU.
void mixSixteen(benchmark::State& state, int clipRate, bool sixteenBit = false, bool enveloped = false) {
    log::setEcho(false);
    openOfflineDevice(48000, 2);
    Object holder("Bench");
    auto group = mixerGroup("Bench");
    group->volume = 0.8f;
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 16; ++i) {
        auto* s = holder.addComponent<AudioSource>();
        s->clip = noiseClip(clipRate, 3.0 + 0.1 * i, 17u + i, sixteenBit);
        s->loop = true;
        s->volume = 0.05f + 0.01f * i;
        if (i % 2) s->outputGroup = group;
        s->setTimeSamples(1000 * i);
        if (enveloped) {
            // A fade that runs through every buffer of the ten seconds, on a curve.
            GainEnvelope e;
            e.length = 48000 * 10;
            e.from = 1;
            e.to = 0.2f;
            e.curve = GainEnvelope::Curve::EqualPower;
            s->setEnvelope(i % kEnvelopeSlots, e);
        }
        s->play();
        sources.push_back(s);
    }
    mixTenSeconds(state);
    openOfflineDevice();
}

// The same sixteen sources streamed from 16-bit WAV files: offline the mixer decodes from
// the file as it goes (a device leaves that to the loader's thread).
void mixSixteenStreamed(benchmark::State& state, int clipRate) {
    log::setEcho(false);
    openOfflineDevice(48000, 2);
    const auto dir = std::filesystem::temp_directory_path() / ("galardex_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        Object holder("Bench");
        auto group = mixerGroup("Bench");
        group->volume = 0.8f;
        for (int i = 0; i < 16; ++i) {
            const ClipPtr noise = noiseClip(clipRate, 3.0 + 0.1 * i, 17u + i);
            const auto file = dir / ("noise" + std::to_string(i) + ".wav");
            if (const Status written = writeWav(file, noise->data.floats(), noise->lengthSamples, 2, clipRate);
                !written.ok())
                state.SkipWithError(written.message().c_str());
            auto* s = holder.addComponent<AudioSource>();
            s->clip = loadClipFile(file, ClipLoading::Streamed);
            s->loop = true;
            s->volume = 0.05f + 0.01f * i;
            if (i % 2) s->outputGroup = group;
            s->setTimeSamples(1000 * i);
            s->play();
        }
        mixTenSeconds(state);
    }
    std::filesystem::remove_all(dir);
    openOfflineDevice();
}

void BM_Mix16StereoSources10s(benchmark::State& state) { mixSixteen(state, 48000); }
void BM_Mix16StreamedSources10s(benchmark::State& state) { mixSixteenStreamed(state, 48000); }
void BM_Mix16StreamedSources10sResampled44100(benchmark::State& state) { mixSixteenStreamed(state, 44100); }
void BM_Mix16StereoSources10sResampled44100(benchmark::State& state) { mixSixteen(state, 44100); }
void BM_Mix16StereoSources10s16Bit(benchmark::State& state) { mixSixteen(state, 48000, true); }
// Every source fading on an equal-power envelope the whole time.
void BM_Mix16StereoSources10sEnveloped(benchmark::State& state) { mixSixteen(state, 48000, false, true); }
void BM_Mix16StereoSources10s16BitResampled44100(benchmark::State& state) { mixSixteen(state, 44100, true); }

// Converting a clip to the output's rate, once per clip at load: 30 s of stereo from
// 44100 Hz to 48000 Hz. "x_realtime" is seconds of clip converted per second of CPU.
void BM_Convert30sStereo44100To48000(benchmark::State& state) {
    log::setEcho(false);
    openOfflineDevice(48000, 2);
    const ClipPtr source = noiseClip(44100, 30.0, 3);
    for (auto _ : state) {
        state.PauseTiming();
        ClipPtr clip = makeClip(44100, 2, Samples(source->data), "noise");  // a clip converted at no rate yet
        state.ResumeTiming();
        prepareClip(clip);
        benchmark::DoNotOptimize(clip->converted.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(30.0, benchmark::Counter::kIsIterationInvariantRate);
    openOfflineDevice();
}

// What a music player does once per frame: read a source's position and the clock.
void readPositionAndClock(benchmark::State& state) {
    Object holder("Bench");
    auto* s = holder.addComponent<AudioSource>();
    s->clip = noiseClip(48000, 2.0, 5);
    s->loop = true;
    s->play();
    update();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->timeSamples());
        benchmark::DoNotOptimize(dspTime());
    }
}

void BM_PositionAndClockReadOffline(benchmark::State& state) {
    openOfflineDevice(48000, 2);
    readPositionAndClock(state);
}

void BM_PositionAndClockReadSdlDevice(benchmark::State& state) {
    log::setEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!openDevice(512)) {
        state.SkipWithError("no SDL audio driver");
        return;
    }
    readPositionAndClock(state);
    closeDevice();
}

// The first query of a frame on the device with 256 sources: it takes the frame's
// picture and syncs no source.
void BM_FirstQueryOfAFrameWith256SourcesSdlDevice(benchmark::State& state) {
    log::setEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!openDevice(512)) {
        state.SkipWithError("no SDL audio driver");
        return;
    }
    {
        Object holder("Bench");
        std::vector<AudioSource*> sources;
        const ClipPtr clip = noiseClip(48000, 0.5, 9);
        for (int i = 0; i < 256; ++i) {
            auto* s = holder.addComponent<AudioSource>();
            s->clip = clip;
            s->loop = true;
            s->play();
            sources.push_back(s);
        }
        update();
        for (auto _ : state) {
            World::frame(1.0f / 60);  // an empty world: only the frame count moves
            benchmark::DoNotOptimize(sources[0]->isPlaying());
        }
    }
    closeDevice();
}

// The per-frame update() on the device with 16 sources: the picture and the fields of every source.
void BM_DevicePictureRefresh(benchmark::State& state) {
    log::setEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!openDevice(512)) {
        state.SkipWithError("no SDL audio driver");
        return;
    }
    Object holder("Bench");
    for (int i = 0; i < 16; ++i) {
        auto* s = holder.addComponent<AudioSource>();
        s->clip = noiseClip(48000, 0.5, 9);
        s->loop = true;
        s->play();
    }
    for (auto _ : state) update();
    closeDevice();
}

}  // namespace

BENCHMARK(BM_Mix16StereoSources10s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StereoSources10sResampled44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StereoSources10s16Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StereoSources10sEnveloped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StereoSources10s16BitResampled44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StreamedSources10s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16StreamedSources10sResampled44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert30sStereo44100To48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionAndClockReadOffline);
BENCHMARK(BM_PositionAndClockReadSdlDevice);
BENCHMARK(BM_FirstQueryOfAFrameWith256SourcesSdlDevice);
BENCHMARK(BM_DevicePictureRefresh);
BENCHMARK_MAIN();
