// The plan lives on the audio clock: a piece with the same requests, made at the same clock
// times, sounds the same sample for sample whatever the frame rate of the app. The demo and
// random pieces (every kind of section, sync, fade, entry, bridge, stinger and variation).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/music/piece_records.h"
#include "engine/audio/wav_writer.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tools/music-render/render_session.h"

namespace {

namespace fs = std::filesystem;

// The 60 fps render comes first and so is the reference for the others; the failure message names
// it, so 60 has to stay at the front. At 1 fps a frame lasts a whole second, which is why requests
// must fall on whole seconds.
const int kFrameRates[] = {60, 1, 24, 144, 1000};

// Renders the piece at every frame rate and compares each render with the first, sample
// for sample.
void expectSameAtEveryFrameRate(const fs::path& piece, const std::vector<musicrender::Request>& requests,
                                double seconds, int rate = 0) {
    std::string first;
    for (int fps : kFrameRates) {
        SCOPED_TRACE(fps);
        engine::Engine engine(testsupport::quietEngine(44100, 2));  // each render on an engine of its own
        musicrender::Session session;
        session.piece = piece;
        session.seconds = seconds;
        session.fps = fps;
        session.rate = rate;
        // One fixed seed for every render, so a seeded choice can't account for a difference
        // between two frame rates.
        session.seed = 7;
        session.requests = requests;
        session.out = testsupport::scratchDir("render") / ("fps" + std::to_string(fps) + ".wav");
        const musicrender::Result result = musicrender::render(session);
        ASSERT_TRUE(result.ok) << result.error;
        const std::string wav = testsupport::readFile(session.out);
        // Taken from the result because rate may be 0, which can't be used to count frames.
        const int outRate = result.sampleRate;
        // Renders cut short alike at every rate would still compare equal, so the length is
        // checked too. The bound is 44 header bytes plus 4 bytes a frame, less 8 bytes (two
        // frames) of slack: 45 s at 44100 Hz is 1984500 frames, so the file must exceed 7938036
        // bytes.
        ASSERT_GT(wav.size(), 44u + static_cast<std::size_t>(seconds * outRate) * 4 - 8);
        if (first.empty()) {
            first = wav;
            continue;
        }
        // The loop below is bounded by the size of wav alone, so equal sizes keep first[at] in
        // range. A failed ASSERT leaves only this function; the caller goes on to its next seed.
        ASSERT_EQ(wav.size(), first.size());
        std::size_t at = 44;
        while (at < wav.size() && wav[at] == first[at]) ++at;
        // The byte offset is turned into a frame and a time: a first difference at byte 176444
        // gives (176444 - 44) / 4 = frame 44100, or 1 s at 44100 Hz.
        EXPECT_EQ(at, wav.size()) << "parts from the 60 fps render at output frame " << (at - 44) / 4 << " ("
                                  << static_cast<double>((at - 44) / 4) / outRate << " s)";
    }
}

// Requests on whole seconds (a frame boundary at each of the rates): sections, modes and
// stingers by name or index, and pauses of a second.
std::vector<musicrender::Request> randomRequests(std::mt19937& rng, int from, int to,
                                                 const std::vector<std::string>& sections,
                                                 const std::vector<std::string>& modes,
                                                 const std::vector<std::string>& stingers) {
    std::vector<musicrender::Request> requests;
    // Requests are 1 to 3 seconds apart, before any pause is added. The sections and modes lists
    // must not be empty, since the index is a remainder by their size; only stingers is checked
    // for that.
    for (int t = from; t < to; t += 1 + static_cast<int>(rng() % 3)) {
        const int what = static_cast<int>(rng() % 8);
        const auto time = static_cast<double>(t);
        // Of eight equal draws, 0 to 2 ask for a section, 3 and 4 for a mode, 5 and 6 for a
        // stinger and 7 for a pause. Without stingers, 5 and 6 match no branch and add no request.
        if (what < 3) {
            requests.push_back({time, "section", sections[rng() % sections.size()]});
        } else if (what < 5) {
            requests.push_back({time, "mode", modes[rng() % modes.size()]});
        } else if (what < 7 && !stingers.empty()) {
            requests.push_back({time, "stinger", stingers[rng() % stingers.size()]});
        } else if (what == 7) {
            requests.push_back({time, "suspend", ""});
            requests.push_back({time + 1, "resume", ""});
            // Steps over the second of the resume, which keeps the requests in time order: a pause
            // at 5 resumes at 6, and the next request falls at 7, 8 or 9.
            ++t;
        }
    }
    return requests;
}

TEST(FrameRate, TheDemoSoundsTheSameAtEveryFrameRate) {
    const fs::path piece = fs::path(GALARDEX_RESOURCES_DIR) / "Music/demo/demo.json";
    if (!fs::exists(piece)) GTEST_SKIP() << "no demo piece at " << piece;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Names and index strings are mixed to cover both ways of asking. The latest request
        // possible is a resume at 40 s, which leaves 5 of the 45 seconds to hear its effect.
        const auto requests = randomRequests(rng, 2, 40, {"Intro", "Groove", "Dreamy", "Ending", "1", "2"},
                                             {"Full", "Calm", "Rhythm", "Spotlight"}, {"Hit", "Fanfare", "0"});
        expectSameAtEveryFrameRate(piece, requests, 45);
    }
}

