/*
 * Reads a script of input, one command to a line, and plays it into the engine frame by frame.
 * parseScript() checks the whole text and gives either commands or the first error, with its line.
 * ScriptRunner then takes the commands in order: the caller runs beforeFrame(), the frame itself
 * and afterFrame(), for as long as the status is Running. Taps and scrolls look their object up
 * through findTarget() only when their turn comes, so a script can name objects that earlier
 * commands bring about.
 */
#include "engine/runtime/script.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/text.h"

namespace engine::runtime {

namespace {

// Frame times are rounded floats: 1.0f / 50 is a little under 0.02, so fifty of them can leave a
// sliver of a one-second wait. A rest this small counts as none, or the wait would take one frame
// more.
constexpr double kTimeEpsilon = 1e-6;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first word; rest is what follows it, trimmed.
std::string_view firstWord(std::string_view s, std::string_view& rest) {
    // Expects s to be trimmed already, since a leading blank would give an empty word. "tap
    // name:Play Button" splits into "tap" and "name:Play Button".
    const std::size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) {
        rest = {};
        return s;
    }
    rest = trim(s.substr(end));
    return s.substr(0, end);
}

template <class T>
bool parseNumber(std::string_view s, T& out) {
    s = trim(s);
    if (s.empty()) return false;
    // std::from_chars takes a minus sign but no plus, so "+5" needs this. The number must then
    // fill the rest of the text: "5px" is refused, though out may have been written, so callers
    // use it only after true.
    if (s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // std::from_chars reads "inf" and "nan" as numbers; they are refused here.
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

// Names match exactly and in lower case; "back" and "escape" are the same key.
std::optional<input::Key> keyNamed(std::string_view name) {
    struct Entry {
        std::string_view name;
        input::Key key;
    };
    static constexpr Entry kKeys[] = {
        {"back", input::Key::Escape},   {"escape", input::Key::Escape}, {"left", input::Key::Left},
        {"right", input::Key::Right},   {"up", input::Key::Up},         {"down", input::Key::Down},
        {"a", input::Key::A},           {"d", input::Key::D},           {"enter", input::Key::Enter},
        {"backspace", input::Key::Backspace}, {"pageup", input::Key::PageUp}, {"pagedown", input::Key::PageDown},
        {"home", input::Key::Home},     {"end", input::Key::End},
    };
    for (const Entry& e : kKeys)
        if (e.name == name) return e.key;
    return std::nullopt;
}

// The first object at or below o, depth-first, that passes test.
template <class F>
Object* findInTree(Object* o, F&& test) {
    // An inactive object hides everything below it, so the whole branch is skipped.
    if (!o->activeInHierarchy()) return nullptr;
    if (test(*o)) return o;
    for (Object* child : o->children())
        if (Object* hit = findInTree(child, test)) return hit;
    return nullptr;
}

// Matches names[depth] against o and the later names against its descendants. Where siblings share
// a name, each branch is tried until one leads to an active object. The first inactive match is
// kept in inactiveHit, so that the search can go on without losing it.
Object* followPath(Object* o, const std::vector<std::string_view>& names, std::size_t depth, Object*& inactiveHit) {
    if (o->destroyed() || o->name() != names[depth]) return nullptr;
    if (depth + 1 == names.size()) {
        if (o->activeInHierarchy()) return o;
        if (!inactiveHit) inactiveHit = o;
        return nullptr;
    }
    for (Object* child : o->children())
        if (Object* hit = followPath(child, names, depth + 1, inactiveHit)) return hit;
    return nullptr;
}

}  // namespace

std::optional<Selector> parseSelector(std::string_view text) {
    text = trim(text);
    // Only the first colon divides, so "text:Time: 5" looks for "Time: 5". Blanks right after that
    // colon stay part of the value.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view value = text.substr(colon + 1);
    if (value.empty()) return std::nullopt;
    Selector s;
    s.value.assign(value);
    if (kind == "name")
        s.kind = Selector::Kind::Name;
    else if (kind == "text")
        s.kind = Selector::Kind::Text;
    else if (kind == "path")
        s.kind = Selector::Kind::Path;
    else
        return std::nullopt;
    return s;
}

Object* findTarget(const Selector& selector) {
    switch (selector.kind) {
        case Selector::Kind::Name: return findObject(selector.value);
        case Selector::Kind::Text:
            for (Object* root : detail::allRootsInOrder())
                if (Object* hit = findInTree(root, [&](const Object& o) {
                        const auto* t = o.getComponent<ui::Text>();
                        // The whole text has to be equal, case included; part of a label does not
                        // match.
                        return t && t->enabled() && t->text == selector.value;
                    }))
                    return hit;
            return nullptr;
        case Selector::Kind::Path: {
            // The pieces are views into the selector's value, which outlives this call. "A/B/C"
            // gives A, B and C, where A has to be a root object; a name that itself holds a slash
            // cannot be reached this way.
            std::vector<std::string_view> names;
            std::string_view rest = selector.value;
            while (true) {
                const std::size_t slash = rest.find('/');
                names.push_back(rest.substr(0, slash));
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            Object* inactiveHit = nullptr;
            for (Object* root : detail::allRootsInOrder())
                if (Object* hit = followPath(root, names, 0, inactiveHit)) return hit;
            // Null, or an object that matches but is inactive, which lets the runner say "is
            // inactive" instead of "no object at the path".
            return inactiveHit;
        }
    }
    return nullptr;
}

std::string pathOf(const Object& object) {
    std::string path = object.name();
    // Puts each parent in front, up to the root, giving the form that a path: selector takes.
    for (const Object* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

std::string ScriptError::describe() const {
    return "script line " + std::to_string(line) + ": \"" + source + "\": " + message;
}

ParsedScript parseScript(std::string_view text) {
    ParsedScript out;
    int lineNo = 0;
    // The second condition lets an empty script through once; it counts as a single blank line and
    // gives no commands and no error.
    while (!text.empty() || lineNo == 0) {
        const std::size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        const std::string_view line = trim(raw);
        // Blank lines and comments still count in lineNo, so errors point at the line an editor
        // shows. A # later in a line is part of the command.
        if (line.empty() || line.front() == '#') {
            if (text.empty()) break;
            continue;
        }
        Command c;
        c.line = lineNo;
        c.source.assign(line);
        // The first bad line ends the parse through this. The text is copied into the error
        // because line is only a view of the script.
        auto bad = [&](std::string message) {
            out.error = ScriptError{lineNo, std::string(line), std::move(message)};
            return std::move(out);
        };
        std::string_view args;
        const std::string_view word = firstWord(line, args);
        if (word == "wait") {
            c.kind = Command::Kind::Wait;
            if (!parseNumber(args, c.seconds) || c.seconds < 0 || c.seconds > kMaxSeconds)
                return bad("wait takes a number of seconds from 0 to 1000000");
        } else if (word == "frames") {
            c.kind = Command::Kind::Frames;
            if (!parseNumber(args, c.frames) || c.frames < 0) return bad("frames takes a whole number of frames");
        } else if (word == "tap") {
            c.kind = Command::Kind::Tap;
            auto s = parseSelector(args);
            if (!s) return bad("tap takes a selector: name:NAME, text:TEXT or path:A/B/C");
            c.target = *s;
        } else if (word == "tapxy") {
            c.kind = Command::Kind::TapXY;
            std::string_view yText;
            const std::string_view xText = firstWord(args, yText);
            if (!parseNumber(xText, c.point.x) || !parseNumber(yText, c.point.y))
                return bad("tapxy takes two numbers: X Y in canvas units");
        } else if (word == "key") {
            c.kind = Command::Kind::Key;
            auto k = keyNamed(args);
            if (!k) return bad("unknown key (back, left, right, up, down, a, d, enter, backspace)");
            c.key = *k;
        } else if (word == "type") {
            c.kind = Command::Kind::Type;
            if (args.empty()) return bad("type takes the text to type");
            c.text.assign(args);
        } else if (word == "scroll") {
            c.kind = Command::Kind::Scroll;
            // Cut at the last blank, because the selector may hold blanks itself: "scroll name:Dex
            // List -120" gives "name:Dex List" and -120.
            const std::size_t cut = args.find_last_of(" \t");
            if (cut == std::string_view::npos) return bad("scroll takes a selector and DY");
            auto s = parseSelector(args.substr(0, cut));
            if (!s) return bad("scroll takes a selector: name:NAME, text:TEXT or path:A/B/C");
            if (!parseNumber(args.substr(cut + 1), c.amount)) return bad("scroll takes a number DY after the selector");
            c.target = *s;
        } else if (word == "axis") {
            c.kind = Command::Kind::Axis;
            std::string_view valueText;
            // The name ends at the first blank, so an axis with a blank in its name cannot be set
            // from a script.
            const std::string_view name = firstWord(args, valueText);
            if (name.empty() || !parseNumber(valueText, c.amount)) return bad("axis takes a name and a value");
            c.text.assign(name);
        } else if (word == "screenshot" || word == "dump") {
            c.kind = word == "dump" ? Command::Kind::Dump : Command::Kind::Screenshot;
            if (args.empty()) return bad(std::string(word) + " takes a file name");
            c.text.assign(args);
        } else if (word == "quit") {
            c.kind = Command::Kind::Quit;
            if (!args.empty()) return bad("quit takes nothing");
        } else {
            return bad("unknown command");
        }
        out.commands.push_back(std::move(c));
        if (text.empty()) break;
    }
    return out;
}

ScriptRunner::ScriptRunner(std::vector<Command> commands, Actions actions)
    : commands_(std::move(commands)), actions_(std::move(actions)) {}

// The failure is final: beforeFrame() returns Failed from then on without running further
// commands. output marks a file that could not be written, which the program answers with another
// exit code than a script mistake.
ScriptRunner::Status ScriptRunner::fail(const Command& c, std::string message, bool output) {
    error_ = ScriptError{c.line, c.source, std::move(message), output};
    status_ = Status::Failed;
    return status_;
}

// Running tells the caller to play one frame and call again. Commands that need a frame to take
// effect, such as tap, key and type, return at once; axis, screenshot, dump and waits of no length
// go straight on to the next command within the same call.
ScriptRunner::Status ScriptRunner::beforeFrame(float dt) {
    if (status_ != Status::Running) return status_;
    if (framesLeft_ > 0) {
        --framesLeft_;
        return status_;
    }
    if (secondsLeft_ > kTimeEpsilon) {
        secondsLeft_ -= dt;
        return status_;
    }
    while (next_ < commands_.size()) {
        const Command& c = commands_[next_++];
        switch (c.kind) {
            case Command::Kind::Wait:
                secondsLeft_ = c.seconds;
                if (secondsLeft_ > kTimeEpsilon) {
                    // The frame about to run is already part of the wait, so its time is taken off
                    // here.
                    secondsLeft_ -= dt;
                    return status_;
                }
                break;
            case Command::Kind::Frames:
                if (c.frames > 0) {
                    // This call's frame is the first of them: "frames 3" leaves 2, the next two
                    // calls use those up, and the one after takes the next command.
                    framesLeft_ = c.frames - 1;
                    return status_;
                }
                break;
            case Command::Kind::Tap:
            case Command::Kind::Scroll: {
                Object* target = findTarget(c.target);
                if (!target) {
                    switch (c.target.kind) {
                        case Selector::Kind::Name: return fail(c, "no active object is named " + c.target.value);
                        case Selector::Kind::Text: return fail(c, "no active object shows the text " + c.target.value);
                        case Selector::Kind::Path: return fail(c, "no object at the path " + c.target.value);
                    }
                    return fail(c, "no such object");
                }
                if (!target->activeInHierarchy()) return fail(c, "the object " + pathOf(*target) + " is inactive");
                // Only this point is passed on, not the object. It is worked out when the command
                // runs, so it follows an object that has moved since the script began.
                const Vec2 centre = target->worldRect().center();
                if (c.kind == Command::Kind::Tap)
                    input::addTap(centre);
                else
                    input::addScroll(centre, c.amount);
                return status_;
            }
            case Command::Kind::TapXY: input::addTap(c.point); return status_;
            case Command::Kind::Key:
                input::pressKey(c.key);
                // Backspace goes in a second time as an edit to typed text, beside the key press.
                if (c.key == input::Key::Backspace) input::addBackspace();
                // Remembered so that afterFrame() lets it go: the key is down for exactly the one
                // frame this call leads to.
                pressed_.push_back(c.key);
                return status_;
            case Command::Kind::Type: input::addText(c.text); return status_;
            case Command::Kind::Axis: input::setAxis(c.text, c.amount); break;
            case Command::Kind::Screenshot:
                // Taken before this call's frame, so it shows the result of the last one: a tap
                // followed by a screenshot shows the state one frame after the tap.
                if (!actions_.screenshot || !actions_.screenshot(c.text)) return fail(c, "cannot write " + c.text, true);
                break;
            case Command::Kind::Dump:
                if (!actions_.dump || !actions_.dump(c.text)) return fail(c, "cannot write " + c.text, true);
                break;
            case Command::Kind::Quit: status_ = Status::Quit; return status_;
        }
    }
    // Reached only once the last wait or frame count has run out, so a wait at the end of a script
    // is played in full.
    status_ = Status::Finished;
    return status_;
}

// Has to follow every frame that beforeFrame() led to, or a pressed key would stay down into the
// next one.
void ScriptRunner::afterFrame() {
    for (input::Key k : pressed_) input::releaseKey(k);
    pressed_.clear();
}

}  // namespace engine::runtime
