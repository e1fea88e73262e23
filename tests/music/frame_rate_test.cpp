// The plan lives on the audio clock: the demo piece with the same requests, made at the
// same clock times, sounds the same sample for sample whatever the frame rate of the app.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/support/engine_test.h"
#include "tests/support/files.h"
#include "tools/music-render/render_session.h"

namespace {

TEST(FrameRate, TheDemoSoundsTheSameAtEveryFrameRate) {
    const std::filesystem::path piece = std::filesystem::path(GALARDEX_RESOURCES_DIR) / "Music/demo/demo.json";
    if (!std::filesystem::exists(piece)) GTEST_SKIP() << "no demo piece at " << piece;
    const char* words[] = {"section", "mode", "stinger"};
    const char* sections[] = {"Intro", "Groove", "Dreamy", "Ending"};
    const char* modes[] = {"Full", "Calm", "Rhythm", "Spotlight"};
    const char* stingers[] = {"Hit", "Fanfare"};
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        // Requests on whole seconds: on a frame boundary at each of the rates.
        std::mt19937 rng(seed);
        std::vector<musicrender::Request> requests;
        for (int t = 2; t < 40; t += 1 + static_cast<int>(rng() % 3)) {
            const int what = static_cast<int>(rng() % 3);
            const char* arg = what == 0 ? sections[rng() % 3] : what == 1 ? modes[rng() % 4] : stingers[rng() % 2];
            requests.push_back({static_cast<double>(t), words[what], arg});
        }
        std::string first;
        for (int fps : {60, 1, 24, 144, 1000}) {
            SCOPED_TRACE(fps);
            engine::Engine engine(testsupport::quietEngine(44100, 2));  // each render on an engine of its own
            musicrender::Session session;
            session.piece = piece;
            session.seconds = 45;
            session.fps = fps;
            session.seed = 7;
            session.requests = requests;
            session.out = testsupport::scratchDir() / ("fps" + std::to_string(fps) + ".wav");
            const musicrender::Result result = musicrender::render(session);
            ASSERT_TRUE(result.ok) << result.error;
            const std::string wav = testsupport::readFile(session.out);
            ASSERT_GT(wav.size(), 44u + 45u * 44100 * 4 - 8);
            if (first.empty()) {
                first = wav;
                continue;
            }
            ASSERT_EQ(wav.size(), first.size());
            std::size_t at = 44;
            while (at < wav.size() && wav[at] == first[at]) ++at;
            EXPECT_EQ(at, wav.size()) << "parts from the 60 fps render at output frame " << (at - 44) / 4;
        }
    }
}

}  // namespace
