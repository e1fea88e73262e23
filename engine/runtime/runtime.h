#pragma once

namespace engine::runtime {

// The galardex program: parses the command line, sets the engine up, registers the
// engine's and the app's scenes, loads the first scene and runs the frame loop in a
// window or headless. Returns the process exit code: 0 after a clean run, 2 for a bad flag
// or a script error, 1 when the program cannot start (no display, no resources folder, a
// log file it cannot open) or cannot write what it was asked to (a screenshot, a tree
// dump, the log).
int main(int argc, char** argv, void (*registerScenes)(), const char* firstScene);

}  // namespace engine::runtime
