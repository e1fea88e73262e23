#pragma once
// How a test sets up the engine: it makes an engine::Engine and lets it go at its end. A
// fixture derives from EngineTest, whose SetUp sets a fresh engine up (shutting down one
// still running, so that SetUp() again within a test starts over) and whose TearDown shuts
// it down before the fixture's members go (so that components destroyed with the world
// still find what they write to). A fixture's own SetUp calls EngineTest::SetUp() first,
// its own TearDown EngineTest::TearDown() last. A test without a fixture makes one itself:
//   engine::Engine engine(testsupport::quietEngine());
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/user_data.h"
#include "engine/runtime/engine.h"
#include "tests/support/files.h"

namespace testsupport {

// A quiet log (its lines kept in memory for the test to read), the default audio output,
// an empty world; with ui, the event system and the layout pass in the frame. The player's
// data goes to a fresh folder of the test's own.
inline engine::EngineOptions quietEngine(bool ui = false) {
    engine::userdata::setDir(scratchDir(".userdata").string());
    engine::EngineOptions options;
    options.echoLog = false;
    options.ui = ui;
    return options;
}

// The same on an offline audio device of that rate and channel count.
inline engine::EngineOptions quietEngine(int audioRate, int audioChannels, bool ui = false) {
    engine::EngineOptions options = quietEngine(ui);
    options.audioRate = audioRate;
    options.audioChannels = audioChannels;
    return options;
}

class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(const engine::EngineOptions& options = quietEngine()) : options_(options) {}
    void SetUp() override {
        engine_.reset();
        engine_.emplace(options_);
    }
    void TearDown() override { engine_.reset(); }

private:
    engine::EngineOptions options_;
    std::optional<engine::Engine> engine_;
};

}  // namespace testsupport
