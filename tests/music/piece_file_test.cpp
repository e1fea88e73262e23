/*
 * Writes pieces as JSON text beside generated WAV clips in a scratch folder, then loads them
 * through a MusicSectionPlayer or renders them with music-render. Loading is judged by the
 * player's state, its fields and the lines in the engine's log; rendering by the result, the event
 * lines and the samples written. The fixture makes the clips before a test writes its piece, and
 * clip paths in a piece are relative to that piece's folder. Expected numbers rest on clips at
 * 44100 Hz and a default meter of 4/4 at 120, where a beat is 22050 frames and a bar 88200.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/music/music_section_player.h"
#include "app/music/piece_file.h"
#include "app/music/piece_records.h"
#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tools/music-render/render_session.h"

namespace {

namespace fs = std::filesystem;
using app::MusicSectionPlayer;
using app::Timing;
using Sync = app::Music::SyncType;

// Gives each test a quiet engine and a folder of its own with two clips. The engine's rate equals
// the clips' rate, so sample positions can be compared without conversion.
class PieceFile : public testsupport::EngineTest {
protected:
    PieceFile() : EngineTest(testsupport::quietEngine(44100, 2)) {}
    // The folder has to exist before writeClip() runs. At the default tempo a.wav lasts four bars
    // (8 s, 352800 frames) and b.wav five (10 s, 441000 frames); several expected values and error
    // texts depend on these lengths.
    void SetUp() override {
        EngineTest::SetUp();
        dir = testsupport::scratchDir();
        fs::create_directories(dir / "clips");
        writeClip("clips/a.wav", 4 * 88200, 0.25f);
        writeClip("clips/b.wav", 5 * 88200, 0.5f);
    }
    // The base class tears down first, while the files that a player may still be streaming from
    // exist.
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    // Samples are interleaved stereo, so frame k sits at 2k and 2k + 1 and the buffer holds twice
    // `frames`. The ASSERT leaves only this helper when writing fails; the calling test is marked
    // failed but carries on.
    void writeClip(const std::string& name, int frames, float level) {
        std::vector<float> data(static_cast<std::size_t>(frames) * 2, 0.0f);
        for (int k = 0; k < frames; k += 22050) data[2 * k] = data[2 * k + 1] = level;  // a click on every beat
        ASSERT_TRUE(engine::audio::writeWav(dir / name, data.data(), frames, 2, 44100).ok());
    }
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned. An existing file of that name is replaced.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // The object is made inactive so that adding the component does not start it before PieceFile
    // is set; turning it active afterwards is what makes the player load the piece. The scene owns
    // the player, so the pointer is not to be used after World::reset().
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

// The first section, the modes and the overrides set many fields, while Chorus gives only a name
// and a clip so that its defaults show. The second meter uses Numerator and Denominator where the
// first uses UnitPerBar, and "Unknown" is there to draw the one expected warning.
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

// PlayOnStart is false in the text, so a good load rests at Ready instead of Playing. On a failed
// load the last log line is printed, as that usually tells the cause.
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
    // The meter gave 3/4 and no units: three beats of the default four units make 12 units in a
    // bar.
    EXPECT_EQ(verse.Meters[1].UnitPerBar, 12);
    EXPECT_EQ(verse.Meters[1].Tempo, 90);
    EXPECT_EQ(verse.Meters[1].ToString(), "(3/4, 90.00)");
    EXPECT_EQ(verse.SyncType, Sync::Beat);
    EXPECT_EQ(verse.SyncFactor, 2);
    ASSERT_EQ(verse.Markers.size(), 1u);
    EXPECT_EQ(verse.Markers[0].Timings[1], Timing(2, 1, 2));
    EXPECT_EQ(verse.EntryPointTiming, Timing(0, 1, 0));
    // Beat 1 of bar 0 at tempo 120 is half a second in, 0.5 * 44100 = 22050 samples.
    EXPECT_EQ(verse.EntryPointSample(), 22050);
    EXPECT_TRUE(verse.Transition.UseFadeIn);
    EXPECT_FLOAT_EQ(verse.Transition.FadeInTime, 1.5f);
    EXPECT_EQ(verse.TransitionType, app::MusicSection::AutoTransitionType::Transition);
    const app::MusicSection& chorus = p->Sections[1];
    // Chorus names none of these, so a bar sync, a 4/4 meter at 120 and looping are the defaults
    // of a section.
    EXPECT_EQ(chorus.SyncType, Sync::Bar);
    EXPECT_EQ(chorus.Meters[0].ToString(), "(4/4, 120.00)");
    EXPECT_EQ(chorus.TransitionType, app::MusicSection::AutoTransitionType::Loop);
    ASSERT_EQ(p->Modes.size(), 2u);
    EXPECT_EQ(p->Modes[0].LayerVolumes, (std::vector<float>{1, 0}));
    // This mode gives no LayerVolumes; the list is still filled with a 1 for each of the piece's
    // two tracks.
    EXPECT_EQ(p->Modes[1].LayerVolumes, (std::vector<float>{1, 1}));
    EXPECT_FLOAT_EQ(p->Modes[1].TotalVolume, 0.9f);
    EXPECT_EQ(p->ModeTransitionParam.TimeUnitType, app::Music::TimeUnitType::Beat);
    EXPECT_EQ(p->ModeTransitionParam.SyncType, Sync::Bar);
    EXPECT_FLOAT_EQ(p->ModeTransitionParam.FadeTime, 2);
    ASSERT_EQ(p->SectionTransitionOverrides.size(), 1u);
    // An index left out of an override reads as -1, and loading accepts that although it is no
    // index into the list.
    EXPECT_EQ(p->SectionTransitionOverrides[0].FromSectionIndex, -1);
    EXPECT_EQ(p->SectionTransitionOverrides[0].SyncType, Sync::ExitPoint);
    EXPECT_TRUE(p->SectionTransitionOverrides[0].Transition.UseFadeOut);
    ASSERT_EQ(p->ModeTransitionOverrides.size(), 1u);
    EXPECT_EQ(p->ModeTransitionOverrides[0].ToModeIndex, -1);
    EXPECT_EQ(p->ModeTransitionOverrides[0].Transition.SyncFactor, 4);
    // The override sets an offset but no FadeTime, so 1 is the default; giving one field of a
    // nested object does not disturb the others.
    EXPECT_FLOAT_EQ(p->ModeTransitionOverrides[0].Transition.FadeTime, 1);
    // The one key the format does not have is named by its path, and nothing else is said.
    ASSERT_EQ(engine::log::lines().size(), 1u);
    EXPECT_EQ(engine::log::lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(engine::log::lines()[0].text.find("unknown key \"Sections[0].Unknown\" is ignored"), std::string::npos)
        << engine::log::lines()[0].text;
}

// A piece of one section on clips/a.wav with `fields` added to the section and `piece` to the piece.
std::string oneSection(const std::string& fields, const std::string& piece = "") {
    // `piece` comes before "Sections" and `fields` after "Clips", each with a comma only when it
    // is not empty. With "SyncFactor": 2 as fields the result is {"Sections": [{"Clips":
    // ["clips/a.wav"], "SyncFactor": 2}]}.
    return R"({)" + piece + (piece.empty() ? "" : ", ") + R"("Sections": [{"Clips": ["clips/a.wav"])" +
           (fields.empty() ? "" : ", " + fields) + "}]}";
}

// Each faulty piece must leave one error line that holds both the file's path and the problem,
// with the player Invalid. The odd files below have to exist first, since their cases are about
// what a path leads to and not about a missing file.
TEST_F(PieceFile, FaultsGiveOneLineNamingTheFileAndLeaveThePlayerInvalid) {
    // At 1000 frames this clip ends long before sample 352800, where a pass of the section on
    // a.wav ends, which makes it unfit as a variation.
    writeClip("clips/short.wav", 1000, 0.5f);
    std::vector<float> high(48000 * 2, 0.0f);
    ASSERT_TRUE(engine::audio::writeWav(dir / "clips/high.wav", high.data(), 48000, 2, 48000).ok());
    // Opening a pipe for reading waits until something writes to it, so a loader that opened the
    // file before checking its kind would hang the test here.
    ASSERT_EQ(mkfifo((dir / "clips/fifo.wav").c_str(), 0600), 0);
    // The link stands inside the folder but its target is a device whose bytes never end; the
    // expected message shows that the target is judged before anything is read.
    fs::create_symlink("/dev/zero", dir / "clips/zero.wav");
    writeClip("outside.wav", 88200, 0.5f);
    // This copy lies beside the scratch folder, not in it, and takes its name from that folder so
    // that it differs from one scratch folder to another. The link in.wav then leads out to a
    // perfectly good WAV, leaving the place as its only fault.
    const fs::path elsewhere = dir.parent_path() / (dir.filename().string() + "_elsewhere.wav");
    fs::copy_file(dir / "outside.wav", elsewhere, fs::copy_options::overwrite_existing);
    fs::create_symlink(elsewhere, dir / "clips/in.wav");
    fs::create_directories(dir / "piece");
    fs::copy_file(dir / "clips/a.wav", dir / "piece/a.wav");
    // A relative link target counts from the link's own folder, so this resolves to outside.wav in
    // the scratch folder: outside piece/ where up.json will lie, though still within the test's
    // folder.
    fs::create_symlink(fs::path("..") / "outside.wav", dir / "piece/up.wav");
    std::ofstream(dir / "clips/huge.wav").close();
    // The size is 134217728 + 1 bytes, one past the 128 MiB limit. resize_file() needs the file to
    // exist, which is why an empty one is created first.
    fs::resize_file(dir / "clips/huge.wav", (std::uintmax_t{128} << 20) + 1);
    std::string many = R"({"Sections": [)";
    // 257 sections are one more than allowed, and each but the first is preceded by a comma so
    // that the JSON itself stays valid.
    for (int k = 0; k < 257; ++k) many += std::string(k ? ", " : "") + R"({"Clips": ["clips/a.wav"]})";
    many += "]}";

    // `problem` is looked for as a part of the error line, so a case may quote only the piece of
    // the message that matters to it.
    struct Case { std::string text; const char* problem; };
    // Some limits come from combined settings. Tempo 1 with 1024 one-beat units gives a bar of
    // 61440 s, about 2.7 billion samples and more than 2^31, though each value alone is in range.
    // Tempo 1000 makes a beat 0.06 s and a quarter of it 661 samples, less than the 4410 in 0.1 s.
    // A Length of 9 seconds is longer than the 8 seconds of a.wav.
    const Case cases[] = {
        {R"({"Sections": [)", "malformed JSON"},
        {R"([1, 2])", "not a JSON object"},
        {oneSection(R"("Meters": [{"Tempo": "fast"}])"), "\"Sections[0].Meters[0].Tempo\": expected a number"},
        // Bounds that keep the timing arithmetic in range.
        {oneSection(R"("Meters": [{"Tempo": 0.001}])"), "Sections[0].Meters[0].Tempo 0.001 is outside 1 to 1000"},
        {oneSection(R"("Meters": [{"Tempo": 1e6}])"), "Sections[0].Meters[0].Tempo 1000000 is outside 1 to 1000"},
        {oneSection(R"("Meters": [{"Tempo": 1221474836470}])"), "Sections[0].Meters[0].Tempo 1221474836470 is outside"},
        {oneSection(R"("Meters": [{"UnitPerBeat": 30000}])"), "Sections[0].Meters[0].UnitPerBeat 30000 is outside 1 to 64"},
        {oneSection(R"("Meters": [{"UnitPerBeat": 2147483647}])"), "Sections[0].Meters[0].UnitPerBeat 2147483647 is outside"},
        {oneSection(R"("Meters": [{"UnitPerBar": 1000000000}])"), "Sections[0].Meters[0].UnitPerBar 1000000000 is outside 1 to 1024"},
        {oneSection(R"("Meters": [{"UnitPerBar": 1.5}])"), "\"Sections[0].Meters[0].UnitPerBar\": expected an integer"},
        {oneSection(R"("Meters": [{"Numerator": 65, "Denominator": 4}])"), "Sections[0].Meters[0].Numerator 65 is outside 1 to 64"},
        {oneSection(R"("Meters": [{"Tempo": 1, "UnitPerBeat": 1, "UnitPerBar": 1024}])"),
         "Sections[0] (Section): meter 0 has a unit shorter than a sample or a bar longer than 2^31 samples"},
        {oneSection(R"("Meters": [{"StartBar": 4}, {"StartBar": 2}])"),
         "Sections[0].Meters[1].StartBar 2 is not after Sections[0].Meters[0].StartBar 4: meters go in increasing StartBar"},
        {oneSection(R"("EntryPointTiming": {"Beat": -1})"), "Sections[0].EntryPointTiming.Beat -1 is outside 0 to 1024"},
        {oneSection(R"("ExitPointTiming": {"Bar": 2000000})"), "Sections[0].ExitPointTiming.Bar 2000000 is outside 0 to 100000"},
        {oneSection(R"("Markers": [{"Timings": [{"Unit": -3}]}])"), "Sections[0].Markers[0].Timings[0].Unit -3 is outside"},
        {oneSection(R"("Meters": [{"Tempo": 1000}], "LoopEndTiming": {"Unit": 1})"),
         "Sections[0] (Section): its loop from 0 0 0 to 0 0 1 lasts 661 samples, less than 0.1 s"},
        {oneSection("", R"("ModeTransitionParam": {"FadeTime": -1})"), "ModeTransitionParam.FadeTime -1 is outside 0 to 3600"},
        {oneSection(R"("Transition": {"UseFadeIn": true, "FadeInTime": -2})"), "Sections[0].Transition.FadeInTime -2 is outside"},
        {oneSection(R"("Transition": {"FadeOutTime": 20000, "FadeUnit": "Bar"})"),
         "Sections[0].Transition.FadeOutTime 20000 is outside 0 to 10000"},
        {oneSection(R"("SyncFactor": 100000)"), "Sections[0].SyncFactor 100000 is outside"},
        {oneSection("", R"("NumTracks": 1000000)"), "NumTracks 1000000 is outside 1 to 32"},
        {many, "Sections has 257 entries; 1 to 256 are allowed"},
        {oneSection("", R"("Volume": -1)"), "Volume -1 is outside 0 to 10"},
        // Names and indices that point nowhere.
        {oneSection("", R"("SectionTransitionOverrides": [{"ToSectionIndex": 5}])"),
         "SectionTransitionOverrides[0].ToSectionIndex 5 names no section"},
        {oneSection("", R"("SectionTransitionOverrides": [{"Bridge": "Nope"}])"),
         "SectionTransitionOverrides[0].Bridge \"Nope\" names no bridge"},
        {oneSection("", R"("ModeTransitionOverrides": [{"FromModeIndex": 3}])"), "ModeTransitionOverrides[0].FromModeIndex 3"},
        {oneSection("", R"("Stingers": [{"Name": "Hit"}])"), "Stingers[0].Clip is required"},
        {oneSection("", R"("Bridges": [{"Name": "B", "Clips": []}])"), "Bridges[0].Clips has 0 entries"},
        {oneSection("", R"("Bridges": [{"Name": "B", "Clips": ["clips/a.wav"], "Length": 9, "LengthUnit": "Sec"}])"),
         "Bridges[0].Length 9 is longer than its first clip"},
        {oneSection(R"("Variations": [{"Clips": ["clips/short.wav"]}])"),
         "Sections[0] (Section): variation 1 has no first clip that reaches the sample 352800 where a pass ends"},
        {R"({"Sections": [{"Clips": []}]})", "Sections[0].Clips has 0 entries"},
        {R"({"Sections": [{"Clips": [null, "clips/a.wav"]}]})", "Sections[0].Clips[0] is required"},
        // Clips: one rate, regular files inside the piece's folder, under the size cap.
        {R"({"Sections": [{"Clips": ["clips/a.wav"]}, {"Clips": ["clips/high.wav"]}]})",
         "Sections[1].Clips[0] \"clips/high.wav\" is at 48000 Hz but Sections[0].Clips[0] \"clips/a.wav\" is at 44100 Hz"},
        {R"({"Sections": [{"Clips": ["."]}]})", "Sections[0].Clips[0] \".\" is not a regular file"},
        {R"({"Sections": [{"Clips": ["clips"]}]})", "\"clips\" is not a regular file (a folder, a device or a pipe)"},
        {R"({"Sections": [{"Clips": ["clips/fifo.wav"]}]})", "\"clips/fifo.wav\" is not a regular file"},
        {R"({"Sections": [{"Clips": ["clips/zero.wav"]}]})", "\"clips/zero.wav\" leads outside the piece's folder (to /dev/zero)"},
        {R"({"Sections": [{"Clips": ["clips/in.wav"]}]})", "\"clips/in.wav\" leads outside the piece's folder"},
        {R"({"Sections": [{"Clips": ["clips/huge.wav"]}]})", "\"clips/huge.wav\" is larger than 128 MiB"},
        {R"({"Sections": [{"Clips": ["clips/a.wav"], "SyncType": "Sometimes"}]})", "Sections[0].SyncType"},
        {R"({"Sections": [{"Clips": ["clips/missing.wav"]}]})", "cannot read clip \"clips/missing.wav\""},
        {R"({"Sections": [{"Clips": ["../outside.wav"]}]})", "is not a path inside the piece's folder"},
        {R"({"Sections": [{"Clips": ["/etc/passwd"]}]})", "is not a path inside the piece's folder"},
        {R"({"Volume": 1})", "the piece has no sections"},
        {R"({"Sections": [{"Clips": ["clips/a.wav"], "TransitionType": "Transition", "TransitionDestinationIndex": 3}]})",
         "TransitionDestinationIndex 3 names no section"},
        {R"({"NumTracks": 1.5, "Sections": [{"Clips": ["clips/a.wav"]}]})", "NumTracks"},
    };
    // The counter gives each case a file of its own, bad0.json, bad1.json and so on, so the path
    // found in the log can only belong to the current case.
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 300));
        // The world is reset to drop the previous case's player, and the log is cleared after that
        // so the count below sees this load alone.
        engine::World::reset();
        engine::log::clear();
        const fs::path file = write("bad" + std::to_string(k++) + ".json", c.text);
        MusicSectionPlayer* p = player(file);
        EXPECT_EQ(p->State(), app::Music::PlayState::Invalid);
        std::vector<engine::LogLine> errors;
        // Only errors are counted; a warning beside them would not fail the case.
        for (const auto& l : engine::log::lines())
            if (l.level == engine::LogLevel::Error) errors.push_back(l);
        // This has to be an ASSERT because errors[0] is read next. It ends the whole test at the
        // first wrong count, while the EXPECTs around it let the other cases run.
        ASSERT_EQ(errors.size(), 1u);
        const engine::LogLine& line = errors[0];
        EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;
    }
    // From here the path of the piece itself is at fault: first a file that does not exist, then a
    // folder in the place of a file.
    engine::log::clear();
    player(dir / "nowhere.json");
    EXPECT_TRUE(engine::log::contains("Music piece " + (dir / "nowhere.json").string() + ": cannot be opened"));
    player(dir / "clips");
    EXPECT_TRUE(engine::log::contains("Music piece " + (dir / "clips").string() + ": is not a regular file"));
    // A symbolic link inside a piece's own folder that leads out of it.
    player(write("piece/up.json", R"({"Sections": [{"Clips": ["a.wav"]}, {"Clips": ["up.wav"]}]})"));
    // The first section's a.wav is a plain copy inside piece/ and passes, so the message names
    // Sections[1]. The target is compared in its canonical form because the log gives the resolved
    // path, which may differ from dir when the scratch folder is itself reached through a link.
    EXPECT_TRUE(engine::log::contains("Music piece " + (dir / "piece/up.json").string() +
                                      ": Sections[1].Clips[0] \"up.wav\" leads outside the piece's folder (to " +
                                      fs::canonical(dir / "outside.wav").string() + ")"));
}

// The misspelt keys sit at four depths: the piece, a meter within a list, a nested object and a
// mode. None of them stops the load, so the player still becomes Ready.
TEST_F(PieceFile, UnknownKeysAreNamedByTheirPathAndSkipped) {
    MusicSectionPlayer* p = player(write("keys.json", R"({"Volumee": 1, "Sections": [
        {"Clips": ["clips/a.wav"], "Meters": [{"Tempoo": 90}], "Transition": {"FadeInn": 1}}],
        "Modes": [{"Name": "M", "Layers": [1]}]})"));
    ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
    EXPECT_EQ(p->Sections[0].Meters[0].Tempo, 120);  // the misspelt key leaves the default
    // A key at the top level is named without a prefix; the deeper ones carry each list index and
    // field on the way down.
    for (const char* key : {"Volumee", "Sections[0].Meters[0].Tempoo", "Sections[0].Transition.FadeInn", "Modes[0].Layers"})
        EXPECT_TRUE(engine::log::contains("Music piece " + (dir / "keys.json").string() + ": unknown key \"" + key +
                                          "\" is ignored"))
            << key;
}

// Fills the records in code, turns them into text with writePieceText() and lets the player read
// that text, so writer and reader must agree on key names and enum names.
TEST_F(PieceFile, WrittenPiecesReadBackTheSame) {
    app::PieceRecord piece;
    piece.NumTracks = 2;
    app::SectionRecord s;
    s.Name = "Verse";
    s.Clips = {"clips/a.wav", "clips/b.wav"};
    app::MeterRecord m;
    m.Tempo = 96.5;
    m.UnitPerBeat = 4;
    m.UnitPerBar = 12;
    s.Meters = {m};
    // The variation uses the section's two clips in the opposite order, which lets the pointer
    // check further down tell a shared clip from a second copy.
    s.Variations = {{{"clips/b.wav", "clips/a.wav"}, 2.5f}};
    s.VariationOrder = app::MusicSection::PickOrder::Random;
    s.Transition.FadeUnit = app::Music::TimeUnitType::Beat;
    s.Transition.FadeCurve = app::Music::FadeCurve::EqualPower;
    piece.Sections = {s};
    // The values are positional, so this line depends on the order of the record's fields; a field
    // put in between would shift Sync::Bar and the lead-in of 0.25.
    piece.Stingers = {{"Hit", "clips/b.wav", 0.5f, Sync::Bar, 2, 0.25f}};
    piece.Bridges = {{"Fill", {"clips/a.wav"}, 1, app::Music::TimeUnitType::Beat}};
    app::SectionOverrideRecord o;
    // The record refers to the bridge by name. The player holds a position instead, and "Fill" is
    // the first bridge, hence the BridgeIndex of 0 expected after reading.
    o.Bridge = "Fill";
    o.Entry = app::MusicSection::EntryType::LastPosition;
    piece.SectionTransitionOverrides = {o};
    const std::string text = app::writePieceText(piece);
    // The meter was described by units only. Writing a Numerator nobody set would turn an absent
    // setting into a given one.
    EXPECT_EQ(text.find("Numerator"), std::string::npos) << "absent settings stay absent";

    MusicSectionPlayer* p = player(write("written.json", text));
    ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
    // An empty log also shows that the writer produced no key the reader does not know, since each
    // of those would leave a warning.
    EXPECT_TRUE(engine::log::lines().empty());
    const app::MusicSection& verse = p->Sections[0];
    // 12 units a bar at 4 a beat are three beats, shown as 3/4, and the tempo keeps its fraction.
    EXPECT_EQ(verse.Meters[0].ToString(), "(3/4, 96.50)");
    ASSERT_EQ(verse.Variations.size(), 1u);
    EXPECT_EQ(verse.Variations[0].Clips[0], verse.Clips[1]);  // one clip for one file
    EXPECT_FLOAT_EQ(verse.Variations[0].Weight, 2.5f);
    EXPECT_EQ(verse.VariationOrder, app::MusicSection::PickOrder::Random);
    EXPECT_EQ(verse.Transition.FadeCurve, app::Music::FadeCurve::EqualPower);
    ASSERT_EQ(p->Stingers.size(), 1u);
    EXPECT_EQ(p->Stingers[0].SyncType, Sync::Bar);
    EXPECT_FLOAT_EQ(p->Stingers[0].LeadIn, 0.25f);
    ASSERT_EQ(p->Bridges.size(), 1u);
    EXPECT_EQ(p->Bridges[0].LengthUnit, app::Music::TimeUnitType::Beat);
    EXPECT_EQ(p->SectionTransitionOverrides[0].BridgeIndex, 0);
    EXPECT_EQ(p->SectionTransitionOverrides[0].Entry, app::MusicSection::EntryType::LastPosition);
}

// Renders eight seconds with two timed requests and checks the length, the event lines and the
// exact frame of the transition, then requests that must be refused, then another output rate.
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
    // Each request is split into words: a time in seconds, what to do, and its argument. The
    // section is given by name and the mode by index, so both ways are tried.
    for (const auto& at : std::vector<std::vector<std::string>>{{"1.5", "section", "B"}, {"2", "mode", "1"}}) {
        musicrender::Request r;
        // An empty string from parseRequest() means success; otherwise it is the text of the
        // problem.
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
        ASSERT_TRUE(engine::json::parse(line, doc).ok()) << line;
        const auto v = doc.root();
        // Clip b belongs to section B alone, so its first start marks the transition. Only that
        // line is kept, whole, to be parsed again below; later starts are passed over.
        if (v["event"].asString() == "start" && v["clip"].asString() == "b" && transitionStart.empty())
            transitionStart = line;
        // Not each event has a "section", so its presence is checked before its number is read.
        if (v["section"].valid() && v["section"].asInt() == 1) sawSectionB = true;
        if (v["modeTransitionState"].asString() == "Fading") sawFading = true;
    }
    EXPECT_TRUE(sawSectionB);
    EXPECT_TRUE(sawFading);
    // Played at 0.1 s, asked at 1.5 s: bar 1 begins at 2.1 s, so B's lead-in of two beats starts at 1.1 s...
    // too close; the next bar, 4.1 s, puts B's clip start at 3.1 s.
    ASSERT_FALSE(transitionStart.empty());
    engine::json::Document doc;
    ASSERT_TRUE(engine::json::parse(transitionStart, doc).ok());
    // 3.1 * 44100 is 136710, but 3.1 has no exact binary form, so the product is rounded instead
    // of cut off.
    EXPECT_EQ(doc.root()["outputFrame"].asInt64(), std::llround(3.1 * 44100)) << transitionStart;
    EXPECT_EQ(doc.root()["set"].asString(), "transition");

    struct Case { std::vector<std::string> at; const char* problem; };
    const Case bad[] = {{{"x", "stop"}, "is not a time"}, {{"1", "dance"}, "unknown request"},
                        {{"1", "section"}, "needs a name or an index"}, {{"1", "stop", "now"}, "takes nothing more"}};
    // These fail while the words are parsed, before any piece is known. Each entry has at least
    // two words, so at[1] can be shown on failure.
    for (const auto& c : bad) {
        musicrender::Request r;
        EXPECT_NE(musicrender::parseRequest(c.at, r).find(c.problem), std::string::npos) << c.at[1];
    }

    // Requests the piece cannot answer are argument errors that name the request.
    const Case unanswerable[] = {
        {{"1", "section", "C"}, "--at 1 section C: the piece has no section named \"C\""},
        {{"1", "section", "2"}, "--at 1 section 2: index 2 is out of range (the piece has 2 sections)"},
        {{"1", "mode", "-1"}, "--at 1 mode -1: index -1 is out of range (the piece has 2 modes)"},
        {{"1", "stinger", "Hit"}, "--at 1 stinger Hit: the piece has no stinger named \"Hit\""},
        {{"9", "stop"}, "--at 9 stop: the time is past --seconds 8"},
    };
    // These parse well and fail only in render(), once the piece and the length are known. The
    // piece has two sections and two modes, so 0 and 1 are the valid indices. The whole message is
    // compared here, not just a part.
    for (const auto& c : unanswerable) {
        // The good session is copied and only its requests change, so the request is the only
        // possible cause of the failure.
        musicrender::Session b = s;
        musicrender::Request r;
        ASSERT_EQ(musicrender::parseRequest(c.at, r), "");
        b.requests = {r};
        const musicrender::Result failed = musicrender::render(b);
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.badArgument);
        EXPECT_EQ(failed.error, c.problem);
    }

    // At a device's rate the mix is written at that rate and lasts as long.
    musicrender::Session at48 = s;
    at48.rate = 48000;
    // Without an events path this render leaves the events file of the first one alone.
    at48.events.reset();
    const musicrender::Result resampled = musicrender::render(at48);
    ASSERT_TRUE(resampled.ok) << resampled.error;
    EXPECT_EQ(resampled.sampleRate, 48000);
    const auto mix = engine::audio::loadClipFile(at48.out);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->sampleRate, 48000);
    // The length in seconds stays the same while the frame count grows with the rate, from 352800
    // to 384000.
    EXPECT_EQ(mix->lengthSamples, 8 * 48000);
}

}  // namespace

namespace {

// Frames that differ from their neighbours, so a frame played early or late shows in the mix.
void writeBusyClip(const fs::path& file, int frames, int seed) {
    // Each sample steps by 7919 modulo 20000, so neighbours lie far apart: with seed 1 the first
    // two are 7919 - 10000 = -2081 and 15838 - 10000 = 5838, over 32768. The cast to long long
    // comes before the subtraction because the index is unsigned and would wrap below zero. The
    // values stay within about 0.31 of full scale, and the seed shifts the pattern so that clips
    // differ.
    std::vector<float> data(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<float>(static_cast<long long>((i + seed) * 7919 % 20000) - 10000) / 32768.0f;
    ASSERT_TRUE(engine::audio::writeWav(file, data.data(), frames, 2, 44100).ok());
}

}  // namespace

// Renders the same piece and requests with clips loaded by the default rule, all held, and all
// streamed, and expects identical files. A stream that resumed or looped one frame off would
// change the bytes.
TEST_F(PieceFile, StreamedClipsPlayThePieceAsHeldOnesDo) {
    writeBusyClip(dir / "clips/verse.wav", 12 * 44100, 1);  // longer than the streaming bound
    writeBusyClip(dir / "clips/verse2.wav", 12 * 44100, 2);
    writeBusyClip(dir / "clips/chorus.wav", 8 * 44100, 3);
    writeBusyClip(dir / "clips/hit.wav", 44100 / 2, 4);
    // The opening brace is left out so that each case can put its ClipLoading setting in front.
    // The loop from bar 1 to bar 5 ends at 10 s, inside the 12 s clips, so a streamed clip has to
    // go back before it reaches its end.
    const std::string body = R"(
      "NumTracks": 2, "RandomSeed": 5,
      "Sections": [{"Name": "Verse", "Clips": ["clips/verse.wav", "clips/verse2.wav"],
                    "EntryPointTiming": {"Beat": 1}, "LoopStartTiming": {"Bar": 1}, "LoopEndTiming": {"Bar": 5}},
                   {"Name": "Chorus", "Clips": ["clips/chorus.wav", "clips/verse2.wav"], "SyncType": "Beat"}],
      "Modes": [{"Name": "Both"}, {"Name": "One", "LayerVolumes": [1, 0.25]}],
      "SectionTransitionOverrides": [{"ToSectionIndex": 1, "Entry": "SamePosition",
                                      "Transition": {"UseFadeOut": true, "FadeOutTime": 0.5}}],
      "Stingers": [{"Name": "Hit", "Clip": "clips/hit.wav", "SyncType": "Beat"}]
    })";
    struct Case { const char* loading; bool verseStreams, hitStreams; };
    // Each setting ends with its own comma to join on to the body. With none given, the 12 s verse
    // streams and the half-second hit is held.
    const Case cases[] = {{"", true, false}, {R"("ClipLoading": "Held",)", false, false},
                          {R"("ClipLoading": "Streamed",)", true, true}};
    for (const int rate : {0, 48000}) {
        // The reference mix is started afresh for each rate, as files at different rates are not
        // expected to match.
        std::string first;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.loading) + " at " + std::to_string(rate));
            const fs::path piece = write("streaming.json", std::string("{") + c.loading + body);
            MusicSectionPlayer* p = player(piece);
            ASSERT_EQ(p->State(), app::Music::PlayState::Ready);
            EXPECT_EQ(p->Sections[0].Clips[0]->streamed(), c.verseStreams);
            EXPECT_EQ(p->Stingers[0].Clip->streamed(), c.hitStreams);
            // The player was loaded only to see which clips stream. It is cleared away before
            // render() loads the piece for itself, so `p` is not used past this point.
            engine::World::reset();

            musicrender::Session s;
            s.piece = piece;
            s.seconds = 20;
            s.rate = rate;
            s.out = dir / "mix.wav";
            // The requests make the clips start, stop and jump: a stinger over the music, a change
            // that keeps the position, a mode change, the way back, a pause of 0.8 s and a second
            // entry into Chorus.
            for (const auto& at : std::vector<std::vector<std::string>>{
                     {"2.3", "stinger", "Hit"}, {"4.1", "section", "Chorus"}, {"6", "mode", "One"},
                     {"9.7", "section", "Verse"}, {"11", "suspend"}, {"11.8", "resume"}, {"14.2", "section", "Chorus"}}) {
                musicrender::Request r;
                ASSERT_EQ(musicrender::parseRequest(at, r), "");
                s.requests.push_back(r);
            }
            const musicrender::Result result = musicrender::render(s);
            ASSERT_TRUE(result.ok) << result.error;
            // Each case writes to the same mix.wav, so the file is read whole right after its
            // render, and in binary mode so that no byte is altered.
            std::ifstream in(s.out, std::ios::binary);
            const std::string mix((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The first case only sets the reference and is compared with itself; the held and
            // streamed cases are then measured against it.
            if (first.empty()) first = mix;
            // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would try to
            // print two whole sound files.
            EXPECT_TRUE(mix == first) << "the same mix, byte for byte";
        }
    }
}
