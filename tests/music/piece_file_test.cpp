#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/music/music_section_player.h"
#include "app/music/piece_file.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "tools/music-render/render_session.h"

namespace {

namespace fs = std::filesystem;
using app::MusicSectionPlayer;
using app::Timing;
using Sync = app::Music::SyncType;

class PieceFile : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::reset();
        engine::log::setEcho(false);
        engine::log::clear();
        engine::audio::openOfflineDevice(44100, 2);
        dir = fs::path(::testing::TempDir()) /
              (std::string("piece_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "clips");
        writeClip("clips/a.wav", 4 * 88200, 0.25f);
        writeClip("clips/b.wav", 5 * 88200, 0.5f);
    }
    void TearDown() override {
        engine::World::reset();
        fs::remove_all(dir);
    }
    void writeClip(const std::string& name, int frames, float level) {
        std::vector<float> data(static_cast<std::size_t>(frames) * 2, 0.0f);
        for (int k = 0; k < frames; k += 22050) data[2 * k] = data[2 * k + 1] = level;  // a click on every beat
        ASSERT_TRUE(engine::audio::writeWav(dir / name, data.data(), frames, 2, 44100));
    }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    MusicSectionPlayer* player(const fs::path& piece) {
        engine::scenes::registerScene("PieceTest", [](engine::Scene&) {});
        engine::Scene* scene = engine::scenes::load("PieceTest");
        engine::Object* o = scene->createObject("Piece");
        o->setActive(false);
        auto* p = o->addComponent<MusicSectionPlayer>();
        p->PieceFile = piece.string();
        o->setActive(true);
        return p;
    }
    fs::path dir;
};

const char* kPiece = R"({
  "Volume": 0.8, "NumTracks": 2, "PlayOnStart": false,
  "Sections": [
    {"Name": "Verse", "Clips": ["clips/a.wav", "clips/b.wav"],
     "Meters": [{"StartBar": 0, "Tempo": 120, "UnitPerBeat": 4, "UnitPerBar": 16},
                {"StartBar": 2, "Tempo": 90, "Numerator": 3, "Denominator": 4}],
     "SyncType": "Beat", "SyncFactor": 2,
     "Markers": [{"Timings": [{"Bar": 1}, {"Bar": 2, "Beat": 1, "Unit": 2}]}],
     "EntryPointTiming": {"Bar": 0, "Beat": 1, "Unit": 0},
     "Transition": {"UseFadeIn": true, "FadeInTime": 1.5},
     "TransitionType": "Transition", "TransitionDestinationIndex": 1, "Unknown": 5},
    {"Name": "Chorus", "Clips": ["clips/b.wav"]}
  ],
  "Modes": [{"Name": "Calm", "LayerVolumes": [1, 0]}, {"Name": "Full", "TotalVolume": 0.9}],
  "ModeTransitionParam": {"FadeTime": 2, "TimeUnitType": "Beat", "SyncType": "Bar"},
  "SectionTransitionOverrides": [{"ToSectionIndex": 1, "SyncType": "ExitPoint", "Transition": {"UseFadeOut": true}}],
  "ModeTransitionOverrides": [{"FromModeIndex": 1, "Transition": {"FadeOffset": -1, "SyncType": "Unit", "SyncFactor": 4}}]
})";

