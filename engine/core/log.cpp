/*
 * Sends each line to stderr, to an optional file and to a list in memory. info, warning and error
 * all go through write, which does its work under the state's mutex; the calls that change the
 * file or the echo take the same mutex, so a line never meets a half-changed target.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <string>
#include <mutex>

namespace engine::log {

namespace {

constexpr std::size_t kMaxLines = 100000;  // a long windowed run keeps the latest lines

struct State {
    std::mutex mutex;
    std::vector<LogLine> lines;
    std::FILE* file = nullptr;
    std::string filePath;
    bool fileFailed = false;  // a line did not reach the file (a full disk, /dev/full)
    bool echo = true;
};

State& state() {
    static State* s = new State;  // lines may be written while statics are torn down
    return *s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    // Reached only by a value outside the enum; the line is then written without a prefix.
    return "";
}

}  // namespace

void write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const char* p = prefix(level);
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    if (s.echo) std::fprintf(stderr, "%s%.*s\n", p, static_cast<int>(text.size()), text.data());
    if (s.file && !s.fileFailed) {
        const bool written = std::fprintf(s.file, "%s%.*s\n", p, static_cast<int>(text.size()), text.data()) >= 0;
        // Flushing after each line brings a full disk to light here, as fprintf may only have
        // filled the buffer.
        if (!written || std::fflush(s.file) != 0) {
            s.fileFailed = true;  // said once, on stderr: the file takes nothing more
            std::fprintf(stderr, "[error] Cannot write the log file \"%s\"\n", s.filePath.c_str());
        }
    }
    // Drops the oldest 10000 lines in one go, so the costly shift of the list happens once in
    // 10000 lines and not for each line.
    if (s.lines.size() >= kMaxLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 10);
    s.lines.push_back({level, std::string(text)});
}

void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

// Empties an existing file at the path. When opening fails, the file set before stays in use.
bool setFile(const std::string& path) {
    auto& s = state();
    std::FILE* f = std::fopen(path.c_str(), "w");
    {
        // The lock ends with this block because warning below takes the same mutex, which is not
        // recursive; holding it would deadlock.
        std::lock_guard lock(s.mutex);
        if (f) {
            if (s.file) std::fclose(s.file);
            s.file = f;
            s.filePath = path;
            s.fileFailed = false;
        }
    }
    if (!f) warning("Cannot open the log file \"" + path + "\"");
    return f != nullptr;
}

void closeFile() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath.clear();
    s.fileFailed = false;
}

void setEcho(bool toStderr) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = toStderr;
}

bool fileFailed() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.fileFailed;
}

const std::vector<LogLine>& lines() { return state().lines; }

void clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

bool contains(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& line : s.lines)
        if (line.text == text) return true;
    return false;
}

}  // namespace engine::log
