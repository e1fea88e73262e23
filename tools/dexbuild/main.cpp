/*
 * Turns the command line into dexbuild::Options and passes them to dexbuild::run(), whose return
 * value becomes the exit code. Run also gets the two output streams and whether standard output is
 * a terminal.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/dexbuild/dexbuild.h"

int main(int argc, char** argv) {
    CLI::App cli{
        "Makes the packed dex data files, the extras file (type chart, moves and learnsets, evolution "
        "chains, Galar dex numbers, later varieties), the monster pictures and the type-icon sheet from a "
        "PokeAPI-shaped folder or service."};
    dexbuild::Options o;
    std::string cache, stamp;
    cli.add_option("--source", o.source, "a folder in the service's layout, or a service base address (http/https)")
        ->required();
    cli.add_option("--out", o.out, "where Data/, Sprites/ and Type/ are written")->required();
    cli.add_option("--cache", cache, "keeps the answers of a service here, so a second run sends nothing");
    cli.add_option("--jobs", o.jobs, "worker threads (default: one per hardware thread)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--stamp", stamp, "skip the run while this file is newer than the source; renewed after a run");
    CLI11_PARSE(cli, argc, argv);
    // --cache and --stamp are parsed into plain strings first, so an option left out, or given as
    // an empty string, leaves its field in Options as it was.
    if (!cache.empty()) o.cache = cache;
    if (!stamp.empty()) o.stamp = stamp;
    return dexbuild::run(o, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
}
