// The music room on the demo piece the build synthesises: it plays, its buttons move the
// piece on, and the light beats with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/music/music_section_player.h"
#include "app/scenes/scenes.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"

namespace app {
// Declared here by hand because none of the includes is named for it; the name, the namespace and
// the empty parameter list must match the definition, or the test fails to link.
void registerMusicRoomScene();
}

namespace {

TEST(MusicRoom, PlaysTheDemoPieceAndFollowsItsButtons) {
    const std::filesystem::path resources = GALARDEX_RESOURCES_DIR;
    if (!std::filesystem::exists(resources / "Music/demo/demo.json")) GTEST_SKIP() << "no demo piece in " << resources;
    // The resource root is put in the options before the Engine is built from them, and the scene
    // is registered before load() asks for it by name.
    engine::EngineOptions options = testsupport::quietEngine(44100, 2);
    options.resources = resources;
    engine::Engine engine(options);
    app::registerMusicRoomScene();
    engine::scenes::load("MusicRoom");
    auto* player = engine::findComponent<app::MusicSectionPlayer>();
    ASSERT_NE(player, nullptr);
    // One step runs a world frame and then the same sixtieth of a second of sound, 735 output
    // frames at 44100 Hz, so picture and music stay together without a real clock.
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            engine::World::frame(1.0f / 60);
            engine::audio::advanceOffline(1.0 / 60);
        }
    };
    frames(2);
    ASSERT_EQ(player->State(), app::Music::PlayState::Playing);
    EXPECT_EQ(app::Music::Current(), player);
    ASSERT_NE(engine::findObject("Choice_Dreamy"), nullptr);

    // The beat light swings over a beat.
    frames(180);
    auto* light = engine::findObject("BeatLight")->getComponent<engine::ui::Image>();
    // The bounds start inside out, so the first reading replaces them. Thirty steps last half a
    // second, which is a whole beat at 120 beats a minute or faster.
    float low = 1, high = 0;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        low = std::min(low, light->color.a);
        high = std::max(high, light->color.a);
    }
    EXPECT_LT(low, 0.4f);
    EXPECT_GT(high, 0.8f);

    // A stinger sounds over the music, and the events' lamps flash as they sound.
    engine::findObject("Choice_Hit")->getComponent<engine::ui::Button>()->onClick.invoke();
    // No frame runs between the click and this count, so the request alone must already make it 1.
    EXPECT_EQ(player->StingersPlaying(), 1);
    auto* stingerLamp = engine::findObject("LampStinger")->getComponent<engine::ui::Image>();
    auto* beatLamp = engine::findObject("LampBeat")->getComponent<engine::ui::Image>();
    // One colour serves as the unlit state of both lamps, so the beat lamp must rest in the same
    // colour as the stinger lamp or beatLit would turn true by itself.
    const engine::Color dark = stingerLamp->color;
    bool stingerLit = false, beatLit = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        stingerLit = stingerLit || !(stingerLamp->color == dark);
        beatLit = beatLit || !(beatLamp->color == dark);
    }
    EXPECT_TRUE(stingerLit);
    EXPECT_TRUE(beatLit);
    EXPECT_NE(engine::findObject("LastEvent")->getComponent<engine::ui::Text>()->text.find("Hit"), std::string::npos);

    engine::findObject("Choice_Dreamy")->getComponent<engine::ui::Button>()->onClick.invoke();
    // The player may already have taken the section as its next one or may still hold the request
    // until it can be placed; either is a right answer straight after the click.
    EXPECT_TRUE(player->NextSectionIndex() == 2 || (player->RequestedTransition() && player->RequestedTransition()->SectionIndex == 2));
    engine::findObject("Choice_Calm")->getComponent<engine::ui::Button>()->onClick.invoke();
    // 720 steps are 12 seconds, the time allowed for both the section change and the mode change
    // to complete.
    frames(60 * 12);
    EXPECT_EQ(player->SequenceName(), "Dreamy");
    EXPECT_EQ(player->CurrentMode().Name, "Calm");
    EXPECT_NE(engine::findObject("SectionText")->getComponent<engine::ui::Text>()->text.find("Dreamy"), std::string::npos);
    // The room writes this label during a world frame and sound advances once more after it, so an
    // exact match needs Just() to stay at the position of that last frame.
    EXPECT_EQ(engine::findObject("Position")->getComponent<engine::ui::Text>()->text, "Bar " + player->Just().ToString());

    // The three clicks follow each other with no frame between them, so each button must change
    // the state at once. Stop also works from Suspended, and Play after Finished starts again at
    // Intro and not at Dreamy.
    engine::findObject("SuspendButton")->getComponent<engine::ui::Button>()->onClick.invoke();
    EXPECT_EQ(player->State(), app::Music::PlayState::Suspended);
    engine::findObject("StopButton")->getComponent<engine::ui::Button>()->onClick.invoke();
    EXPECT_EQ(player->State(), app::Music::PlayState::Finished);
    engine::findObject("PlayButton")->getComponent<engine::ui::Button>()->onClick.invoke();
    EXPECT_EQ(player->State(), app::Music::PlayState::Playing);
    EXPECT_EQ(player->SequenceName(), "Intro");
}

