// The galardex program, headless, on the page "Online" against pokeapi-mirror serving the
// data tree on loopback: a script walks the list and switches the stat views.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/json/json.h"
#include "tests/support/files.h"

// Runs the real program as a child process against a mirror server that is another child process,
// and judges it by what both leave on disk. The fixture starts the mirror and learns its port from
// a file, and only then can runApp build the address that the program is given. A script makes the
// program write tree dumps into the scratch folder. Once the program has exited, Dump parses them
// and the tests look objects up by path. The folder, the mirror's process ID and the port are the
// state the tests share with the fixture.
extern char** environ;

namespace fs = std::filesystem;
namespace json = engine::json;

namespace {

using testsupport::readFile;

// Takes args by value because argv points into these strings, which must stay alive and writable
// until posix_spawn returns. The first argument is used as the path as it stands, with no search
// through PATH. Returns -1 on failure; otherwise the caller has to reap the child with waitpid.
pid_t spawn(std::vector<std::string> args, const fs::path& stderrFile) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The argument array has to end in a null pointer, which is how the child finds its length.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stderr goes to the file. O_TRUNC empties it, so a mirror started a second time begins a
    // new log.
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn reports failure through its return value, so pid is set to -1 here by hand.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The visible state of one tree dump, by object path.
struct Dump {
    // Declared first, so it is filled before the constructor's body parses it and is destroyed
    // after doc and objects.
    std::string source;
    json::Document doc;
    // If two objects had the same path, the later one would replace the earlier.
    std::map<std::string, json::Value> objects;