TEST_F(PieceFile, ReadsEveryFieldByNameWithDefaultsForTheRest) {
    MusicSectionPlayer* p = player(write("piece.json", kPiece));
    ASSERT_EQ(p->State(), app::Music::PlayState::Ready) << (engine::log::lines().empty() ? "" : engine::log::lines().back().text);
    EXPECT_FLOAT_EQ(p->Volume, 0.8f);
    EXPECT_EQ(p->NumTracks, 2);
    ASSERT_EQ(p->Sections.size(), 2u);
    const app::MusicSection& verse = p->Sections[0];
    EXPECT_EQ(verse.Name, "Verse");
    ASSERT_EQ(verse.Clips.size(), 2u);
    EXPECT_EQ(verse.Clips[1]->lengthSamples, 5 * 88200);
    ASSERT_EQ(verse.Meters.size(), 2u);
    EXPECT_EQ(verse.Meters[1].UnitPerBar, 12);
    EXPECT_EQ(verse.Meters[1].Tempo, 90);
    EXPECT_EQ(verse.Meters[1].ToString(), "(3/4, 90.00)");
    EXPECT_EQ(verse.SyncType, Sync::Beat);
    EXPECT_EQ(verse.SyncFactor, 2);
    ASSERT_EQ(verse.Markers.size(), 1u);
    EXPECT_EQ(verse.Markers[0].Timings[1], Timing(2, 1, 2));
    EXPECT_EQ(verse.EntryPointTiming, Timing(0, 1, 0));
    EXPECT_EQ(verse.EntryPointSample(), 22050);
    EXPECT_TRUE(verse.Transition.UseFadeIn);
    EXPECT_FLOAT_EQ(verse.Transition.FadeInTime, 1.5f);
    EXPECT_EQ(verse.TransitionType, app::MusicSection::AutoTransitionType::Transition);
    const app::MusicSection& chorus = p->Sections[1];
    EXPECT_EQ(chorus.SyncType, Sync::Bar);
    EXPECT_EQ(chorus.Meters[0].ToString(), "(4/4, 120.00)");
    EXPECT_EQ(chorus.TransitionType, app::MusicSection::AutoTransitionType::Loop);
    ASSERT_EQ(p->Modes.size(), 2u);
    EXPECT_EQ(p->Modes[0].LayerVolumes, (std::vector<float>{1, 0}));
    EXPECT_EQ(p->Modes[1].LayerVolumes, (std::vector<float>{1, 1}));
    EXPECT_FLOAT_EQ(p->Modes[1].TotalVolume, 0.9f);
    EXPECT_EQ(p->ModeTransitionParam.TimeUnitType, app::Music::TimeUnitType::Beat);
    EXPECT_EQ(p->ModeTransitionParam.SyncType, Sync::Bar);
    EXPECT_FLOAT_EQ(p->ModeTransitionParam.FadeTime, 2);
    ASSERT_EQ(p->SectionTransitionOverrides.size(), 1u);
    EXPECT_EQ(p->SectionTransitionOverrides[0].FromSectionIndex, -1);
    EXPECT_EQ(p->SectionTransitionOverrides[0].SyncType, Sync::ExitPoint);
    EXPECT_TRUE(p->SectionTransitionOverrides[0].Transition.UseFadeOut);
    ASSERT_EQ(p->ModeTransitionOverrides.size(), 1u);
    EXPECT_EQ(p->ModeTransitionOverrides[0].ToModeIndex, -1);
    EXPECT_EQ(p->ModeTransitionOverrides[0].Transition.SyncFactor, 4);
    EXPECT_FLOAT_EQ(p->ModeTransitionOverrides[0].Transition.FadeTime, 1);
    EXPECT_TRUE(engine::log::lines().empty());
}

