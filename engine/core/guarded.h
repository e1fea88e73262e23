#pragma once
#include <exception>

namespace engine {

// Runs f. An exception out of it ends f only and its text goes to failed (called with a
// const char*): failures become log lines, and nothing throws across a frame. True when f
// returned normally.
template <class F, class Failed>
bool guarded(F&& f, Failed&& failed) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("unknown exception");
    }
    return false;
}

}  // namespace engine