    explicit Dump(const fs::path& file) : source(readFile(file)) {
        EXPECT_TRUE(json::parse(source, doc).ok()) << file;
        for (auto o : doc.root()["objects"].items()) objects[std::string(o["path"].asString())] = o;
    }
    // Gives the first component of that type, or an empty value when the path or the type is not
    // found.
    json::Value component(const std::string& path, const std::string& type) const {
        auto it = objects.find(path);
        if (it == objects.end()) return {};
        for (auto c : it->second["components"].items())
            if (c["type"].asString() == type) return c;
        return {};
    }
    std::string text(const std::string& path) const {
        return std::string(component(path, "Text")["text"].asString("<none>"));
    }
    // An object that is not in the dump counts as inactive.
    bool active(const std::string& path) const {
        auto it = objects.find(path);
        return it != objects.end() && it->second["activeInHierarchy"].asBool();
    }
};

class ProgramTest : public ::testing::Test {
protected:
    // After a skip dir is still empty and no mirror runs. TearDown is called all the same and
    // finds nothing to do.
    void SetUp() override {
        if (!fs::is_directory(GALARDEX_DEX_SOURCE)) GTEST_SKIP() << "the data source is not a folder";
        dir = fs::temp_directory_path() / ("online_program_" + std::to_string(getpid()));
        fs::create_directories(dir);
        startMirror({});
    }
    void TearDown() override {
        // The mirror goes first, because its log lies in the folder deleted next.
        stopMirror();
        // With an error code, remove_all reports a failure through it instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void startMirror(const std::vector<std::string>& faults) {
        // A port file left by an earlier mirror would end the wait below at once and give a port
        // nobody listens on.
        fs::remove(dir / "port");
        std::vector<std::string> args = {GALARDEX_BINARY_DIR "/pokeapi-mirror", "--root", GALARDEX_DEX_SOURCE,
                                         "--port", "0", "--port-file", (dir / "port").string()};
        args.insert(args.end(), faults.begin(), faults.end());
        mirrorPid = spawn(args, dir / "mirror.log");
        ASSERT_GT(mirrorPid, 0);
        // Port 0 leaves the choice of a free port to the system, and the file brings the number
        // back. The deadline keeps a mirror that fails to start from hanging the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(dir / "port") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // atoi gives 0 for text without a number, which the next check rejects.
        port = std::atoi(readFile(dir / "port").c_str());
        ASSERT_GT(port, 0);
    }
    // Can be called twice: after the first call mirrorPid is -1 and the second returns at once, as
    // happens when a test stops the mirror itself before TearDown.
    void stopMirror(int signal = SIGTERM) {
        // kill takes 0 and -1 to mean many processes, so an unset pid must not reach it.
        if (mirrorPid <= 0) return;
        kill(mirrorPid, signal);
        waitpid(mirrorPid, nullptr, 0);
        mirrorPid = -1;
    }
    // Blocks until the program ends, so its dumps can be read on return. Gives the exit code, or
    // -1 if a signal ended it.
    int runApp(const std::string& script) {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(dir / "script.txt") << script;
        pid_t pid = spawn({GALARDEX_BINARY_DIR "/galardex", "--headless", "--data-dir", (dir / "data").string(), "--scene",
                           "Online", "--api-base",
                           "http://127.0.0.1:" + std::to_string(port) + "/", "--resources", GALARDEX_RESOURCES_DIR,
                           "--script", (dir / "script.txt").string()},
                          dir / "app.log");
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The script and the Dump constructor both build the path here, so they agree on the file.
    std::string dumpPath(const std::string& name) const { return (dir / (name + ".json")).string(); }

    fs::path dir;
    pid_t mirrorPid = -1;
    int port = 0;
};

TEST_F(ProgramTest, ScriptWalksTheListBothWaysAndSwitchesStatViews) {
    // Headless, every answer is in by the frame after its request: a load takes a few frames.
    std::string script = "wait 2\ndump " + dumpPath("first") +
                         "\ntap name:MinButton\nframes 1\ndump " + dumpPath("min") +
                         "\ntap name:MaxButton\nframes 1\ndump " + dumpPath("max") +
                         "\ntap name:BackPokemon\nwait 2\ndump " + dumpPath("back") +
                         "\ntap name:NextPokemon\nwait 2\ntap name:NextPokemon\nwait 2\ndump " + dumpPath("next") + "\n";
    // One run makes all five dumps. From entry 1, back wraps round to 807; the first next returns
    // to 1 and the second reaches 2.
    ASSERT_EQ(runApp(script), 0) << readFile(dir / "app.log");

    Dump first(dumpPath("first"));
    EXPECT_EQ(first.text("Canvas/Page/PageContent/Hero/pokeNumber"), "001");
    EXPECT_EQ(first.text("Canvas/Page/PageContent/Hero/pokeName"), "bulbasaur");
    EXPECT_FALSE(first.text("Canvas/Page/PageContent/DescriptionBox/PokeDescription").empty());
    EXPECT_TRUE(first.active("Canvas/Page/PageContent/Hero/pokeSprite"));
    EXPECT_EQ(first.component("Canvas/Page/PageContent/Hero/pokeSprite", "Image")["sprite"].asString(),
              "http://127.0.0.1:" + std::to_string(port) + "/sprites/pokemon/1.png");
    EXPECT_TRUE(first.active("Canvas/Page/PageContent/Hero/typeImages/typeImage0"));
    EXPECT_TRUE(first.active("Canvas/Page/PageContent/Hero/typeImages/typeImage1"));
    EXPECT_EQ(first.text("Canvas/Page/PageContent/Hero/abilityPanel/Ability0/Label"), "overgrow");
    EXPECT_EQ(first.text("Canvas/Page/PageContent/Hero/abilityPanel/Ability1/Label"), "chlorophyll");
    EXPECT_EQ(first.text("Canvas/Page/PageContent/StatsBox/statsBars/StatRow0/statsBar0/Value"), "45");

    struct View {
        const char* name;
        const char* hp;
        const char* attack;
    };
    for (auto v : {View{"min", "105", "48"}, View{"max", "294", "216"}}) {
        SCOPED_TRACE(v.name);
        Dump d(dumpPath(v.name));
        EXPECT_EQ(d.text("Canvas/Page/PageContent/StatsBox/statsBars/StatRow0/statsBar0/Value"), v.hp);
        EXPECT_EQ(d.text("Canvas/Page/PageContent/StatsBox/statsBars/StatRow1/statsBar1/Value"), v.attack);
        // The numbers change with the view but the bar does not: 0.225 is 45 / 200, with the 45 of
        // the first dump.
        EXPECT_FLOAT_EQ(d.component("Canvas/Page/PageContent/StatsBox/statsBars/StatRow0/statsBar0", "Image")["fill"].asDouble(), 0.225);
        EXPECT_FLOAT_EQ(d.component("Canvas/Page/PageContent/StatsBox/statsBars/StatRow1/statsBar1", "Image")["fill"].asDouble(), 0.245);
    }

    Dump back(dumpPath("back"));
    EXPECT_EQ(back.text("Canvas/Page/PageContent/Hero/pokeNumber"), "807");
    EXPECT_EQ(back.text("Canvas/Page/PageContent/Hero/pokeName"), "zeraora");
    EXPECT_FALSE(back.active("Canvas/Page/PageContent/Hero/typeImages/typeImage1"));
    EXPECT_EQ(back.text("Canvas/Page/PageContent/StatsBox/statsBars/StatRow0/statsBar0/Value"), "88") << "a new monster shows base stats";

    Dump next(dumpPath("next"));
    EXPECT_EQ(next.text("Canvas/Page/PageContent/Hero/pokeNumber"), "002");
    EXPECT_EQ(next.text("Canvas/Page/PageContent/Hero/pokeName"), "ivysaur");
    EXPECT_TRUE(next.component("Canvas/Page/PageContent/Moves/NextPokemon", "Button")["interactable"].asBool());

    // The mirror's stderr shows that the answers came over the network.
    std::string mirrorLog = readFile(dir / "mirror.log");
    EXPECT_NE(mirrorLog.find("GET /api/v2/pokemon/?limit=807 200"), std::string::npos);
    EXPECT_NE(mirrorLog.find("GET /api/v2/pokemon/807/ 200"), std::string::npos);
}

// Headless game time waits for the network no longer than a frame takes: a server that
// answers after 20 s holds the run of one second back by about nothing.
TEST_F(ProgramTest, ASlowServerHoldsNoFrameBack) {
    // SetUp has started a mirror that answers promptly. The slow one gets a port of its own, which
    // runApp picks up from the field.
    stopMirror();
    startMirror({"--delay-ms", "20000"});
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(runApp("wait 1\ndump " + dumpPath("waiting") + "\n"), 0) << readFile(dir / "app.log");
    // Ten seconds leaves plenty of room for a run of one second, yet is half the delay, so waiting
    // for even one answer would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    Dump d(dumpPath("waiting"));
    EXPECT_TRUE(d.component("Canvas/PokeApi", "PokeApi")["loading"].asBool());
    EXPECT_TRUE(d.active("Canvas/Page/PageContent/Hero/LoadingSpinner"));
    stopMirror(SIGKILL);  // a clean stop would wait for the held answer
}

TEST_F(ProgramTest, NoServiceLogsNoInternetAndRunsOn) {
    // The port keeps its number but nothing listens there, so the program's requests fail.
    stopMirror();
    std::string script = "wait 1\ntap name:NextPokemon\nwait 1\ndump " + dumpPath("empty") + "\n";
    ASSERT_EQ(runApp(script), 0) << readFile(dir / "app.log");
    Dump d(dumpPath("empty"));
    EXPECT_EQ(d.text("Canvas/Page/PageContent/Hero/pokeName"), "");
    bool logged = false;
    // The message may stand anywhere in the log, so one matching line is enough.
    for (auto line : d.doc.root()["log"].items()) logged = logged || line["text"].asString() == "No Internet";
    EXPECT_TRUE(logged);
}

}  // namespace
