#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::runtime {

// What the program's window shows of it: its title and its icon (w x h pixels, each
// 0xRRGGBBAA, row by row; none when empty). Set before main().
void setWindowLook(std::string title, int iconWidth, int iconHeight, std::vector<std::uint32_t> iconRgba);

// The codes --language takes ("en", "ja", ...), the app's languages; without them the
// program has no such flag. Set before main().
void setLanguageCodes(std::vector<std::string> codes);
// What the program does for --export FILE and --import FILE: the app's own, run without a
// window once the engine and the resources are set up. Each returns the exit code (0 done,
// 1 it could not, 2 a file that is refused). Set before main().
struct DataCommands {
    std::function<int(const std::string& file)> exportTo;
    std::function<int(const std::string& file, bool replace)> importFrom;
};
void setDataCommands(DataCommands commands);

// The galardex program: parses the command line, sets the engine up, registers the
// engine's and the app's scenes, loads the first scene and runs the frame loop in a
// window or headless. Returns the process exit code: 0 after a clean run, 2 for a bad flag
// or a script error, 1 when the program cannot start (no display, no resources folder, a
// log file it cannot open) or cannot write what it was asked to (a screenshot, a tree
// dump, the log).
int main(int argc, char** argv, void (*registerScenes)(), const char* firstScene);

}  // namespace engine::runtime
