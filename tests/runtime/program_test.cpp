// The galardex program run headless on the EngineDemo scene, driven by scripts.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/json/json.h"

namespace {

namespace fs = std::filesystem;

// Starts the built program as a child process through the shell and judges it by its exit code,
// its printed output and the files it writes. The fixture gives each test its own scratch folder,
// builds the command line, captures the output in a file there and reads dumps back as JSON. Small
// lookup helpers then find an object by path, a component by type and the text of a Text
// component. A dump stays usable until the next one is read, because both go into the same
// document.
struct RunResult {
    // Stays -1 for a run that did not exit normally, which matches none of the exit codes the
    // tests expect.
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

class ProgramTest : public ::testing::Test {
protected:
    // The test name and process id keep parallel runs apart. The folder is cleared first, because
    // an earlier process with the same id may have left files in it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("galardex_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // The args are pasted in as they are and split by the shell, so a caller must quote paths
    // itself. EngineDemo is added when the args name no scene, and an empty script means that no
    // --script flag is passed.
    RunResult run(const std::string& args, const std::string& script = {}) {
        std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + GALARDEX_PROGRAM +
                          "' --headless --data-dir '" + file("data") + "' " + (args.find("--scene") == std::string::npos ? "--scene EngineDemo " : "") + args;
        if (!script.empty()) {
            // The stream is a temporary that closes at the end of this statement, so the script is
            // fully on disk before the program starts.
            std::ofstream(file("script.txt")) << script;
            cmd += " --script '" + file("script.txt") + "'";
        }
        return runCommand(cmd);
    }
    // The program as given, in the environment given ("env -u DISPLAY ...").
    RunResult runCommand(std::string cmd) {
        // The order matters: stdout goes to the file first, and then stderr is pointed to the same
        // place, so both end up in one output.
        cmd += " > '" + file("output.txt") + "' 2>&1";
        RunResult r;
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status rather than the exit code. On Linux an exit with 2
        // comes back as 512, and WEXITSTATUS turns that into 2 again.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(file("output.txt"));
        std::stringstream ss;
        ss << in.rdbuf();
        r.output = ss.str();
        return r;
    }

    // The parsed dump; the document owns the text the values point into.
    engine::json::Value dump(const std::string& name) {
        std::ifstream in(file(name));
        std::stringstream ss;
        ss << in.rdbuf();
        dumpText_ = ss.str();
        const engine::Status parsed = engine::json::parse(dumpText_, doc_);
        EXPECT_TRUE(parsed.ok()) << name;
        return doc_.root();
    }

    // Compares the whole path and returns the first match. An empty value means that no object has
    // this path.
    static engine::json::Value object(const engine::json::Value& root, std::string_view path) {
        for (auto o : root["objects"].items())
            if (o["path"].asString() == path) return o;
        return {};
    }
    static engine::json::Value component(const engine::json::Value& object, std::string_view type) {
        for (auto c : object["components"].items())
            if (c["type"].asString() == type) return c;
        return {};
    }
    static std::string textOf(const engine::json::Value& root, std::string_view path) {
        return std::string(component(object(root, path), "Text")["text"].asString("<none>"));
    }

