/*
 * Counts the work of one stage and shows it on a stream. begin() resets the count and the clock
 * without a lock, so it must return before other threads tick; the atomic count then takes their
 * steps, and end() closes the stage.
 */
#include "tools/dexbuild/progress.h"

#include <cstdio>

namespace dexbuild {

using Clock = std::chrono::steady_clock;

void Progress::begin(std::string stage, std::size_t total) {
    stage_ = std::move(stage);
    total_ = total;
    done_ = 0;
    start_ = Clock::now();
    lastDraw_ = {};
    draw(true);
}

void Progress::tick(std::size_t n) {
    done_ += n;
    draw(false);
}

void Progress::set(std::size_t done) {
    done_ = done;
    draw(false);
}

void Progress::draw(bool force) {
    if (!terminal_) return;
    // A thread that finds another one drawing gives up instead of waiting, so ticking does not
    // hold up the work.
    std::unique_lock lock(drawing_, std::try_to_lock);
    if (!lock) return;
    auto now = Clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    // Capped so that total_ - done below cannot wrap around. At 50 of 200 after 10 s, filled is 7,
    // the rate 5/s and the time left 0:30.
    const std::size_t done = std::min(done_.load(), total_);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    constexpr int width = 30;
    const int filled = total_ ? static_cast<int>(width * done / total_) : width;
    char line[160];
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    std::snprintf(line, sizeof line, "\r%-10s [%s%s] %zu/%zu  %.0f/s  %d:%02d left ", stage_.c_str(),
                  std::string(filled, '#').c_str(), std::string(width - filled, '-').c_str(), done, total_, rate,
                  static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    out_ << line << std::flush;
}

void Progress::end() {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (terminal_) {
        draw(true);
        out_ << "\n";
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "dexbuild: %s: %zu in %.2f s\n", stage_.c_str(), total_, seconds);
        out_ << line;
    }
    out_ << std::flush;
}

}  // namespace dexbuild
