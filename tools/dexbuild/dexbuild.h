#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

// dexbuild turns a PokeAPI-shaped tree (a folder or a service base address) into the
// packed data files and pictures the app reads.
namespace dexbuild {

struct Options {
    std::string source;  // a folder in the service's layout, or http(s)://host[:port][/base]
    std::filesystem::path out;
    std::optional<std::filesystem::path> cache;  // answers of an address source are kept here
    int jobs = 0;                                // 0: one per hardware thread
    // When given: nothing is done while this file is newer than the source and the tool,
    // and it is renewed after every successful run.
    std::optional<std::filesystem::path> stamp;
};

// Progress and the summary go to `out`, error and warning lines to `err`. Returns the
// process exit code: 0 when everything was written.
int run(const Options& options, std::ostream& out, std::ostream& err, bool terminal);

// A name that can be written as a file of its own inside the pictures folder.
bool isSafeFileName(std::string_view name);

}  // namespace dexbuild
