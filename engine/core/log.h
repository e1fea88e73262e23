#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The run's log: every line goes to stderr, to the log file when one is set, and into
// memory so that tests and the tree dump can read the lines of a run.
namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

bool setFile(const std::string& path);  // false (and a warning line) when it cannot be opened
void closeFile();                       // lines go to stderr and memory only
bool fileFailed();                      // a line did not reach the file set (said once on stderr)
void setEcho(bool toStderr);            // tests switch the stderr copy off
const std::vector<LogLine>& lines();
void clear();
bool contains(std::string_view text);   // some line's text equals text exactly
}  // namespace log

}  // namespace engine
