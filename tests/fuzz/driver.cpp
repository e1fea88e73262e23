// Runs a harness over inputs outside a fuzz build: each argument is a file or a folder of
// files (taken in name order). The tests run every harness over its seeds and the inputs
// kept in regressions/ this way, so a plain build keeps the harnesses working.
// With FUZZ_EACH=1 every input runs in a process of its own, and the input that took the
// most memory and the slowest one are named (the figures of a fuzzing run's corpus).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            inputs.push_back(p);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    const char* each = std::getenv("FUZZ_EACH");
    const bool apart = each && std::string(each) == "1";
    long worstKb = 0;
    double slowest = 0;
    fs::path worst, slow;
    int failed = 0;
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (!apart) {
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            continue;
        }
        const auto begin = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: failed\n", p.c_str());
            ++failed;
        }
        if (usage.ru_maxrss > worstKb) worstKb = usage.ru_maxrss, worst = p;
        if (seconds > slowest) slowest = seconds, slow = p;
    }
    std::printf("ran %zu inputs\n", inputs.size());
    if (apart && !inputs.empty())
        std::printf("most memory: %.1f MB (%s); slowest: %.3f s (%s)\n", worstKb / 1024.0, worst.c_str(), slowest,
                    slow.c_str());
    return inputs.empty() || failed ? 1 : 0;
}