TEST_F(PieceFile, FaultsGiveOneLineNamingTheFileAndLeaveThePlayerInvalid) {
    struct Case { const char* text; const char* problem; };
    const Case cases[] = {
        {R"({"Sections": [)", "malformed JSON"},
        {R"([1, 2])", "not a JSON object"},
        {R"({"Sections": [{"Clips": ["clips/a.wav"], "Meters": [{"Tempo": "fast"}]}]})", "Sections[0].Meters[0]"},
        {R"({"Sections": [{"Clips": ["clips/a.wav"], "SyncType": "Sometimes"}]})", "Sections[0].SyncType"},
        {R"({"Sections": [{"Clips": ["clips/missing.wav"]}]})", "cannot read clip \"clips/missing.wav\""},
        {R"({"Sections": [{"Clips": ["../outside.wav"]}]})", "is not a path inside the piece's folder"},
        {R"({"Sections": [{"Clips": ["/etc/passwd"]}]})", "is not a path inside the piece's folder"},
        {R"({"Volume": 1})", "the piece has no sections"},
        {R"({"Sections": [{"Clips": ["clips/a.wav"], "TransitionType": "Transition", "TransitionDestinationIndex": 3}]})",
         "TransitionDestinationIndex 3 names no section"},
        {R"({"NumTracks": 1.5, "Sections": [{"Clips": ["clips/a.wav"]}]})", "NumTracks"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::World::reset();
        engine::log::clear();
        const fs::path file = write("bad" + std::to_string(k++) + ".json", c.text);
        MusicSectionPlayer* p = player(file);
        EXPECT_EQ(p->State(), app::Music::PlayState::Invalid);
        std::vector<engine::LogLine> errors;
        for (const auto& l : engine::log::lines())
            if (l.level == engine::LogLevel::Error) errors.push_back(l);
        ASSERT_EQ(errors.size(), 1u);
        const engine::LogLine& line = errors[0];
        EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;
    }
    engine::log::clear();
    player(dir / "nowhere.json");
    EXPECT_TRUE(engine::log::contains("Music piece " + (dir / "nowhere.json").string() + ": cannot be opened"));
}

TEST_F(PieceFile, MusicRenderPlaysThePieceWithRequests) {
    const fs::path piece = write("render.json", R"({
      "Sections": [{"Name": "A", "Clips": ["clips/a.wav"]},
                   {"Name": "B", "Clips": ["clips/b.wav"], "EntryPointTiming": {"Beat": 2}}],
      "Modes": [{"Name": "Loud"}, {"Name": "Soft", "TotalVolume": 0.5}]
    })");
    musicrender::Session s;
    s.piece = piece;
    s.seconds = 8;
    s.out = dir / "out.wav";
    s.events = dir / "events.jsonl";
    for (const auto& at : std::vector<std::vector<std::string>>{{"1.5", "section", "B"}, {"2", "mode", "1"}}) {
        musicrender::Request r;
        ASSERT_EQ(musicrender::parseRequest(at, r), "");
        s.requests.push_back(r);
    }
    const musicrender::Result result = musicrender::render(s);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.sampleRate, 44100);
    EXPECT_EQ(result.frames, 8 * 44100);
    ASSERT_TRUE(fs::exists(s.out));
    EXPECT_EQ(engine::audio::loadClipFile(s.out)->lengthSamples, 8 * 44100);

    std::ifstream in(*s.events);
    std::string line, transitionStart;
    bool sawSectionB = false, sawFading = false;
    while (std::getline(in, line)) {
        engine::json::Document doc;
        ASSERT_FALSE(engine::json::parse(line, doc)) << line;
        const auto v = doc.root();
        if (v["event"].asString() == "start" && v["clip"].asString() == "b" && transitionStart.empty())
            transitionStart = line;
        if (v["section"].valid() && v["section"].asInt() == 1) sawSectionB = true;
        if (v["modeTransitionState"].asString() == "Fading") sawFading = true;
    }
    EXPECT_TRUE(sawSectionB);
    EXPECT_TRUE(sawFading);
    // Played at 0.1 s, asked at 1.5 s: bar 1 begins at 2.1 s, so B's lead-in of two beats starts at 1.1 s...
    // too close; the next bar, 4.1 s, puts B's clip start at 3.1 s.
    ASSERT_FALSE(transitionStart.empty());
    engine::json::Document doc;
    ASSERT_FALSE(engine::json::parse(transitionStart, doc));
    EXPECT_EQ(doc.root()["outputFrame"].asInt64(), std::llround(3.1 * 44100)) << transitionStart;
    EXPECT_EQ(doc.root()["set"].asString(), "transition");

    struct Case { std::vector<std::string> at; const char* problem; };
    const Case bad[] = {{{"x", "stop"}, "is not a time"}, {{"1", "dance"}, "unknown request"},
                        {{"1", "section"}, "needs a name or an index"}, {{"1", "stop", "now"}, "takes nothing more"}};
    for (const auto& c : bad) {
        musicrender::Request r;
        EXPECT_NE(musicrender::parseRequest(c.at, r).find(c.problem), std::string::npos) << c.at[1];
    }
}

}  // namespace
