/*
 * Whole-file reading and writing in binary, a scratch folder per test and a line-by-line scan for
 * include names, all plain functions over paths. The one shared state is the process environment,
 * changed during static initialization.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;

namespace {
// No test reaches the user's own data: a program a test starts without --data-dir, and a
// store opened before a test chose its folder, write under build/test-scratch.
const bool kUserDataFenced = [] {
    // The last argument replaces a value the environment already holds; programs started later
    // inherit this one.
    setenv("XDG_DATA_HOME", GALARDEX_BINARY_DIR "/test-scratch/xdg-data-home", 1);
    return true;
}();
}  // namespace

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& file, std::string_view text) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

fs::path scratchDir(const std::string& tag) {
    // Null outside a running test, hence the "no-test" name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    fs::path dir = fs::path(GALARDEX_BINARY_DIR) / "test-scratch" / (test + tag + "." + std::to_string(::getpid()));
    // A second call with the same tag in one test empties the folder the first call returned.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> includesOf(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("#include");
        // Only blanks may precede the directive: a line "// #include" has its first non-blank at
        // 0, not 3, and is skipped.
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const auto open = line.find_first_of("\"<", at);
        const auto close = open == std::string::npos ? open : line.find_first_of("\">", open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

}  // namespace testsupport
