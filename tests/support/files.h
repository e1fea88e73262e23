#pragma once
// Files for tests: whole reads and writes, and a scratch folder per test. Linking it points
// XDG_DATA_HOME under build/test-scratch, so no test reaches the user's own data.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

std::string readFile(const std::filesystem::path& file);  // empty when it cannot be read
// Writes the whole file, making its folders first.
void writeFile(const std::filesystem::path& file, std::string_view text);
// A folder of the running test's own under build/test-scratch, emptied first: its name
// holds the test's name, the tag and the process, so tests and runs side by side (another
// build, another checkout) never share one.
std::filesystem::path scratchDir(const std::string& tag = "");
// What a source file includes, as written between the quotes or angle brackets of each
// #include line, in order.
std::vector<std::string> includesOf(const std::filesystem::path& file);

}  // namespace testsupport
