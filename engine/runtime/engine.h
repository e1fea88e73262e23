#pragma once
#include <filesystem>
#include <optional>

namespace engine {

struct EngineOptions {
    std::filesystem::path resources = ".";  // the resources root
    std::optional<bool> echoLog;            // log lines to stderr too (unset: as it is; tests: off)
    int audioRate = 0;                      // an offline audio device of this rate (0: none chosen yet,
    int audioChannels = 2;                  // the default output of 48000 Hz stereo)
    bool ui = false;                        // the event system and the layout pass in the frame
};

// The engine's set-up and shut-down. Seven parts of the engine keep state for the whole
// process: the log, the JSON parsers kept for reuse, the resource cache, the clip cache,
// the audio engine, the layout pass's lists and the world (scenes, objects, tasks, time).
// An Engine sets them up in that order and shuts them down in the reverse one: the world
// goes first, so that the components it destroys still find the layout, the audio engine
// and the caches they let go of; the log goes last, so that every part can still say why.
// Set-up empties each part; shut-down frees what each holds, but for the log's lines,
// which stay readable until the next set-up, and registrations (scenes, atlases), which
// stay for the next engine.
//
// One Engine at a time: the program makes one for its run, a test fixture one per test
// (tests/support/engine_test.h).
class Engine {
public:
    explicit Engine(const EngineOptions& options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

}  // namespace engine
