// The program's start-up run in process: the first scene and the two settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

// Calls the program's main function inside the test process and checks what it leaves behind: an
// exit code, a tree dump, settings and log lines. The tests go through one helper, which puts a
// fixed set of headless flags before the test's own, checks the exit code and returns the dump's
// text. Settings and log are read after main has returned, so the tests count on both outliving
// the run.
std::string runAndDump(std::vector<std::string> args, void (*registerScenes)(), const char* firstScene,
                       int expectedExit = 0) {
    const fs::path dump = fs::temp_directory_path() / ("galardex_main_" + std::to_string(getpid()) + ".json");
    const fs::path data = fs::temp_directory_path() / ("galardex_main_data_" + std::to_string(getpid()));
    // The fixed flags go in front, so that the program name lands in argv[0] and the test's own
    // flags follow them.
    args.insert(args.begin(), {"galardex", "--headless", "--seconds", "0", "--dump-tree", dump.string(), "--data-dir",
                               data.string()});
    // The pointers lead into the strings of args, so args must not change from here until main
    // returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(engine::runtime::main(static_cast<int>(argv.size()), argv.data(), registerScenes, firstScene),
              expectedExit);
    std::ifstream in(dump);
    std::stringstream ss;
    ss << in.rdbuf();
    // The name holds just the process id, so the next call writes to the same path. Removing the
    // file keeps a run that writes no dump from returning the text of an earlier one.
    fs::remove(dump);
    return ss.str();
}

void registerCustom() {
    engine::scenes::registerScene("Custom", [](engine::Scene& s) { s.createObject("CustomRoot"); });
}

TEST(RuntimeMainTest, TheFirstSceneFallsBackToTheEngineDemo) {
    engine::log::setEcho(false);
    struct Case {
        void (*registerScenes)();
        const char* firstScene;
        std::vector<std::string> args;
        const char* active;
    };
    const Case cases[] = {
        {registerCustom, "Custom", {}, "Custom"},
        {nullptr, "Title", {}, "EngineDemo"},             // not registered: the demo
        {registerCustom, "Custom", {"--scene", "EngineDemo"}, "EngineDemo"},
    };
    for (const Case& c : cases) {
        const std::string dump = runAndDump(c.args, c.registerScenes, c.firstScene);
        // The raw text is searched without parsing, so this depends on the dump having no space
        // after the colon.
        EXPECT_NE(dump.find(std::string("\"activeScene\":\"") + c.active + "\""), std::string::npos) << dump.substr(0, 200);
    }
}

TEST(RuntimeMainTest, SettingsComeFromTheEnvironmentUnlessAFlagGivesThem) {
    engine::log::setEcho(false);
    setenv("GALARDEX_API_BASE", "http://127.0.0.1:9/env/", 1);
    setenv("GALARDEX_AD_GAME_ID", "1234567", 1);
    runAndDump({}, nullptr, "EngineDemo");
    EXPECT_EQ(engine::settings::apiBase(), "http://127.0.0.1:9/env/");
    EXPECT_EQ(engine::settings::adGameId(), "1234567");
    // The environment still holds the other values here, so this run shows that a flag wins over
    // it.
    runAndDump({"--api-base", "http://127.0.0.1:9/flag/", "--ad-game-id", "7654321"}, nullptr, "EngineDemo");
    EXPECT_EQ(engine::settings::apiBase(), "http://127.0.0.1:9/flag/");
    EXPECT_EQ(engine::settings::adGameId(), "7654321");
    // The environment belongs to the whole process, so later tests would see these values too.
    unsetenv("GALARDEX_API_BASE");
    unsetenv("GALARDEX_AD_GAME_ID");
}

TEST(RuntimeMainTest, AMissingScriptIsAScriptError) {
    engine::log::setEcho(false);
    // The dump is not looked at, since the exit code and the log line carry the result.
    runAndDump({"--script", "/nonexistent/script.txt"}, nullptr, "EngineDemo", 2);
    EXPECT_TRUE(engine::log::contains("Cannot read the script /nonexistent/script.txt: missing"));
}

}  // namespace
