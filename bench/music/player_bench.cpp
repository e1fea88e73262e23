/*
 * Times frames of a section player with eight tracks: playing steadily, in a mode fade, and with a
 * bridge and a stinger under way, with and without mixing; the search for a sync point is timed
 * apart from these. Two builders make the scene on an offline device, run some frames so that the
 * wanted state is reached before the clock starts, and return a player that belongs to the scene.
 * That pointer is good only until the World::reset() which ends the benchmark. Loops that call
 * update() without rendering repeat a frame at one audio position.
 */
#include <benchmark/benchmark.h>

#include "app/music/music_section_player.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace {

// The 735 samples rendered per step are kRate / 60, so a change here needs those counts and the
// 88200-sample lengths changed too.
constexpr int kRate = 44100;

// A mono clip of `frames` zero samples; 88200 of them last two seconds at kRate.
engine::audio::ClipPtr silentClip(int frames) {
    return engine::audio::makeClip(kRate, 1, std::vector<float>(static_cast<std::size_t>(frames), 0.0f), "silence");
}

// A playing eight-track player whose loop pass is planned; `fading` keeps a mode fade running.
app::MusicSectionPlayer* eightTracks(bool fading) {
    engine::World::reset();
    engine::audio::openOfflineDevice(kRate, 2);
    engine::scenes::registerScene("PlayerBench", [](engine::Scene&) {});
    engine::Scene* scene = engine::scenes::load("PlayerBench");
    engine::Object* o = scene->createObject("Bench");
    // The object stays inactive until the tracks, sections and modes are filled in, so the player
    // is switched on with its whole setup in place.
    o->setActive(false);
    auto* p = o->addComponent<app::MusicSectionPlayer>();
    p->NumTracks = 8;
    app::MusicSection s;
    s.Clips.clear();
    for (int i = 0; i < 8; ++i) s.Clips.push_back(silentClip(8 * 88200));
    p->Sections = {s};
    app::MusicMode full, half;
    half.TotalVolume = 0.5f;
    p->Modes = {full, half};
    // A fade time far beyond the run, so that a fade once started is still going when the last
    // frame is measured.
    p->ModeTransitionParam.FadeTime = 1e6f;
    o->setActive(true);
    p->Play();
    // Room for 735 stereo frames, the two channels interleaved.
    std::vector<float> buffer(735 * 2);
    // Twenty rounds of update and render, a third of a second of music, let the player start and
    // plan ahead before anything is timed.
    for (int i = 0; i < 20; ++i) {
        engine::World::frame(1.0f / 60);
        engine::audio::renderOffline(buffer.data(), 735);
    }
    // Mode 1 is `half`. It is asked for after the warm-up, so the fade begins from a player
    // already under way.
    if (fading) p->SetVerticalMixByIndex(1);
    return p;
}

void BM_PlayerFrameEightTracks(benchmark::State& state) {
    app::MusicSectionPlayer* p = eightTracks(false);
    for (auto _ : state) {
        p->update();
        benchmark::DoNotOptimize(p->Just());
    }
    // The label records the state the player ended in, which shows what kind of frame the figure
    // stands for.
    state.SetLabel(app::toString(p->TransitionState()));
    engine::World::reset();
}
BENCHMARK(BM_PlayerFrameEightTracks);

void BM_PlayerFrameEightTracksModeFade(benchmark::State& state) {
    app::MusicSectionPlayer* p = eightTracks(true);
    for (auto _ : state) {
        p->update();
        benchmark::DoNotOptimize(p->ModeVolume());
    }
    state.SetLabel(app::toString(p->ModeTransitionState()));
    engine::World::reset();
}
BENCHMARK(BM_PlayerFrameEightTracksModeFade);

// Eight tracks with a bridge under way between two sections (the left one fading out on an
// equal-power curve), a stinger sounding, a mode cross-fade and an event listener: the frame
// a game pays for while everything happens at once.
app::MusicSectionPlayer* everythingAtOnce() {
    engine::World::reset();
    engine::audio::openOfflineDevice(kRate, 2);
    engine::scenes::registerScene("PlayerBench", [](engine::Scene&) {});
    engine::Scene* scene = engine::scenes::load("PlayerBench");
    engine::Object* o = scene->createObject("Bench");
    o->setActive(false);
    auto* p = o->addComponent<app::MusicSectionPlayer>();
    p->NumTracks = 8;
    app::MusicSection a, b;
    a.Clips.clear();
    for (int i = 0; i < 8; ++i) a.Clips.push_back(silentClip(8 * 88200));
    a.Variations = {{a.Clips, 1}};
    // b starts as a copy of a, so its clips and variations have to be replaced below or it would
    // keep those of a.
    b = a;
    b.EntryPointTiming = app::Timing(1, 0, 0);
    b.Clips.clear();
    // One stretch of 88200 samples longer than the clips of a, which makes room for the entry
    // point at bar 1.
    for (int i = 0; i < 8; ++i) b.Clips.push_back(silentClip(9 * 88200));
    b.Variations.clear();
    p->Sections = {a, b};
    app::MusicBridge bridge;
    // 64 * 88200 samples are 128 seconds, so the bridge outlasts both the warm-up and the 2000
    // mixed frames of the last bridge benchmark. The stinger's clip has the same length for the
    // same reason.
    for (int i = 0; i < 8; ++i) bridge.Clips.push_back(silentClip(64 * 88200));
    p->Bridges = {bridge};
    app::MusicSectionPlayer::SectionTransitionOverride rule;
    rule.BridgeIndex = 0;
    rule.SyncType = app::Music::SyncType::Beat;
    rule.Transition.UseFadeOut = true;
    rule.Transition.FadeOutOffset = -1000;
    rule.Transition.FadeOutTime = 2000;
    rule.Transition.FadeCurve = app::Music::FadeCurve::EqualPower;
    p->SectionTransitionOverrides = {rule};
    app::MusicStinger st;
    st.Clip = silentClip(64 * 88200);
    p->Stingers = {st};
    app::MusicMode full, half;
    half.TotalVolume = 0.5f;
    p->Modes = {full, half};
    p->ModeTransitionParam.FadeTime = 1e6f;
    p->ModeTransitionParam.FadeCurve = app::Music::FadeCurve::EqualPower;
    o->setActive(true);
    // Added before Play() so that the listener is there from the first event on.
    p->AddEventListener(app::kAllMusicEvents, 0.1, [](const app::MusicEvent& e) { benchmark::DoNotOptimize(e.sample); });
    p->Play();
    std::vector<float> buffer(735 * 2);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            engine::World::frame(1.0f / 60);
            engine::audio::renderOffline(buffer.data(), 735);
        }
    };
    // The first section has to be sounding before a change away from it is asked for.
    frames(20);
    p->SetHorizontalSequenceByIndex(1);
    p->PlayStingerByIndex(0);
    p->SetVerticalMixByIndex(1);
    // Forty frames, two thirds of a second, give the section change time to reach its beat and
    // enter the bridge; the benchmark that does no mixing checks that it did.
    frames(40);
    return p;
}

