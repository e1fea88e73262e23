// The engine's set-up and shut-down: each part starts empty whatever the run before left,
// the world goes first at shut-down while the rest still answers, and the log stays last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/json/json.h"
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "tests/support/engine_test.h"
#include "tests/support/files.h"

namespace {

using namespace engine;

// Says at its end whether the audio engine and the log still answer.
class Farewell : public ComponentOf<Farewell> {
public:
    // The source sits on the same object, and a missing one counts as "silent", so the word
    // "playing" proves both that the sibling component was still there and that audio still
    // answered when the world was torn down.
    void onDestroy() override {
        auto* source = object().getComponent<audio::AudioSource>();
        log::info(std::string("Farewell while ") + (source && source->isPlaying() ? "playing" : "silent"));
    }
    const char* typeName() const override { return "Farewell"; }
    template <class F>
    void fields(F&) {}
};

TEST(EngineLifeCycle, EachPartStartsEmptyAndTheWorldGoesFirst) {
    const std::filesystem::path root = testsupport::scratchDir();
    // The first run reads 1 here; the file is rewritten with 2 before the second engine starts, so
    // a text left in the cache can be told from a fresh read.
    testsupport::writeFile(root / "Data" / "note.json", R"({"n": 1})");
    const float samples[] = {0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(audio::writeWav(root / "beep.wav", samples, 4, 1, 48000).ok());
    EngineOptions options = testsupport::quietEngine(48000, 2, true);
    options.resources = root;
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that takes sound and plays none
    {
        // The inner scope ends this engine before the checks on the log below, which read what was
        // written during its shut-down.
        Engine engine(options);
        ASSERT_TRUE(audio::openDevice());
        scenes::registerScene("Busy", [](Scene& s) {
            Object* o = s.createObject("Speaker", ui::createCanvas(s, "Canvas"));
            o->addComponent<ui::VerticalLayoutGroup>();
            o->addComponent<Farewell>();
            auto* source = o->addComponent<audio::AudioSource>();
            source->clip = audio::loadClip("beep");
            // Four samples at 48000 a second last about 0.08 ms, while the frame below lasts 1/60
            // s, or 800 samples. Without the loop the clip could run out before the shut-down asks
            // whether it plays.
            source->loop = true;
            source->play();
        });
        scenes::load("Busy");
        World::frame(1.0f / 60);
        // This puts the first text into the resource cache, which the last part of the test relies
        // on.
        ASSERT_NE(resources::loadText("Data/note"), nullptr);
        // The refused second engine must leave the first one working, as the log line after it is
        // looked for later.
        EXPECT_THROW(Engine second(options), std::logic_error) << "one engine at a time";
        log::info("Before the end");
    }
    EXPECT_TRUE(log::contains("Farewell while playing")) << "the world went before the audio engine: "
                                                         << (log::lines().empty() ? "" : log::lines()[0].text);
    EXPECT_TRUE(log::contains("Before the end")) << "the log's lines stay readable after the shut-down";

    testsupport::writeFile(root / "Data" / "note.json", R"({"n": 2})");
    // Same options and same folder as before, so anything found here that was not set up again is
    // left over from the first run.
    Engine engine(options);
    EXPECT_TRUE(log::lines().empty());
    EXPECT_EQ(scenes::count(), 0);
    EXPECT_EQ(findObject("Speaker"), nullptr);
    const auto text = resources::loadText("Data/note");
    ASSERT_NE(text, nullptr);
    json::Document doc;
    ASSERT_TRUE(json::parse(*text, doc).ok());
    // A value of 1 would be the old text served from the cache.
    EXPECT_EQ(doc.root()["n"].asInt(), 2) << "the resource cache started empty";
    EXPECT_EQ(audio::dspTime(), 0);
    EXPECT_EQ(audio::outputSampleRate(), 48000);
}

}  // namespace
