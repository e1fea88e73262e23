#pragma once
// Scripts of input for headless runs: one command per line, each taking effect at the
// next frame.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace engine::runtime {

// name:NAME, text:TEXT or path:A/B/C.
struct Selector {
    enum class Kind { Name, Text, Path } kind = Kind::Name;
    std::string value;
};
std::optional<Selector> parseSelector(std::string_view text);
// The object a selector names: the first active one of that name or showing that text,
// in scene order; for a path, the object at the path (preferring an active one).
// nullptr when there is none.
Object* findTarget(const Selector& selector);
// "A/B/C": the names from the object's root down to it.
std::string pathOf(const Object& object);

struct Command {
    enum class Kind { Wait, Frames, Tap, TapXY, Key, Type, Scroll, Axis, Screenshot, Dump, Quit } kind = Kind::Wait;
    int line = 0;          // 1-based line number in the script
    std::string source;    // the line as written
    double seconds = 0;    // Wait
    int frames = 0;        // Frames
    Selector target;       // Tap, Scroll
    Vec2 point;            // TapXY
    input::Key key = input::Key::Other;
    std::string text;      // Type: the text; Axis: the axis name; Screenshot, Dump: the file
    float amount = 0;      // Scroll: dy; Axis: the value
};

struct ScriptError {
    int line = 0;
    std::string source;
    std::string message;
    bool output = false;  // a screenshot or dump that could not be written, not a fault of the script
    std::string describe() const;  // "script line 3: \"tap name:X\": no active object named X"
};

struct ParsedScript {
    std::vector<Command> commands;
    std::optional<ScriptError> error;
};
// Blank lines and lines starting with # are skipped; the first bad line is the error.
// Times are bounded: a wait of more than kMaxSeconds is a bad line.
inline constexpr double kMaxSeconds = 1e6;
ParsedScript parseScript(std::string_view text);

// Plays a parsed script into the frame loop: before each frame it feeds that frame's
// input, after it releases keys pressed for one frame.
class ScriptRunner {
public:
    struct Actions {
        std::function<bool(const std::string&)> screenshot;
        std::function<bool(const std::string&)> dump;
    };
    enum class Status { Running, Finished, Quit, Failed };

    ScriptRunner(std::vector<Command> commands, Actions actions);
    // Feeds the input of the frame about to run, of dt seconds.
    Status beforeFrame(float dt);
    void afterFrame();
    Status status() const { return status_; }
    const std::optional<ScriptError>& error() const { return error_; }

private:
    Status fail(const Command& c, std::string message, bool output = false);

    std::vector<Command> commands_;
    Actions actions_;
    std::size_t next_ = 0;
    int framesLeft_ = 0;
    double secondsLeft_ = 0;
    std::vector<input::Key> pressed_;
    Status status_ = Status::Running;
    std::optional<ScriptError> error_;
};

}  // namespace engine::runtime