void BM_PlayerFrameEightTracksStingerAndBridge(benchmark::State& state) {
    app::MusicSectionPlayer* p = everythingAtOnce();
    // Guards against timing the wrong state. SkipWithError before the loop makes the loop run zero
    // times, and the code still goes on to the label and the reset.
    if (p->TransitionState() != app::MusicSectionPlayer::ETransitionState::Bridge || p->StingersPlaying() != 1)
        state.SkipWithError("the bridge and the stinger are not under way");
    for (auto _ : state) {
        p->update();
        benchmark::DoNotOptimize(p->Just());
    }
    state.SetLabel(app::toString(p->TransitionState()));
    engine::World::reset();
}
BENCHMARK(BM_PlayerFrameEightTracksStingerAndBridge);

// The same with the audio of each frame, so the positions and the events move on.
void BM_PlayerFrameEightTracksStingerAndBridgeWithMixing(benchmark::State& state) {
    app::MusicSectionPlayer* p = everythingAtOnce();
    std::vector<float> buffer(735 * 2);
    for (auto _ : state) {
        // Only the player is updated, not the whole world, so the rest of a frame stays out of the
        // figure.
        p->update();
        engine::audio::renderOffline(buffer.data(), 735);
    }
    state.SetLabel(app::toString(p->TransitionState()));
    engine::World::reset();
}
// The count is fixed because the audio advances here: 2000 * 735 samples are about 33 seconds,
// well inside the 128-second bridge and stinger.
BENCHMARK(BM_PlayerFrameEightTracksStingerAndBridgeWithMixing)->Iterations(2000);

// A frame of the app with the audio it makes: the player's update and 735 mixed samples.
void BM_PlayerFrameWithMixing(benchmark::State& state) {
    app::MusicSectionPlayer* p = eightTracks(true);
    std::vector<float> buffer(735 * 2);
    for (auto _ : state) {
        p->update();
        engine::audio::renderOffline(buffer.data(), 735);
    }
    engine::World::reset();
}
BENCHMARK(BM_PlayerFrameWithMixing);

// The search walks one candidate per step up to the first one past the lead.
void BM_SyncSearchAcrossSixtyFourBars(benchmark::State& state) {
    const auto type = static_cast<app::Music::SyncType>(state.range(0));
    // This player stands in no scene, so nothing updates it and Validate() has to be called by
    // hand.
    app::MusicSectionPlayer p;
    app::MusicSection s;
    auto clip = std::make_shared<engine::audio::AudioClip>();
    clip->sampleRate = kRate;
    clip->channels = 1;
    clip->lengthSamples = 64 * 88200 + 1;
    s.Clips = {clip};
    s.Meters = {app::MusicMeterBySample(0, 4, 16, 120), app::MusicMeterBySample(32, 4, 12, 100)};
    s.TransitionType = app::MusicSection::AutoTransitionType::End;
    p.Sections = {s};
    if (!p.Validate()) state.SkipWithError("the section did not validate");
    // Read after Validate(), and from the player's own copy of the section, since `s` itself was
    // not validated.
    const std::int32_t exit = p.Sections[0].ExitPointSample();
    std::int32_t sync = 0;
    for (auto _ : state) {
        // From the start, with a lead that reaches the last bar: every candidate is looked at.
        benchmark::DoNotOptimize(p.FindSyncPoint(type, 1, 1000, exit - 2000, sync));
        benchmark::DoNotOptimize(sync);
    }
    state.SetLabel(app::toString(type));
}
BENCHMARK(BM_SyncSearchAcrossSixtyFourBars)
    ->Arg(static_cast<int>(app::Music::SyncType::Unit))
    ->Arg(static_cast<int>(app::Music::SyncType::Beat))
    ->Arg(static_cast<int>(app::Music::SyncType::Bar));

}  // namespace