// A random piece: 2 to 4 sections of every kind with lead-ins, tails, meter changes,
// markers, variations and fades, modes with rules, stingers and a bridge; its clips are
// noise, so that any sample played at another time or gain shows.
struct RandomPiece {
    app::PieceRecord record;
    std::vector<std::string> sections, modes, stingers;
};

RandomPiece writeRandomPiece(std::mt19937& rng, const fs::path& folder) {
    constexpr int kRate = 44100;
    // Every choice draws from the one rng, so adding, removing or moving a draw changes all later
    // choices for the same seed, the requests included.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    auto clip = [&](const std::string& name, double seconds) {
        // The 64 spare frames more than make up for the fraction lost in the cast: 1.5 s gives
        // 66150 + 64 = 66214 stereo frames.
        const auto frames = static_cast<std::int64_t>(seconds * kRate) + 64;
        std::vector<float> data(static_cast<std::size_t>(frames) * 2);
        std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
        for (float& v : data) v = noise(rng);
        const engine::Status written = engine::audio::writeWav(folder / name, data.data(), frames, 2, kRate);
        EXPECT_TRUE(written.ok()) << written.message();
        return name;
    };
    // The order matters: below, pick(5) leaves out ExitPoint, and 1 + pick(4) leaves out both
    // Immediate and ExitPoint.
    const app::SyncType syncs[] = {app::SyncType::Immediate, app::SyncType::Unit,   app::SyncType::Beat,
                                   app::SyncType::Bar,       app::SyncType::Marker, app::SyncType::ExitPoint};
    const app::TimeUnitType units[] = {app::TimeUnitType::Sec, app::TimeUnitType::MSec, app::TimeUnitType::Bar,
                                       app::TimeUnitType::Beat, app::TimeUnitType::Unit};
    auto fades = [&] {
        app::SectionFadesRecord f;
        f.UseFadeOut = chance(50);
        f.FadeOutTime = static_cast<float>(pick(4));
        f.FadeOutOffset = static_cast<float>(pick(3)) - 1;
        f.UseFadeIn = chance(50);
        f.FadeInTime = static_cast<float>(pick(4));
        f.FadeInOffset = static_cast<float>(pick(2));
        f.FadeUnit = pick(2) ? app::TimeUnitType::Beat : app::TimeUnitType::Sec;
        f.FadeCurve = pick(2) ? app::FadeCurve::EqualPower : app::FadeCurve::Linear;
        return f;
    };

    RandomPiece out;
    app::PieceRecord& p = out.record;
    p.NumTracks = 1 + pick(3);
    p.Volume = 0.8f;
    const int sectionCount = 2 + pick(3);
    for (int s = 0; s < sectionCount; ++s) {
        app::SectionRecord r;
        r.Name = "S" + std::to_string(s);
        const double tempo = 90 + 10 * pick(8);
        const int unitPerBar = pick(3) == 0 ? 12 : 16;
        app::MeterRecord m;
        m.Tempo = tempo;
        m.UnitPerBeat = 4;
        m.UnitPerBar = unitPerBar;
        r.Meters = {m};
        const int bars = 2 + pick(4);
        // A beat has 4 units, so at tempo 120 a bar of 16 units lasts 2 s and one of 12 units 1.5
        // s.
        double barSeconds = 60.0 / tempo * unitPerBar / 4;
        double seconds = 0;
        if (bars > 2 && chance(30)) {  // a change of meter half way
            app::MeterRecord second = m;
            second.StartBar = bars / 2;
            second.Tempo = tempo + 20;
            r.Meters.push_back(second);
            // The integer division bars / 2 matches StartBar above. With 5 bars of 16 units at
            // tempo 100, 2 bars of 2.4 s and 3 bars of 2 s at tempo 120 make 10.8 s.
            seconds = bars / 2 * barSeconds + (bars - bars / 2) * (60.0 / (tempo + 20) * unitPerBar / 4);
        } else {
            seconds = bars * barSeconds;
        }
        const int leadBeats = pick(3);
        const int tailBeats = pick(3);
        // Lead-in and tail are both counted at the first tempo. A second meter is faster, so its
        // tail needs less than this and the clip still covers it.
        seconds += (leadBeats + tailBeats) * 60.0 / tempo + 0.1;
        r.EntryPointTiming = {0, leadBeats, 0};
        r.ExitPointTiming = {bars, 0, 0};
        r.LoopEndTiming = {bars, 0, 0};
        // The loop starts at bar 0 or 1 and there are at least 2 bars, so it is at least one bar
        // long.
        r.LoopStartTiming = {pick(2), 0, 0};
        // The first section draws only Loop or Transition, so the piece can't reach its End in the
        // section at index 0.
        const int kind = s == 0 ? pick(2) : pick(3);
        r.TransitionType = kind == 0   ? app::AutoTransitionType::Loop
                           : kind == 1 ? app::AutoTransitionType::Transition
                                       : app::AutoTransitionType::End;
        r.TransitionDestinationIndex = (s + 1) % sectionCount;
        r.SyncType = syncs[pick(6)];
        r.SyncFactor = r.SyncType == app::SyncType::Marker ? pick(2) : 1 + pick(2);
        // Beat 2 exists in bars of 12 units (3 beats) as well as 16. With the fewest bars, 2, the
        // positions are (1, 0, 0) and (1, 2, 0), still in order.
        r.Markers = {app::MarkerRecord{{{1, 0, 0}, {bars - 1, 2, 0}}}};
        if (chance(50)) r.Markers.push_back(app::MarkerRecord{{{0, 1, 0}}});
        r.Transition = fades();
        for (int t = 0; t < p.NumTracks; ++t)
            r.Clips.push_back(clip("s" + std::to_string(s) + "_" + std::to_string(t) + ".wav", seconds));
        if (chance(40)) {
            app::VariationRecord v;
            // Only the first track gets new noise; the other tracks reuse the section's own clips.
            for (int t = 0; t < p.NumTracks; ++t)
                v.Clips.push_back(t == 0 ? clip("s" + std::to_string(s) + "_v" + std::to_string(t) + ".wav", seconds)
                                         : r.Clips[static_cast<std::size_t>(t)]);
            v.Weight = static_cast<float>(1 + pick(3));
            r.Variations.push_back(v);
            r.VariationOrder = static_cast<app::PickOrder>(pick(3));
        }
        p.Sections.push_back(r);
        out.sections.push_back(r.Name);
    }
    out.sections.push_back("0");
    const int modeCount = 1 + pick(3);
    p.Modes.clear();
    for (int k = 0; k < modeCount; ++k) {
        app::ModeRecord m;
        m.Name = "M" + std::to_string(k);
        m.TotalVolume = 0.5f + 0.25f * static_cast<float>(pick(3));
        for (int t = 0; t < p.NumTracks; ++t) m.LayerVolumes.push_back(0.25f * static_cast<float>(pick(5)));
        p.Modes.push_back(m);
        out.modes.push_back(m.Name);
    }
    p.ModeTransitionParam.SyncType = syncs[pick(5)];
    p.ModeTransitionParam.SyncFactor = p.ModeTransitionParam.SyncType == app::SyncType::Marker ? 0 : 1;
    p.ModeTransitionParam.TimeUnitType = units[pick(5)];
    p.ModeTransitionParam.FadeTime =
        p.ModeTransitionParam.TimeUnitType == app::TimeUnitType::MSec ? 700.0f : static_cast<float>(pick(3));
    p.ModeTransitionParam.FadeOffset = p.ModeTransitionParam.TimeUnitType == app::TimeUnitType::MSec ? -200.0f : 0.0f;
    p.ModeTransitionParam.FadeCurve = pick(2) ? app::FadeCurve::EqualPower : app::FadeCurve::Linear;
    // The rule refers to mode index 1, which exists only when there are two modes or more.
    if (modeCount > 1)
        p.ModeTransitionOverrides.push_back({-1, 1, {2, -1, app::TimeUnitType::Beat, app::SyncType::Bar, 1}});

    const int stingerCount = pick(3);
    for (int k = 0; k < stingerCount; ++k) {
        app::StingerRecord st;
        st.Name = "St" + std::to_string(k);
        st.Clip = clip("st" + std::to_string(k) + ".wav", 0.5 + 0.5 * pick(3));
        st.SyncType = syncs[1 + pick(4)];
        st.SyncFactor = st.SyncType == app::SyncType::Marker ? 0 : 1;
        st.LeadIn = 0.1f * static_cast<float>(pick(4));
        st.Volume = 0.5f;
        p.Stingers.push_back(st);
        out.stingers.push_back(st.Name);
    }
    if (chance(60)) {
        app::BridgeRecord b;
        b.Name = "B";
        for (int t = 0; t < p.NumTracks; ++t) b.Clips.push_back(clip("b" + std::to_string(t) + ".wav", 1.5));
        // At the slowest tempo, 90, two beats last about 1.33 s, so the 1.5 s clips cover the
        // longest bridge.
        b.Length = 1 + pick(2);
        b.LengthUnit = app::TimeUnitType::Beat;
        p.Bridges.push_back(b);
    }
    // Rules: the first that matches applies, so the specific ones come first.
    const app::EntryType entries[] = {app::EntryType::Start, app::EntryType::SamePosition,
                                      app::EntryType::LastPosition};
    // The count is drawn once, in the initializer; drawn in the condition, it would change at each
    // pass. Section indices run from -1 to the last section: with 3 sections, pick(4) - 1 gives -1
    // to 2.
    for (int k = 0, n = pick(4); k < n; ++k) {
        app::SectionOverrideRecord o;
        o.FromSectionIndex = pick(sectionCount + 1) - 1;
        o.ToSectionIndex = pick(sectionCount + 1) - 1;
        o.SyncType = syncs[pick(6)];
        o.SyncFactor = o.SyncType == app::SyncType::Marker ? 0 : 1 + pick(2);
        o.Transition = fades();
        o.Entry = entries[pick(3)];
        if (!p.Bridges.empty() && chance(50)) o.Bridge = "B";
        p.SectionTransitionOverrides.push_back(o);
    }
    p.PlayOnStart = chance(50);
    testsupport::writeFile(folder / "piece.json", app::writePieceText(p));
    return out;
}

// Clips are written at 44100 Hz, so the even seeds, rendered at 48000, also cover a change of
// sample rate.
TEST(FrameRate, RandomPiecesSoundTheSameAtEveryFrameRate) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const fs::path folder = testsupport::scratchDir("piece");
        const RandomPiece piece = writeRandomPiece(rng, folder);
        // Continues with the rng that made the piece, so the seed alone fixes both the piece and
        // its requests.
        const auto requests = randomRequests(rng, 1, 18, piece.sections, piece.modes, piece.stingers);
        // Every other piece on an output at another rate, as a device plays it.
        expectSameAtEveryFrameRate(folder / "piece.json", requests, 20, seed % 2 ? 0 : 48000);
    }
}

}  // namespace