// What the room holds of its piece at the app's output rate: the long stems stream (none
// of their frames in memory, nor of their conversions), the others hold their conversion
// in 16 bits and none of their own frames.
TEST(MusicRoom, TheDemoPieceHoldsOnlyItsShortClipsConverted) {
    const std::filesystem::path resources = GALARDEX_RESOURCES_DIR;
    if (!std::filesystem::exists(resources / "Music/demo/demo.json")) GTEST_SKIP() << "no demo piece in " << resources;
    engine::World::reset();
    engine::log::setEcho(false);
    engine::resources::setRoot(resources);
    // The device opens at 48000 Hz before the scene loads its clips, since the test is about what
    // is kept for that rate.
    engine::audio::openOfflineDevice(48000, 2);
    app::registerMusicRoomScene();
    engine::scenes::load("MusicRoom");
    auto* player = engine::findComponent<app::MusicSectionPlayer>();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 3; ++i) {
        engine::World::frame(1.0f / 60);
        engine::audio::advanceOffline(1.0 / 60);
    }
    ASSERT_EQ(player->State(), app::Music::PlayState::Playing);

    std::vector<engine::audio::ClipPtr> clips;
    // Clips are gathered from each set of each section, then the stingers and the bridges. A clip
    // used in two places is checked twice, which alters only the streamed count.
    for (const app::MusicSection& s : player->Sections)
        for (int set = 0; set < s.ClipSetCount(); ++set)
            for (const auto& c : s.ClipSet(set)) clips.push_back(c);
    for (const auto& st : player->Stingers) clips.push_back(st.Clip);
    for (const auto& b : player->Bridges) clips.insert(clips.end(), b.Clips.begin(), b.Clips.end());
    int streamed = 0;
    for (const auto& c : clips) {
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->name);
        // The bound is strict: a clip lasting exactly kStreamAboveSeconds is expected to be held,
        // one frame more makes it stream.
        const bool isLong = c->lengthSamples > engine::audio::kStreamAboveSeconds * c->sampleRate;
        EXPECT_EQ(c->streamed(), isLong);
        streamed += isLong;
        EXPECT_TRUE(c->data.empty()) << "its own frames were given back";
        std::size_t converted = 0;
        // Two bytes per sample: a conversion of one second in stereo at 48000 Hz adds 48000 * 2 *
        // 2 = 192000 bytes. A streamed clip adds nothing, so its heldBytes() must be 0.
        for (const auto& at : c->converted) converted += isLong ? 0 : static_cast<std::size_t>(at->frames) * at->channels * 2;
        EXPECT_EQ(c->heldBytes(), converted);
    }
    // Without at least one long clip the streaming half of the loop's checks would pass untried.
    EXPECT_GT(streamed, 0);
    engine::World::reset();
}

}  // namespace