    fs::path dir_;
    std::string dumpText_;
    engine::json::Document doc_;
};

TEST_F(ProgramTest, ScriptedTapsTypingAndScrollingShowInTheDumpAndTheScreenshot) {
    // The script writes one dump near its start, and the flags ask for another dump and a
    // screenshot at the end of the run. Paths inside the script stand without quotes, since the
    // shell does not see them.
    const RunResult r = run("--screenshot '" + file("end.png") + "' --dump-tree '" + file("end.json") + "'",
                            "# the demo, driven as a finger would\n"
                            "frames 2\n"
                            "dump " + file("before.json") + "\n"
                            "tap text:Tap me\n"
                            "tap name:TapButton\n"
                            "tap name:InputField\n"
                            "type Pikachu\n"
                            "key backspace\n"
                            "scroll name:ScrollView 3000\n"
                            "wait 0.5\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // This has to be checked before the next call to dump(), which parses over the same document.
    auto before = dump("before.json");
    EXPECT_EQ(textOf(before, "Canvas/TapCountBox/TapCount"), "Taps: 0");

    auto root = dump("end.json");
    ASSERT_TRUE(root["scenes"].at(0).valid());
    EXPECT_EQ(root["scenes"].at(0).asString(), "EngineDemo");
    EXPECT_EQ(root["activeScene"].asString(), "EngineDemo");
    // The two tap lines reach the same button, once by its text and once by its name, so the count
    // goes from 0 to 2.
    EXPECT_EQ(textOf(root, "Canvas/TapCountBox/TapCount"), "Taps: 2");
    // "Pikachu" was typed and one backspace took the last letter. The echo must follow the
    // deletion as well as the typing.
    EXPECT_EQ(textOf(root, "Canvas/InputField/FieldText"), "Pikach");
    EXPECT_EQ(textOf(root, "Canvas/EchoBox/Echo"), "You typed: Pikach");

    // After the scroll the occlusion helper shows the items in view, and only those
    // near it: every shown item lies within the view plus its margin, every item that
    // overlaps the view is shown.
    const auto view = object(root, "Canvas/ScrollView")["rect"];
    // y grows downwards, so the bottom is the top plus the height.
    const double top = view["y"].asDouble(), bottom = top + view["h"].asDouble();
    const auto occlusion = component(object(root, "Canvas/ScrollView"), "ScrollOcclusion");
    ASSERT_TRUE(occlusion.valid());
    int shown = 0, firstShown = -1, lastShown = -1, items = 0;
    for (auto o : root["objects"].items()) {
        const std::string path(o["path"].asString());
        // The prefix is 31 characters long and its last slash is at index 25. Searching from 26
        // therefore finds a slash after the item's name, which drops the children of items, and
        // the number starts at index 31.
        if (path.rfind("Canvas/ScrollView/Content/Item ", 0) != 0 || path.find('/', 26) != std::string::npos) continue;
        const int index = std::stoi(path.substr(31));
        ++items;
        const double y0 = o["rect"]["y"].asDouble(), y1 = y0 + o["rect"]["h"].asDouble();
        const bool active = o["active"].asBool();
        // The comparisons are strict, so an item that merely touches an edge of the view does not
        // have to be shown.
        const bool inView = y1 > top && y0 < bottom;
        // Between the two tests lies a band where either state is fine. With a view from 100 to
        // 600, an item from 650 to 700 may be shown or not, while one starting at 800 or lower
        // down must be hidden.
        const bool nearView = y1 > top - 200 && y0 < bottom + 200;
        if (inView) {
            EXPECT_TRUE(active) << path;
        }
        if (!nearView) {
            EXPECT_FALSE(active) << path;
        }
        if (active) {
            ++shown;
            // First and last are taken in the order of the dump, so this counts on the items being
            // listed by rising number.
            if (firstShown < 0) firstShown = index;
            lastShown = index;
        }
    }
    EXPECT_EQ(items, 1000);
    EXPECT_EQ(shown, occlusion["shown"].asInt());
    // Items 25 to 32 give 32 - 25 + 1 = 8. If one in between were hidden, shown would be 7 and the
    // check would fail.
    EXPECT_EQ(lastShown - firstShown + 1, shown);  // one run of neighbours
    EXPECT_GT(firstShown, 20);                     // scrolled well past the first items
    EXPECT_LT(shown, 30);

    // IMG_Load returns null for a file it cannot read as an image. The surface it does return
    // belongs to the caller and is freed below.
    SDL_Surface* png = IMG_Load(file("end.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 720);
    EXPECT_EQ(png->h, 1280);
    SDL_FreeSurface(png);
}

TEST_F(ProgramTest, ScriptErrorsExitWithTwoNamingTheLine) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"frames 1\n# fine so far\nfly away\n", "line 3: \"fly away\""},
        {"frames 1\ntap name:NoSuchButton\n", "line 2: \"tap name:NoSuchButton\""},
    };
    for (const Case& c : cases) {
        const RunResult r = run("", c.script);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
}

TEST_F(ProgramTest, QuitEndsTheRunAndTheEndOfRunFilesAreWritten) {
    // The tap after quit would make the count 2, and the 100 seconds would go on well past the
    // script. A count of 1 shows that quit cut off both and the dump was still written.
    const RunResult r = run("--seconds 100 --dump-tree '" + file("t.json") + "'", "tap name:TapButton\nquit\ntap name:TapButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto root = dump("t.json");
    EXPECT_EQ(textOf(root, "Canvas/TapCountBox/TapCount"), "Taps: 1");
}

// Exit codes as the README gives them: 2 for a bad flag (with the usage line) or a script
// error, 1 when the program cannot start or cannot write what it was asked to write.
TEST_F(ProgramTest, BadFlagsAndUnwritableOutputsEndWithTheirExitCodes) {
    struct Case {
        std::string args;
        int exitCode;
        std::string said;  // a part of the output
    };
    const std::string script = "'" + file("s.txt") + "'";
    // On Linux /dev/full can be opened but fails each write with "No space left on device", so it
    // tests the write and not the opening. The script itself is well formed, which is why its case
    // below expects 1 and not 2.
    std::ofstream(file("s.txt")) << "frames 1\nscreenshot /dev/full\n";
    // run() puts the args last, so the lone --language really has no value after it. 1e308 is a
    // finite number and is refused for its range, and zh-hant against zh-Hant shows that upper and
    // lower case matter.
    const Case cases[] = {
        {"--no-such-flag", 2, "Usage: galardex [OPTIONS]"},
        {"--fps abc", 2, "Usage: galardex"},
        {"--seconds 1e308", 2, "--seconds: takes a number of seconds from 0 to 1000000, not 1e308"},
        {"--seconds nan", 2, "not nan"},
        {"--seconds 99999999999", 2, "not 99999999999"},
        {"--seconds inf", 2, "not inf"},
        {"--seconds 0.05", 0, ""},
        {"--language xx", 2, "Usage: galardex"},
        {"--language zh-hant", 2, "--language"},
        {"--language", 2, "Usage: galardex"},
        {"--language zh-Hant --seconds 0", 0, ""},
        {"--screenshot /dev/full --seconds 0", 1, "Cannot write the screenshot /dev/full: No space left on device"},
        {"--dump-tree /dev/full --seconds 0", 1, "Cannot write the tree dump /dev/full: No space left on device"},
        {"--dump-tree /nonexistent/t.json --seconds 0", 1, "Cannot write the tree dump /nonexistent/t.json"},
        {"--log /dev/full --seconds 0", 1, "Cannot write the log file \"/dev/full\""},
        {"--script " + script, 1, "line 2: \"screenshot /dev/full\": cannot write /dev/full"},
        {"--resources /nonexistent --seconds 0", 1, "The resources folder /nonexistent is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
    const RunResult help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--seconds"), std::string::npos);
}

// A window run where no window can open says so in one line instead of running unseen.
TEST_F(ProgramTest, WithoutADisplayTheWindowRunSaysSoAndEnds) {
    // The first environment names no display at all; the second names one where no server is
    // expected, so the failure comes on connecting. SDL_VIDEODRIVER is removed in both, as a dummy
    // driver inherited from the caller would let a window open.
    for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9876"}) {
        SCOPED_TRACE(env);
        // run() cannot be used here, because it adds --headless and the dummy video driver.
        const RunResult r = runCommand(std::string(env) + " SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=/tmp '" +
                                       GALARDEX_PROGRAM + "' --scene EngineDemo --seconds 1");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("[error] No display: galardex needs a window system"), std::string::npos) << r.output;
    }
}

TEST_F(ProgramTest, AnUnknownSceneDoesNotStart) {
    // A scene asked for by flag is not replaced by the demo, unlike a first scene that is not
    // registered.
    const RunResult r = run("--scene NoSuchScene --seconds 0");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("NoSuchScene"), std::string::npos) << r.output;
}

}  // namespace
