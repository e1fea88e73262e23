/*
 * Turns the command line into Options and runs one Program with them, whose result is the exit
 * code. Program::run works in a fixed order: engine and log file, resources and settings, script,
 * SDL and renderer, scenes, audio; an export or import ends it before the script is read. The
 * headless loop and the window loop both go through frame(), which moves the world and the audio
 * on by one dt, with ScriptRunner called before and after it. The setters fill statics that main()
 * and Program read, so they have to be called first.
 */
#include "engine/runtime/runtime.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ads.h"
#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/user_data.h"
#include "engine/core/world.h"
#include "engine/net/http.h"
#include "engine/render/render.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/script.h"
#include "engine/runtime/tree_dump.h"
#include "engine/runtime/window_input.h"
#include "engine/runtime/window_loop.h"
#include "engine/ui/draw.h"
#include "engine/ui/engine_demo.h"

#ifndef GALARDEX_RESOURCES
#define GALARDEX_RESOURCES "resources"
#endif

namespace engine::runtime {

namespace {

constexpr const char* kFallbackScene = "EngineDemo";
constexpr int kWindowHeight = 960;  // on a display with room for it

struct WindowLook {
    std::string title = "galardex";
    render::WindowIcon icon;
};

// Made on the first call, so setWindowLook() can fill it without depending on the order in which
// globals are initialised; the two stores below work the same way.
WindowLook& windowLook() {
    static WindowLook look;
    return look;
}

// While this is empty, main() does not add --language at all, so the flag is refused as unknown.
std::vector<std::string>& languageCodes() {
    static std::vector<std::string> codes;
    return codes;
}
constexpr float kMaxFrameSeconds = 0.1f;  // a stalled window frame counts as this long

// An empty string stands for an option that was not given. seconds is optional because 0 is an
// answer of its own: a headless run without a script then plays no frames, where an unset value
// gives three seconds.
struct Options {
    bool headless = false;
    int fps = 60;
    std::string script;
    std::optional<double> seconds;
    std::string screenshot;
    std::string dumpTree;
    std::string scene;
    std::string resources = GALARDEX_RESOURCES;
    std::string logFile;
    std::string apiBase;
    std::string adGameId;
    std::string language;
    std::string dataDir;
    std::string exportFile;
    std::string importFile;
    bool replace = false;
};

DataCommands& dataCommands() {
    static DataCommands commands;
    return commands;
}

std::string envOr(const char* name, const std::string& given) {
    // The flag wins over the environment. A variable that is unset and one that is empty both give
    // an empty string, which callers take as not given.
    if (!given.empty()) return given;
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// True when the audio runs offline (rendered in step with the frames and thrown away).
bool openAudio(bool headless) {
    // A window run without a usable device still goes on: it falls through to the offline one, as
    // a headless run does from the start.
    if (!headless && audio::openDevice()) return false;
    audio::openOfflineDevice();
    return true;
}

void advanceAudio(bool offline, double seconds) {
    if (offline)
        audio::advanceOffline(seconds);
    else
        audio::update();
}

long long framesFor(double seconds, int fps) {
    // Written as a negated comparison so that NaN gives no frames too, along with zero and
    // negative times.
    if (!(seconds > 0)) return 0;
    // A part of a frame counts as a whole one: 0.51 s at 60 fps is 30.6, so 31 frames. The small
    // subtraction absorbs rounding: 0.07 * 100 comes out just above 7 in doubles and would
    // otherwise give 8.
    return static_cast<long long>(std::ceil(seconds * fps - 1e-6));
}

// --seconds: a finite number from 0 to kMaxSeconds ("1e308", "nan" and "inf" are refused,
// as is a number of frames no counter holds).
std::string checkSeconds(std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be the number, so "3s" is refused although its start parses. CLI11
    // takes the returned string as the error message, and an empty one as valid.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > kMaxSeconds)
        return "takes a number of seconds from 0 to 1000000, not " + text;
    return {};
}

bool setInEnvironment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset.
    return v && *v;
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when no window system can
// be reached; unless one of those was asked for by name, that is a run nobody can see.
bool hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL gives null until its video part is initialised, so this is asked only after SDL_Init.
    if (!driver) return false;
    if (setInEnvironment("SDL_VIDEODRIVER")) return true;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

constexpr const char* kNoDisplay =
    "No display: galardex needs a window system (DISPLAY or WAYLAND_DISPLAY); --headless runs without one";

// Holds the state of one run. The script's actions and the window's frame callback capture this,
// so the object must stay where it is until the last frame has run.
class Program {
public:
    explicit Program(Options o) : opt_(std::move(o)) {}

    int run(void (*registerScenes)(), const char* firstScene) {
        EngineOptions options;
        options.ui = true;
        // Comes before the log file is opened, because the Engine's set-up clears the log and its
        // shut-down closes that file. The resources root is still the default here; the real one
        // is set once the folder is known to exist.
        engine_.emplace(std::move(options));
        if (!opt_.logFile.empty()) {
            // The first line also tells whether the file takes lines at all (/dev/full does not).
            if (!log::setFile(opt_.logFile)) return 1;
            log::info("The log goes to " + opt_.logFile + " too");
            if (log::fileFailed()) return 1;
        }
        std::error_code ec;
        // The error_code form does not throw, so a path that cannot be examined is reported like a
        // missing folder.
        if (!std::filesystem::is_directory(opt_.resources, ec)) {
            log::error("The resources folder " + opt_.resources + " is missing (make build makes it; --resources names another)");
            return 1;
        }
        resources::setRoot(opt_.resources);
        if (!opt_.apiBase.empty()) settings::setApiBase(opt_.apiBase);
        if (!opt_.adGameId.empty()) {
            // A malformed identifier is no reason to stop: the run goes on with an empty one and a
            // warning.
            std::string id = ads::validGameId(opt_.adGameId);
            if (id.empty()) log::warning("The advertising game identifier must be seven decimal digits; it stays unset");
            settings::setAdGameId(id);
        }
        if (!opt_.language.empty()) settings::setLanguage(opt_.language);

        if (!opt_.dataDir.empty()) userdata::setDir(opt_.dataDir);
        // --export and --import do their work without a window, and the program ends.
        if (!opt_.exportFile.empty() || !opt_.importFile.empty()) {
            const DataCommands& commands = dataCommands();
            // An app that set no command for the flag gives 1. So does a log file that failed
            // meanwhile, whatever the command itself returned.
            const int code = !opt_.exportFile.empty()
                                 ? (commands.exportTo ? commands.exportTo(opt_.exportFile) : 1)
                                 : (commands.importFrom ? commands.importFrom(opt_.importFile, opt_.replace) : 1);
            return log::fileFailed() ? 1 : code;
        }

        std::optional<ScriptRunner>& script = script_;
        if (!opt_.script.empty()) {
            // The script is read and parsed before SDL starts, so a mistake anywhere in it ends
            // the program with 2 before a window opens or a frame runs.
            const Result<std::string> text = files::readRegular(opt_.script, files::kScriptFileCap);
            if (!text.ok()) {
                log::error("Cannot read the script " + opt_.script + ": " + text.message());
                return 2;
            }
            ParsedScript parsed = parseScript(*text);
            if (parsed.error) {
                log::error(parsed.error->describe());
                return 2;
            }
            script.emplace(std::move(parsed.commands),
                           ScriptRunner::Actions{[this](const std::string& f) { return screenshot(f); },
                                                 [](const std::string& f) { return writeTreeDump(f); }});
        }

        // Asked before SDL_Init, and again through hasDisplay() after it, since SDL_Init can
        // succeed with a driver that shows nothing.
        if (!opt_.headless && !mayHaveDisplay()) {
            log::error(kNoDisplay);
            return 1;
        }
        // Headless runs start none of SDL's subsystems here, which lets them work on a machine
        // without a window system.
        const Uint32 subsystems = opt_.headless ? 0 : (SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        if (SDL_Init(subsystems) != 0) {
            log::error(opt_.headless ? std::string("SDL cannot start: ") + SDL_GetError()
                                     : std::string(kNoDisplay) + " (" + SDL_GetError() + ")");
            return 1;
        }
        if (!opt_.headless && !hasDisplay()) {
            log::error(kNoDisplay);
            SDL_Quit();
            return 1;
        }
        renderer_ = opt_.headless ? render::Renderer::createHeadless() : render::Renderer::createWindow(windowLook().title, kWindowHeight, windowLook().icon);
        if (!renderer_) {
            SDL_Quit();
            return 1;
        }

        ads::install();
        net::install();
        // Headless game time goes no faster than the wall clock while requests run.
        net::setFrameWaitMs(opt_.headless ? 1000 / opt_.fps : 0);
        // Registered ahead of the app's scenes and of the choice below, so that the fallback scene
        // exists even when registerScenes is null.
        ui::registerEngineDemo();
        if (registerScenes) registerScenes();

        std::string first = opt_.scene;
        // An app's first scene that is not registered quietly gives way to the demo, but a name
        // given with --scene must exist: it skips this line and fails the check that follows.
        if (first.empty()) first = (firstScene && scenes::isRegistered(firstScene)) ? firstScene : kFallbackScene;
        if (!scenes::isRegistered(first)) {
            log::error("Unknown scene: " + first);
            shutdown();
            return 1;
        }
        offlineAudio_ = openAudio(opt_.headless);
        scenes::load(first);

        int exitCode = opt_.headless ? runHeadless(script) : runWindow(script);

        // What the run was asked to leave behind counts: a file that cannot be written fails it.
        if (!opt_.screenshot.empty() && !screenshot(opt_.screenshot)) exitCode = 1;
        if (!opt_.dumpTree.empty() && !writeTreeDump(opt_.dumpTree)) exitCode = 1;
        // These checks replace the run's own code, so a script error's 2 becomes 1 when a
        // requested file could not be written either.
        if (log::fileFailed()) exitCode = 1;
        shutdown();
        return exitCode;
    }

private:
    // Headless frames are drawn when someone looks: a screenshot draws the current frame.
    bool screenshot(const std::string& file) {
        if (!renderer_) return false;
        // Headless frames end in skipFrame(), so there is no picture to save until this draws one
        // from the world as it stands. A window has already drawn its frame.
        if (opt_.headless) ui::drawFrame(*renderer_);
        return ui::saveScreenshot(*renderer_, file);
    }

    // The world moves first, so the sound and the picture of a frame both follow from the state it
    // has just reached.
    void frame(float dt) {
        World::frame(dt);
        advanceAudio(offlineAudio_, dt);
        if (opt_.headless)
            renderer_->skipFrame();
        else
            ui::drawFrame(*renderer_);
    }

    // Runs the script to its end (or a quit), then --seconds more.
    int runHeadless(std::optional<ScriptRunner>& script) {
        // Each frame gets the same step whatever the real time, so a script meets the same frame
        // times on a slow machine as on a fast one. --fps is kept to 1 to 1000, so this never
        // divides by zero.
        const float dt = 1.0f / static_cast<float>(opt_.fps);
        if (script) {
            while (!platform::quitRequested()) {
                const auto status = script->beforeFrame(dt);
                if (status == ScriptRunner::Status::Failed) return scriptFailed(*script);
                // The script finished or quit without asking for another frame, so none runs for
                // this call.
                if (status != ScriptRunner::Status::Running) break;
                frame(dt);
                script->afterFrame();
            }
            if (script->status() == ScriptRunner::Status::Quit) return 0;
        }
        // Without a script, 3 seconds at 60 fps make 180 frames; with one, the run stops where the
        // script does unless --seconds adds to it.
        const double seconds = opt_.seconds.value_or(script ? 0.0 : 3.0);
        for (long long n = framesFor(seconds, opt_.fps); n > 0 && !platform::quitRequested(); --n) frame(dt);
        return 0;
    }

    // The frames' state lives in the program, not on the stack: in the browser runFrames
    // leaves this call for good and the frames run from the page's animation frames.
    int runWindow(std::optional<ScriptRunner>& script) {
        events_ = std::make_unique<WindowInput>([r = renderer_.get()](Vec2 p) { return r->windowToCanvas(p); });
        SDL_StartTextInput();
        lastTicks_ = SDL_GetPerformanceCounter();
        // With no script to wait for, --seconds counts from the first frame.
        scriptDone_ = !script;
        // In a window the run ends only when asked to: on close, on quit, or after --seconds.
        runFrames([this] { return windowFrame(); });
        SDL_StopTextInput();
        return windowExitCode_;
    }

    bool windowFrame() {
        if (!events_->poll()) return false;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
        // After a two-second stall the world moves on by 0.1 s only, instead of taking the whole
        // gap in one step.
        const float dt = std::clamp(static_cast<float>((now - lastTicks_) / ticks), 0.0f, kMaxFrameSeconds);
        lastTicks_ = now;
        if (script_ && !scriptDone_) {
            const auto status = script_->beforeFrame(dt);
            if (status == ScriptRunner::Status::Failed) {
                windowExitCode_ = scriptFailed(*script_);
                return false;
            }
            if (status == ScriptRunner::Status::Quit) return false;
            // Unlike the headless loop, a finished script does not end the run: this frame and
            // later ones go on until the window closes, a quit is asked for or --seconds is used
            // up.
            scriptDone_ = status == ScriptRunner::Status::Finished;
        }
        frame(dt);
        if (script_) script_->afterFrame();
        if (scriptDone_ && opt_.seconds) {
            // Adds up the clamped frame times, so after a stall --seconds lasts longer than the
            // same time on the wall clock.
            afterScript_ += dt;
            if (afterScript_ >= *opt_.seconds) return false;
        }
        return true;
    }

    int scriptFailed(const ScriptRunner& script) {
        log::error(script.error()->describe());
        // A file the script could not write gives 1, like other failed output; a mistake in the
        // script gives 2, like a bad flag.
        return script.error()->output ? 1 : 2;
    }

    void shutdown() {
        // The engine goes first, so the world's objects are destroyed while the renderer still
        // exists. The renderer goes before SDL_Quit(), which ends the library it draws through.
        engine_.reset();
        renderer_.reset();
        if (TTF_WasInit()) TTF_Quit();
        SDL_Quit();
    }

    Options opt_;
    std::optional<Engine> engine_;
    std::optional<ScriptRunner> script_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<WindowInput> events_;
    Uint64 lastTicks_ = 0;
    double afterScript_ = 0;
    bool scriptDone_ = false;
    int windowExitCode_ = 0;
    bool offlineAudio_ = true;
};

}  // namespace

void setWindowLook(std::string title, int iconWidth, int iconHeight, std::vector<std::uint32_t> iconRgba) {
    windowLook().title = std::move(title);
    windowLook().icon = {iconWidth, iconHeight, std::move(iconRgba)};
}

void setLanguageCodes(std::vector<std::string> codes) { languageCodes() = std::move(codes); }
void setDataCommands(DataCommands commands) { dataCommands() = std::move(commands); }

int main(int argc, char** argv, void (*registerScenes)(), const char* firstScene) {
    Options opt;
    CLI::App app{"galardex: the Galar dex, in a window or headless"};
    app.add_flag("--headless", opt.headless, "Run without a window or audio device, on a fixed frame time");
    // The lower bound keeps the divisions by fps valid; the upper one keeps the headless wait for
    // requests, 1000 / fps in whole milliseconds, at 1 or more.
    app.add_option("--fps", opt.fps, "Frames per second of a headless run")->check(CLI::Range(1, 1000));
    app.add_option("--script", opt.script, "A script of input to play");
    app.add_option("--seconds", opt.seconds,
                   "How long a headless run goes on without a script or after it (default 0 with a script, 3 without)")
        ->check(CLI::Validator(checkSeconds, "SECONDS"));
    app.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame at the end of the run");
    app.add_option("--dump-tree", opt.dumpTree, "Write the scene tree as JSON at the end of the run");
    app.add_option("--scene", opt.scene, "The first scene");
    app.add_option("--resources", opt.resources, "The resources folder")->capture_default_str();
    app.add_option("--log", opt.logFile, "Also write the log to this file");
    app.add_option("--api-base", opt.apiBase, "The web service's base address (or GALARDEX_API_BASE)");
    app.add_option("--ad-game-id", opt.adGameId, "The advertising game identifier (or GALARDEX_AD_GAME_ID)");
    if (!languageCodes().empty())
        app.add_option("--language", opt.language, "The language of the run, instead of the kept or the system's")
            ->check(CLI::IsMember(languageCodes()));
    app.add_option("--data-dir", opt.dataDir, "The folder of the player's data (default $XDG_DATA_HOME/galardex)");
    auto* exportOption = app.add_option("--export", opt.exportFile,
                                        "Write the player's data to FILE (JSON, or CSV of the caught marks for a .csv) and exit");
    auto* importOption =
        app.add_option("--import", opt.importFile, "Read the player's data from FILE (JSON or CSV), merging, and exit");
    app.add_flag("--replace", opt.replace, "With --import: the data becomes the file's instead of merging")
        ->needs(importOption);
    // Program looks at the export first, so without this a command line with both would silently
    // drop the import.
    exportOption->excludes(importOption);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing as well, with the success code; app.exit() prints the
        // help text and returns 0.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help
        std::string usage = CLI::Formatter().make_usage(&app, "galardex");
        while (!usage.empty() && usage.back() == '\n') usage.pop_back();
        std::cerr << "galardex: " << e.what() << "\n" << usage << " (--help lists them)\n";
        return 2;
    }
    // Read after parsing, so that a flag on the command line has precedence over its variable.
    opt.apiBase = envOr("GALARDEX_API_BASE", opt.apiBase);
    opt.adGameId = envOr("GALARDEX_AD_GAME_ID", opt.adGameId);
    // On the heap: in the browser the program outlives this call's stack.
    auto program = std::make_unique<Program>(std::move(opt));
    return program->run(registerScenes, firstScene);
}

}  // namespace engine::runtime
