#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace dexbuild {

// On a terminal a bar redrawn in place (done/total, rate, time left); otherwise one line
// when a stage ends. tick() may be called from any thread.
class Progress {
public:
    Progress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void begin(std::string stage, std::size_t total);
    void tick(std::size_t n = 1);
    void set(std::size_t done);
    void end();

private:
    void draw(bool force);

    std::ostream& out_;
    bool terminal_;
    std::string stage_;
    std::size_t total_ = 0;
    std::atomic<std::size_t> done_{0};
    std::chrono::steady_clock::time_point start_, lastDraw_;
    std::mutex drawing_;
};

}  // namespace dexbuild
